// The puzzle screen's set-up, frame step, touches, keys and buttons. The rest of the screen
// lies beside it by concern: GameSceneLayout.cpp (the board and the pieces built),
// GameSceneDrag.cpp, GameSceneRing.cpp, GameSceneHints.cpp, GameSceneClear.cpp and
// GameSceneMatch.cpp.
#include "game/puzzle/GameScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/action/ActionInterval.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/bridge/PopupTags.h"
#include "game/format/StageFormat.h"
#include "game/menus/StageScene.h"
#include "game/persist/PlayerInfo.h"
#include "game/popups/ChoicePopup.h"
#include "game/popups/GameTipPopup.h"
#include "game/puzzle/GameSceneParts.h"
#include "game/sound/SoundManager.h"
#include "game/state/GameManager.h"
#include "game/ui/Captions.h"
#include "game/ui/SafeareaManager.h"
#include "game/ui/ScaledScene.h"
#include "game/ui/SpriteBatchNumber.h"

namespace tc {

namespace {

constexpr float kRingHole = 55;  // a touch inside the ring's hole passes to what lies below
// One full pulse of the hint pictures in seconds: update() lets them brighten for the first 0.6 s
// and fade for the other 0.6 s.
constexpr float kHintPeriod = 1.2f;
constexpr float kClearTestInterval = 1.0f;

// Mode 0 and every number without a case share the classic name, so an unexpected mode still
// reports a screen.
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

}  // namespace

using namespace scene_parts;

eng::Scene* GameScene::scene() {
    return createScaledScene<GameScene>();
}

GameScene* GameScene::running() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    // Looks at the scene's direct children only; a puzzle screen nested deeper would not be found.
    for (eng::Node* child : scene->getChildren())
        if (auto* screen = dynamic_cast<GameScene*>(child)) return screen;
    return nullptr;
}

GameScene::~GameScene() {
    hintImages_.clear();
}

// Gives null when the batch is missing or the frame can't be made. Callers may pass that null
// straight to addTouchObject, which ignores it, but must test it before using the sprite
// themselves.
eng::Sprite* GameScene::addBatchFrame(const char* frame, eng::Vec2 at, int z) {
    if (!batch_) return nullptr;
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(frame);
    if (!sprite) return nullptr;
    sprite->setPosition(at);
    batch_->addChild(sprite, z);
    return sprite;
}

// Keeps one entry per node: entering a node again changes its id but not its place in the list,
// and that place decides between equal z-orders in onTouchBegan. The list holds plain pointers, so
// a node has to be taken out before it is destroyed.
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
    // If the removed node is the one being pressed, the press is forgotten too. The finger may
    // still be down, but onTouchMoved and onTouchEnded then find no object and do nothing with it.
    if (touchedObject_ == node) {
        touchedObject_ = nullptr;
        touchedId_ = 0;
    }
}

