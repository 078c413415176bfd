// Picking pieces up, dragging them with the snapping shadow, the grid top, dropping, the cover
// counts, straddling and the shading of overlaps.
#include "PuzzleSupport.h"

using namespace puzzle_test;
using tc::GameScene;

namespace {

class DragDrop : public PuzzleTest {};

int coverSum(const GameScene* gs) {
    int sum = 0;
    for (int c = 0; c < GameScene::kColumns; ++c)
        for (int r = 0; r < GameScene::kRows; ++r) sum += gs->cell(c, r).coverCount;
    return sum;
}

int cellsOfAllPieces(const GameScene* gs) {
    int n = 0;
    for (int s = 0; s < gs->usedSlots(); ++s)
        n += int(gs->piece(s)->cellsTagged(tc::Block::kPieceTag).size());
    return n;
}

}  // namespace

TEST_F(DragDrop, ShadowSnapsToTheNearestFreeCellAndThePieceLandsOnIt) {
    GameScene* gs = open(0, 1);
    ASSERT_TRUE(gs);
    ASSERT_GE(gs->usedSlots(), 2);
    tc::BlockNode* piece = gs->piece(0);
    tc::BlockNode* shadow = gs->shadow(0);
    EXPECT_EQ(coverSum(gs), cellsOfAllPieces(gs));

    eng::Vec2 grab = cellPoint(piece);
    eng::Vec2 start = piece->getPosition();
    harness().touchDown(0, grab.x, grab.y);
    EXPECT_EQ(gs->selectedPiece(), 0);
    // The held piece is drawn above every other piece and every shadow.
    for (int s = 1; s < gs->usedSlots(); ++s) {
        EXPECT_GT(piece->getLocalZOrder(), gs->piece(s)->getLocalZOrder()) << s;
        EXPECT_GT(piece->getLocalZOrder(), gs->shadow(s)->getLocalZOrder()) << s;
    }
    EXPECT_EQ(coverSum(gs), cellsOfAllPieces(gs) - int(cellsOf(piece).size()));  // picked up
    for (eng::Node* bar : piece->borderList) EXPECT_TRUE(bar->isVisible());

    // The piece follows the finger exactly; the shadow sits on the cell under the pivot.
    eng::Vec2 shift{3 * 38 + 10, 5 * 38 - 12};
    harness().touchMove(0, grab.x + shift.x, grab.y + shift.y);
    harness().step();
    EXPECT_FLOAT_EQ(piece->getPositionX(), start.x + shift.x);
    EXPECT_FLOAT_EQ(piece->getPositionY(), start.y + shift.y);
    eng::Vec2 cell = GameScene::getIndex(piece->getPosition());
    EXPECT_EQ(shadow->cellPos, cell);
    EXPECT_EQ(shadow->getPosition(), GameScene::getPosition(cell));

    // Over another piece the shadow stays at the last place the piece fits.
    const tc::BlockNode* other = gs->piece(1);
    eng::Vec2 onOther = grab + (other->getPosition() - start);
    harness().touchMove(0, onOther.x, onOther.y);
    harness().step();
    EXPECT_EQ(shadow->cellPos, cell);

    harness().touchUp(0, onOther.x, onOther.y);
    EXPECT_EQ(piece->cellPos, cell);
    EXPECT_EQ(piece->getPosition(), GameScene::getPosition(cell));
    // Dropped, it lies among the others again.
    EXPECT_EQ(piece->getLocalZOrder(), gs->piece(1)->getLocalZOrder());
    EXPECT_EQ(gs->selectedPiece(), 0);  // kept after the drop
    EXPECT_EQ(coverSum(gs), cellsOfAllPieces(gs));
    for (eng::Node* bar : piece->borderList) EXPECT_FALSE(bar->isVisible());
}

