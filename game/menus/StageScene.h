// The stage list of the chosen mode: a winding path of numbered stages, four to a row, from
// stage 1 at the bottom to the mode's last stage at the top, dragged up and down with a
// glide. A fixed pool of 66 stage nodes is re-labelled as rows scroll out, so a list of 1,000
// stages costs no more than one of 400. It lives inside its overlay (StageUILayer).
#pragma once

#include <map>

#include "engine/base/Geometry.h"
#include "engine/input/EventListener.h"
#include "engine/scene/ColorLayer.h"
#include "game/format/GameMode.h"
#include "game/ui/LayerListeners.h"

namespace eng {
class Renderer;
class Scene;
class Sprite;
class SpriteBatch;
}  // namespace eng

namespace tc {

class SpriteBatchNumber;

class StageScene : public eng::ColorLayer {
public:
    // One pooled stage node. Only items whose pool index is a multiple of 8 carry bars (the
    // path through their row pair); the others hold null there.
    struct Item {
        eng::Sprite* stage = nullptr;
        eng::Sprite* tip = nullptr;
        SpriteBatchNumber* number = nullptr;
        eng::Sprite* bars[4] = {nullptr, nullptr, nullptr, nullptr};
    };

    static constexpr int kPoolSize = 66;
    static constexpr float kRowHeight = 112;
    // Rows a page key glides: what the list shows at once, less one to keep the place.
    static constexpr float kPageRows = 5;
    static constexpr float kDragThreshold = 20;
    static constexpr float kAreaWidth = 480, kAreaHeight = 658;
    static constexpr float kClipX = 7, kClipY = 6, kClipWidth = 466, kClipHeight = 658;

    // The list inside its overlay, in a new scene.
    static eng::Scene* scene();

    ~StageScene() override;
    void onEnter() override;
    void onExit() override;
    void visit(eng::Renderer& renderer, const eng::AffineTransform& parentTransform,
               std::uint8_t parentOpacity, const eng::Color3B& parentColor) override;
    void update(float dt) override;
    bool init() override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;

    // Re-labels every pool item from the current row base and places it with the sub-row
    // shift. `animated` is kept for callers; the placing is always immediate.
    void resetScrollPosition(float shift, bool animated);
    void showButton(Item* item, int stage);
    void hideButton(Item* item, int stage);
    using eng::ColorLayer::setPosition;
    void setPosition(Item* item, int index, float y);
    void scrollControl();
    // The wheel, a touchpad and the page keys: a push that glides `rows` rows (positive:
    // towards the higher stages) and stops at the list's ends, as a flicked drag does.
    void glideRows(float rows);
    // Home and End: glide to the first or the last stage.
    void glideToEnd(bool last);
    bool checkTouchArea(const eng::Vec2& point) const;
    void buttonTouchCancel();
    void beforeVisit(eng::Renderer& renderer);
    void afterVisit(eng::Renderer& renderer);

    // --- read-outs for the overlay, tests and the built-in player --------------------
    int getScrollIndex() const { return rowBase_ - 4; }
    int getRowBase() const { return rowBase_; }
    float getScrollOffset() const { return scrollOffset_; }
    float getVelocity() const { return velocity_; }
    int getStageCount() const { return stageCount_; }
    int getLastRowBaseOffset() const { return lastRowBaseOffset_; }
    const Item& getItem(int index) const { return items_[index]; }
    eng::Sprite* getSelectedStage() const { return selected_; }
    // The progress of this mode, kept within 0..stage count whatever the store holds.
    int clearLevel() const;
    // The clip rectangle in world design units.
    eng::Rect clipRect() const;
    // The shown stage image of stage `stage`, or null when that stage is not in the pool or
    // lies outside the clip.
    eng::Sprite* findStageInView(int stage) const;
    // The design-unit y at which stage `stage` would be drawn at the current offset.
    float stageY(int stage) const;

protected:
    StageScene();
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

private:
    int stageOf(int index) const { return index + 4 * rowBase_ - 31; }
    void moveAll(float dy);
    void mirrorColumns();
    void relabelNumbers();
    void showBars(Item& item, int stage);
    bool hits(const eng::Sprite* image, const eng::Vec2& point) const;
    eng::Vec2 toList(eng::Touch* touch) const;

    eng::SpriteBatch* batch_ = nullptr;
    eng::Sprite* selected_ = nullptr;
    eng::Vec2 touchStart_, touchCurrent_, touchEnd_, lastDrag_;
    float velocity_ = 0;
    float scrollOffset_ = 0;
    int rowBase_ = 4;
    bool dragging_ = false;
    int stageCount_ = stageCount(kDouble);
    int lastRowBaseOffset_ = 94;
    int halfRowThreshold_ = 380;
    int mode_ = 0;
    Item items_[kPoolSize];
    // Heights of the pool items as last placed (their stage images' y).
    float itemY_[kPoolSize] = {};
    std::map<eng::Sprite*, int> stageImages_;
    std::map<eng::Sprite*, int>::iterator scan_;
    int columns_[8] = {};
    // The stage the numbers were last drawn for, from pool item 0 on.
    int numberedFirst_ = 0;
    LayerListeners listeners_;
    eng::EventListener* scrollListener_ = nullptr;
    eng::EventListener* pageKeys_ = nullptr;
};

}  // namespace tc
