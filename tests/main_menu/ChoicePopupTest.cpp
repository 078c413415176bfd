// The choice dialog: the question, picture and yes action of each type, the advertisement
// pair on opening and closing, what no and the back key do, a press that slides from yes
// to no, and a yes that leaves a match answering only once during its wait.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "engine/scene/Label.h"
#include "game/menus/StageUILayer.h"
#include "game/popups/ChoicePopup.h"

using namespace main_menu_test;
using tc::ChoicePopup;

namespace {

// Exercises the choice dialog alone, without the screens that normally open it. open() puts one on
// a plain layer with its tag equal to its type, and isOpen() asks that layer for the tag later, so
// closing shows up as a missing child. Input goes through the harness as taps and key presses, and
// the result is read from the exact message list of the recording host and from the shared game
// state. Opening already sends 46 and 47, so a test about an answer calls host.clear() between
// open() and the tap.
class ChoiceDialog : public MenuTest {
protected:
    // A dialog of `type` on a bare screen, as the screens add it.
    ChoicePopup* open(int type) {
        // Each call shows a new bare screen, so a test can open one dialog after another in a
        // loop; parent then follows the newest layer.
        eng::Layer* screen = bootBareScreen();
        if (!screen) return nullptr;
        ChoicePopup* dialog = ChoicePopup::create();
        if (!dialog) return nullptr;
        // Taking a plain int lets a test pass 150, a number the dialog has no yes action for.
        dialog->setType(static_cast<ChoicePopup::PopupType>(type));
        screen->addChild(dialog, 100, type);
        parent = screen;
        return dialog;
    }
    bool isOpen(int type) const { return parent && parent->getChildByTag(type) != nullptr; }
    // Counts by code alone and ignores texts and numbers. It serves where other messages arrive in
    // between and an exact list would not fit.
    int countOf(int c) const {
        int n = 0;
        for (const Message& m : sent()) n += m.code == c;
        return n;
    }

