// The main menu: the animated title, the six mode buttons, options, achievements and
// leaderboards, the bottom bar's links and the cross-promotion banner. Entering it runs the
// daily attendance check; while it is shown it sends pending achievements once per sign-in
// and follows the host's requests to restore touch input.
#pragma once

#include "game/bridge/PopupTags.h"
#include "game/ui/CsLayer.h"

namespace eng {
class Scene;
}

namespace tc {

class MainLayer : public CsLayer {
public:
    // Button ids of the menu's touch objects.
    enum ButtonId {
        kBack = 2,
        kOptions = 3,
        kFirstMode = 4,  // 4..9: classic, double, shape, spin, trick, fusion
        kLastMode = 9,
        kAchievements = 11,
        kLeaderboards = 12,
        kCrossBanner = 14,
        kMoreGames = 15,
        kShare = 16,
        kSocialPage = 17,
        kVideoChannel = 18,
        kGamesService = 21,
    };
    // Popups are children tagged in this range; while one is open the menu ignores the back
    // key and holds back a touch restore.
    static constexpr int kPopupZOrder = popup_tag::kZOrder;
    static constexpr int kQuitDialogTag = popup_tag::kQuitDialog;
    static constexpr int kCrossBannerTag = 13;
    static constexpr float kTouchRestoreSeconds = 10;

    static eng::Scene* createScene();

    ~MainLayer() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    bool init() override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;
    void onKeyPressed(eng::KeyCode key, eng::Event* event) override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;
    void callback_btn(int id) override;

    void createCrossBanner();
    void gotoStageScene();
    // The 10 s check: re-enables touch input the host asked back, unless a popup is open.
    void checkTouchRestore(float dt);

    bool hasPopup() const;
    bool isTouchEnabled() const { return touchEnabled_; }

protected:
    MainLayer() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

private:
    void startMode(int mode, const char* label);
    void moreGames();
    void openPopup(eng::Node* popup, int tag);
    void restoreTouch();
    void checkAttendance();
    // A match left without a result counts as one loss, once.
    void settleAbandonedMatch();

    bool touchEnabled_ = false;
    char crossBannerName_[128] = {};
    bool signedIn_ = false;
};

}  // namespace tc
