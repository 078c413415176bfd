// The rotation ring of spin and fusion: it sits on the last piece put down, a drag on it turns
// the piece freely, and letting go rounds the turn to quarter turns.
#include "game/puzzle/GameScene.h"

#include <cmath>

#include "engine/input/Touch.h"
#include "engine/scene/Sprite.h"
#include "game/puzzle/GameSceneParts.h"
#include "game/rules/GameRules.h"
#include "game/sound/SoundManager.h"

namespace tc {

using namespace scene_parts;

namespace {

// Clockwise from straight up, in degrees, as the ring turns.
float directionAngle(const eng::Vec2& from, const eng::Vec2& to) {
    return std::atan2(to.x - from.x, to.y - from.y) * 57.29578f;
}

}  // namespace

void GameScene::placeRing(eng::Vec2 at, bool shown) {
    if (!rotateRing_) return;
    rotateRing_->setPosition(at);
    rotateRing_->setVisible(shown);
}

void GameScene::hideRingAway() {
    placeRing(kAway, false);
}

void GameScene::rotateBlock(BlockNode* node, bool clockwise, int quarterTurns) {
    int slot = slotOf(node, true);
    if (slot != kNone) turnSlot(slot, clockwise, quarterTurns);
}

void GameScene::turnSlot(int slot, bool clockwise, int quarterTurns) {
    if (!pieceModel(slot) || quarterTurns < 1) return;
    rules::rotatePiece(models_[slot], clockwise, quarterTurns);
    showPiece(slot, false);
}

void GameScene::ringDrag(eng::Touch* touch) {
    if (!rotateRing_ || rotatingPiece_ == kNone) return;
    eng::Vec2 centre = rotateRing_->getPosition();
    float a1 = directionAngle(centre, convertToNodeSpace(touch->getPreviousLocation()));
    float a2 = directionAngle(centre, convertToNodeSpace(touch->getLocation()));
    rotateAngle_ += rules::wrapRingDelta(a1, a2);
    rotateRing_->setRotation(rotateAngle_);
    pieces_[rotatingPiece_]->setRotation(rotateAngle_);
    shadows_[rotatingPiece_]->setRotation(rotateAngle_);
}

void GameScene::finishRingDrag() {
    if (rotatingPiece_ == kNone) return;
    const int slot = rotatingPiece_;
    BlockNode* piece = pieces_[slot].get();
    BlockNode* shade = shadows_[slot].get();
    float x = rotateAngle_;
    if (rotateRing_) rotateRing_->setRotation(0);
    piece->setRotation(0);
    shade->setRotation(0);
    rules::RingTurn turn = rules::ringTurn(x);
    turnSlot(slot, turn.clockwise, turn.quarterTurns);
    // No drop test: a turned piece may overlap others or stick out of the grid.
    dropBlock(piece);
    SoundManager::Instance()->playSound(SOUND_LIST::ROTATE_BLOCK);
}

}  // namespace tc
