/*
 * Shows the stages of the current mode as a winding path, four to a row from the bottom up, on a
 * fixed pool of sprites that is reused while the list scrolls. scrollOffset_ runs from 0 at the
 * first stage down to a negative end at the last, and rowBase_ says which rows the pool holds.
 * Drags, the wheel and the page keys set velocity_; update() moves the items by it and, after each
 * whole row, steps rowBase_, mirrors the columns and has resetScrollPosition() relabel the pool. A
 * tap on an open stage stores it as the current level and opens the puzzle scene.
 */
#include "game/menus/StageScene.h"

#include <algorithm>
#include <cmath>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerScroll.h"
#include "engine/input/Touch.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/format/GameMode.h"
#include "game/menus/StageUILayer.h"
#include "game/persist/PlayerInfo.h"
#include "game/sound/SoundManager.h"
#include "game/state/GameManager.h"
#include "game/ui/SafeareaManager.h"
#include "game/ui/ScreenFactory.h"
#include "game/ui/SpriteBatchNumber.h"

namespace tc {

namespace {

constexpr int kBatchCapacity = 600;
constexpr int kStageZ = 10, kNumberZ = 15, kTipZ = 20, kBatchZ = 2, kListZ = 50;
const eng::Vec2 kTipOffset{28, 29};
// The engine's usual gray for a pressed picture; white takes the tint off.
constexpr eng::Color3B kPressedTint{166, 166, 166};

// With 10 stages cleared, 1 to 10 get the clear picture, 11 the play picture and 12 onwards the
// lock. With all cleared, no stage gets the play picture.
const char* frameFor(int stage, int clear) {
    if (stage <= clear) return "stage_clear.png";
    if (stage == clear + 1) return "stage_play.png";
    return "stage_lock.png";
}

}  // namespace

eng::Scene* StageScene::scene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    StageUILayer* overlay = StageUILayer::create();
    if (!overlay) return scene;
    scene->addChild(overlay);
    eng::Vec2 scale = SafeareaManager::getInstance()->getScreenScale();
    overlay->setScale(scale.x, scale.y);
    // The list is a child of the overlay, so the overlay's scale applies to it as well and its own
    // coordinates stay on a width of 480.
    if (StageScene* list = eng::createAutoreleased<StageScene>()) overlay->addChild(list, kListZ);
    return scene;
}

StageScene::StageScene() {
    mode_ = GameManager::getInstance()->getGameMode();
    stageCount_ = stageCount(mode_);
    // Scrolled to its end the list stands six rows before the last. With 100 stages there are 25
    // rows and the offset is 19, leaving rows 19 to 24. From 80 cleared stages on, clear / 4 is 20
    // or more and gets capped at 19, and the same limit of 80 switches off the half-row shift.
    lastRowBaseOffset_ = stageCount_ / 4 - 6;
    halfRowThreshold_ = stageCount_ - 20;

    // Traced for 10 cleared stages in a long list, rows being 112 high: rows is 2, rowBase_ 6 and
    // scrollOffset_ -224 + 56 = -168. Stage 11 is in row 2, so stageY() gives 56 + 224 - 168 =
    // 112.
    int clear = clearLevel();
    int rows = std::min(clear / 4, lastRowBaseOffset_);
    rowBase_ = rows + 4;
    scrollOffset_ = -kRowHeight * static_cast<float>(rows);
    // The row of the next stage stands at y = 112 with the row below it half cut off.
    if (clear >= 4 && clear < halfRowThreshold_) scrollOffset_ += kRowHeight / 2;

    // Two rows of the winding path: left to right, then back, so stage 4 and stage 5 share x =
    // 405. When rowBase_ is odd the lowest pool row runs the other way, and the whole table is
    // mirrored about 240.
    const int even[8] = {75, 185, 295, 405, 405, 295, 185, 75};
    for (int i = 0; i < 8; ++i) columns_[i] = rowBase_ % 2 == 0 ? even[i] : 480 - even[i];
    scan_ = stageImages_.end();
}

StageScene::~StageScene() = default;

