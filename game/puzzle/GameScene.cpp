#include "game/puzzle/GameScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/action/ActionInterval.h"
#include "engine/asset/FileUtils.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/app/SafeareaManager.h"
#include "game/app/ScaledScene.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/bridge/PopupTags.h"
#include "game/dialogs/ChoicePopup.h"
#include "game/match/GameManager.h"
#include "game/menus/FacebookPagePopup.h"
#include "game/menus/GameTipPopup.h"
#include "game/menus/ItemGuidePopup.h"
#include "game/menus/StageScene.h"
#include "game/persist/PlayerInfo.h"
#include "game/puzzle/GameOverPopup.h"
#include "game/puzzle/format/StageFormat.h"
#include "game/puzzle/rules/GameRules.h"
#include "game/puzzle/rules/StageLoader.h"
#include "game/sound/SoundManager.h"
#include "game/ui/Captions.h"
#include "game/ui/SpriteBatchNumber.h"

namespace tc {

namespace {

constexpr int kPieceZ = 12;
constexpr int kDraggedZ = 14;
constexpr int kShadowZ = 8;
constexpr int kHintZ = 10;
constexpr int kRingZ = 20;
constexpr int kGridZ = 1;
constexpr int kBoardLineZ = 4;
constexpr int kCellZ = 10;
constexpr int kImageZ = 12;
constexpr int kBarZ = 13;  // over the cell picture, so the outline reads on every colour
constexpr std::uint8_t kShadowOpacity = 100;
constexpr std::uint8_t kOverlapOpacity = 50;
constexpr std::uint8_t kHintOpacity = 165;
constexpr float kRingHole = 55;
constexpr float kHintPeriod = 1.2f;
constexpr float kFade = 0.3f;
constexpr float kClearTestInterval = 1.0f;
const eng::Vec2 kAway{-400, -400};
const eng::Color3B kBoardLineColour{134, 180, 201};
constexpr const char* kWhite = "white.png";

bool modeTurns(int mode) {
    return stage::modeTurnsPieces(mode);
}

rules::AssetFile readAsset(const std::string& name) {
    rules::AssetFile file;
    using Status = eng::FileUtils::ReadStatus;
    Status status =
        eng::FileUtils::getInstance()->readAsset(name, stage::kMaxFileBytes, file.bytes);
    file.state = status == Status::ok        ? rules::AssetFile::State::present
                 : status == Status::missing ? rules::AssetFile::State::missing
                                             : rules::AssetFile::State::damaged;
    return file;
}

rules::Cell truncCell(const eng::Vec2& v) {
    return {static_cast<int>(v.x), static_cast<int>(v.y)};
}

eng::Vec2 toVec(rules::Cell c) {
    return {static_cast<float>(c.x), static_cast<float>(c.y)};
}

const char* screenName(int mode) {
    switch (mode) {
        case 1:
            return "SCREEN_DOUBLE";
        case 2:
            return "SCREEN_SHAPE";
        case 3:
            return "SCREEN_SPIN";
        case 4:
            return "SCREEN_TRICK";
        case 5:
            return "SCREEN_FUSION";
        default:
            return "SCREEN_CLASSIC";
    }
}

float directionAngle(const eng::Vec2& from, const eng::Vec2& to) {
    return std::atan2(to.x - from.x, to.y - from.y) * 57.29578f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and set-up

eng::Scene* GameScene::scene() {
    return createScaledScene<GameScene>();
}

GameScene* GameScene::running() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (eng::Node* child : scene->getChildren())
        if (auto* screen = dynamic_cast<GameScene*>(child)) return screen;
    return nullptr;
}

GameScene::~GameScene() {
    hintImages_.clear();
}

int GameScene::pictureNumber(int pieceId) const {
    int n = (pieceId + stage_ + mode_) % 11;
    return n < 0 ? n + 11 : n;
}

eng::Sprite* GameScene::addBatchFrame(const char* frame, eng::Vec2 at, int z) {
    if (!batch_) return nullptr;
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(frame);
    if (!sprite) return nullptr;
    sprite->setPosition(at);
    batch_->addChild(sprite, z);
    return sprite;
}

void GameScene::addTouchObject(eng::Node* node, int id) {
    if (!node) return;
    for (auto& entry : touchList_)
        if (entry.first == node) {
            entry.second = id;
            return;
        }
    touchList_.emplace_back(node, id);
}

void GameScene::removeTouchObject(eng::Node* node) {
    if (!node) return;
    touchList_.erase(std::remove_if(touchList_.begin(), touchList_.end(),
                                    [node](const auto& e) { return e.first == node; }),
                     touchList_.end());
    if (touchedObject_ == node) {
        touchedObject_ = nullptr;
        touchedId_ = 0;
    }
}

bool GameScene::init() {
    if (!CsLayer::init()) return false;
    for (int i = 0; i < kSlots; ++i) {
        pieces_[i] = BlockNode::create();
        shadows_[i] = BlockNode::create();
        if (!pieces_[i] || !shadows_[i]) return false;
    }
    scheduleUpdate();

    GameManager* game = GameManager::getInstance();
    PlayerInfo* player = PlayerInfo::getInstance();
    inMatch_ = game->isNetwork();
    game->setGameFinish(false);
    SoundManager::Instance()->playBgm(BGM_LIST::INGAME);
    player->setPlayCount();
    mode_ = inMatch_ ? 0 : game->getGameMode();
    stage_ = player->getCurrentLevel();
    clearLevel_ = (mode_ >= 0 && mode_ < stage::kModeCount) ? player->getClearLevel(mode_) : 0;
    // A stage number can come from outside (an invitation sets the current level): outside
    // the mode's stages nothing is loaded and nothing leads on, but back still works.
    stageValid_ = inMatch_ || (mode_ >= 0 && mode_ < stage::kModeCount && stage_ >= 1 &&
                               stage_ <= stage::stageCount(mode_));

    batch_ = eng::SpriteBatch::create("pack.png", 29);
    if (batch_) {
        addChild(batch_, 0);
        if (eng::Sprite* bg = addBatchFrame("bg_ingame.png", {240, 400}, 0)) {
            eng::Vec2 bgScale = SafeareaManager::getInstance()->getBgScale();
            bg->setScale(bgScale.x, bgScale.y);
            bg->setTag(1);
            addTouchObject(bg, ID_BACKGROUND);
        }
    }

    if (inMatch_)
        createMultiUI(batch_);
    else
        createSingleUI(batch_);

    if (eng::Sprite* cover = eng::Sprite::create("etc/ad_cover.png")) {
        cover->setPosition(240, 800 - cover->getContentSize().height / 2);
        addChild(cover, 49);
    }
    rotateRing_ = eng::Sprite::createWithSpriteFrameName("spin.png");
    if (rotateRing_) {
        rotateRing_->setVisible(false);
        rotateRing_->setPosition(kAway);
        addChild(rotateRing_, kRingZ, ID_RING);
        addTouchObject(rotateRing_, ID_RING);
    }

    if (inMatch_) {
        readBoardData(stage::kMatchBoard);
        createLevel();
    } else if (stageValid_) {
        readLevelData();
    }
    drawBoardLine();
    if (!inMatch_) drawBoarder();  // a match's level draws its own with each round

    topIndicator_ = addBatchFrame("wall.png", {240, kGridTop}, 0);
    if (topIndicator_) {
        topIndicator_->setAnchorPoint({0.5f, 1.0f});
        topIndicator_->setPosition(240, kGridTop);
        topIndicator_->setOpacity(0);
    }

    if (!inMatch_ && stage_ > clearLevel_) setBlockList();

    schedule([this](float dt) { checkClearStage(dt); }, kClearTestInterval, "clearTest");

    if (!inMatch_ && mode_ >= 3 && mode_ <= 5 && player->getGameTipShownTime(mode_) <= 2) {
        if (GameTipPopup* tip = GameTipPopup::create())
            addChild(tip, popup_tag::kZOrder, kTagModeTip);
    }
    if (inMatch_) schedule([this](float dt) { refreshSnapshot(dt); }, 0.5f, "snapshot");

    checkClearStage(0);
    return true;
}

void GameScene::createSingleUI(eng::SpriteBatch* batch) {
    Adapter::getInstance()->send(msg::out::kAnalyticsScreen, screenName(mode_));
    if (!batch) return;
    backButton_ = addBatchFrame("back_btn.png", {30, 691}, 5);
    addTouchObject(backButton_, ID_BACK);
    char name[32];
    std::snprintf(name, sizeof name, "mode%d.png", mode_);
    captions::dress(addBatchFrame(name, {208, 687}, 5), name);
    if (SpriteBatchNumber* number =
            SpriteBatchNumber::create(stage_, 337, 687, 18, 29, 10, "num_", batch))
        addChild(number);
    bool nextExists = stageValid_ && stage_ <= 999 && (mode_ == 0 || stage_ <= 399);
    if (stage_ <= clearLevel_ && nextExists) {
        nextButton_ = addBatchFrame("next_btn.png", {456, 691}, 5);
        addTouchObject(nextButton_, ID_NEXT);
    }
    refreshButton_ = addBatchFrame("refresh_btn.png", {40, 40}, 5);
    addTouchObject(refreshButton_, ID_REFRESH);
    hintButton_ = addBatchFrame("tip_icon.png", {440, 40}, 5);
    addTouchObject(hintButton_, ID_HINT);
    hintBadge_ = addBatchFrame("tip_0.png", {440, 17}, 15);
    refreshHintItemCount();
    rechargeMinute_ = addBatchFrame("time_5.png", {427, 40}, 15);
    if (rechargeMinute_) rechargeMinute_->setVisible(false);
    rechargeColon_ = addBatchFrame("time_colon.png", {436, 40}, 15);
    if (rechargeColon_) rechargeColon_->setVisible(false);
    rechargeSeconds_ = SpriteBatchNumber::create("00", 450, 40, 11, 15, 15, "time_", batch);
    if (rechargeSeconds_) {
        rechargeSeconds_->setVisibleNum(false);
        addChild(rechargeSeconds_);
    }
}

void GameScene::onEnter() {
    CsLayer::onEnter();
    addInputListeners(kKeysAtSceneGraphPriority);
}

void GameScene::onExit() {
    CsLayer::onExit();
}

// ---------------------------------------------------------------------------------------------
// Cells, files and pieces

eng::Vec2 GameScene::getIndex(const eng::Vec2& point) {
    return toVec(rules::cellOfPoint(point.x, point.y));
}

eng::Vec2 GameScene::getPosition(const eng::Vec2& cell) {
    rules::Point p = rules::centreOfCell(truncCell(cell));
    return {p.x, p.y};
}

int GameScene::usedSlots() const {
    int n = 0;
    while (n < kSlots && pieces_[n]->isUsed()) ++n;
    return n;
}

void GameScene::readLevelData() {
    rules::LoadedStage loaded = rules::loadStage(mode_, stage_, readAsset);
    // A stage that cannot be played as its files stand shows nothing: no board, no pieces.
    if (!loaded.loaded()) return;
    if (loaded.boardRead) applyBoard(loaded.grid.board());
    createBlock(loaded.pieces);
}

void GameScene::readBoardData(int boardNumber) {
    if (auto board = rules::loadBoard(boardNumber, readAsset)) applyBoard(*board);
}

void GameScene::applyBoard(const stage::BoardMask& board) {
    grid_.setBoard(board);
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            Board& cell = cellAt(c, r);
            cell.offBoard = board.offBoard[stage::cellIndex(c, r)];
            if (cell.offBoard) continue;
            cell.cellIndex = {static_cast<float>(c), static_cast<float>(r)};
            if (cell.gridSprite) continue;
            if (eng::Sprite* grid = eng::Sprite::createWithSpriteFrameName("grid.png")) {
                grid->setPosition(getPosition(cell.cellIndex));
                addChild(grid, kGridZ);
                cell.gridSprite = grid;
            }
        }
    }
}

