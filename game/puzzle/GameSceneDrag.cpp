// Dragging and dropping on the puzzle screen: a picked piece follows the finger, its shadow
// snaps to where it may go down, and putting it down or lifting it changes the cover counts
// and the shading of doubly covered cells.
#include "game/puzzle/GameScene.h"

#include <algorithm>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/scene/Sprite.h"
#include "game/puzzle/GameSceneParts.h"
#include "game/rules/GameRules.h"
#include "game/sound/SoundManager.h"

namespace tc {

using namespace scene_parts;

// Keeps three things in step while a piece is held: the node under the finger, the model's cell
// and the shadow's cell. A move writes the cell under the piece into the model, tests the fit
// there and takes the shadow along only if it fits, so the shadow's cell remembers the last place
// that would do. The drop then uses that remembered cell, not the finger's, and there the piece
// enters the cover counts.
void GameScene::moveBlock(eng::Touch* touch) {
    moveBlockBy(convertToNodeSpace(touch->getLocation()) -
                convertToNodeSpace(touch->getPreviousLocation()));
}

void GameScene::moveBlockBy(eng::Vec2 delta) {
    if (selectedPiece_ == kNone) return;
    const int slot = selectedPiece_;
    BlockNode* piece = pieces_[slot].get();
    eng::Vec2 old = piece->getPosition();
    eng::Vec2 moved = old + delta;
    rules::Cell at = rules::cellOfPoint(moved.x, moved.y);
    // Must come before checkDropAble, which tests the cell stored in the model and not the node's
    // position.
    setPieceCell(slot, at);
    piece->setPosition(moved);
    if (modeTurns(mode_) && rotateRing_) rotateRing_->setPosition(piece->getPosition());
    if (checkDropAble(piece)) setShadowCell(slot, at);
    // No cell may rise past the top of the grid's picture: the piece stays where it was.
    float highest = -1e9f;
    bool above = false;
    for (const rules::Cell& o : models_[slot].offsets) {
        if (at.y + o.y < kRows) continue;
        above = true;
        highest = std::max(highest, o.y * kCellSize + piece->getPositionY());
    }
    if (above && highest > kGridTop) {
        piece->setPosition(old);
        if (modeTurns(mode_) && rotateRing_) rotateRing_->setPosition(old);
    }
}

bool GameScene::checkDropAble(BlockNode* piece) {
    int slot = slotOf(piece);
    if (slot == kNone) return false;
    const rules::GamePiece& m = models_[slot];
    bool result = grid_.fits(m, m.cellPos);
    // The grid-top indicator stretches with the highest cell above the grid.
    float d = 0;
    for (const rules::Cell& o : m.offsets)
        if (m.cellPos.y + o.y >= kRows) d = std::max(d, o.y * kCellSize + piece->getPositionY());
    if (d > kGridTop) {
        aboveTop_ = true;
        // Grows by 1 per 100 units over the top: 50 over gives 1.5, and from 200 over it stays at
        // 3.
        if (topIndicator_) topIndicator_->setScaleY(std::min(3.0f, (d - kGridTop) / 100 + 1));
    } else {
        aboveTop_ = false;
    }
    return result;
}

void GameScene::dropBlock(BlockNode* piece) {
    int slot = slotOf(piece);
    if (slot == kNone || !pieceModel(slot)) return;
    grid_.drop(models_[slot]);
    showCover(slot);
}

// Has to run while the model still holds the cell the piece was dropped on, since the grid is
// given that model to lift.
void GameScene::removeBlock(BlockNode* piece) {
    int slot = slotOf(piece);
    if (slot == kNone || !pieceModel(slot)) return;
    grid_.lift(models_[slot]);
    showCover(slot);
}

void GameScene::showCover(int slot) {
    pieces_[slot]->straddling = models_[slot].straddling;
    setOverlapOpacity();
    if (inMatch_) refreshSnapshotMine();
}

void GameScene::dropSelected() {
    if (selectedPiece_ == kNone) return;
    const int slot = selectedPiece_;
    BlockNode* piece = pieces_[slot].get();
    // Swaps the finger's cell for the shadow's before dropBlock, so that the counts go where the
    // shadow showed.
    setPieceCell(slot, shadowAt_[slot]);
    piece->setPosition(getPosition(piece->cellPos));
    if (modeTurns(mode_)) placeRing(piece->getPosition(), true);
    dropBlock(piece);
    piece->setLocalZOrder(kPieceZ);
    setVisibleBorder(slot, false);
    checkClearStage(0);
    SoundManager::Instance()->playSound(SOUND_LIST::DROP_BLOCK);
}

// Goes through every slot, because moving one piece can change the shading of another. Nodes and
// offsets are paired by index, so both must keep the same order; the cell at offset (1, -1) of a
// piece on (3, 4) asks the grid about (4, 3).
void GameScene::setOverlapOpacity() {
    for (int j = 0; j < kSlots; ++j) {
        const rules::GamePiece& m = models_[j];
        std::vector<Block*> cells = pieces_[j]->cellsTagged(Block::kPieceTag);
        for (std::size_t i = 0; i < cells.size() && i < m.offsets.size(); ++i) {
            if (!cells[i]->image) continue;
            rules::Cell at{m.cellPos.x + m.offsets[i].x, m.cellPos.y + m.offsets[i].y};
            cells[i]->image->setOpacity(grid_.overlapped(at) ? kOverlapOpacity : 255);
        }
    }
}

void GameScene::setVisibleBorder(int slot, bool visible) {
    BlockNode* p = piece(slot);
    if (!p) return;
    for (eng::Node* bar : p->borderList) bar->setVisible(visible);
}

}  // namespace tc