int StageScene::clearLevel() const {
    // Clamping keeps a stored level from outside this mode's range out of the row arithmetic.
    // stageCount_ must be set before the first call.
    int clear = PlayerInfo::getInstance()->getClearLevel(mode_);
    return std::clamp(clear, 0, stageCount_);
}

bool StageScene::init() {
    if (!initWithColor(eng::Color4B{255, 255, 255, 0}, kClipWidth, kClipHeight)) return false;
    // The glide moves the list, so its frames keep coming until it stops.
    scheduleUpdateWithoutIdlePoll();
    SoundManager::Instance()->playBgm(BGM_LIST::TITLE);

    batch_ = eng::SpriteBatch::create("pack.png", kBatchCapacity);
    if (!batch_) return true;  // no atlas: an empty list inside its overlay
    addChild(batch_, kBatchZ);

    for (int i = 0; i < kPoolSize; ++i) {
        Item& item = items_[i];
        eng::Vec2 at(static_cast<float>(columns_[i % 8]),
                     kRowHeight * static_cast<float>(i / 4) - 392);
        item.stage = eng::Sprite::createWithSpriteFrameName("stage_play.png");
        // An empty sprite replaces a missing frame, so the code that moves, hides and tests pool
        // items always has an object to work on.
        if (!item.stage) item.stage = eng::Sprite::create();
        item.stage->setPosition(at);
        item.stage->setTag(0);
        batch_->addChild(item.stage, kStageZ, 0);
        stageImages_[item.stage] = 0;

        item.number =
            SpriteBatchNumber::create(stageOf(i), at.x, at.y, 21, 31, kNumberZ, "num_", batch_);
        if (item.number) addChild(item.number, kNumberZ);

        item.tip = eng::Sprite::createWithSpriteFrameName("stage_tip.png");
        if (!item.tip) item.tip = eng::Sprite::create();
        item.tip->setPosition(at + kTipOffset);
        batch_->addChild(item.tip, kTipZ);

        // The path repeats after two rows, that is eight items, so one item in eight carries the
        // bars for its own row and the row above it.
        if (i % 8 == 0) {
            const eng::Vec2 scales[4] = {{4, kRowHeight}, {315, 4}, {4, kRowHeight}, {315, 4}};
            for (int b = 0; b < 4; ++b) {
                eng::Sprite* bar = eng::Sprite::create("white.png");
                if (!bar) {
                    bar = eng::Sprite::create();
                    // The scales below are used as lengths, so the replacement needs a picture of
                    // one by one.
                    bar->setTextureRect(eng::Rect(0, 0, 1, 1));
                }
                bar->setScale(scales[b].x, scales[b].y);
                addChild(bar);
                item.bars[b] = bar;
            }
        }
        hideButton(&item, stageOf(i));
        itemY_[i] = at.y;
    }
    // The numbers were just created for these stages; recording that lets relabelNumbers() leave
    // them alone in the reset below.
    numberedFirst_ = stageOf(0);
    int clear = clearLevel();
    // The shift repeats the constructor's half-row condition. If the two differed, the items would
    // stand half a row away from what scrollOffset_ says.
    resetScrollPosition(clear >= 4 && clear < halfRowThreshold_ ? kRowHeight / 2 : 0, false);
    return true;
}

void StageScene::onEnter() {
    eng::ColorLayer::onEnter();
    // Not swallowing: the overlay behind the list hears the same touches.
    listeners_.add(this, false, LayerListeners::kNoKeys);
    eng::EventDispatcher* events = eng::Director::getInstance()->getEventDispatcher();
    auto* wheel = eng::EventListenerScroll::create();
    // The wheel turned up shows what lies above: the higher stages.
    wheel->onScroll = [this](float, float dy, eng::Event*) { glideRows(dy); };
    // The pointer is kept only if the dispatcher accepted the listener, so onExit() removes just
    // what was added.
    if (events->addEventListenerWithSceneGraphPriority(wheel, this)) scrollListener_ = wheel;
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](eng::KeyCode key, eng::Event*) {
        switch (key) {
            case eng::KeyCode::PageUp:
                glideRows(kPageRows);
                break;
            case eng::KeyCode::PageDown:
                glideRows(-kPageRows);
                break;
            case eng::KeyCode::Home:
                // Stage 1 lies at the bottom, so Home glides down to it and End up to the last
                // stage.
                glideToEnd(false);
                break;
            case eng::KeyCode::End:
                glideToEnd(true);
                break;
            default:
                break;
        }
    };
    if (events->addEventListenerWithSceneGraphPriority(keys, this)) pageKeys_ = keys;
}

