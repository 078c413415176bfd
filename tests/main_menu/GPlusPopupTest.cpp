// The games-service panel: it slides in, swaps sign-in for sign-out as the host reports,
// sends the service's codes (with the panel's events only while signed in), and slides out
// on the background or the back key.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "game/popups/GPlusPopup.h"

using namespace main_menu_test;
using tc::GPlusPopup;

namespace {

// Opens the games-service panel from the real main menu and drives it by touch, back key and the
// sign-in flag in GameManager. The panel reads that flag frame by frame, so a test sets it and
// then steps once to see the button change. The panel starts off its resting place, and tests that
// touch it first advance 0.6 s to let the slide finish.
class GamesPanel : public MenuTest {
protected:
    // The clear drops the menu's start messages and the event of the tap itself, so sent() holds
    // only what the panel does afterwards. The result is null if the menu did not boot or the tap
    // did not open a panel.
    GPlusPopup* open() {
        tc::MainLayer* m = bootMenu();
        if (!m) return nullptr;
        harness().tap(440, 30);
        host.clear();
        return dynamic_cast<GPlusPopup*>(m->getChildByTag(GPlusPopup::kTag));
    }
    // Asks the menu for the tag instead of using a kept panel pointer, so it still works after the
    // panel has been removed.
    bool isOpen() const { return menu() && menu()->getChildByTag(GPlusPopup::kTag); }
};

TEST_F(GamesPanel, SlidesInAndFollowsTheSignInState) {
    tc::GameManager::getInstance()->setGoogleSignIn(true);
    GPlusPopup* panel = open();
    ASSERT_NE(panel, nullptr);
    // Built with the sign-in look; the first frame shows the host's state.
    EXPECT_TRUE(showsFrame(panel->getSignInButton(), "mainmenu_side_signin.png"));
    // The slide runs from x 650 to 310, a move of 340 to the left.
    EXPECT_EQ(panel->getSignInButton()->getPositionX(), 650);
    harness().step();
    EXPECT_TRUE(showsFrame(panel->getSignInButton(), "mainmenu_side_signout.png"));
    // The tag changes together with the picture.
    EXPECT_EQ(panel->getSignInButton()->getTag(), GPlusPopup::kSignOut);
    harness().advance(0.6);
    EXPECT_FLOAT_EQ(panel->getSignInButton()->getPositionX(), 310);
    // Changing the flag while the panel is open must switch the button back within one frame.
    tc::GameManager::getInstance()->setGoogleSignIn(false);
    harness().step();
    EXPECT_TRUE(showsFrame(panel->getSignInButton(), "mainmenu_side_signin.png"));
}

struct PanelCase {
    const char* name;
    bool signedIn;
    eng::Vec2 at;
    std::vector<Message> sends;
};

// Lets a failing case print its name.
std::ostream& operator<<(std::ostream& os, const PanelCase& c) {
    return os << c.name;
}

class GamesPanelButtons : public GamesPanel, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(GamesPanelButtons, SendTheServiceCodes) {
    const PanelCase& c = GetParam();
    tc::GameManager::getInstance()->setGoogleSignIn(c.signedIn);
    ASSERT_NE(open(), nullptr);
    // The positions in the table hold only once the slide has ended.
    harness().advance(0.6);
    harness().tap(c.at);
    harness().step();
    EXPECT_EQ(sent(), c.sends);
    // A button sends its message but leaves the panel open.
    EXPECT_TRUE(isOpen());
}

// Signed out, achievements and leaderboards send 10, the same code as the sign-in button, and no
// event. Signed in, the event comes first and then 13 or 14.
INSTANTIATE_TEST_SUITE_P(
    Table, GamesPanelButtons,
    ::testing::Values(PanelCase{"achievements_signed_out", false, {310, 563}, {code(10)}},
                      PanelCase{"achievements_signed_in",
                                true,
                                {310, 563},
                                {event("SIDEBAR", "SELECT", "SIDE_ACHIEVEMENTS"), code(13)}},
                      PanelCase{"leaderboards_signed_out", false, {310, 453}, {code(10)}},
                      PanelCase{"leaderboards_signed_in",
                                true,
                                {310, 453},
                                {event("SIDEBAR", "SELECT", "SIDE_LEADERBOARDS"), code(14)}},
                      PanelCase{"sign_in", false, {310, 123}, {code(10)}},
                      PanelCase{"sign_out", true, {310, 123}, {code(11)}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(GamesPanel, BackKeySlidesItOutAndRemovesItHalfASecondLater) {
    GPlusPopup* panel = open();
    ASSERT_NE(panel, nullptr);
    harness().advance(0.6);
    harness().pressBack();
    harness().advance(0.3);
    EXPECT_TRUE(isOpen());
    harness().advance(0.3);
    EXPECT_FALSE(isOpen());
    // Only the panel went: the menu did not open its quit dialog.
    EXPECT_EQ(menu()->getChildByTag(101), nullptr);
    EXPECT_TRUE(sent().empty());
}

// The finger goes down on the background and lifts over the achievements button. Where the touch
// began decides: the panel closes, and the button sends nothing.
TEST_F(GamesPanel, TouchFromTheBackgroundOntoAButtonCloses) {
    ASSERT_NE(open(), nullptr);
    harness().advance(0.6);
    harness().touchDown(1, 100, 400);
    harness().touchUp(1, 310, 563);
    harness().advance(0.6);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(sent().empty());
}

}  // namespace