void GameScene::createBlock(const std::vector<rules::GamePiece>& built) {
    for (const rules::GamePiece& gp : built) {
        int j = gp.slot;
        if (j < 0 || j >= kSlots) continue;
        BlockNode* piece = BlockNode::create();
        BlockNode* shadow = BlockNode::create();
        if (!piece || !shadow) continue;
        pieces_[j] = piece;
        shadows_[j] = shadow;
        char frame[32];
        std::snprintf(frame, sizeof frame, "block%02d.png", pictureNumber(j));
        for (const rules::Cell& o : gp.offsets) {
            eng::Vec2 offset = toVec(o);
            Block* cell = Block::create();
            Block* shade = Block::create();
            if (!cell || !shade) continue;
            cell->pieceId = shade->pieceId = j;
            cell->cellOffset = shade->cellOffset = offset;
            cell->setPosition(offset * kCellSize);
            shade->setPosition(offset * kCellSize);
            if (eng::Sprite* image = eng::Sprite::createWithSpriteFrameName(frame)) {
                cell->image = image;
                cell->addChild(image, kImageZ);
                addTouchObject(image, ID_PIECE);
            }
            if (eng::Sprite* image = eng::Sprite::createWithSpriteFrameName(frame)) {
                image->setOpacity(kShadowOpacity);
                shade->image = image;
                shade->addChild(image, kImageZ);
            }
            piece->addChild(cell, kCellZ, Block::kPieceTag);
            shadow->addChild(shade, 0, Block::kShadowTag);
            if (o.x == 0 && o.y == 0 && !piece->baseBlock) {
                piece->baseBlock = cell;
                shadow->baseBlock = shade;
            }
        }
        if (!piece->baseBlock) {
            // Cannot happen for a piece the rules built; never leave its pictures touchable.
            for (Block* b : piece->cellsTagged(Block::kPieceTag)) removeTouchObject(b->image);
            pieces_[j] = BlockNode::create();
            shadows_[j] = BlockNode::create();
            continue;
        }
        piece->pieceId = shadow->pieceId = j;
        piece->fake = gp.fake;
        piece->cellPos = shadow->cellPos = toVec(gp.cellPos);
        piece->answerPos = toVec(gp.answerPos);
        piece->setPosition(getPosition(piece->cellPos));
        shadow->setPosition(piece->getPosition());
        addChild(piece, kPieceZ);
        addChild(shadow, kShadowZ);
        dropBlock(piece);
    }
}

