// The puzzle screen stays sound on what it cannot use or did not expect: a stage outside its
// mode or with a half-built piece opens with nothing to touch, a round's reset leaves no piece,
// hint or outline behind, the match flag counts only when the screen is built, and the
// screen's timers and the host's work go with the screen.
#include "PuzzleSupport.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/time/Scheduler.h"
#include "game/bridge/MessageCodes.h"
#include "game/menus/StageScene.h"

using namespace puzzle_test;
using tc::GameScene;

namespace {

class PuzzleScreenSafety : public PuzzleTest {
protected:
    static int pieceObjects(const GameScene* gs) {
        int n = 0;
        for (const auto& [node, id] : gs->touchObjects()) n += id == GameScene::ID_PIECE;
        return n;
    }
};

}  // namespace

TEST_F(PuzzleScreenSafety, AStageOutsideItsModeLoadsNothingHasNoNextAndBackStillWorks) {
    tc::PlayerInfo::getInstance()->setClearLevel(1, 400);
    for (auto [mode, stage] : {std::pair{1, 500}, std::pair{5, 401}, std::pair{3, 0}}) {
        SCOPED_TRACE(stage);
        tc::GameManager::getInstance()->setGameMode(mode);
        // Set from outside (an invitation does this), past what the progress setter allows.
        GameScene* gs = open(mode, stage);
        ASSERT_TRUE(gs);
        EXPECT_FALSE(gs->hasStage());
        EXPECT_EQ(gs->usedSlots(), 0);
        EXPECT_EQ(pieceObjects(gs), 0);
        EXPECT_FALSE(gs->nextButton());
        harness().advance(1.1);
        EXPECT_FALSE(gs->getChildByTag(GameScene::kTagResult));
    }
    harness().tap(GameScene::running()->backButton()->getPosition());
    harness().step();
    EXPECT_FALSE(GameScene::running());
    EXPECT_TRUE(harness().findNode(
        [](const eng::Node* n) { return dynamic_cast<const tc::StageScene*>(n) != nullptr; }));
}

TEST_F(PuzzleScreenSafety, ALevelWithAPieceWithoutPivotOrAGapLeavesNothingToTouch) {
    useOwnStageFiles();
    writeFile("board/903.dat", std::vector<std::uint8_t>(26, 0));
    auto level = [](std::initializer_list<std::pair<int, int>> cells) {
        std::vector<std::uint8_t> bytes(208, 99);
        bytes[0] = 903 & 0xFF;
        bytes[1] = 903 >> 8;
        bytes[2] = bytes[3] = 0;
        for (auto [cell, value] : cells) bytes[4 + cell] = std::uint8_t(value);
        return bytes;
    };
    // Piece 1 has no pivot; then a gap (pieces 0 and 2, no 1); then a short file.
    writeFile("level/0011.dat", level({{0, 100}, {1, 0}, {20, 1}, {21, 1}}));
    writeFile("level/0012.dat", level({{0, 100}, {1, 0}, {40, 102}, {41, 2}}));
    writeFile("level/0013.dat", std::vector<std::uint8_t>(100, 0));
    for (int stage : {11, 12, 13}) {
        SCOPED_TRACE(stage);
        GameScene* gs = open(0, stage);
        ASSERT_TRUE(gs);
        EXPECT_EQ(gs->usedSlots(), 0);
        EXPECT_EQ(pieceObjects(gs), 0);
        // A tap where the pieces would have been touches only the background.
        harness().tap(GameScene::getPosition({0, 0}));
        EXPECT_EQ(gs->selectedPiece(), 99);
    }
}

TEST_F(PuzzleScreenSafety, ResettingTheBoardLeavesNoPieceHintOrOutlineBehind) {
    GameScene* gs = open(0, 14);
    ASSERT_TRUE(gs);
    EXPECT_EQ(gs->rotatingPiece(), 99);  // nothing is being turned yet
    harness().tap(gs->hintButton()->getPosition());
    ASSERT_FALSE(gs->hintImages().empty());
    harness().tap(cellPoint(gs->piece(0)));
    EXPECT_EQ(gs->selectedPiece(), 0);
    std::vector<tc::BlockNode*> pieces;
    for (int s = 0; s < gs->usedSlots(); ++s) pieces.push_back(gs->piece(s));
    eng::RefPtr<eng::Node> keep(pieces[0]);

    gs->resetBoard();
    EXPECT_EQ(gs->usedSlots(), 0);
    EXPECT_EQ(pieceObjects(gs), 0);
    EXPECT_TRUE(gs->hintImages().empty());
    EXPECT_EQ(gs->selectedPiece(), 99);
    EXPECT_EQ(gs->rotatingPiece(), 99);
    for (int s = 0; s < GameScene::kSlots; ++s) {
        EXPECT_EQ(gs->piece(s)->borderList.size(), 0u);
        EXPECT_FALSE(gs->piece(s)->getParent());
        EXPECT_FALSE(gs->shadow(s)->getParent());
    }
    for (int c = 0; c < GameScene::kColumns; ++c)
        for (int r = 0; r < GameScene::kRows; ++r) EXPECT_EQ(gs->cell(c, r).coverCount, 0);
    // Touches and the clear test go on without the old pieces.
    harness().tap(GameScene::getPosition({3, 5}));
    harness().advance(1.1);
    EXPECT_EQ(gs->selectedPiece(), 99);
}

TEST_F(PuzzleScreenSafety, AMatchFlagSetAfterTheScreenWasBuiltDoesNotMakeItAMatch) {
    GameScene* gs = open(0, 3);
    ASSERT_TRUE(gs);
    EXPECT_FALSE(gs->isMatch());
    tc::GameManager::getInstance()->setNetwork(true);  // an invitation accepted meanwhile
    tc::GameManager::getInstance()->setGameFinish(true);
    host->clear();
    const int wins = tc::PlayerInfo::getInstance()->getWinCount();
    EXPECT_EQ(autoplay(), 0);
    // The result is a stage's: its clear is recorded and no match is counted.
    EXPECT_GE(tc::PlayerInfo::getInstance()->getClearLevel(0), 3);
    EXPECT_EQ(tc::PlayerInfo::getInstance()->getWinCount(), wins);
    EXPECT_FALSE(gs->isMatch());
    EXPECT_EQ(gs->clearedRounds(), 0);
    EXPECT_TRUE(gs->getChildByTag(GameScene::kTagResult));
    for (int code : host->codes()) {
        EXPECT_NE(code, tc::msg::out::kRoundsCleared);
        EXPECT_NE(code, tc::msg::out::kAllRoundsCleared);
    }
}

TEST_F(PuzzleScreenSafety, TheScreensTimersGoWithItAndHostWorkFindsNoScreenElsewhere) {
    eng::Scheduler* scheduler = eng::Director::getInstance()->getScheduler();
    ASSERT_TRUE(harness().bootScene(eng::Scene::create()));
    EXPECT_EQ(GameScene::running(), nullptr);
    std::size_t base = scheduler->timerCount();
    tc::PlayerInfo::getInstance()->setClearLevel(0, 5);
    GameScene* gs = open(0, 5);  // a replay: its next button blinks
    ASSERT_TRUE(gs);
    EXPECT_EQ(GameScene::running(), gs);
    EXPECT_TRUE(gs->isScheduled("clearTest"));
    EXPECT_GT(scheduler->timerCount(), base);
    eng::Director::getInstance()->replaceScene(eng::Scene::create());
    harness().step();
    EXPECT_EQ(GameScene::running(), nullptr);
    EXPECT_EQ(scheduler->timerCount(), base);
}