bool GameScene::init() {
    if (!CsLayer::init()) return false;
    // The piece and shadow nodes of all slots are made before any level is read and stay for the
    // life of the screen; an empty slot is a node without a base block, not a null pointer.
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
    // A match plays as mode 0, whatever mode was last chosen in the menu.
    mode_ = inMatch_ ? 0 : game->getGameMode();
    stage_ = player->getCurrentLevel();
    // The player's record is asked only for a mode that exists; for any other number the clear
    // level counts as 0.
    clearLevel_ = (mode_ >= 0 && mode_ < stage::kModeCount) ? player->getClearLevel(mode_) : 0;
    // A stage number can come from outside (an invitation sets the current level): outside
    // the mode's stages nothing is loaded and nothing leads on, but back still works.
    stageValid_ = inMatch_ || (mode_ >= 0 && mode_ < stage::kModeCount && stage_ >= 1 &&
                               stage_ <= stage::stageCount(mode_));

    batch_ = eng::SpriteBatch::create("pack.png", 29);
    if (batch_) {
        addChild(batch_, 0);
        // The background has z-order 0, so in onTouchBegan it gives way to whatever lies higher
        // under the finger, and a touch that meets nothing else ends as ID_BACKGROUND, which puts
        // the ring away.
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
        // Puts the picture's top edge at 800 whatever its height: one 100 high is centred at 750.
        cover->setPosition(240, 800 - cover->getContentSize().height / 2);
        addChild(cover, 49);
    }
    rotateRing_ = eng::Sprite::createWithSpriteFrameName("spin.png");
    if (rotateRing_) {
        // The ring starts hidden, and onTouchBegan skips invisible nodes, so it can't be grabbed
        // until it is shown.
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
        // Anchored at its top edge, the wall hangs down from kGridTop. It starts transparent to
        // agree with indicatorShown_ being false; updateIndicator() fades it from there.
        topIndicator_->setAnchorPoint({0.5f, 1.0f});
        topIndicator_->setPosition(240, kGridTop);
        topIndicator_->setOpacity(0);
    }

    // Only a stage above the clear level is set out for play here. With a clear level of 12, stage
    // 13 is set out, while stage 12 stays as it was loaded until refresh is pressed.
    if (!inMatch_ && stage_ > clearLevel_) setBlockList();

    schedule([this](float dt) { checkClearStage(dt); }, kClearTestInterval, "clearTest");

    if (!inMatch_ && mode_ >= 3 && mode_ <= 5 && player->getGameTipShownTime(mode_) <= 2) {
        if (GameTipPopup* tip = GameTipPopup::create())
            addChild(tip, popup_tag::kZOrder, kTagModeTip);
    }
    if (inMatch_) schedule([this](float dt) { refreshSnapshot(dt); }, 0.5f, "snapshot");

    // Tests once at once instead of waiting a second for the schedule. It comes last because a
    // solved board makes the next button blink, and that button must exist by then.
    checkClearStage(0);
    return true;
}