rules::GamePiece GameScene::model(const BlockNode* node) const {
    rules::GamePiece p;
    int tag = node->cellsTagged(Block::kPieceTag).empty() ? Block::kShadowTag : Block::kPieceTag;
    for (Block* b : node->cellsTagged(tag)) p.offsets.push_back(truncCell(b->cellOffset));
    p.cellPos = truncCell(node->cellPos);
    p.answerPos = truncCell(node->answerPos);
    p.fake = node->fake;
    p.slot = node->pieceId;
    p.rotation = node->rotation;
    p.straddling = node->straddling;
    return p;
}

std::vector<rules::GamePiece> GameScene::models() const {
    std::vector<rules::GamePiece> out;
    for (int j = 0; j < usedSlots(); ++j) out.push_back(model(pieces_[j].get()));
    return out;
}

void GameScene::applyModel(int slot, const rules::GamePiece& m) {
    for (BlockNode* node : {pieces_[slot].get(), shadows_[slot].get()}) {
        std::vector<Block*> cells =
            node->cellsTagged(node == pieces_[slot].get() ? Block::kPieceTag : Block::kShadowTag);
        for (std::size_t i = 0; i < cells.size() && i < m.offsets.size(); ++i) {
            cells[i]->cellOffset = toVec(m.offsets[i]);
            cells[i]->setPosition(cells[i]->cellOffset * kCellSize);
            cells[i]->setRotation(static_cast<float>(m.rotation * 90));
        }
        node->rotation = m.rotation;
        node->cellPos = toVec(m.cellPos);
        node->setPosition(getPosition(node->cellPos));
    }
    pieces_[slot]->straddling = m.straddling;
}

