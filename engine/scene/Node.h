// The scene-graph node: transform, colour, visibility, children ordered by z-order, and the
// hooks through which the engine drives it (set-up, entering and leaving the running scene,
// per-frame update, drawing). Every display object of the engine and the game derives from it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Action;
class Renderer;
class Scene;

class Node : public Ref {
public:
    using ScheduleCallback = std::function<void(float)>;
    static constexpr unsigned kRepeatForever = 0xFFFFFFFEu;

    // Allocates, runs init() and autoreleases; null when init() fails.
    static Node* create();

    // Set-up hook run by creators; derived classes call the base first.
    virtual bool init();

    // --- transform -------------------------------------------------------------------
    // The position is where the anchor point sits in the parent's coordinates.
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    // Normalised (0..1) point of the content box that the position refers to.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    // Layers and scenes ignore the anchor: their origin sits at the position.
    void setIgnoreAnchorPointForPosition(bool ignore);

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    void setScale(float s) {
        setScaleX(s);
        setScaleY(s);
    }
    void setScale(float sx, float sy) {
        setScaleX(sx);
        setScaleY(sy);
    }
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    // The x scale; callers that set unequal scales read getScaleX/Y.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    // Position, rotation, scale and anchor of this node inside its parent.
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The content rectangle through the node-to-parent transform: in the parent's coordinates.
    Rect getBoundingBox() const;

    // --- appearance ------------------------------------------------------------------
    virtual void setOpacity(std::uint8_t opacity);
    std::uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return color_; }
    // Opacity and colour reach the children only when the node asks for it.
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }
    // What is drawn: own values, times the parent's displayed ones where it cascades.
    std::uint8_t getDisplayedOpacity() const;
    Color3B getDisplayedColor() const;

    // An invisible node hides its whole subtree (and is skipped by touch tests that ask).
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }

    // --- identity --------------------------------------------------------------------
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setUserValue(int value) { userValue_ = value; }
    int getUserValue() const { return userValue_; }

    // --- hierarchy -------------------------------------------------------------------
    // Retains the child. Equal z-orders keep the order of arrival.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // Children in drawing order (sorted by z-order, then arrival).
    const std::vector<Node*>& getChildren() const;
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    // The scene this node is in, or null.
    Scene* getScene() const;

    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return zOrder_; }
    // --- lifetime hooks --------------------------------------------------------------
    // Called when the node (or an ancestor) joins the running scene; resumes its actions,
    // timers and listeners. Overrides call the base.
    virtual void onEnter();
    // Called when it leaves the running scene; pauses them. Overrides call the base.
    virtual void onExit();
    // Scene changes have no transitions, so these come right after onEnter (once the node
    // and everything below it have entered) and right before onExit. Screens that listen
    // only while fully on screen hook them. Overrides call the base, which passes them on
    // to the children.
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    // Stops actions and timers for good (on removal with cleanup).
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // --- actions ---------------------------------------------------------------------
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // --- timers ----------------------------------------------------------------------
    // Calls update(dt) every frame while the node is running. A loop that sleeps while
    // nothing moves still wakes for it every Director::kIdlePollSeconds, since it may read
    // what no event announces (the wall clock).
    void scheduleUpdate();
    // The same for an update that only reacts to what frames, events and work queued for the
    // main thread change: it runs on the frames that come for those, and never wakes a loop.
    void scheduleUpdateWithoutIdlePoll();
    void unscheduleUpdate();
    virtual void update(float dt);
    // Repeats every `interval` seconds (0: every frame), forever or `repeat` more times
    // after the first, starting `delay` seconds from now. Re-scheduling a key replaces it.
    void schedule(const ScheduleCallback& callback, float interval, const std::string& key);
    void schedule(const ScheduleCallback& callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(const ScheduleCallback& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;
    // Pauses / resumes this node's actions, timers and listeners (done for you on exit and enter).
    void pause();
    void resume();
    // Paused by pause() while in the running scene (not merely out of it).
    bool isPaused() const { return paused_; }

    // --- drawing ---------------------------------------------------------------------
    // Walks the subtree in drawing order: children with negative z-order, then this node,
    // then the rest. `parentTransform` maps the parent's space to world space.
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform,
                       std::uint8_t parentOpacity, const Color3B& parentColor);
    // Draws this node alone; `transform` maps its content space to world space.
    virtual void draw(Renderer& renderer, const AffineTransform& transform);

protected:
    Node();
    ~Node() override;

    // Hooks for subclasses that derive geometry from these values (sprites rebuild quads).
    virtual void onTransformChanged() {}
    void sortChildrenIfNeeded() const;

    // The opacity and colour that this node draws with during the current visit.
    std::uint8_t visitOpacity_ = 255;
    Color3B visitColor_;

private:
    friend class Scene;
    void setParent(Node* parent) { parent_ = parent; }
    void detachChild(Node* child, bool cleanup);

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    bool ignoreAnchor_ = false;
    std::uint8_t opacity_ = 255;
    Color3B color_;
    bool cascadeOpacity_ = false, cascadeColor_ = false;
    bool visible_ = true;
    bool running_ = false;
    bool transitionFinished_ = false;  // onEnterTransitionDidFinish seen since onEnter
    int tag_ = -1;
    int userValue_ = 0;
    std::string name_;
    int zOrder_ = 0;
    std::uint64_t arrival_ = 0;
    Node* parent_ = nullptr;
    mutable std::vector<Node*> children_;
    mutable bool childrenDirty_ = false;
    bool updateScheduled_ = false;
    void scheduleOwnUpdate(bool idlePoll);
    bool paused_ = false;  // pause() called while running
};

// Creates a T with its default constructor, runs init() and autoreleases it; deletes it and
// returns null when init() fails. The game's own create() helpers follow this pattern.
template <class T, class... Args>
T* createAutoreleased(Args&&... args) {
    T* node = new T(std::forward<Args>(args)...);
    if (node->init()) {
        node->autorelease();
        return node;
    }
    node->release();
    return nullptr;
}

}  // namespace eng
