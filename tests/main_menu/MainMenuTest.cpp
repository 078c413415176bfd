// The main menu through touches and keys: what each button sends and opens, the page
// button and video banner taking turns, the sign-in edge, the touch restore, the abandoned
// match, the back key with and without a popup, and the menu's picture.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "engine/scene/Director.h"
#include "game/app/AppDelegate.h"
#include "game/menus/StageUILayer.h"
#include "game/popups/AttendancePopup.h"
#include "game/popups/ChoicePopup.h"
#include "game/popups/GPlusPopup.h"
#include "game/popups/SettingPopup.h"
#include "game/sound/SoundManager.h"

using namespace main_menu_test;
using tc::MainLayer;

namespace {

// Runs the main menu as a player would, with taps at fixed positions and back key presses, and
// compares what reaches the recording host and the shared game state. Tests usually set the
// singletons first and then call bootMenu(), because set-up reads and clears flags such as the
// match and abandoned-match ones. A second bootMenu() in a test replaces the menu with a new one
// while the singletons keep their values, which is how once-only and alternating behaviour is
// checked. The last test starts from the application itself.
struct ButtonCase {
    const char* name;
    eng::Vec2 at;
    bool signedIn;
    std::vector<Message> sends;
};

// Gives a failing case its name in the output.
std::ostream& operator<<(std::ostream& os, const ButtonCase& c) {
    return os << c.name;
}

class MainMenuButtons : public MenuTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MainMenuButtons, SendWhatTheyAreFor) {
    const ButtonCase& c = GetParam();
    tc::GameManager::getInstance()->setGoogleSignIn(c.signedIn);
    ASSERT_NE(bootMenu(), nullptr);
    // A signed-in menu also sends its pending achievements in its first frames. Stepping before
    // the clear keeps that message out of the exact comparison below.
    harness().step();
    host.clear();
    harness().tap(c.at);
    harness().step();
    EXPECT_EQ(sent(), c.sends);
}

// The lists are compared whole, so the empty ones for options and for the bare spot prove that
// nothing at all is sent. The cross banner and more games end in the same code, 32, and differ
// only in their event.
INSTANTIATE_TEST_SUITE_P(
    Table, MainMenuButtons,
    ::testing::Values(
        ButtonCase{"achievements_signed_out",
                   {95, 235},
                   false,
                   {event("MAINMENU", "SELECT", "MAIN_ACHIEVEMENTS"), code(10)}},
        ButtonCase{"achievements_signed_in",
                   {95, 235},
                   true,
                   {event("MAINMENU", "SELECT", "MAIN_ACHIEVEMENTS"), code(13)}},
        ButtonCase{"leaderboards_signed_out",
                   {385, 235},
                   false,
                   {event("MAINMENU", "SELECT", "MAIN_LEADERBOARDS"), code(10)}},
        ButtonCase{"leaderboards_signed_in",
                   {385, 235},
                   true,
                   {event("MAINMENU", "SELECT", "MAIN_LEADERBOARDS"), code(14)}},
        ButtonCase{"cross_banner",
                   {240, 120},
                   false,
                   {event("CROSSIMAGE", "CLICK", "callhome.png"), code(32)}},
        ButtonCase{"more_games",
                   {50, 30},
                   false,
                   {event("MAINMENU", "SELECT", "MAIN_CALLSHOP"), code(32)}},
        ButtonCase{"share", {180, 30}, false, {event("MAINMENU", "SELECT", "SHARED"), code(31)}},
        // The dialogs and panels send their own codes; the menu only reports the tap.
        ButtonCase{"games_service", {440, 30}, false, {event("MAINMENU", "SELECT", "GOOGLEGAME")}},
        ButtonCase{"options", {450, 691}, false, {}},
        ButtonCase{"nothing_there", {240, 280}, false, {}}),
    [](const auto& row) { return std::string(row.param.name); });

struct ModeCase {
    eng::Vec2 at;
    int mode;
    const char* label;
};

class MainMenuModes : public MenuTest, public ::testing::WithParamInterface<ModeCase> {};

