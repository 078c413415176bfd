// The clear test and what follows it: the result popup on a first clear, the hint item for
// stages ending in 8, the blinking next button of a replay, and which stages have a next.
#include "PuzzleSupport.h"
#include "engine/action/ActionManager.h"
#include "engine/scene/Director.h"
#include "game/menus/StageScene.h"

using namespace puzzle_test;
using tc::GameScene;

namespace {

class Clearing : public PuzzleTest {
protected:
    static bool allOffBoard(const GameScene* gs, const tc::BlockNode* piece) {
        for (auto [c, r] : cellsOf(piece))
            if (c >= 0 && c < 12 && r >= 0 && r < 17 && !gs->cell(c, r).offBoard) return false;
        return true;
    }
};

}  // namespace

TEST_F(Clearing, AFirstClearOpensTheResultPopupAndTheExtraPieceMayStayOffTheBoard) {
    GameScene* gs = open(4, 3);  // trick: one extra piece
    ASSERT_TRUE(gs);
    int fake = gs->usedSlots() - 1;
    ASSERT_TRUE(gs->piece(fake)->fake);
    EXPECT_FALSE(gs->isBoardComplete());
    EXPECT_EQ(autoplay(), 0);
    EXPECT_TRUE(gs->isBoardComplete());
    EXPECT_TRUE(allOffBoard(gs, gs->piece(fake)));
    EXPECT_TRUE(gs->getChildByTag(GameScene::kTagResult));
    // The controls go out of sight behind the popup.
    for (eng::Node* control :
         {static_cast<eng::Node*>(gs->backButton()), static_cast<eng::Node*>(gs->refreshButton()),
          static_cast<eng::Node*>(gs->hintButton()), static_cast<eng::Node*>(gs->hintBadge())})
        EXPECT_EQ(control->getPosition(), eng::Vec2(-400, -400));
    // Only one popup, however often the test runs afterwards.
    harness().advance(3);
    int popups = 0;
    for (eng::Node* child : gs->getChildren()) popups += child->getTag() == GameScene::kTagResult;
    EXPECT_EQ(popups, 1);
}

TEST_F(Clearing, EveryBoardCellCoveredOnceIsNotEnoughWhileAPieceStraddles) {
    // A trick stage on board cells (5, 5) to (7, 5): piece 0 covers (5, 5) and (6, 5), piece 1
    // (7, 5). Piece 1 is put aside off the board and the two-cell extra piece laid on (7, 5)
    // and the off-board cell (8, 5): every board cell is covered once, one piece straddles.
    useOwnStageFiles();
    std::vector<std::uint8_t> board(26, 0xFF);
    for (int c : {5, 6, 7}) {
        int bit = 12 * 5 + c;
        board[bit / 8] &= std::uint8_t(~(0x80 >> (bit % 8)));
    }
    writeFile("board/902.dat", board);
    std::vector<std::uint8_t> level(208, 99);
    level[0] = 902 & 0xFF;
    level[1] = 902 >> 8;
    level[2] = level[3] = 0;
    level[4 + 17 * 5 + 5] = 100;
    level[4 + 17 * 6 + 5] = 0;
    level[4 + 17 * 7 + 5] = 101;
    writeFile("level/4006.dat", level);
    std::vector<std::uint8_t> fake(25, 0);
    fake[12] = fake[13] = 1;  // the centre and the cell to its right
    writeFile("level/fake_4006.dat", fake);
    tc::PlayerInfo::getInstance()->setClearLevel(4, 6);  // opens as the file lays it out
    GameScene* gs = open(4, 6);
    ASSERT_TRUE(gs);
    ASSERT_EQ(gs->usedSlots(), 3);
    tc::BlockNode* lone = gs->piece(1);
    tc::BlockNode* extra = gs->piece(2);
    gs->movePieceTo(1, {0, 12});
    gs->movePieceTo(2, {7, 5});
    EXPECT_EQ(lone->cellPos, eng::Vec2(0, 12));
    for (int c : {5, 6, 7}) EXPECT_EQ(gs->cell(c, 5).coverCount, 1);
    EXPECT_TRUE(gs->cell(8, 5).offBoard);
    EXPECT_FALSE(gs->cell(7, 5).offBoard);
    EXPECT_TRUE(extra->straddling);
    EXPECT_FALSE(gs->isBoardComplete());
    harness().advance(1.1);
    EXPECT_FALSE(gs->isNextBlinking());
}

TEST_F(Clearing, StagesEndingIn8GiveAHintItemOnTheFirstClearOnly) {
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    for (auto [mode, stage] : {std::pair{0, 8}, std::pair{4, 18}}) {
        SCOPED_TRACE(stage);
        player->load();
        int before = player->getHintItem();
        ASSERT_TRUE(open(mode, stage));
        EXPECT_EQ(autoplay(), 0);
        EXPECT_EQ(player->getHintItem(), before + 1);
    }
    // A stage 9 clear gives nothing; a replayed stage 8 neither.
    player->load();
    int before = player->getHintItem();
    ASSERT_TRUE(open(0, 9));
    EXPECT_EQ(autoplay(), 0);
    EXPECT_EQ(player->getHintItem(), before);
    player->setClearLevel(0, 8);
    GameScene* replay = open(0, 8);
    ASSERT_TRUE(replay);
    EXPECT_TRUE(replay->isBoardComplete());
    EXPECT_EQ(player->getHintItem(), before);
    EXPECT_FALSE(replay->getChildByTag(GameScene::kTagResult));
}