void GameScene::createSingleUI(eng::SpriteBatch* batch) {
    // Sent before the batch is tested, so the visit is reported even if the buttons can't be
    // drawn.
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
    // The last stage that leads on is 999 in mode 0 and 399 in the others: in mode 2, stage 399
    // leads to 400, and 400 has no next button.
    bool nextExists = stageValid_ && stage_ <= 999 && (mode_ == 0 || stage_ <= 399);
    // On a stage not yet cleared nextButton_ stays null, and startNextBlink() then does nothing.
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

void GameScene::update(float dt) {
    if (!hintImages_.empty()) {
        hintClock_ += dt;
        // A triangle wave: t climbs from 0 to 0.6 and falls back to 0. At a clock of 2.0 the
        // remainder is 0.8, past the half, so t becomes 1.2 - 0.8 = 0.4. The opacity is t times
        // kHintOpacity, held to 0..255.
        float t = std::fmod(hintClock_, kHintPeriod);
        if (t > kHintPeriod / 2) t = kHintPeriod - t;
        auto opacity =
            static_cast<std::uint8_t>(std::clamp(static_cast<int>(t * kHintOpacity), 0, 255));
        for (eng::Node* image : hintImages_) image->setOpacity(opacity);
    }
    // The recharge clock's sprites are made by createSingleUI alone, so a match has nothing to
    // update.
    if (!inMatch_) updateRecharge();
    updateIndicator();
}

// Acts only when aboveTop_ and indicatorShown_ differ, so a fade starts once per change and not
// every frame. The running fade is stopped first, or two would pull the opacity in opposite
// directions.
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

void GameScene::setTouchObjectOpacity(eng::Node* node, int opacity) {
    // Judges by touchedId_, not by the node passed in, so callers must set the id before dimming a
    // node and restore the node before clearing the id.
    if (!node || touchedId_ == 0 || touchedId_ == ID_BACKGROUND || touchedId_ == ID_RING ||
        touchedId_ == ID_PIECE)
        return;
    auto value = static_cast<std::uint8_t>(std::clamp(opacity, 0, 255));
    press_look::changeWithParts(node, [value](eng::Node* part) { part->setOpacity(value); });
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
            // The touch node of a piece is a cell's picture: its parent is the cell and its
            // grandparent the piece. Taking both positions off the point gives the cell's own
            // coordinates: with the piece at (200, 300) and the cell at (38, 0), a touch at (245,
            // 305) becomes (7, 5).
            eng::Node* block = node->getParent();
            eng::Node* owner = block ? block->getParent() : nullptr;
            // A piece that hangs in no parent is not on the screen and can't be hit.
            if (!owner || !owner->getParent()) continue;
            eng::Vec2 local = point - owner->getPosition() - block->getPosition();
            hit = node->getBoundingBox().containsPoint(local);
        } else {
            hit = node->getBoundingBox().containsPoint(point);
            // The ring is its bounding box less a round hole: 40 from the centre falls through to
            // the piece below, while 55 or more grabs the ring.
            if (hit && id == ID_RING) hit = node->getPosition().distance(point) >= kRingHole;
        }
        if (!hit) continue;
        // Only a strictly higher z-order takes over, so among equals the one entered first wins.
        // The order compared is the node's own within its parent; a piece's z-order in the screen
        // plays no part.
        if (kept && node->getLocalZOrder() <= kept->getLocalZOrder()) continue;
        // Must come before touchedId_ changes below, as the earlier candidate is restored under
        // its own id.
        if (kept) setTouchObjectOpacity(kept, 255);
        kept = node;
        keptId = id;
        touchedObject_ = node;
        touchedId_ = id;
        if (id == ID_PIECE) {
            keptSlot = slotOf(static_cast<BlockNode*>(node->getParent()->getParent()));
        } else {
            setTouchObjectOpacity(node, 100);
        }
    }
    // When nothing was hit this clears what an earlier touch left behind.
    touchedObject_ = kept;
    touchedId_ = keptId;
    touchedSlot_ = keptSlot;

    if (touchedId_ == ID_RING) {
        // Without a selected piece the ring is still the pressed object, but rotatingPiece_ is not
        // set here. With one, the piece is taken off the board before it turns, so its old cells
        // don't stay counted as covered.
        if (selectedPiece_ != kNone) {
            rotatingPiece_ = selectedPiece_;
            removeBlock(pieces_[rotatingPiece_].get());
            rotateAngle_ = 0;
        }
    } else if (touchedId_ == ID_PIECE && touchedSlot_ != kNone) {
        // A picked-up piece becomes the selected one, leaves the board's cover counts and is
        // raised to kDraggedZ for the drag.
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
    // Runs while touchedId_ is still set; with the id at 0 the button would stay dimmed.
    setTouchObjectOpacity(touchedObject_, 255);
    int id = touchedId_;
    touchedObject_ = nullptr;
    touchedId_ = 0;
    // Whether or not the finger is still over it: sliding off a button still presses it.
    callback_btn(id);
    // Reset after callback_btn, so the drop or the end of a turn still finds the values the drag
    // left.
    aboveTop_ = false;
    rotateAngle_ = 0;
}

// Leaves touching_ and the pressed object as they are, so the next touch's moves and release
// finish this pick-up.
void GameScene::onTouchCancelled(eng::Touch*, eng::Event*) {}

void GameScene::onKeyPressed(eng::KeyCode key, eng::Event*) {
    keyboard_.keyPressed(key);
}

// Back does nothing while a popup is among the children; otherwise it asks before leaving, whereas
// the back button leaves at once.
void GameScene::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (key != eng::KeyCode::Back) return;
    for (eng::Node* child : getChildren())
        if (popup_tag::isPopupTag(child->getTag())) return;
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
            // Has to come before the new screen is made, because its init() reads the current
            // level: from stage 7 it stores 8 and the new screen loads 8.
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

}  // namespace tc