void StageScene::onExit() {
    eng::EventDispatcher* events = eng::Director::getInstance()->getEventDispatcher();
    // The callbacks capture this layer, so they have to go when it leaves the scene; the pointers
    // are cleared so that a second exit removes nothing twice.
    if (scrollListener_) events->removeEventListener(scrollListener_);
    if (pageKeys_) events->removeEventListener(pageKeys_);
    scrollListener_ = pageKeys_ = nullptr;
    listeners_.remove();
    eng::ColorLayer::onExit();
}

// --- the pool ----------------------------------------------------------------------------

void StageScene::resetScrollPosition(float shift, bool /*animated*/) {
    // Rebuilds what the pool shows from rowBase_ and the cleared level. shift is the part of a row
    // by which the list stands away from the base position.
    if (!batch_) return;
    int clear = clearLevel();
    if (rowBase_ == 4) velocity_ = 0;
    // Has to run before the loop: it may hand an item another number object, which the loop then
    // places and shows or hides.
    relabelNumbers();
    for (int i = 0; i < kPoolSize; ++i) {
        Item& item = items_[i];
        int s = stageOf(i);
        // The stage number travels on the sprite; the touch code and findStageInView() read it
        // from there.
        item.stage->setUserValue(s);
        item.stage->setSpriteFrame(frameFor(s, clear));
        setPosition(&item, i, kRowHeight * static_cast<float>(i / 4) - 392 + shift);
        if (s >= 1 && s <= stageCount_) {
            showButton(&item, s);
        } else {
            item.stage->setVisible(false);
            item.tip->setVisible(false);
            if (item.number) item.number->setVisibleNum(false);
            // An item outside the list may still carry a bar that is needed. With the carrier in
            // row -1 (stage -3), its upper row is row 0, whose horizontal bar must show.
            showBars(item, s);
        }
    }
}

// Numbers follow their stage through the pool: after a step of whole rows most items show a
// stage that another item showed before, so that item's digits move over instead of being
// rebuilt, and only the rows that came into the pool are drawn anew.
void StageScene::relabelNumbers() {
    const int first = stageOf(0);
    if (first == numberedFirst_) return;
    SpriteBatchNumber* old[kPoolSize];
    bool kept[kPoolSize] = {};
    for (int i = 0; i < kPoolSize; ++i) {
        old[i] = items_[i].number;
        // The index at which this stage stood before. One row up, first goes from -15 to -11, so
        // item 0 takes the number of old item 4, and the last four items find none.
        int from = first + i - numberedFirst_;
        if (from >= 0 && from < kPoolSize) kept[from] = true;
    }
    SpriteBatchNumber* spare[kPoolSize];
    int spares = 0;
    // Numbers whose stage has left the pool. There are as many of them as items without an old
    // number, so the spares below cannot run out; after a jump of a whole pool all are spares.
    for (int j = 0; j < kPoolSize; ++j)
        if (!kept[j]) spare[spares++] = old[j];
    int nextSpare = 0;
    for (int i = 0; i < kPoolSize; ++i) {
        int from = first + i - numberedFirst_;
        if (from >= 0 && from < kPoolSize) {
            items_[i].number = old[from];
        } else {
            items_[i].number = spare[nextSpare++];
            if (items_[i].number) items_[i].number->setNum(first + i);
        }
    }
    numberedFirst_ = first;
}

void StageScene::showButton(Item* item, int stage) {
    if (!item || !item->stage) return;
    int clear = clearLevel();
    item->stage->setVisible(true);
    // Locked stages show no number, only their picture.
    if (item->number) item->number->setVisibleNum(stage <= clear + 1);
    // The tip marks stages ending in 8 until they are cleared: with 17 cleared it stands on 18, 28
    // and so on, locked ones included.
    item->tip->setVisible(stage % 10 == 8 && stage > clear);
    showBars(*item, stage);
}