void GameScene::syncCover() {
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) cellAt(c, r).coverCount = grid_.coverAt({c, r});
}

// ---------------------------------------------------------------------------------------------
// Touches

void GameScene::setTouchObjectOpacity(eng::Node* node, int opacity) {
    if (!node || touchedId_ == 0 || touchedId_ == ID_BACKGROUND || touchedId_ == ID_RING ||
        touchedId_ == ID_PIECE)
        return;
    auto value = static_cast<std::uint8_t>(std::clamp(opacity, 0, 255));
    for (eng::Node* child : node->getChildren())
        if (child->getTag() != kKeepOpacityTag) child->setOpacity(value);
    node->setOpacity(value);
}

bool GameScene::onTouchBegan(eng::Touch* touch, eng::Event*) {
    // A second finger, or the touch after a cancelled one, goes on with the pick-up already
    // in progress.
    if (touching_) return true;
    keyboard_.touchBegan();
    touching_ = true;
    eng::Vec2 point = convertToNodeSpace(touch->getLocation());

    eng::Node* kept = nullptr;
    int keptId = 0;
    int keptSlot = kNone;
    for (const auto& [node, id] : touchList_) {
        if (!node->isVisible()) continue;
        bool hit = false;
        if (id == ID_PIECE) {
            eng::Node* block = node->getParent();
            eng::Node* owner = block ? block->getParent() : nullptr;
            if (!owner || !owner->getParent()) continue;
            eng::Vec2 local = point - owner->getPosition() - block->getPosition();
            hit = node->getBoundingBox().containsPoint(local);
        } else {
            hit = node->getBoundingBox().containsPoint(point);
            if (hit && id == ID_RING) hit = node->getPosition().distance(point) >= kRingHole;
        }
        if (!hit) continue;
        if (kept && node->getLocalZOrder() <= kept->getLocalZOrder()) continue;
        if (kept) setTouchObjectOpacity(kept, 255);
        kept = node;
        keptId = id;
        touchedObject_ = node;
        touchedId_ = id;
        if (id == ID_PIECE) {
            auto* owner = static_cast<BlockNode*>(node->getParent()->getParent());
            keptSlot = owner->pieceId;
        } else {
            setTouchObjectOpacity(node, 100);
        }
    }
    touchedObject_ = kept;
    touchedId_ = keptId;
    touchedSlot_ = keptSlot;

    if (touchedId_ == ID_RING) {
        if (selectedPiece_ != kNone) {
            rotatingPiece_ = selectedPiece_;
            removeBlock(pieces_[rotatingPiece_].get());
            rotateAngle_ = 0;
        }
    } else if (touchedId_ == ID_PIECE && touchedSlot_ != kNone) {
        selectedPiece_ = touchedSlot_;
        if (rotateRing_) rotateRing_->setVisible(false);
        BlockNode* picked = pieces_[selectedPiece_].get();
        removeBlock(picked);
        picked->setLocalZOrder(kDraggedZ);
        setVisibleBorder(selectedPiece_, true);
    }
    return true;
}

