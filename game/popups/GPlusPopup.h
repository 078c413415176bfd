// The games-service side panel of the main menu: sign in or out, and the service's
// achievements and leaderboards, all asked of the host. It slides in from the right and
// slides out again on the background or the back key.
#pragma once

#include "game/bridge/PopupTags.h"
#include "game/ui/popup/PopupLayer.h"

namespace eng {
class Sprite;
}

namespace tc {

class GPlusPopup : public PopupLayer {
public:
    static constexpr int kTag = popup_tag::kGamesPanel;
    enum ObjectId {
        kBackground = 0,
        kBar = 1,
        kAchievements = 4,
        kLeaderboards = 5,
        kSignIn = 8,
        kSignOut = 9,
    };
    static constexpr float kSlideSeconds = 0.5f;
    static constexpr float kSlideDistance = 340;

    static GPlusPopup* create();
    bool init() override;
    void onEnter() override;
    // Swaps the sign-in button for sign-out (and back) as the host reports the state.
    void update(float dt) override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;
    void callback_btn(int id) override;
    void closePopup(float dt);
    void setTouchObjectOpacity(eng::Sprite* sprite, float opacity);

    eng::Sprite* getSignInButton() const { return signInButton_; }

protected:
    GPlusPopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

    // First hit by tag; a later one replaces it only from a higher z-order, with its map id.
    void pressAt(eng::Vec2 point) override;
    void dimObject(eng::Node* node, float opacity) override;

private:
    void swapSignInButton(int id);

    eng::Sprite* signInButton_ = nullptr;
};

}  // namespace tc
