// The scene-graph node: transforms, the colour cascade, child order and the hooks that tie
// a node's actions, timers and listeners to its presence in the running scene.
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/action/ActionManager.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/time/Scheduler.h"

namespace eng {

namespace {
// Shared by all nodes: addChild() and setLocalZOrder() both take the next number from it, so two
// children of one parent cannot hold the same arrival value.
std::uint64_t g_arrivalCounter = 0;

// Treats both channels as fractions of 255. Adding 127 before the division rounds to the nearest
// value instead of down: 128 * 129 = 16512 would truncate to 64, but 16639 / 255 gives 65. A
// factor of 255 leaves the other channel unchanged.
std::uint8_t mulChannel(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}

Color3B mulColor(const Color3B& a, const Color3B& b) {
    return {mulChannel(a.r, b.r), mulChannel(a.g, b.g), mulChannel(a.b, b.b)};
}

// Exact values at quarter turns keep rotated pieces on the grid without drift.
void clockwiseSinCos(float degrees, float& s, float& c) {
    // fmod keeps the sign of its argument, so -450 becomes -90 here and 270 after the next line.
    // The quarter-turn tests below therefore work for negative angles and for several full turns.
    double d = std::fmod(static_cast<double>(degrees), 360.0);
    if (d < 0) d += 360.0;
    if (d == 0) {
        s = 0;
        c = 1;
        return;
    }
    if (d == 90) {
        s = 1;
        c = 0;
        return;
    }
    if (d == 180) {
        s = 0;
        c = -1;
        return;
    }
    if (d == 270) {
        s = -1;
        c = 0;
        return;
    }
    const double r = d * std::numbers::pi / 180.0;
    s = static_cast<float>(std::sin(r));
    c = static_cast<float>(std::cos(r));
}

Director* director() {
    return Director::getInstance();
}
}  // namespace

Node::Node() = default;

Node::~Node() {
    // Children are released, not deleted: one that somebody else still retains lives on, so its
    // parent pointer is cleared first and cannot dangle. No exit or cleanup hooks run from here.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    // Actions, timers and listeners are registered under this node's address, and the callback
    // made in scheduleOwnUpdate() captures the raw pointer. All of them have to go before the
    // memory does.
    Director* d = director();
    d->getActionManager()->forgetTarget(this);
    d->getScheduler()->unscheduleAllForTarget(this);
    d->getEventDispatcher()->removeEventListenersForTarget(this);
}

Node* Node::create() {
    auto* node = new Node();
    if (!node->init()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool Node::init() {
    return true;
}

// --- transform -------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    // As in the other transform setters, the value is stored before the hook runs, so an override
    // of onTransformChanged() that reads the node sees the new state.
    position_ = position;
    onTransformChanged();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchor_ = anchor;
    onTransformChanged();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchor_ = ignore;
    onTransformChanged();
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    onTransformChanged();
}

void Node::setScaleX(float sx) {
    scaleX_ = sx;
    onTransformChanged();
}

void Node::setScaleY(float sy) {
    scaleY_ = sy;
    onTransformChanged();
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    onTransformChanged();
}

AffineTransform Node::getNodeToParentTransform() const {
    float s, c;
    // With y pointing up, clockwise turns need -s in the x column: at 90 degrees s = 1 and c = 0,
    // so the local x axis (1, 0) maps to (0, -1), straight down.
    clockwiseSinCos(rotation_, s, c);
    // translate(position) * rotate(clockwise) * scale * translate(-anchor in points)
    AffineTransform t{c * scaleX_, -s * scaleX_, s * scaleY_, c * scaleY_, 0, 0};
    // Solves for the translation that puts the anchor on the position. A 100 x 50 node anchored at
    // (0.5, 0.5), scaled by 2 and placed at (200, 300) has ax = 50 and ay = 25, so tx = 200 - 100
    // = 100 and ty = 300 - 50 = 250. With the anchor ignored, the translation is the position
    // itself.
    const float ax = ignoreAnchor_ ? 0.0f : anchor_.x * contentSize_.width;
    const float ay = ignoreAnchor_ ? 0.0f : anchor_.y * contentSize_.height;
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor is multiplied in on the left, so a point passes through this node's transform
    // first and the root's last. Nothing is cached; the cost grows with the depth of the tree.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(
        Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- appearance ------------------------------------------------------------------------

void Node::setOpacity(std::uint8_t opacity) {
    opacity_ = opacity;
}

void Node::setColor(const Color3B& color) {
    color_ = color;
}

// Climbs the parent chain and stops at the first parent that does not cascade. This gives an
// answer at any time, whereas visitOpacity_ is only refreshed by visit().
std::uint8_t Node::getDisplayedOpacity() const {
    if (parent_ && parent_->cascadeOpacity_)
        return mulChannel(opacity_, parent_->getDisplayedOpacity());
    return opacity_;
}

Color3B Node::getDisplayedColor() const {
    if (parent_ && parent_->cascadeColor_) return mulColor(color_, parent_->getDisplayedColor());
    return color_;
}

// --- hierarchy -------------------------------------------------------------------------

void Node::addChild(Node* child) {
    // The shorter overloads keep the child's current z-order and tag and go through the virtual
    // three-argument form, which does the real work.
    if (child) addChild(child, child->zOrder_, child->tag_);
}

void Node::addChild(Node* child, int localZOrder) {
    if (child) addChild(child, localZOrder, child->tag_);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // A child that already has a parent is silently left where it is; moving a node means removing
    // it from the old parent first.
    if (!child || child->parent_) return;
    // Refuse cycles: the child may not be this node or one of its ancestors.
    for (const Node* p = this; p; p = p->parent_)
        if (p == child) return;
    child->retain();
    child->parent_ = this;
    child->zOrder_ = localZOrder;
    child->tag_ = tag;
    // A fresh number on every add puts the child after its peers of equal z-order, even if it was
    // in this list before.
    child->arrival_ = ++g_arrivalCounter;
    children_.push_back(child);
    childrenDirty_ = true;
    // The child is fully linked by now, so its onEnter() can already reach its parent and
    // siblings. Under a parent that is not running it simply waits: the parent's own onEnter()
    // walks the list later.
    if (running_) {
        child->onEnter();
        // Added while this node is still entering: its own pass reaches the child.
        if (transitionFinished_ && child->parent_ == this && child->running_)
            child->onEnterTransitionDidFinish();
    }
}

// Ignores a node that is not a direct child. With `cleanup` false, actions and timers stay
// registered but paused by onExit(), so a node that is added again carries on with them.
void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // Held until the end: onExit and cleanup run overridden code that may drop references.
    RefPtr<Node> keep(child);
    // The hooks run while the parent link is still in place. The running state is tested again
    // before onExit() because the first hook may itself have removed the child.
    if (child->running_) {
        child->onExitTransitionDidStart();
        if (child->running_) child->onExit();
    }
    if (cleanup) child->cleanup();
    // Searched for only after the hooks, since they may have changed the list and an earlier
    // iterator would be invalid.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;  // already taken out by its own hooks
    children_.erase(it);
    child->parent_ = nullptr;
    // Gives back the reference taken in addChild(); `keep` still holds the child until the
    // function returns.
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    // Sorting first makes duplicates predictable: the match drawn earliest wins. Only direct
    // children are searched, and since tags start at -1, asking for -1 finds the first untagged
    // child.
    sortChildrenIfNeeded();
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    sortChildrenIfNeeded();
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

// The reference is to the live list, so adding or removing children while iterating over it
// invalidates the iterators; the hooks below walk a copy for that reason.
const std::vector<Node*>& Node::getChildren() const {
    sortChildrenIfNeeded();
    return children_;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->parent_) root = root->parent_;
    // The cast yields null when the topmost node is not a scene, as in a subtree that has not been
    // attached yet.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::setLocalZOrder(int z) {
    if (z == zOrder_) return;
    zOrder_ = z;
    // A node moved to another z-order arrives last among its new peers.
    arrival_ = ++g_arrivalCounter;
    // Only marks the list; the sort waits until somebody needs the order, so many changes in one
    // frame cost one sort.
    if (parent_) parent_->childrenDirty_ = true;
}

void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) return;
    // std::sort is not stable, so the arrival number has to break ties; without it, siblings of
    // equal z-order could swap places.
    std::sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        return a->zOrder_ != b->zOrder_ ? a->zOrder_ < b->zOrder_ : a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

// --- lifetime hooks --------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter, so that addChild() called from one of their hooks sees a
    // running parent and enters the new node at once.
    running_ = true;
    transitionFinished_ = false;
    paused_ = false;
    resume();
    // A copy that holds references: children's hooks may add or remove their siblings.
    sortChildrenIfNeeded();
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    // Skips a child that a sibling's hook has removed or already entered, and stops entering more
    // once a hook has taken this node out of the scene.
    for (auto& child : kids)
        if (child->parent_ == this && !child->running_ && running_) child->onEnter();
}

