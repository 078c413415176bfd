// The built-in player's road through the menus, taken when no --stage is given: the logo,
// the main menu (the attendance card closed, the settings card opened and closed once, the
// mode of --mode tapped), the stage list (scrolled to the next unlocked stage, which is
// tapped), the puzzle screens (the puzzle driver), and after the last clear asked for the
// back key on the result popup, the back key on the menu and the quit dialog's yes.
#pragma once

#include "ScreenDriver.h"

namespace tc {
class PuzzleView;
class MainLayer;
class StageScene;
class StageUILayer;
}  // namespace tc

namespace autoplay {

class Autoplayer;

// Whether the run starts at the menu rather than on a stage's puzzle screen.
inline bool walksTheRoad(const Settings& s) {
    return s.stage == 0;
}

// Adds the road's drivers; they go before the puzzle driver, whose last result they take.
void addRoadDrivers(Autoplayer& player);

// The logo screen and the cross-promotion screen that may follow it: a picture, then the
// wait for the menu (the cross-promotion screen is left with the back key).
class LogoDriver : public ScreenDriver {
public:
    const char* name() const override { return "logo"; }
    bool recognises(const eng::Scene* scene) const override;
    void onScreenShown(Context& ctx) override;
    void plan(Context& ctx) override;

private:
    int backs_ = 0;
};

class MenuDriver : public ScreenDriver {
public:
    const char* name() const override { return "menu"; }
    bool recognises(const eng::Scene* scene) const override;
    void onScreenShown(Context& ctx) override;
    void plan(Context& ctx) override;

    // Taps on one thing that may go unanswered before the player gives up.
    static constexpr int kTapLimit = 4;

private:
    static tc::MainLayer* menu(const Context& ctx);
    bool settingsSeen_ = false;
    bool attendanceShot_ = false;
    // The menu's own picture waits until no card covers it (the attendance card opens with it).
    bool menuShotPending_ = false;
    int taps_ = 0;  // on this visit, without the screen changing
};

class StageListDriver : public ScreenDriver {
public:
    const char* name() const override { return "stage-list"; }
    bool recognises(const eng::Scene* scene) const override;
    void onScreenShown(Context& ctx) override;
    void plan(Context& ctx) override;

    // Drags and taps on one visit before the player gives up.
    static constexpr int kMoveLimit = 60;
    // Where a stage is brought to before it is tapped.
    static constexpr float kTapHeight = 330;

private:
    static tc::StageScene* list(const Context& ctx);
    static tc::StageUILayer* overlay(const Context& ctx);
    int moves_ = 0;
};

// The result popup of the last stage asked for (or of the mode's last stage): a picture once
// the buttons are in, then the back key, which leads to the menu.
class RoadEndDriver : public ScreenDriver {
public:
    explicit RoadEndDriver(Context& player) : player_(player) {}
    const char* name() const override { return "road-end"; }
    bool recognises(const eng::Scene* scene) const override;
    void onScreenShown(Context& ctx) override { plan(ctx); }
    void plan(Context& ctx) override;

private:
    static const tc::PuzzleView* screen(const eng::Scene* scene);
    Context& player_;
    mutable const void* seen_ = nullptr;
    mutable int clearedBefore_ = 0;
    const void* scene_ = nullptr;  // the puzzle screen the counts below are for
    bool shot_ = false;
    int backs_ = 0;
};

}  // namespace autoplay