// The match flag is set after the menu is up, because set-up clears it too; set earlier, it would
// say nothing about the tap.
TEST_P(MainMenuModes, StoreTheModeClearTheMatchAndOpenTheStageList) {
    const ModeCase& c = GetParam();
    ASSERT_NE(bootMenu(), nullptr);
    tc::GameManager::getInstance()->setNetwork(true);
    // Starts from a mode other than the expected one, so the check cannot pass on a leftover
    // value: the classic case starts at 5 and must end at 0, the others start at 0.
    tc::GameManager::getInstance()->setGameMode(c.mode == 0 ? 5 : 0);
    host.clear();
    harness().tap(c.at);
    harness().step();
    EXPECT_EQ(sent(), (std::vector<Message>{event("MAINMENU", "SELECT", c.label)}));
    EXPECT_EQ(tc::GameManager::getInstance()->getGameMode(), c.mode);
    EXPECT_FALSE(tc::GameManager::getInstance()->isNetwork());
    EXPECT_NE(screen<tc::StageUILayer>(), nullptr);
}

// The buttons form two columns and three rows, numbered row by row from the top. The second row's
// right button at (345, 485) is 1 * 2 + 1 = 3.
INSTANTIATE_TEST_SUITE_P(Table, MainMenuModes,
                         ::testing::Values(ModeCase{{135, 610}, 0, "MODE_CLASSIC"},
                                           ModeCase{{345, 610}, 1, "MODE_DOUBLE"},
                                           ModeCase{{135, 485}, 2, "MODE_SHAPE"},
                                           ModeCase{{345, 485}, 3, "MODE_SPIN"},
                                           ModeCase{{135, 360}, 4, "MODE_TRICK"},
                                           ModeCase{{345, 360}, 5, "MODE_FUSION"}),
                         [](const auto& row) { return std::string(row.param.label); });

using MainMenu = MenuTest;

// Both flags are raised before the menu exists, so its set-up has to be what lowers them. The
// banner event comes before code 45, and the title music must be selected.
TEST_F(MainMenu, SetUpShowsTheBannersAndClearsAMatchThatNeverStarted) {
    tc::GameManager* game = tc::GameManager::getInstance();
    game->setNetwork(true);
    game->setReadyForStart(true);
    ASSERT_NE(bootMenu(), nullptr);
    EXPECT_EQ(sent(),
              (std::vector<Message>{event("DOVEDAZIZAZE", "VIEW", "callhome.png"), code(45)}));
    EXPECT_FALSE(game->isNetwork());
    EXPECT_FALSE(game->isReadyForStart());
    EXPECT_EQ(tc::SoundManager::Instance()->getBgmType(), tc::BGM_LIST::TITLE);
}

// Both buttons share the spot at (310, 30), so the messages tell which one was there. The turn is
// kept in GameManager, which the fixture does not reset; the test therefore accepts either one
// first and checks only that neighbours differ.
TEST_F(MainMenu, PageButtonAndVideoBannerTakeTurns) {
    std::vector<int> seen;
    for (int visit = 0; visit < 4; ++visit) {
        ASSERT_NE(bootMenu(), nullptr);
        host.clear();
        harness().tap(310, 30);
        harness().step();
        std::vector<Message> s = sent();
        // The numbers 17 and 18 serve only to tell the two outcomes apart in the list.
        if (s == std::vector<Message>{event("MAINMENU", "SELECT", "FACEBOOK"), code(29)})
            seen.push_back(17);
        else if (s == std::vector<Message>{code(30)})
            seen.push_back(18);
        else
            ADD_FAILURE() << "visit " << visit << ": " << ::testing::PrintToString(s);
    }
    // A visit that matched neither button adds no entry, so a shorter list stops the test before
    // neighbours are compared.
    ASSERT_EQ(seen.size(), 4u);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << i;
}

TEST_F(MainMenu, ButtonsOpenTheirPopupsWithTheirTags) {
    MainLayer* m = bootMenu();
    ASSERT_NE(m, nullptr);
    harness().tap(450, 691);
    EXPECT_NE(dynamic_cast<tc::SettingPopup*>(m->getChildByTag(105)), nullptr);
    // Each popup is taken away by hand, so the next button is tapped on a menu with nothing over
    // it.
    m->getChildByTag(105)->removeFromParent();
    harness().tap(440, 30);
    EXPECT_NE(dynamic_cast<tc::GPlusPopup*>(m->getChildByTag(106)), nullptr);
    m->getChildByTag(106)->removeFromParent();
    harness().tap(30, 691);
    auto* quit = dynamic_cast<tc::ChoicePopup*>(m->getChildByTag(101));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->getType(), tc::ChoicePopup::POPUP_QUIT_APP);
    EXPECT_EQ(quit->getLocalZOrder(), 100);
}