void GameScene::onTouchMoved(eng::Touch* touch, eng::Event*) {
    if (!touching_ || !touchedObject_) return;
    if (touchedId_ == ID_PIECE) {
        moveBlock(touch);
    } else if (touchedId_ == ID_RING) {
        if (rotatingPiece_ != kNone) ringDrag(touch);
    } else {
        eng::Vec2 point = convertToNodeSpace(touch->getLocation());
        bool inside = touchedObject_->getBoundingBox().containsPoint(point);
        setTouchObjectOpacity(touchedObject_, inside ? 100 : 255);
    }
}

void GameScene::onTouchEnded(eng::Touch*, eng::Event*) {
    if (!touching_) return;
    touching_ = false;
    if (!touchedObject_) return;
    setTouchObjectOpacity(touchedObject_, 255);
    int id = touchedId_;
    touchedObject_ = nullptr;
    touchedId_ = 0;
    // Whether or not the finger is still over it: sliding off a button still presses it.
    callback_btn(id);
    aboveTop_ = false;
    rotateAngle_ = 0;
}

void GameScene::onTouchCancelled(eng::Touch*, eng::Event*) {}

void GameScene::onKeyPressed(eng::KeyCode key, eng::Event*) {
    keyboard_.keyPressed(key);
}

void GameScene::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (key != eng::KeyCode::Back) return;
    for (eng::Node* child : getChildren())
        if (child->getTag() >= 100 && child->getTag() <= 121) return;
    if (ChoicePopup* dialog = ChoicePopup::create()) {
        dialog->setType(ChoicePopup::POPUP_QUIT_GAME);
        addChild(dialog, popup_tag::kZOrder, kTagQuitDialog);
    }
}