void StageScene::hideButton(Item* item, int /*stage*/) {
    if (!item || !item->stage) return;
    item->stage->setVisible(false);
    item->tip->setVisible(false);
    if (item->number) item->number->setVisibleNum(false);
    for (eng::Sprite* bar : item->bars)
        if (bar) bar->setVisible(false);
}

// The four bars of a row pair: into row R from below, through R, up into R + 1, through
// R + 1. A horizontal bar needs its row to hold stages; a vertical one both rows it joins.
void StageScene::showBars(Item& item, int stage) {
    if (!item.bars[0]) return;
    const int lastRow = stageCount_ / 4 - 1;
    auto holds = [lastRow](int row) { return row >= 0 && row <= lastRow; };
    // The stage of a bar carrier is always the first of its row, so this divides exactly.
    int row = (stage - 1) / 4;
    item.bars[0]->setVisible(holds(row - 1) && holds(row));
    item.bars[1]->setVisible(holds(row));
    item.bars[2]->setVisible(holds(row) && holds(row + 1));
    item.bars[3]->setVisible(holds(row + 1));
}

void StageScene::setPosition(Item* item, int index, float y) {
    if (!item || !item->stage || index < 0 || index >= kPoolSize) return;
    eng::Vec2 at(static_cast<float>(columns_[index % 8]), y);
    itemY_[index] = y;
    item->stage->setPosition(at);
    if (item->number) item->number->setPositionNum(at);
    item->tip->setPosition(at + kTipOffset);
    if (item->bars[0]) {
        // The carrier is the first stage of its row, so columns_[0] is the side where the path
        // enters and 480 - side the one where it climbs to the next row.
        float side = static_cast<float>(columns_[0]);
        item->bars[0]->setPosition(side, y - kRowHeight / 2);
        item->bars[1]->setPosition(240, y);
        item->bars[2]->setPosition(480 - side, y + kRowHeight / 2);
        item->bars[3]->setPosition(240, y + kRowHeight);
    }
}

void StageScene::moveAll(float dy) {
    for (int i = 0; i < kPoolSize; ++i) setPosition(&items_[i], i, itemY_[i] + dy);
}

void StageScene::mirrorColumns() {
    // Stepping rowBase_ by one gives each pool index a row that runs the other way. It must be
    // called once for each step, since two steps cancel out.
    for (int& x : columns_) x = 480 - x;
}

// --- scrolling ---------------------------------------------------------------------------

void StageScene::scrollControl() {
    // A lastDrag_ of zero means there is no earlier point yet, so the first drag event only
    // records its position and the list does not jump by the distance from the origin.
    if (lastDrag_.x != 0 || lastDrag_.y != 0) velocity_ = touchCurrent_.y - lastDrag_.y;
    lastDrag_ = touchCurrent_;
    const float end = -kRowHeight * static_cast<float>(lastRowBaseOffset_);
    // At the first stage an upward push is dropped, at the last a downward one; lastDrag_ is
    // already updated, so reversing the finger takes hold at once.
    if ((scrollOffset_ >= 0 && velocity_ > 0) || (scrollOffset_ <= end && velocity_ < 0)) {
        velocity_ = 0;
        return;
    }
    moveAll(velocity_);
    scrollOffset_ += velocity_;
}

namespace {
// update() keeps 0.9 of the speed each frame, so a push of v glides about 10 v.
constexpr float kGlideFactor = 1.0f - 0.9f;
}  // namespace

void StageScene::glideRows(float rows) {
    // A value that is not a number would stay in velocity_ and scrollOffset_, because no
    // comparison in update() could catch it.
    if (!std::isfinite(rows) || rows == 0) return;
    // Moving the rows down brings the higher stages in, as a finger dragged down does.
    velocity_ -= rows * kRowHeight * kGlideFactor;
    const float end = -kRowHeight * static_cast<float>(lastRowBaseOffset_);
    if ((scrollOffset_ >= 0 && velocity_ > 0) || (scrollOffset_ <= end && velocity_ < 0))
        velocity_ = 0;
}