// A popup is any child tagged 100 to 121: while one is there the back key is left to it.
TEST_F(MainMenu, BackKeyIsIgnoredWhileAPopupIsOpen) {
    // 99 and 122 lie just outside the range and must still let the quit dialog open; 100 and 121
    // are its ends and must block it.
    for (int tag : {99, 100, 101, 105, 106, 112, 119, 121, 122}) {
        SCOPED_TRACE(tag);
        MainLayer* m = bootMenu();
        ASSERT_NE(m, nullptr);
        // A plain node is enough, since the tag alone decides.
        eng::Node* popup = eng::Node::create();
        m->addChild(popup, 100, tag);
        harness().pressBack();
        bool quitOpened = false;
        // Searches by class and not by tag 101, because in the round for 101 the plain node itself
        // carries that tag.
        for (eng::Node* child : m->getChildren())
            quitOpened = quitOpened || dynamic_cast<tc::ChoicePopup*>(child) != nullptr;
        EXPECT_EQ(quitOpened, tag < 100 || tag > 121);
    }
}

// While the dialog is there, its tag 101 keeps the menu from reacting, so the second press belongs
// to the dialog alone. The third press opens a new one, which shows that the menu listens again
// after the close.
TEST_F(MainMenu, BackKeyOpensTheQuitDialogAndThenClosesIt) {
    MainLayer* m = bootMenu();
    ASSERT_NE(m, nullptr);
    host.clear();
    harness().pressBack();
    auto* quit = dynamic_cast<tc::ChoicePopup*>(m->getChildByTag(101));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->getType(), tc::ChoicePopup::POPUP_QUIT_APP);
    EXPECT_EQ(sent(), (std::vector<Message>{code(46), code(47)}));
    // The second press closes this dialog instead of opening another.
    harness().pressBack();
    EXPECT_EQ(m->getChildByTag(101), nullptr);
    // The host is not cleared between the presses, so the list holds the opening pair followed by
    // the closing messages.
    EXPECT_EQ(sent(),
              (std::vector<Message>{code(46), code(47), code(48), code(45), code(48), code(45)}));
    harness().pressBack();
    EXPECT_NE(m->getChildByTag(101), nullptr);
}

TEST_F(MainMenu, QuitDialogYesEndsTheProgram) {
    ASSERT_NE(bootMenu(), nullptr);
    harness().pressBack();
    // Checking before the tap shows that it is the yes that starts the ending, not the back key.
    EXPECT_FALSE(eng::Director::getInstance()->isEnding());
    harness().tap(380, 80);
    EXPECT_TRUE(eng::Director::getInstance()->isEnding());
}

TEST_F(MainMenu, BackKeyWithTheAttendanceCardClosesOnlyTheCard) {
    // The fixture marks today as rewarded, so the day is moved back by one to make the card due.
    // This has to happen before the menu is built.
    tc::PlayerInfo::getInstance()->setAttendanceDay(tc::Attendance::today() - 1);
    MainLayer* m = bootMenu();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->getChildByTag(112), nullptr);
    // One press may close only one thing: the card goes, and the same press must not also reach
    // the menu and open the quit dialog.
    harness().pressBack();
    EXPECT_EQ(m->getChildByTag(112), nullptr);
    EXPECT_EQ(m->getChildByTag(101), nullptr);
}

// The report belongs to the change from signed out to signed in, not to the state. Five frames in
// one state give one report, signing out gives none, and signing in again brings the total to 2.
// The host is never cleared, so the count runs through the whole test.
TEST_F(MainMenu, SignInSendsPendingAchievementsOncePerSignedInPeriod) {
    auto reports = [this] {
        int n = 0;
        for (const Message& m : sent()) n += m.code == 76;
        return n;
    };
    tc::GameManager* game = tc::GameManager::getInstance();
    game->setGoogleSignIn(true);
    ASSERT_NE(bootMenu(), nullptr);
    harness().step(5);
    EXPECT_EQ(reports(), 1);
    game->setGoogleSignIn(false);
    harness().step(5);
    EXPECT_EQ(reports(), 1);
    game->setGoogleSignIn(true);
    harness().step(5);
    EXPECT_EQ(reports(), 2);
}