TEST_F(DragDrop, TheGridTopStopsTheDragAndTheIndicatorFadesInAndOut) {
    GameScene* gs = open(0, 1);
    ASSERT_TRUE(gs);
    tc::BlockNode* piece = gs->piece(0);
    eng::Sprite* wall = gs->topIndicator();
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->getOpacity(), 0);
    EXPECT_EQ(wall->getAnchorPoint(), eng::Vec2(0.5f, 1.0f));

    eng::Vec2 grab = cellPoint(piece);
    harness().touchDown(0, grab.x, grab.y);
    // Far above the grid in small steps: the piece stops where its top cell is at most in row 16.
    for (int i = 1; i <= 40; ++i) {
        harness().touchMove(0, grab.x, grab.y + 20.0f * i);
        harness().step();
    }
    float highest = 0;
    for (const tc::Block* b : piece->cellsTagged(tc::Block::kPieceTag))
        highest = std::max(highest, piece->getPositionY() + b->getPositionY());
    EXPECT_LE(highest, GameScene::kGridTop);
    EXPECT_GT(highest, GameScene::kGridTop - 38);
    EXPECT_TRUE(gs->isAboveTop());
    harness().advance(0.4);
    EXPECT_TRUE(gs->isIndicatorShown());
    EXPECT_EQ(wall->getOpacity(), 255);
    EXPECT_GE(wall->getScaleY(), 1.0f);
    EXPECT_LE(wall->getScaleY(), 3.0f);

    harness().touchUp(0, grab.x, grab.y + 800);
    EXPECT_FALSE(gs->isAboveTop());
    harness().advance(0.4);
    EXPECT_FALSE(gs->isIndicatorShown());
    EXPECT_EQ(wall->getOpacity(), 0);
    // It landed on the highest row it fits in.
    for (auto [c, r] : cellsOf(piece)) EXPECT_LT(r, GameScene::kRows);
}

TEST_F(DragDrop, APieceHalfOnTheBoardStraddlesAndOverlapsAreShaded) {
    GameScene* gs = open(0, 1);
    ASSERT_TRUE(gs);
    tc::BlockNode* piece = gs->piece(0);
    // Find a free place where the piece lies partly on the board and partly off it.
    auto offsets = piece->cellsTagged(tc::Block::kPieceTag);
    int tx = -1, ty = -1;
    for (int y = 3; y < GameScene::kRows && tx < 0; ++y)
        for (int x = 0; x < GameScene::kColumns && tx < 0; ++x) {
            bool on = false, off = false, fits = true;
            for (const tc::Block* b : offsets) {
                int c = x + int(b->cellOffset.x), r = y + int(b->cellOffset.y);
                if (c < 0 || c >= 12 || r < 0 || r >= 17 || gs->cell(c, r).coverCount) {
                    fits = false;
                    break;
                }
                (gs->cell(c, r).offBoard ? off : on) = true;
            }
            if (fits && on && off) tx = x, ty = y;
        }
    ASSERT_GE(tx, 0);
    dragPieceTo(gs, 0, tx, ty);
    EXPECT_EQ(piece->cellPos, eng::Vec2(float(tx), float(ty)));
    EXPECT_TRUE(piece->straddling);
    EXPECT_FALSE(gs->isBoardComplete());
    for (auto [c, r] : cellsOf(piece)) EXPECT_EQ(gs->cell(c, r).coverCount, 1);

    // Picked up again, it no longer counts; put down wholly off the board, it is fine.
    harness().touchDown(0, cellPoint(piece).x, cellPoint(piece).y);
    EXPECT_FALSE(piece->straddling);
    harness().touchUp(0, cellPoint(piece).x, cellPoint(piece).y);

    // Two pieces on the same cells (as a turn may leave them): both drawn at 50 there, and
    // picking one up restores both.
    tc::BlockNode* other = gs->piece(1);
    gs->movePieceTo(1, piece->cellPos);
    auto sharedOpacity = [&](tc::BlockNode* p) {
        for (const tc::Block* b : p->cellsTagged(tc::Block::kPieceTag)) {
            int c = int(p->cellPos.x + b->cellOffset.x), r = int(p->cellPos.y + b->cellOffset.y);
            if (gs->cell(c, r).coverCount >= 2) return int(b->image->getOpacity());
        }
        return -1;
    };
    EXPECT_EQ(sharedOpacity(piece), 50);
    EXPECT_EQ(sharedOpacity(other), 50);
    gs->removeBlock(other);
    for (tc::BlockNode* p : {piece, other})
        for (const tc::Block* b : p->cellsTagged(tc::Block::kPieceTag))
            EXPECT_EQ(b->image->getOpacity(), 255);
}