void Node::onExit() {
    pause();
    running_ = false;
    sortChildrenIfNeeded();
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (auto& child : kids)
        if (child->parent_ == this && child->running_) child->onExit();
}

void Node::onEnterTransitionDidFinish() {
    // Raised before the walk: a child added by a hook during it is not in the copy, but addChild()
    // sees the flag and delivers the call itself. The flag test in the loop keeps a child from
    // getting it twice.
    transitionFinished_ = true;
    sortChildrenIfNeeded();
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (auto& child : kids)
        if (child->parent_ == this && child->running_ && !child->transitionFinished_)
            child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    // Lowered first, so a child added by an exit hook enters without being told that the
    // transition has finished.
    transitionFinished_ = false;
    sortChildrenIfNeeded();
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (auto& child : kids)
        if (child->parent_ == this && child->running_) child->onExitTransitionDidStart();
}

// Works whether or not the node is running and reaches the whole subtree. The copy keeps the
// children alive while their overrides run.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    director()->getEventDispatcher()->removeEventListenersForTarget(this);
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (auto& child : kids) child->cleanup();
}

// --- actions ---------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // Starts paused unless the node is running and not paused, so an action given to a node during
    // init() waits for the resume() in onEnter(). The timer functions below use the same
    // condition.
    director()->getActionManager()->addAction(action, this, !running_ || paused_);
    return action;
}