TEST_F(Clearing, AReplayOpensSolvedAndItsNextButtonBlinksUntilAPieceIsPickedUp) {
    tc::PlayerInfo::getInstance()->setClearLevel(2, 30);
    GameScene* gs = open(2, 12);
    ASSERT_TRUE(gs);
    for (int s = 0; s < gs->usedSlots(); ++s)
        EXPECT_EQ(gs->piece(s)->cellPos, gs->piece(s)->answerPos);
    EXPECT_TRUE(gs->isBoardComplete());
    EXPECT_TRUE(gs->isNextBlinking());
    ASSERT_TRUE(gs->nextButton());
    auto* actions = eng::Director::getInstance()->getActionManager();
    EXPECT_GT(actions->getNumberOfRunningActionsInTarget(gs->nextButton()), 0u);

    // Move piece 0 to the first free place off its solved cells.
    const tc::BlockNode* moved = gs->piece(0);
    auto cells = moved->cellsTagged(tc::Block::kPieceTag);
    bool done = false;
    for (int y = 16; y >= 0 && !done; --y)
        for (int x = 0; x < 12 && !done; ++x) {
            bool fits = true;
            for (const tc::Block* b : cells) {
                int c = x + int(b->cellOffset.x), r = y + int(b->cellOffset.y);
                fits = fits && c >= 0 && c < 12 && r >= 0 && r < 17 && !gs->cell(c, r).coverCount;
            }
            if (!fits) continue;
            dragPieceTo(gs, 0, x, y);
            done = true;
        }
    ASSERT_TRUE(done);
    EXPECT_FALSE(gs->isBoardComplete());
    EXPECT_FALSE(gs->isNextBlinking());
    EXPECT_EQ(gs->nextButton()->getOpacity(), 255);
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(gs->nextButton()), 0u);
    EXPECT_FALSE(gs->getChildByTag(GameScene::kTagResult));

    // The next button opens the next stage.
    harness().tap(gs->nextButton()->getPosition());
    harness().step();
    GameScene* next = GameScene::running();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->stage(), 13);
}

TEST_F(Clearing, TheNextButtonExistsOnlyOnAStageClearedBeforeWithAStageAfterIt) {
    struct Case {
        int mode, stage, clearLevel;
        bool next;
    };
    const Case cases[] = {{0, 1000, 1000, false},
                          {1, 400, 400, false},
                          {1, 399, 400, true},
                          {0, 999, 1000, true},
                          {3, 5, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.stage);
        tc::PlayerInfo::getInstance()->load();
        tc::PlayerInfo::getInstance()->setClearLevel(c.mode, c.clearLevel);
        GameScene* gs = open(c.mode, c.stage);
        ASSERT_TRUE(gs);
        EXPECT_EQ(gs->nextButton() != nullptr, c.next);
        int nextObjects = 0;
        for (const auto& [node, id] : gs->touchObjects()) nextObjects += id == GameScene::ID_NEXT;
        EXPECT_EQ(nextObjects, c.next ? 1 : 0);
    }
}

TEST_F(Clearing, BackLeavesForTheStageListAndTheBackKeyAsksFirst) {
    GameScene* gs = open(0, 4);
    ASSERT_TRUE(gs);
    harness().pressBack();
    EXPECT_TRUE(gs->getChildByTag(GameScene::kTagQuitDialog));
    // With a popup open (any tag from 100 to 121) the back key asks nothing.
    gs = open(0, 4);
    ASSERT_TRUE(gs);
    gs->addChild(eng::Node::create(), 100, GameScene::kTagPagePrompt);
    harness().pressBack();
    EXPECT_FALSE(gs->getChildByTag(GameScene::kTagQuitDialog));

    gs = open(0, 4);
    ASSERT_TRUE(gs);
    // Pressed, slid off and released: back all the same.
    eng::Vec2 back = gs->backButton()->getPosition();
    harness().touchDown(0, back.x, back.y);
    EXPECT_EQ(gs->backButton()->getOpacity(), 100);
    harness().touchMove(0, back.x + 150, back.y - 300);
    EXPECT_EQ(gs->backButton()->getOpacity(), 255);
    harness().touchUp(0, back.x + 150, back.y - 300);
    harness().step();
    EXPECT_FALSE(GameScene::running());
    EXPECT_TRUE(harness().findNode(
        [](const eng::Node* n) { return dynamic_cast<const tc::StageScene*>(n) != nullptr; }));
}

class FirstPlays : public PuzzleTest {
protected:
    bool tipsSeen() const override { return false; }
};

TEST_F(FirstPlays, TheModeTipOpensOnTheFirstThreePlaysOfSpinTrickAndFusion) {
    for (int play = 1; play <= 4; ++play) {
        SCOPED_TRACE(play);
        GameScene* gs = open(4, play);
        ASSERT_TRUE(gs);
        EXPECT_EQ(gs->getChildByTag(GameScene::kTagModeTip) != nullptr, play <= 3);
        if (play == 1) {
            // Under the tip the back key leaves the screen alone.
            harness().pressBack();
            EXPECT_FALSE(gs->getChildByTag(GameScene::kTagQuitDialog));
        }
    }
    EXPECT_FALSE(open(0, 3)->getChildByTag(GameScene::kTagModeTip));
}