void GameScene::callback_btn(int id) {
    SoundManager* sound = SoundManager::Instance();
    switch (id) {
        case ID_BACKGROUND:
            rotatingPiece_ = kNone;
            hideRingAway();
            break;
        case ID_BACK:
            sound->playSound(SOUND_LIST::BUTTON);
            eng::Director::getInstance()->replaceScene(StageScene::scene());
            break;
        case ID_NEXT:
            sound->playSound(SOUND_LIST::BUTTON);
            sound->playSound(SOUND_LIST::BUTTON_NEXT);
            PlayerInfo::getInstance()->setCurrentLevel(stage_ + 1);
            eng::Director::getInstance()->replaceScene(GameScene::scene());
            break;
        case ID_REFRESH:
            sound->playSound(SOUND_LIST::BUTTON);
            sound->playSound(SOUND_LIST::BUTTON_RESET);
            setBlockList();
            break;
        case ID_HINT:
            pressHint();
            break;
        case ID_RING:
            finishRingDrag();
            break;
        case ID_PIECE:
            dropSelected();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Dragging and dropping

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

void GameScene::drawBoarder() {
    for (int j = 0; j < kSlots; ++j)
        if (pieces_[j]->isUsed()) drawBoarderInBlock(pieces_[j].get());
}

void GameScene::drawBoarderInBlock(BlockNode* piece) {
    if (!piece) return;
    std::vector<Block*> cells = piece->cellsTagged(Block::kPieceTag);
    auto has = [&](int c, int r) {
        for (Block* b : cells)
            if (static_cast<int>(b->cellOffset.x) == c && static_cast<int>(b->cellOffset.y) == r)
                return true;
        return false;
    };
    struct Side {
        int dx, dy;
        eng::Vec2 at, scale;
    };
    static const Side kSides[4] = {{0, 1, {0, 19}, {40, 4}},
                                   {1, 0, {19, 0}, {4, 40}},
                                   {0, -1, {0, -19}, {40, 4}},
                                   {-1, 0, {-19, 0}, {4, 40}}};
    for (Block* b : cells) {
        int c = static_cast<int>(b->cellOffset.x), r = static_cast<int>(b->cellOffset.y);
        for (const Side& side : kSides) {
            if (has(c + side.dx, r + side.dy)) continue;
            eng::Sprite* bar = eng::Sprite::create(kWhite);
            if (!bar) return;
            bar->setPosition(side.at);
            bar->setScale(side.scale.x, side.scale.y);
            bar->setVisible(false);
            b->addChild(bar, kBarZ);
            piece->borderList.pushBack(bar);
        }
    }
}

void GameScene::drawBoardLine() {
    auto differs = [&](int c1, int r1, int c2, int r2) {
        return cellAt(c1, r1).offBoard != cellAt(c2, r2).offBoard;
    };
    auto bar = [&](float x, float y, bool horizontal) {
        eng::Sprite* line = eng::Sprite::create(kWhite);
        if (!line) return;
        line->setColor(kBoardLineColour);
        line->setPosition(x, y);
        if (horizontal)
            line->setScale(40, 3);
        else
            line->setScale(3, 40);
        addChild(line, kBoardLineZ);
    };
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            bool board = !cellAt(c, r).offBoard;
            float x = 38.0f * c, y = 38.0f * r;
            if (r < kRows - 1 && differs(c, r, c, r + 1)) bar(x + 31, y + 38, true);
            if (c <= kColumns - 2 && differs(c, r, c + 1, r)) bar(x + 50, y + 19, false);
            if (c == kColumns - 1 && board)
                bar(468, y + 19, false);
            else if (c == 0 && board)
                bar(12, y + 19, false);
            if (r == kRows - 1 && board)
                bar(x + 31, kGridTop, true);
            else if (r == 0 && board)
                bar(x + 31, 0, true);
        }
    }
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

void GameScene::setBlockList() {
    hideRingAway();
    std::vector<rules::GamePiece> layout = models();
    std::vector<int> turns;
    if (modeTurns(mode_)) {
        // The stage's own start turns every time it opens or is refreshed, the same on every
        // C library (the browser's draws other numbers than glibc's after the same seed, and
        // the stage tools check glibc's); later draws are the clock's again.
        turns = rules::startTurns(stage_, static_cast<int>(layout.size()));
        std::srand(static_cast<unsigned>(std::time(nullptr)));
    }
    // A piece without a free place goes back to the cells it had, so the counts stay true.
    rules::scatterOnGrid(grid_, layout, modeTurns(mode_) ? &turns : nullptr);
    for (std::size_t j = 0; j < layout.size(); ++j) applyModel(static_cast<int>(j), layout[j]);
    syncCover();
    setOverlapOpacity();
    if (inMatch_) refreshSnapshotMine();
}

// ---------------------------------------------------------------------------------------------
// Turning

void GameScene::placeRing(eng::Vec2 at, bool shown) {
    if (!rotateRing_) return;
    rotateRing_->setPosition(at);
    rotateRing_->setVisible(shown);
}

void GameScene::hideRingAway() {
    placeRing(kAway, false);
}

void GameScene::rotateBlock(BlockNode* node, bool clockwise, int quarterTurns) {
    if (!node) return;
    int tag = node->cellsTagged(Block::kPieceTag).empty() ? Block::kShadowTag : Block::kPieceTag;
    std::vector<Block*> cells = node->cellsTagged(tag);
    rules::GamePiece turned = model(node);
    rules::rotatePiece(turned, clockwise, quarterTurns);
    node->rotation = turned.rotation;
    if (quarterTurns < 1) return;
    for (std::size_t i = 0; i < cells.size() && i < turned.offsets.size(); ++i) {
        cells[i]->cellOffset = toVec(turned.offsets[i]);
        cells[i]->setPosition(cells[i]->cellOffset * kCellSize);
        cells[i]->setRotation(static_cast<float>(node->rotation * 90));
    }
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
    BlockNode* piece = pieces_[rotatingPiece_].get();
    BlockNode* shade = shadows_[rotatingPiece_].get();
    float x = rotateAngle_;
    if (rotateRing_) rotateRing_->setRotation(0);
    piece->setRotation(0);
    shade->setRotation(0);
    rules::RingTurn turn = rules::ringTurn(x);
    rotateBlock(piece, turn.clockwise, turn.quarterTurns);
    rotateBlock(shade, turn.clockwise, turn.quarterTurns);
    // No drop test: a turned piece may overlap others or stick out of the grid.
    dropBlock(piece);
    SoundManager::Instance()->playSound(SOUND_LIST::ROTATE_BLOCK);
}

// ---------------------------------------------------------------------------------------------
// Clear test and frame step

bool GameScene::isBoardComplete() const {
    return grid_.isComplete(models());
}

void GameScene::openResultPopup() {
    // The extra piece belongs nowhere and is done with: left lying about it would show
    // through and beside the popup's buttons.
    for (int j = 0; j < kSlots; ++j) {
        if (!pieces_[j]->isUsed() || !pieces_[j]->fake) continue;
        pieces_[j]->setVisible(false);
        shadows_[j]->setVisible(false);
    }
    if (GameOverPopup* popup = GameOverPopup::create(inMatch_))
        addChild(popup, popup_tag::kZOrder, kTagResult);
}

void GameScene::checkClearStage(float) {
    GameManager* game = GameManager::getInstance();
    if (inMatch_ && game->isGameFinish() && !getChildByTag(kTagResult) &&
        !getChildByTag(kTagVersus)) {
        removeChildByTag(kTagQuitDialog);
        openResultPopup();
    }
    if (!isBoardComplete()) {
        stopNextBlink();
        return;
    }
    if (inMatch_)
        matchClear();
    else
        singleClear();
}

void GameScene::singleClear() {
    PlayerInfo* player = PlayerInfo::getInstance();
    int level = player->getClearLevel(mode_);
    if (stage_ > level && !getChildByTag(kTagResult)) {
        if (stage_ % 10 == 8) {
            player->setHintItem(1);
            refreshHintItemCount();
        }
        if (modeTurns(mode_)) hideRingAway();
        openResultPopup();
        for (eng::Node* node :
             {static_cast<eng::Node*>(backButton_), static_cast<eng::Node*>(refreshButton_),
              static_cast<eng::Node*>(hintButton_), static_cast<eng::Node*>(rechargeMinute_),
              static_cast<eng::Node*>(rechargeColon_), static_cast<eng::Node*>(hintBadge_)})
            if (node) node->setPosition(kAway);
        if (rechargeSeconds_) rechargeSeconds_->setPositionNum(kAway);
    }
    startNextBlink();
}

void GameScene::startNextBlink() {
    if (nextBlinking_ || !nextButton_) return;
    nextBlinking_ = true;
    nextButton_->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::FadeOut::create(kFade), eng::FadeIn::create(kFade))));
}

