// The game's side of the host bridge: every numbered message and consent call the screens
// make goes through here to the installed host (game/bridge/HostLink.h); with no host
// installed every message is dropped and the consent queries answer false. It knows no
// screen and keeps no game state: the screen work the host's calls ask for, and what the
// game's own messages mean for its state, are the app's, handed over at launch
// (game/app/AppLinks.h).
#pragma once

#include "engine/base/Ref.h"
#include "game/bridge/PopupTags.h"

namespace tc {

class Adapter : public eng::Ref {
public:
    static Adapter* getInstance();

    // The sent watch hears the code first (see setSentWatch).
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
    // it there); each runs what the app gave with setHostWork, and nothing before that.
    // Both are dropped while there is no scene yet or while the terms screen is up: neither
    // may cover or replace it before the player has agreed.
    // A match starts: the match fields are reset in a fixed order, then the puzzle screen
    // is built in match mode.
    void gameStart(float);
    // Asks whether to accept the invitation, unless a match is on or being joined; a newer
    // invitation replaces a dialog still open for an older one.
    void showInvitePopup(float);

    struct HostWork {
        void (*gameStart)() = nullptr;
        void (*showInvitePopup)() = nullptr;
    };
    // Set by the app at launch and kept for the life of the process (not reset between
    // tests: every run gives the same).
    static void setHostWork(const HostWork& work);
    // Hears every code sent in the plain form before the host does, so the game can keep
    // track of what it said (leaving a match, asking for a rematch); null hears nothing.
    static void setSentWatch(void (*watch)(int code));

    // Tag of the invitation dialog on the running scene.
    static constexpr int kInviteTag = popup_tag::kInvitation;

private:
    Adapter() = default;
};

}  // namespace tc