void StageScene::glideToEnd(bool last) {
    const float end = -kRowHeight * static_cast<float>(lastRowBaseOffset_);
    // From offset 0 with an end of -2128, the distance is -2128 and the extra row makes it -2240.
    // That is a push of 20 rows, or a speed of -224.
    const float distance = (last ? end : 0.0f) - scrollOffset_;
    velocity_ = 0;
    // A little past, so the glide reaches the end stop rather than dying just short of it.
    if (distance != 0)
        glideRows(-(distance + (distance < 0 ? -kRowHeight : kRowHeight)) / kRowHeight);
}

void StageScene::update(float /*dt*/) {
    const float end = -kRowHeight * static_cast<float>(lastRowBaseOffset_);
    if (velocity_ != 0) {
        moveAll(velocity_);
        scrollOffset_ += velocity_;
        velocity_ *= 0.9f;
        // Cutting the tail off here ends a glide up to 10 units short of its full length, which is
        // why glideToEnd() aims one row too far.
        if (velocity_ > -1 && velocity_ < 1) velocity_ = 0;
    }
    if (scrollOffset_ < end) {
        scrollOffset_ = end;
        resetScrollPosition(0, false);
    }
    // What is left of the offset once the rows already stepped are taken out: at -150 with
    // rowBase_ 5 it is -150 + 112 = -38.
    auto subRowShift = [this] {
        return scrollOffset_ + kRowHeight * static_cast<float>(rowBase_ - 4);
    };
    // Forward: the lowest pool rows have left by a whole row.
    if (scrollOffset_ <= -kRowHeight * static_cast<float>(rowBase_ - 3)) {
        // A fast glide can pass several rows in one frame, so this steps until the base has caught
        // up, then relabels once.
        while (rowBase_ - 4 < lastRowBaseOffset_ &&
               scrollOffset_ <= -kRowHeight * static_cast<float>(rowBase_ - 3)) {
            ++rowBase_;
            mirrorColumns();
        }
        resetScrollPosition(subRowShift(), false);
    }
    // Backward: only once the shift would reach a whole row, so the two do not alternate.
    if (scrollOffset_ >= -kRowHeight * static_cast<float>(rowBase_ - 5)) {
        // At rowBase_ 5 the step back waits for offset 0, while the step forward to 5 came at
        // -112; between the two nothing is relabelled.
        while (rowBase_ > 4 && scrollOffset_ >= -kRowHeight * static_cast<float>(rowBase_ - 5)) {
            --rowBase_;
            mirrorColumns();
        }
        resetScrollPosition(subRowShift(), false);
    }
    // By now the loop above has brought rowBase_ down to 4, so a shift of 0 is the right place for
    // the first rows.
    if (scrollOffset_ > 0) {
        scrollOffset_ = 0;
        resetScrollPosition(0, false);
    }
}

// --- touches -----------------------------------------------------------------------------

eng::Vec2 StageScene::toList(eng::Touch* touch) const {
    // Undoes the overlay's scale and position, so touches compare directly with the sprite
    // positions.
    return convertToNodeSpace(touch->getLocation());
}

bool StageScene::checkTouchArea(const eng::Vec2& point) const {
    return eng::Rect(0, 0, kAreaWidth, kAreaHeight).containsPoint(point);
}

bool StageScene::hits(const eng::Sprite* image, const eng::Vec2& point) const {
    // Takes the picture as centred on its position and unscaled.
    const eng::Size& size = image->getContentSize();
    eng::Vec2 at = image->getPosition();
    return eng::Rect(at.x - size.width / 2, at.y - size.height / 2, size.width, size.height)
        .containsPoint(point);
}

void StageScene::buttonTouchCancel() {
    if (selected_) selected_->setColor(eng::Color3B::white());
    selected_ = nullptr;
}

bool StageScene::onTouchBegan(eng::Touch* touch, eng::Event*) {
    dragging_ = false;
    touchEnd_ = lastDrag_ = eng::Vec2();
    touchStart_ = toList(touch);
    // Putting a finger down stops a running glide.
    velocity_ = 0;
    buttonTouchCancel();
    // Still claimed: a touch that starts outside can move into the area later and scroll the list.
    if (!checkTouchArea(touchStart_)) return true;
    const int clear = clearLevel();
    for (scan_ = stageImages_.begin(); scan_ != stageImages_.end(); ++scan_) {
        eng::Sprite* image = scan_->first;
        int stage = image->getUserValue();
        // Hidden pool items carry stages outside the list (down to -15); never start those.
        if (!image->isVisible() || stage < 1 || stage > stageCount_ || stage > clear + 1) continue;
        if (!hits(image, touchStart_)) continue;
        selected_ = image;
        selected_->setColor(kPressedTint);
        break;
    }
    scan_ = stageImages_.end();
    return true;
}

