// The game's side of the host bridge: every numbered message and consent call the screens
// make goes through here to the installed host (game/bridge/HostLink.h); with no host
// installed every message is dropped and the consent queries answer false. It knows no
// screen: the screen work the host's calls ask for is declared here and built by the app
// (game/app/HostWork.cpp).
#pragma once

#include "engine/base/Ref.h"
#include "game/bridge/PopupTags.h"

namespace tc {

class Adapter : public eng::Ref {
public:
    static Adapter* getInstance();

    // Sending 22 (leaving a match) or 3 (asking for a rematch) also forgets the host's ready
    // for the match that is over.
    void send(int code);
    void send(int code, int first, int second);
    // A store page is always asked for with 33; the host is given 35.
    void send(int code, const char* text);
    void send(int code, const char* text, int value);
    void send(int code, const char* category, const char* action, const char* label);
    // Copies the 4 bytes at `bytes`; a null pointer sends nothing.
    void send(int code, const unsigned char* bytes);

    // The installed host's answer (HostLink::offers); true while there is none.
    bool offers(int code) const;
    // The installed host's answer (HostLink::decidesMatches); false while there is none.
    bool hostDecidesMatches() const;

    void ump_consentRequest();
    void ump_showPrivacyOptions();
    bool ump_getConsentOn();
    bool ump_getConsentProcessEnd();

    // Host work that needs the screen, run on the engine's thread (the entry points queue
    // it there). Both are dropped while there is no scene yet or while the terms screen is
    // up: neither may cover or replace it before the player has agreed.
    // A match starts: the match fields are reset in a fixed order, then the puzzle screen
    // is built in match mode.
    void gameStart(float);
    // Asks whether to accept the invitation, unless a match is on or being joined; a newer
    // invitation replaces a dialog still open for an older one.
    void showInvitePopup(float);

    // Tag of the invitation dialog on the running scene.
    static constexpr int kInviteTag = popup_tag::kInvitation;

private:
    Adapter() = default;
};

}  // namespace tc