    eng::Layer* parent = nullptr;
};

struct TypeCase {
    int type;
    const char* key;  // the question's text key; null: the placeholder stays
    bool morePicture;
    eng::Vec2 yes, no;
};

class ChoiceDialogTypes : public ChoiceDialog, public ::testing::WithParamInterface<TypeCase> {};

// A type without a key must keep the text "load fail". Checking this for 150 shows that an unknown
// type still opens with both buttons in place.
TEST_P(ChoiceDialogTypes, ShowTheirQuestionAndButtons) {
    const TypeCase& c = GetParam();
    ChoicePopup* dialog = open(c.type);
    ASSERT_NE(dialog, nullptr);
    std::string expected =
        c.key ? tc::StringUtil::Instance()->getText(c.key).value_or("") : "load fail";
    // A key missing from the loaded texts turns into an empty string. Stopping here keeps an empty
    // label from matching it and passing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(dialog->getMessage()->getString(), expected);
    EXPECT_EQ(dialog->getYesButton()->getPosition(), c.yes);
    EXPECT_EQ(dialog->getNoButton()->getPosition(), c.no);
    // The picture is recognised by its place and z-order, searching only below the dialog. It sits
    // at x 240, between yes at 380 and no at 100; the types without it have their buttons closer
    // together, at 320 and 160.
    eng::Node* more = harness().findNode(
        [](const eng::Node* n) {
            return n->getPosition() == eng::Vec2(240, 80) && n->getLocalZOrder() == 20;
        },
        dialog);
    EXPECT_EQ(more != nullptr, c.morePicture);
    // The pair is the same for every row, the unknown type included, and nothing else may be sent
    // on opening.
    EXPECT_EQ(sent(), (std::vector<Message>{code(46), code(47)}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChoiceDialogTypes,
    ::testing::Values(TypeCase{101, "QUIT_APPLICATION", true, {380, 80}, {100, 80}},
                      TypeCase{102, "QUIT_GAME", false, {320, 80}, {160, 80}},
                      TypeCase{111, "INVITED_FRIEND", false, {320, 80}, {160, 80}},
                      TypeCase{150, nullptr, false, {320, 80}, {160, 80}}),
    [](const auto& row) { return std::to_string(row.param.type); });

TEST_F(ChoiceDialog, QuitAppYesEndsTheProgram) {
    ASSERT_NE(open(101), nullptr);
    harness().tap(380, 80);
    EXPECT_TRUE(eng::Director::getInstance()->isEnding());
}

// The code goes out before the event here, while the main menu's own more-games button sends its
// event first. The dialog must survive the tap, and the program must not start ending.
TEST_F(ChoiceDialog, MoreGamesPictureFallsBackToTheStoreAndStays) {
    ASSERT_NE(open(101), nullptr);
    host.clear();
    harness().tap(240, 80);
    harness().step();
    EXPECT_EQ(sent(),
              (std::vector<Message>{code(32), event("MAINMENU", "SELECT", "END_CALLSHOP")}));
    EXPECT_TRUE(isOpen(101));
    EXPECT_FALSE(eng::Director::getInstance()->isEnding());
}

// The fixture has switched the network flag off, which makes this the single-play branch of the
// same yes button.
TEST_F(ChoiceDialog, LeaveStageYesInSinglePlayOpensTheStageList) {
    ASSERT_NE(open(102), nullptr);
    host.clear();
    harness().tap(320, 80);
    harness().step();
    EXPECT_NE(screen<tc::StageUILayer>(), nullptr);
    // Only the dialog leaving with its screen.
    EXPECT_EQ(sent(), (std::vector<Message>{code(48), code(45)}));
}

// With the network flag on, yes sends 22 and 49 at once and changes the screen only after a wait.
// The checks fall about 0.3 s after the first tap, when nothing may have changed, and about 0.5 s,
// when the menu must be there.
TEST_F(ChoiceDialog, LeaveStageYesInAMatchAnswersOnceThroughItsWait) {
    tc::GameManager::getInstance()->setNetwork(true);
    ChoicePopup* dialog = open(102);
    ASSERT_NE(dialog, nullptr);
    host.clear();
    harness().tap(320, 80);
    EXPECT_EQ(sent(), (std::vector<Message>{code(22), code(49)}));
    EXPECT_TRUE(dialog->isLeaving());
    // A second tap on yes, one on no and the back key during the wait change nothing.
    harness().advance(0.1);
    harness().tap(320, 80);
    harness().tap(160, 80);
    harness().pressBack();
    harness().advance(0.2);
    EXPECT_EQ(sent(), (std::vector<Message>{code(22), code(49)}));
    EXPECT_TRUE(isOpen(102));
    harness().advance(0.2);
    // The wait ends with the main menu and a second 22. The new menu sends messages of its own, so
    // from here on only the two codes are counted.
    EXPECT_NE(menu(), nullptr);
    EXPECT_EQ(countOf(22), 2);
    EXPECT_EQ(countOf(49), 1);
    // Nothing more arrives later: no second timer was running.
    harness().advance(1.0);
    EXPECT_EQ(countOf(22), 2);
}

// Level 12 is just a start value different from 500, so the check proves that yes stored the new
// level. The dialog is gone right after the tap, with no extra frame, and 19 precedes the closing
// messages.
TEST_F(ChoiceDialog, InvitationYesJoinsTheMatchBeforeAnyMatchScreen) {
    tc::PlayerInfo::getInstance()->setCurrentLevel(12);
    ASSERT_NE(open(111), nullptr);
    host.clear();
    harness().tap(320, 80);
    EXPECT_TRUE(tc::GameManager::getInstance()->isNetwork());
    EXPECT_EQ(tc::PlayerInfo::getInstance()->getCurrentLevel(), 500);
    EXPECT_FALSE(isOpen(111));
    EXPECT_EQ(sent(), (std::vector<Message>{code(19), code(48), code(45), code(48), code(45)}));
}

// Both ways out must give the same messages and trigger none of the yes actions: no match joined,
// no program end, no main menu.
TEST_F(ChoiceDialog, NoAndBackOnlyClose) {
    for (int type : {101, 102, 111}) {
        for (bool byBack : {false, true}) {
            SCOPED_TRACE(testing::Message() << type << (byBack ? " back" : " no"));
            ChoicePopup* dialog = open(type);
            ASSERT_NE(dialog, nullptr);
            host.clear();
            if (byBack)
                harness().pressBack();
            else
                harness().tapNode(dialog->getNoButton());
            harness().step();
            EXPECT_FALSE(isOpen(type));
            // The closing pair appears twice here, but only once when a yes replaces the whole
            // screen.
            EXPECT_EQ(sent(), (std::vector<Message>{code(48), code(45), code(48), code(45)}));
            EXPECT_FALSE(tc::GameManager::getInstance()->isNetwork());
            EXPECT_FALSE(eng::Director::getInstance()->isEnding());
            EXPECT_EQ(menu(), nullptr);
        }
    }
}

// The press dims yes to opacity 100, and sliding off restores 255 before the finger lifts. The
// release on no must not count as a tap on no either, so the dialog stays open and silent.
TEST_F(ChoiceDialog, DownOnYesUpOnNoDoesNothing) {
    for (int type : {101, 102, 111}) {
        SCOPED_TRACE(type);
        ChoicePopup* dialog = open(type);
        ASSERT_NE(dialog, nullptr);
        // The centres come from the nodes because type 101 places its buttons differently from 102
        // and 111.
        eng::Vec2 yes = harness().worldCenter(dialog->getYesButton());
        eng::Vec2 no = harness().worldCenter(dialog->getNoButton());
        host.clear();
        harness().touchDown(1, yes.x, yes.y);
        EXPECT_EQ(dialog->getYesButton()->getOpacity(), 100);
        harness().touchMove(1, no.x, no.y);
        EXPECT_EQ(dialog->getYesButton()->getOpacity(), 255);
        harness().touchUp(1, no.x, no.y);
        harness().step();
        EXPECT_TRUE(isOpen(type));
        EXPECT_TRUE(sent().empty());
        EXPECT_FALSE(tc::GameManager::getInstance()->isNetwork());
        EXPECT_FALSE(eng::Director::getInstance()->isEnding());
    }
}

// Yes has no action for this type and does not even close the dialog.
TEST_F(ChoiceDialog, UnknownTypeYesDoesNothing) {
    ChoicePopup* dialog = open(150);
    ASSERT_NE(dialog, nullptr);
    host.clear();
    harness().tapNode(dialog->getYesButton());
    harness().step();
    EXPECT_TRUE(isOpen(150));
    EXPECT_TRUE(sent().empty());
}

}  // namespace