TEST_F(DragDrop, ACellOutsideTheGridCountsAsOffTheBoard) {
    // A straight piece of three on the bottom row of an all-board grid (a level whose board
    // file is not there), pushed so one cell hangs past the right edge, as a turn can leave it.
    useOwnStageFiles();
    ASSERT_FALSE(eng::FileUtils::getInstance()->isFileExist("board/9901.dat"));
    std::vector<std::uint8_t> level(208, 99);
    level[0] = 9901 & 0xFF;
    level[1] = 9901 >> 8;
    level[2] = level[3] = 0;
    level[4 + 17 * 8 + 0] = 0;
    level[4 + 17 * 9 + 0] = 100;
    level[4 + 17 * 10 + 0] = 0;
    writeFile("level/0005.dat", level);
    tc::PlayerInfo::getInstance()->setClearLevel(0, 5);  // opens solved
    GameScene* gs = open(0, 5);
    ASSERT_TRUE(gs);
    ASSERT_EQ(gs->usedSlots(), 1);
    tc::BlockNode* piece = gs->piece(0);
    EXPECT_FALSE(piece->straddling);
    gs->movePieceTo(0, {11, 0});
    EXPECT_TRUE(piece->straddling);
    EXPECT_EQ(gs->cell(10, 0).coverCount, 1);
    EXPECT_EQ(gs->cell(11, 0).coverCount, 1);
}

TEST_F(DragDrop, TouchesPickTheHigherZOrderAndEqualOnesInTheOrderEntered) {
    GameScene* gs = open(3, 1);  // spin: the ring is there to overlap pieces
    ASSERT_TRUE(gs);
    // The touch objects are tested in the order the screen entered them: background first,
    // the controls, the ring, then the piece cells slot by slot.
    const auto& objects = gs->touchObjects();
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.front().second, GameScene::ID_BACKGROUND);
    std::vector<int> ids;
    for (const auto& [node, id] : objects)
        if (id != GameScene::ID_PIECE) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 4, 5, 6}));
    int lastSlot = -1;
    for (const auto& [node, id] : objects) {
        if (id != GameScene::ID_PIECE) continue;
        int slot = static_cast<tc::BlockNode*>(node->getParent()->getParent())->pieceId;
        EXPECT_GE(slot, lastSlot);
        lastSlot = slot;
    }

    // Two pieces on the same cells: the one entered first takes the touch.
    tc::BlockNode* a = gs->piece(0);
    tc::BlockNode* b = gs->piece(1);
    gs->movePieceTo(1, a->cellPos);
    ASSERT_EQ(b->cellPos, a->cellPos);
    harness().tap(a->getPosition());
    EXPECT_EQ(gs->selectedPiece(), 0);

    // The ring (z-order 20) wins over a piece cell, except within 55 of its centre.
    EXPECT_EQ(gs->rotatingPiece(), 99);
    ASSERT_TRUE(gs->rotateRing()->isVisible());
    eng::Vec2 ring = gs->rotateRing()->getPosition();
    harness().touchDown(0, ring.x, ring.y + 68);
    EXPECT_EQ(gs->rotatingPiece(), 0);
    harness().touchUp(0, ring.x, ring.y + 68);
    harness().tap(ring);  // the pivot cell under the ring's hole: picks the piece up
    EXPECT_EQ(gs->selectedPiece(), 0);
}