void GameScene::stopNextBlink() {
    if (!nextBlinking_) return;
    nextBlinking_ = false;
    if (!nextButton_) return;
    nextButton_->stopAllActions();
    nextButton_->setOpacity(255);
}

void GameScene::resetBoard() {
    for (int j = 0; j < kSlots; ++j) {
        BlockNode* piece = pieces_[j].get();
        BlockNode* shade = shadows_[j].get();
        if (piece->isUsed()) {
            for (Block* b : piece->cellsTagged(Block::kPieceTag)) {
                removeTouchObject(b->image);
                b->removeFromParentAndCleanup(false);
            }
            for (Block* b : shade->cellsTagged(Block::kShadowTag))
                b->removeFromParentAndCleanup(false);
            for (eng::Node* bar : piece->borderList) bar->removeFromParent();
        }
        piece->resetFields();
        shade->resetFields();
        piece->removeFromParent();
        shade->removeFromParent();
    }
    for (eng::Node* image : hintImages_) image->removeFromParent();
    hintImages_.clear();
    selectedPiece_ = kNone;
    rotatingPiece_ = kNone;
    touchedSlot_ = kNone;
    grid_.clearCover();
    for (Board& cell : cells_) {
        cell.coverCount = 0;
        cell.claimed = false;
        cell.claimValue = kNone;
    }
}

void GameScene::playCheckSound(float) {
    SoundManager::Instance()->playSound(SOUND_LIST::CHECK);
}

void GameScene::update(float dt) {
    if (!hintImages_.empty()) {
        hintClock_ += dt;
        float t = std::fmod(hintClock_, kHintPeriod);
        if (t > kHintPeriod / 2) t = kHintPeriod - t;
        auto opacity =
            static_cast<std::uint8_t>(std::clamp(static_cast<int>(t * kHintOpacity), 0, 255));
        for (eng::Node* image : hintImages_) image->setOpacity(opacity);
    }
    if (!inMatch_) updateRecharge();
    updateIndicator();
}

void GameScene::updateIndicator() {
    if (!topIndicator_) return;
    if (aboveTop_ && !indicatorShown_) {
        indicatorShown_ = true;
        topIndicator_->stopAllActions();
        topIndicator_->runAction(eng::FadeIn::create(kFade));
    } else if (!aboveTop_ && indicatorShown_) {
        indicatorShown_ = false;
        topIndicator_->stopAllActions();
        topIndicator_->runAction(eng::FadeOut::create(kFade));
    }
}

// ---------------------------------------------------------------------------------------------
// Hints

