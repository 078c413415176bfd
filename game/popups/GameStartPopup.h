// The versus screen over the puzzle screen at the start of a match: both players with
// their flags, names and records; it tells the host this player is ready 4.5 s in, closes
// when the host says the match may begin, and offers a way out after 10 s. A match decided
// while it is up (the opponent gone, say) closes it at once, so the result can follow.
#pragma once

#include "game/bridge/PopupTags.h"
#include "game/ui/CsLayer.h"

namespace tc {

class GameStartPopup : public CsLayer {
public:
    static GameStartPopup* create();

    // Where the puzzle screen puts it.
    static constexpr int kTag = popup_tag::kVersus;
    static constexpr int kZOrder = popup_tag::kZOrder;
    // The cancel button's touch id, and the times the screen's steps come at.
    static constexpr int kCancelId = 2;
    static constexpr float kReadyDelay = 4.5f;
    static constexpr float kReadyCheckInterval = 0.1f;
    static constexpr float kCancelDelay = 10.0f;

    bool init() override;
    void onEnter() override;

    // 4.5 s in: tells the host this player is ready, then starts watching for its answer.
    void sendReadyForGame(float);
    // 10 s in: the way out.
    void showCancelBtn(float);
    // Every 0.1 s once ready was sent: closes the screen when the host said the match may
    // begin.
    void checkReadyForStart(float);
    // Every 0.1 s from the start: closes the screen when the match has already been decided.
    void checkMatchDecided(float);
    void callback_btn(int id) override;

protected:
    GameStartPopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc
