// Dragging and dropping on the puzzle screen: a picked piece follows the finger, its shadow
// snaps to where it may go down, and putting it down or lifting it changes the cover counts
// and the shading of doubly covered cells.
#include "game/puzzle/GameScene.h"

#include <algorithm>

#include "engine/input/Touch.h"
#include "engine/scene/Sprite.h"
#include "game/puzzle/GameSceneParts.h"
#include "game/sound/SoundManager.h"

namespace tc {

using namespace scene_parts;

void GameScene::moveBlock(eng::Touch* touch) {
    moveBlockBy(convertToNodeSpace(touch->getLocation()) -
                convertToNodeSpace(touch->getPreviousLocation()));
}

void GameScene::moveBlockBy(eng::Vec2 delta) {
    if (selectedPiece_ == kNone) return;
    BlockNode* piece = pieces_[selectedPiece_].get();
    BlockNode* shade = shadows_[selectedPiece_].get();
    eng::Vec2 old = piece->getPosition();
    eng::Vec2 moved = old + delta;
    piece->cellPos = getIndex(moved);
    eng::Vec2 snapped = getPosition(piece->cellPos);
    piece->setPosition(moved);
    if (modeTurns(mode_) && rotateRing_) rotateRing_->setPosition(piece->getPosition());
    if (checkDropAble(piece)) {
        shade->cellPos = piece->cellPos;
        shade->setPosition(snapped);
    }
    float highest = -1e9f;
    bool above = false;
    for (Block* b : piece->cellsTagged(Block::kPieceTag)) {
        int row = static_cast<int>(piece->cellPos.y + b->cellOffset.y);
        if (row < kRows) continue;
        above = true;
        highest = std::max(highest, b->getPositionY() + piece->getPositionY());
    }
    if (above && highest > kGridTop) {
        piece->setPosition(old);
        if (modeTurns(mode_) && rotateRing_) rotateRing_->setPosition(old);
    }
}

bool GameScene::checkDropAble(BlockNode* piece) {
    if (!piece) return false;
    rules::GamePiece m = model(piece);
    bool result = grid_.fits(m, m.cellPos);
    // The grid-top indicator stretches with the highest cell above the grid.
    float d = 0;
    for (Block* b : piece->cellsTagged(Block::kPieceTag)) {
        int row = static_cast<int>(piece->cellPos.y + b->cellOffset.y);
        if (row >= kRows) d = std::max(d, b->getPositionY() + piece->getPositionY());
    }
    if (d > kGridTop) {
        aboveTop_ = true;
        if (topIndicator_) topIndicator_->setScaleY(std::min(3.0f, (d - kGridTop) / 100 + 1));
    } else {
        aboveTop_ = false;
    }
    return result;
}

void GameScene::dropBlock(BlockNode* piece) {
    if (!piece || !piece->isUsed()) return;
    rules::GamePiece m = model(piece);
    grid_.drop(m);
    piece->straddling = m.straddling;
    syncCover();
    setOverlapOpacity();
    if (inMatch_) refreshSnapshotMine();
}

void GameScene::removeBlock(BlockNode* piece) {
    if (!piece || !piece->isUsed()) return;
    rules::GamePiece m = model(piece);
    grid_.lift(m);
    piece->straddling = false;
    syncCover();
    setOverlapOpacity();
    if (inMatch_) refreshSnapshotMine();
}

void GameScene::dropSelected() {
    if (selectedPiece_ == kNone) return;
    BlockNode* piece = pieces_[selectedPiece_].get();
    BlockNode* shade = shadows_[selectedPiece_].get();
    piece->cellPos = shade->cellPos;
    piece->setPosition(getPosition(piece->cellPos));
    if (modeTurns(mode_)) placeRing(piece->getPosition(), true);
    dropBlock(piece);
    piece->setLocalZOrder(kPieceZ);
    setVisibleBorder(selectedPiece_, false);
    checkClearStage(0);
    SoundManager::Instance()->playSound(SOUND_LIST::DROP_BLOCK);
}

void GameScene::setOverlapOpacity() {
    for (int j = 0; j < kSlots; ++j) {
        BlockNode* piece = pieces_[j].get();
        if (!piece->isUsed()) continue;
        for (Block* b : piece->cellsTagged(Block::kPieceTag)) {
            if (!b->image) continue;
            rules::Cell at{static_cast<int>(piece->cellPos.x + b->cellOffset.x),
                           static_cast<int>(piece->cellPos.y + b->cellOffset.y)};
            b->image->setOpacity(grid_.overlapped(at) ? kOverlapOpacity : 255);
        }
    }
}

void GameScene::setVisibleBorder(int slot, bool visible) {
    BlockNode* p = piece(slot);
    if (!p) return;
    for (eng::Node* bar : p->borderList) bar->setVisible(visible);
}

}  // namespace tc