void GameScene::pressHint() {
    SoundManager* sound = SoundManager::Instance();
    PlayerInfo* player = PlayerInfo::getInstance();
    sound->playSound(SOUND_LIST::BUTTON);
    if (player->getHintItem() > 0) {
        // The item is spent only for a hint actually shown.
        if (itemHint()) {
            sound->playSound(SOUND_LIST::ITEM_USE);
            player->setHintItem(-1);
            refreshHintItemCount();
        }
        return;
    }
    if (player->isFacebookLikePopup()) {
        if (ItemGuidePopup* guide = ItemGuidePopup::create())
            addChild(guide, popup_tag::kZOrder, kTagItemGuide);
    } else if (FacebookPagePopup* prompt = FacebookPagePopup::create()) {
        addChild(prompt, popup_tag::kZOrder, kTagPagePrompt);
    }
}

bool GameScene::itemHint() {
    int used = 0, hinted = 0;
    for (const auto& p : pieces_) {
        if (!p->isUsed()) continue;
        ++used;
        if (p->hinted) ++hinted;
    }
    if (used <= hinted) return false;

    int order[kSlots];
    for (int i = 0; i < kSlots; ++i) order[i] = i;
    auto draw = [&](bool needsMisplaced) -> int {
        for (int i = kSlots - 1; i >= 0; --i) {
            int p = std::rand() % (i + 1);
            BlockNode* piece = pieces_[order[p]].get();
            bool ok = piece->isUsed() && !piece->hinted && !piece->fake &&
                      (!needsMisplaced || piece->cellPos != piece->answerPos);
            if (ok) return order[p];
            std::swap(order[p], order[i]);
        }
        return kNone;
    };
    int chosen = draw(true);
    if (chosen == kNone) chosen = draw(false);
    if (chosen == kNone) return false;

    BlockNode* piece = pieces_[chosen].get();
    BlockNode* shade = shadows_[chosen].get();
    int turns = piece->rotation;
    rotateBlock(piece, true, (4 - turns) % 4);
    rotateBlock(shade, true, (4 - turns) % 4);
    char frame[32];
    std::snprintf(frame, sizeof frame, "block%02d.png", pictureNumber(piece->pieceId));
    for (Block* b : piece->cellsTagged(Block::kPieceTag)) {
        eng::Sprite* image = eng::Sprite::createWithSpriteFrameName(frame);
        if (!image) continue;
        image->setOpacity(kHintOpacity);
        image->setPosition(getPosition(piece->answerPos) + b->cellOffset * kCellSize);
        addChild(image, kHintZ);
        hintImages_.pushBack(image);
    }
    piece->hinted = true;
    rotateBlock(piece, true, turns);
    rotateBlock(shade, true, turns);
    return true;
}

void GameScene::refreshHintItemCount() {
    if (inMatch_ || !hintBadge_) return;
    int count = PlayerInfo::getInstance()->getHintItem();
    char frame[32];
    if (count >= 0 && count <= 4)
        std::snprintf(frame, sizeof frame, "tip_%d.png", count);
    else if (count == 5)
        std::snprintf(frame, sizeof frame, "tip_full.png");
    else
        std::snprintf(frame, sizeof frame, "tip_0.png");
    hintBadge_->setSpriteFrame(frame);
    captions::dress(hintBadge_, frame);
}

void GameScene::updateRecharge() {
    PlayerInfo* player = PlayerInfo::getInstance();
    auto show = [&](bool shown) {
        if (rechargeMinute_) rechargeMinute_->setVisible(shown);
        if (rechargeColon_) rechargeColon_->setVisible(shown);
        if (rechargeSeconds_) rechargeSeconds_->setVisibleNum(shown);
    };
    if (player->getHintItem() != 0) {
        show(false);
        return;
    }
    std::int64_t now = player->now();
    // A time stamp from the future (the clock was set back) counts from now, so the wait is
    // never longer than the recharge time.
    std::int64_t since = std::min(player->getHintItemTime(), now);
    std::int64_t remaining = since - now + PlayerInfo::kHintRechargeSeconds;
    if (remaining > 0) {
        char text[32];
        if (rechargeMinute_) {
            std::snprintf(text, sizeof text, "time_%d.png",
                          static_cast<int>(std::min<std::int64_t>(remaining / 60, 9)));
            rechargeMinute_->setSpriteFrame(text);
        }
        if (rechargeSeconds_) {
            std::snprintf(text, sizeof text, "%02d", static_cast<int>(remaining % 60));
            if (std::string(text) != rechargeSeconds_->getText()) rechargeSeconds_->setNum(text);
        }
        show(true);
        return;
    }
    SoundManager::Instance()->playSound(SOUND_LIST::ITEM_CHARGE);
    player->setHintItem(1);
    refreshHintItemCount();
    show(false);
}

}  // namespace tc