void Node::stopAllActions() {
    director()->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    director()->getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    director()->getActionManager()->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return director()->getActionManager()->getActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const {
    return director()->getActionManager()->getNumberOfRunningActionsInTarget(this);
}

// --- timers ----------------------------------------------------------------------------

void Node::scheduleUpdate() {
    scheduleOwnUpdate(true);
}

void Node::scheduleUpdateWithoutIdlePoll() {
    scheduleOwnUpdate(false);
}

void Node::scheduleOwnUpdate(bool idlePoll) {
    // The lambda calls the virtual update(), so the subclass's override runs. It does not retain
    // the node, which is why the destructor must unschedule.
    director()->getScheduler()->scheduleUpdate(
        [this](float dt) { update(dt); }, this, 0, !running_ || paused_,
        idlePoll ? Scheduler::IdlePoll::Yes : Scheduler::IdlePoll::No);
    updateScheduled_ = true;
}

void Node::unscheduleUpdate() {
    director()->getScheduler()->unscheduleUpdate(this);
    updateScheduled_ = false;
}

void Node::update(float) {}

void Node::schedule(const ScheduleCallback& callback, float interval, const std::string& key) {
    director()->getScheduler()->schedule(callback, this, interval, !running_ || paused_, key);
}

void Node::schedule(const ScheduleCallback& callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    director()->getScheduler()->schedule(callback, this, interval, repeat, delay,
                                         !running_ || paused_, key);
}

void Node::scheduleOnce(const ScheduleCallback& callback, float delay, const std::string& key) {
    director()->getScheduler()->scheduleOnce(callback, this, delay, !running_ || paused_, key);
}

void Node::unschedule(const std::string& key) {
    director()->getScheduler()->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    director()->getScheduler()->unscheduleAllForTarget(this);
    updateScheduled_ = false;
}

bool Node::isScheduled(const std::string& key) const {
    return director()->getScheduler()->isScheduled(key, this);
}

void Node::pause() {
    // Outside the running scene the flag stays as it is. Children are not touched: pausing a node
    // leaves its subtree going.
    if (running_) paused_ = true;
    Director* d = director();
    d->getScheduler()->pauseTarget(this);
    d->getActionManager()->pauseTarget(this);
    d->getEventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::resume() {
    paused_ = false;
    Director* d = director();
    d->getScheduler()->resumeTarget(this);
    d->getActionManager()->resumeTarget(this);
    d->getEventDispatcher()->resumeEventListenersForTarget(this);
}

// --- drawing ---------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform,
                 std::uint8_t parentOpacity, const Color3B& parentColor) {
    if (!visible_) return;
    const AffineTransform world = parentTransform * getNodeToParentTransform();
    // Kept in members so that draw(), which gets only the transform, can read the combined values.
    visitOpacity_ = mulChannel(opacity_, parentOpacity);
    visitColor_ = mulColor(color_, parentColor);
    // Without cascading, the children receive full opacity and white, which leave their own values
    // unchanged when multiplied in. This matches what getDisplayedOpacity() and
    // getDisplayedColor() work out from below.
    const std::uint8_t passOpacity = cascadeOpacity_ ? visitOpacity_ : 255;
    const Color3B passColor = cascadeColor_ ? visitColor_ : Color3B::white();

    sortChildrenIfNeeded();
    std::size_t i = 0;
    // Relies on the sort: with z-orders -1, 0, 0, 2 the loop stops at i = 1, this node draws, and
    // the second loop goes on from there.
    for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i)
        children_[i]->visit(renderer, world, passOpacity, passColor);
    draw(renderer, world);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world, passOpacity, passColor);
}

void Node::draw(Renderer&, const AffineTransform&) {}

}  // namespace eng