void StageScene::onTouchMoved(eng::Touch* touch, eng::Event*) {
    touchCurrent_ = toList(touch);
    // Outside the area the press is given up and the list stays put, but dragging_ is kept, so
    // coming back continues the scroll.
    if (!checkTouchArea(touchCurrent_)) {
        buttonTouchCancel();
        return;
    }
    // Once past the threshold the touch remains a drag, even if it returns to its start. Dropping
    // the press here is what keeps a scroll from opening a stage on release.
    if (dragging_ || touchStart_.distance(touchCurrent_) > kDragThreshold) {
        dragging_ = true;
        buttonTouchCancel();
        scrollControl();
    }
}

void StageScene::onTouchEnded(eng::Touch* touch, eng::Event*) {
    touchEnd_ = toList(touch);
    touchStart_ = touchCurrent_ = lastDrag_ = eng::Vec2();
    if (!selected_) return;
    // Copied first, because buttonTouchCancel() clears selected_.
    eng::Sprite* image = selected_;
    buttonTouchCancel();
    // Sliding off the picture before letting go cancels the choice.
    if (!hits(image, touchEnd_)) return;
    SoundManager::Instance()->playSound(SOUND_LIST::BUTTON);
    // Stored before the puzzle scene is built. The value passed onTouchBegan()'s range and lock
    // tests when the press began.
    PlayerInfo::getInstance()->setCurrentLevel(image->getUserValue());
    if (eng::Scene* next = screens::puzzle()) eng::Director::getInstance()->replaceScene(next);
}

void StageScene::onTouchCancelled(eng::Touch*, eng::Event*) {}

// --- clipping ----------------------------------------------------------------------------

eng::Rect StageScene::clipRect() const {
    eng::Vec2 origin = convertToWorldSpace(eng::Vec2());
    eng::Vec2 scale = SafeareaManager::getInstance()->getScreenScale();
    // The scissor works in world coordinates, so the size has to take the scale that the overlay
    // gives this list.
    return eng::Rect(origin.x + kClipX, origin.y + kClipY, kClipWidth * scale.x,
                     kClipHeight * scale.y);
}

void StageScene::beforeVisit(eng::Renderer& renderer) {
    renderer.pushScissor(clipRect());
}

void StageScene::afterVisit(eng::Renderer& renderer) {
    renderer.popScissor();
}

void StageScene::visit(eng::Renderer& renderer, const eng::AffineTransform& parentTransform,
                       std::uint8_t parentOpacity, const eng::Color3B& parentColor) {
    // Returning before the push keeps the scissor stack balanced: each push in beforeVisit() is
    // matched by the pop in afterVisit().
    if (!isVisible()) return;
    beforeVisit(renderer);
    eng::ColorLayer::visit(renderer, parentTransform, parentOpacity, parentColor);
    afterVisit(renderer);
}

// --- read-outs ---------------------------------------------------------------------------

float StageScene::stageY(int stage) const {
    // Stage 5 is the first of row 1, so unscrolled it lies at 56 + 112 = 168. It holds for stages
    // without a pool item too.
    return 56 + kRowHeight * static_cast<float>((stage - 1) / 4) + scrollOffset_;
}

eng::Sprite* StageScene::findStageInView(int stage) const {
    eng::Rect clip = clipRect();
    for (const Item& item : items_) {
        if (!item.stage || !item.stage->isVisible() || item.stage->getUserValue() != stage)
            continue;
        eng::Vec2 world = convertToWorldSpace(item.stage->getPosition());
        // A stage occurs once in the pool, so the first match decides. A visible sprite whose
        // centre lies outside the clip counts as not in view.
        return clip.containsPoint(world) ? item.stage : nullptr;
    }
    return nullptr;
}

}  // namespace tc
