#include "game/puzzle/KeyboardPlay.h"

#include "engine/scene/Sprite.h"
#include "game/bridge/PopupTags.h"
#include "game/format/StageFormat.h"
#include "game/puzzle/GameScene.h"
#include "game/puzzle/GameSceneParts.h"
#include "game/rules/GameRules.h"

namespace tc {

bool KeyboardPlay::playable() const {
    if (!scene_.stageValid_ || scene_.touching_ || scene_.usedSlots() == 0) return false;
    for (const eng::Node* child : scene_.getChildren())
        if (popup_tag::isPopupTag(child->getTag())) return false;
    return true;
}

bool KeyboardPlay::keyPressed(eng::KeyCode key) {
    if (!playable()) return false;
    using eng::KeyCode;
    switch (key) {
        case KeyCode::Tab:
            chooseNext();
            return true;
        case KeyCode::Left:
            return move(-1, 0);
        case KeyCode::Right:
            return move(1, 0);
        case KeyCode::Up:
            return move(0, 1);
        case KeyCode::Down:
            return move(0, -1);
        case KeyCode::Enter:
        case KeyCode::Space:
            if (!holding_) return false;
            drop();
            return true;
        case KeyCode::R:
            if (!stage::modeTurnsPieces(scene_.mode_) || chosen_ == kNone) return false;
            turn();
            return true;
        case KeyCode::H:
            scene_.callback_btn(GameScene::ID_HINT);
            return true;
        default:
            break;
    }
    int number = static_cast<int>(key) - static_cast<int>(KeyCode::Num0);
    if (number >= 0 && number <= 9) {
        int slot = number == 0 ? 9 : number - 1;
        BlockNode* piece = scene_.piece(slot);
        if (!piece || !piece->isUsed()) return false;
        choose(slot);
        return true;
    }
    return false;
}

void KeyboardPlay::touchBegan() {
    if (chosen_ == kNone) return;
    if (holding_) drop();
    scene_.setVisibleBorder(chosen_, false);
    chosen_ = kNone;
}

void KeyboardPlay::choose(int slot) {
    if (holding_) drop();
    if (chosen_ != kNone) scene_.setVisibleBorder(chosen_, false);
    chosen_ = slot;
    scene_.setVisibleBorder(chosen_, true);
}

void KeyboardPlay::chooseNext() {
    for (int step = 1; step <= GameScene::kSlots; ++step) {
        int slot = ((chosen_ == kNone ? -1 : chosen_) + step) % GameScene::kSlots;
        BlockNode* piece = scene_.piece(slot);
        if (piece && piece->isUsed()) return choose(slot);
    }
}

// As a touch on the piece does: lifted off the grid's counts, above the others, outlined.
void KeyboardPlay::pickUp() {
    if (chosen_ == kNone) chooseNext();
    if (chosen_ == kNone || holding_) return;
    scene_.selectedPiece_ = chosen_;
    if (scene_.rotateRing_) scene_.rotateRing_->setVisible(false);
    BlockNode* piece = scene_.pieces_[chosen_].get();
    scene_.removeBlock(piece);
    piece->setLocalZOrder(scene_parts::kDraggedZ);
    scene_.setVisibleBorder(chosen_, true);
    holding_ = true;
}

// One cell, through the drag's own step: the shadow follows where the piece may drop, and a
// piece cannot rise past the top of the grid's picture. Keys keep every cell on the grid's
// columns and above its bottom row, where a finger could not go either.
bool KeyboardPlay::move(int columns, int rows) {
    pickUp();
    if (!holding_) return false;
    BlockNode* piece = scene_.pieces_[chosen_].get();
    const rules::GamePiece& model = scene_.models_[chosen_];
    for (const rules::Cell& o : model.offsets) {
        int column = model.cellPos.x + o.x + columns;
        int row = model.cellPos.y + o.y + rows;
        if (column < 0 || column >= GameScene::kColumns || row < 0) return false;
    }
    // From the centre of the piece's cell, so the snap lands on the next cell exactly.
    rules::Point centre = rules::centreOfCell(model.cellPos);
    piece->setPosition(centre.x, centre.y);
    scene_.moveBlockBy(eng::Vec2(columns * GameScene::kCellSize, rows * GameScene::kCellSize));
    // A step the grid's top refused leaves the piece where it was: its cell says so too.
    eng::Vec2 now = piece->getPosition();
    scene_.setPieceCell(chosen_, rules::cellOfPoint(now.x, now.y));
    return true;
}

void KeyboardPlay::drop() {
    holding_ = false;
    scene_.dropSelected();
    if (chosen_ != kNone) scene_.setVisibleBorder(chosen_, true);
}

// As a quarter of the ring dragged clockwise: no drop test, the piece stays where it lies.
void KeyboardPlay::turn() {
    if (holding_) drop();
    BlockNode* piece = scene_.pieces_[chosen_].get();
    scene_.placeRing(piece->getPosition(), true);
    scene_.rotatingPiece_ = chosen_;
    scene_.removeBlock(piece);
    scene_.rotateAngle_ = 90;
    scene_.finishRingDrag();
    scene_.rotateAngle_ = 0;
}

}  // namespace tc