// With no popup, one frame is enough to clear the request. With the settings card open the request
// must stay pending, and it is met on the first frame after the card closes.
TEST_F(MainMenu, TouchRestoreWaitsForThePopupsToClose) {
    MainLayer* m = bootMenu();
    ASSERT_NE(m, nullptr);
    tc::GameManager* game = tc::GameManager::getInstance();
    game->setNeedTouchRestore(true);
    harness().step();
    EXPECT_FALSE(game->isNeedTouchRestore());
    EXPECT_TRUE(m->isTouchEnabled());

    harness().tap(450, 691);  // the settings card
    game->setNeedTouchRestore(true);
    harness().advance(11);  // past the 10 s check, too
    EXPECT_TRUE(game->isNeedTouchRestore());
    harness().pressBack();
    harness().step();
    EXPECT_FALSE(game->isNeedTouchRestore());
}

// The flag is set before the menu is built. The first menu raises the losses from 3 to 4 and
// clears the flag, so the second finds nothing to count and leaves 4.
TEST_F(MainMenu, AbandonedMatchCountsOneLossOnce) {
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    player->setLoseCount(3);
    player->setAFK(true);
    ASSERT_NE(bootMenu(), nullptr);
    EXPECT_EQ(player->getLoseCount(), 4);
    EXPECT_FALSE(player->isAFK());
    ASSERT_NE(bootMenu(), nullptr);
    EXPECT_EQ(player->getLoseCount(), 4);
}

TEST_F(MainMenu, LooksAsDesigned) {
    ASSERT_NE(bootMenu(), nullptr);
    // Past the title's shine, on its still frame.
    harness().advance(1.0);
    // The page button and the video banner alternate: picture the page button.
    if (tc::GameManager::getInstance()->getSocialBtnindex() % 2 == 1) {
        ASSERT_NE(bootMenu(), nullptr);
        // The new menu starts its title shine afresh, so the wait has to be repeated.
        harness().advance(1.0);
    }
    EXPECT_TRUE(eng::test::goldenMatch(harness(), "menus_main_menu.png"));
}

TEST_F(MainMenu, QuitDialogLooksAsDesigned) {
    ASSERT_NE(bootMenu(), nullptr);
    if (tc::GameManager::getInstance()->getSocialBtnindex() % 2 == 1) {
        ASSERT_NE(bootMenu(), nullptr);
    }
    // One wait after the possible rebuild is enough, because only the menu that stays is pictured.
    harness().advance(1.0);
    harness().pressBack();
    // Gives the dialog a frame on screen before the comparison.
    harness().step();
    EXPECT_TRUE(eng::test::goldenMatch(harness(), "menus_quit_dialog.png"));
}

}  // namespace

namespace {

// The whole program from launch: logo, menu with the day's card, the card closed with back,
// then the quit dialog with back and its yes, which ends the program.
TEST_F(MainMenu, FromLaunchToQuitThroughTheBackKey) {
    // Replaces the fixture's value for today, so the card is due when the menu comes up.
    tc::PlayerInfo::getInstance()->setAttendanceDay(-1);
    tc::AppDelegate app;
    ASSERT_TRUE(harness().boot(app));
    // The logo hands over to the menu by itself. The limit of 600 frames turns a start that never
    // gets there into a failed check instead of an endless loop.
    for (int i = 0; i < 600 && !menu(); ++i) harness().step();
    tc::MainLayer* m = menu();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->getChildByTag(112), nullptr);
    harness().pressBack();
    EXPECT_EQ(m->getChildByTag(112), nullptr);
    EXPECT_EQ(m->getChildByTag(101), nullptr);
    // With the card gone, the same key now opens the quit dialog.
    harness().pressBack();
    ASSERT_NE(m->getChildByTag(101), nullptr);
    // This is the place of yes in the quit dialog, whose buttons are further apart than those of
    // the other types.
    harness().tap(380, 80);
    EXPECT_TRUE(eng::Director::getInstance()->isEnding());
}

}  // namespace
