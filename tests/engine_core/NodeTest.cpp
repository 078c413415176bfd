// Node geometry, drawing order, visibility, colour cascade and ownership of children.
#include <gmock/gmock.h>

#include <cctype>

#include "EngineFixture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Layer.h"

namespace eng::test {
namespace {

using ::testing::ElementsAre;
using CoreNode = EngineTest;

// The position is compared through the smallest x and y, so a rectangle that was turned or
// mirrored is checked by its real lower left corner. The tolerance absorbs float rounding.
void expectRectNear(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.getMinX(), x, 1e-4f);
    EXPECT_NEAR(r.getMinY(), y, 1e-4f);
    EXPECT_NEAR(r.size.width, w, 1e-4f);
    EXPECT_NEAR(r.size.height, h, 1e-4f);
}

// One row of the table: how the node is set up and the box its parent should see. `rotation` is in
// degrees, clockwise, and `what` serves both as the failure trace and as the test name.
struct BoxCase {
    const char* what;
    Vec2 position, anchor;
    Size size;
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
    Rect expected;
};

class CoreBoundingBox : public EngineTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(CoreBoundingBox, IsTheContentRectThroughTheParentTransform) {
    const BoxCase& c = GetParam();
    // No parent is needed, because the box is given in the space a parent would have.
    Node* n = Node::create();
    n->setContentSize(c.size);
    n->setAnchorPoint(c.anchor);
    n->setPosition(c.position);
    n->setScale(c.scaleX, c.scaleY);
    n->setRotation(c.rotation);
    n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
    // The checks sit in a shared helper, so a failure would point at the same few places for every
    // row; the trace adds the name of the row.
    SCOPED_TRACE(c.what);
    expectRectNear(n->getBoundingBox(), c.expected.getMinX(), c.expected.getMinY(),
                   c.expected.size.width, c.expected.size.height);
}

// Half the diagonal of the 10 x 10 square in the eighth-turn case: 5 times the square root of 2.
// Turned by 45 degrees, the square reaches this far from its centre on every side.
const float kHalfDiag = 7.0710678f;

// Two rows worked through. "scaled about the anchor": 20 x 10 doubles to 40 x 20 while the centre
// stays on (100,100), so the box starts at (80,90). "mirrored": x runs from 100 down to 80, so the
// box starts at 80 and its width stays a positive 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreBoundingBox,
    ::testing::Values(
        BoxCase{"origin anchor", {100, 50}, {0, 0}, {20, 10}, 1, 1, 0, false, {100, 50, 20, 10}},
        BoxCase{
            "centre anchor", {100, 100}, {0.5f, 0.5f}, {20, 10}, 1, 1, 0, false, {90, 95, 20, 10}},
        BoxCase{"scaled about the anchor",
                {100, 100},
                {0.5f, 0.5f},
                {20, 10},
                2,
                2,
                0,
                false,
                {80, 90, 40, 20}},
        BoxCase{"unequal scales", {100, 100}, {0, 0}, {20, 10}, 2, 3, 0, false, {100, 100, 40, 30}},
        BoxCase{"mirrored", {100, 0}, {0, 0}, {20, 10}, -1, 1, 0, false, {80, 0, 20, 10}},
        // Clockwise: the +x edge swings down.
        BoxCase{"quarter turn about the origin",
                {0, 0},
                {0, 0},
                {20, 10},
                1,
                1,
                90,
                false,
                {0, -20, 10, 20}},
        BoxCase{"quarter turn about the centre",
                {100, 100},
                {0.5f, 0.5f},
                {20, 10},
                1,
                1,
                90,
                false,
                {95, 90, 10, 20}},
        BoxCase{"half turn", {100, 100}, {0, 0}, {20, 10}, 1, 1, 180, false, {80, 90, 20, 10}},
        BoxCase{
            "minus a quarter turn", {0, 0}, {0, 0}, {20, 10}, 1, 1, -90, false, {-10, 0, 10, 20}},
        BoxCase{"eighth turn",
                {0, 0},
                {0.5f, 0.5f},
                {10, 10},
                1,
                1,
                45,
                false,
                {-kHalfDiag, -kHalfDiag, 2 * kHalfDiag, 2 * kHalfDiag}},
        BoxCase{"anchor ignored",
                {100, 100},
                {0.5f, 0.5f},
                {20, 10},
                1,
                1,
                0,
                true,
                {100, 100, 20, 10}}),
    [](const ::testing::TestParamInfo<BoxCase>& caseInfo) {
        // GoogleTest accepts only letters, digits and underscores here and wants each name once,
        // so "origin anchor" becomes "origin_anchor" and no two rows may share a text.
        std::string name = caseInfo.param.what;
        // The cast matters because `std::isalnum` is undefined for negative values, which a plain
        // `char` can hold.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(CoreNode, LayersAndScenesSitAtTheirPositionWhateverTheAnchor) {
    // These three kinds ignore the anchor from creation on; no test code sets the flag for them.
    Node* nodes[] = {Scene::create(), Layer::create(), ColorLayer::create({1, 2, 3, 4}, 50, 60)};
    for (Node* n : nodes) {
        n->setAnchorPoint({0.5f, 0.5f});
        n->setPosition({10, 20});
        // With the anchor applied, the 50 x 60 colour layer would start at (-15,-10), as the plain
        // node below does.
        EXPECT_EQ(n->getBoundingBox().origin, Vec2(10, 20));
        EXPECT_EQ(n->convertToWorldSpace({0, 0}), Vec2(10, 20));
    }
    // A plain node does not ignore it.
    Node* plain = Node::create();
    plain->setContentSize({50, 60});
    plain->setAnchorPoint({0.5f, 0.5f});
    plain->setPosition({10, 20});
    // Half the size is taken off the position: 10 - 25 = -15 and 20 - 30 = -10.
    EXPECT_EQ(plain->getBoundingBox().origin, Vec2(-15, -10));
}

TEST_F(CoreNode, QuarterTurnsAreExact) {
    // Pieces turn in quarter turns and must land back on grid cells without drift.
    Node* n = Node::create();
    n->setContentSize({38, 76});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition({31, 19});
    // Goes past a full turn and below zero as well, so quarter turns must be recognised at any
    // multiple of 90, not just between 0 and 360.
    for (float deg : {90.0f, 180.0f, 270.0f, 360.0f, 450.0f, -90.0f}) {
        n->setRotation(deg);
        AffineTransform t = n->getNodeToParentTransform();
        // Compared without tolerance on purpose. A plain sine or cosine of a rounded angle leaves
        // a tiny remainder where 0 belongs, and repeated turns would add it up.
        for (float v : {t.a, t.b, t.c, t.d}) EXPECT_TRUE(v == 0 || v == 1 || v == -1) << deg;
    }
}

TEST_F(CoreNode, NestedTransformsAndSpaceConversionsRoundTrip) {
    Node* parent = Node::create();
    parent->setPosition({100, 200});
    parent->setScale(2);
    parent->setRotation(90);
    Node* child = Node::create();
    child->setPosition({10, 0});
    child->setContentSize({4, 4});
    child->setAnchorPoint({0.5f, 0.5f});
    parent->addChild(child);

    // The child's anchor sits at (10,0) in the parent: scaled to (20,0), turned to (0,-20).
    Vec2 anchorWorld = child->convertToWorldSpace({2, 2});
    EXPECT_NEAR(anchorWorld.x, 100, 1e-4f);
    EXPECT_NEAR(anchorWorld.y, 180, 1e-4f);

    // Converts into the child's space and back, which must undo itself through scale, turn and
    // offset together. The tolerance is wider here because floats near 800 are coarser.
    for (Vec2 p : {Vec2(0, 0), Vec2(3.5f, -7.25f), Vec2(480, 800)}) {
        Vec2 back = child->convertToWorldSpace(child->convertToNodeSpace(p));
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
    // The bounding box stays in the parent's space, not the world's.
    expectRectNear(child->getBoundingBox(), 8, -2, 4, 4);
}

TEST_F(CoreNode, DrawingOrderIsNegativeChildrenThenNodeThenTheRestStably) {
    std::vector<LogNode::Draw> log;
    Scene* scene = runScene();
    LogNode* parent = LogNode::create("parent", &log);
    scene->addChild(parent);
    // Added in mixed order, so the result has to come from the z-order first and from the order of
    // adding among equals.
    parent->addChild(LogNode::create("b", &log), 0);
    parent->addChild(LogNode::create("a", &log), -1);
    parent->addChild(LogNode::create("c", &log), 0);
    parent->addChild(LogNode::create("d", &log), 1);
    parent->addChild(LogNode::create("e", &log), -1);
    // Eight children with one z-order: a sort that does not keep equal elements in place could
    // shuffle them.
    for (int i = 0; i < 8; ++i) parent->addChild(LogNode::create("s" + std::to_string(i), &log), 5);
    frames(1);
    // The node draws itself between its negative children and the rest, so a z-order of 0 already
    // lands in front of it.
    EXPECT_THAT(names(log), ElementsAre("a", "e", "parent", "b", "c", "d", "s0", "s1", "s2", "s3",
                                        "s4", "s5", "s6", "s7"));

    // A node given a new z-order arrives last among its new peers; setting the same z-order
    // changes nothing.
    log.clear();
    parent->getChildByName("b")->setLocalZOrder(0);
    // Moves "a" from -1 to 1, where it queues behind "d". "b" was given the 0 it already had, so
    // it stays ahead of "c".
    parent->getChildByName("a")->setLocalZOrder(1);
    frames(1);
    EXPECT_THAT(names(log), ElementsAre("e", "parent", "b", "c", "d", "a", "s0", "s1", "s2", "s3",
                                        "s4", "s5", "s6", "s7"));
    // The child list itself has been sorted by the frame: "e" is now the one child left at -1.
    EXPECT_EQ(parent->getChildren().front()->getName(), "e");
}

TEST_F(CoreNode, InvisibleNodeHidesItsWholeSubtree) {
    std::vector<LogNode::Draw> log;
    Scene* scene = runScene();
    LogNode* a = LogNode::create("a", &log);
    LogNode* child = LogNode::create("child", &log);
    LogNode* b = LogNode::create("b", &log);
    a->addChild(child);
    scene->addChild(a);
    scene->addChild(b);
    // `child` is still visible in its own right, but the visit stops at `a` and does not get to
    // it.
    a->setVisible(false);
    frames(1);
    EXPECT_THAT(names(log), ElementsAre("b"));
    log.clear();
    a->setVisible(true);
    // Hiding works downwards only: `a` is drawn although its child is hidden.
    child->setVisible(false);
    frames(1);
    EXPECT_THAT(names(log), ElementsAre("a", "b"));
}

TEST_F(CoreNode, OpacityAndColourReachChildrenOnlyWhenTheParentCascades) {
    std::vector<LogNode::Draw> log;
    Scene* scene = runScene();
    LogNode* parent = LogNode::create("parent", &log);
    LogNode* child = LogNode::create("child", &log);
    LogNode* grandchild = LogNode::create("grandchild", &log);
    scene->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setOpacity(128);
    parent->setColor({255, 0, 0});
    child->setOpacity(128);

    frames(1);
    // The entries come in drawing order: 0 is the parent, 1 the child, 2 the grandchild.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].opacity, 128);  // its own, the parent's is not applied
    EXPECT_EQ(log[1].color, Color3B::white());
    // The displayed value must agree with what the visit handed to `draw`, both here and once
    // cascading is on.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);

    // Switched on after the child was added and its opacity set, so the change has to reach
    // children that are already there.
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    log.clear();
    frames(1);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].opacity, 128);
    EXPECT_EQ(log[1].opacity, 64);  // 128 * 128 / 255, rounded
    // The child's own white tinted with the parent's red gives red.
    EXPECT_EQ(log[1].color, (Color3B{255, 0, 0}));
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getDisplayedColor(), (Color3B{255, 0, 0}));
    // The child does not cascade, so its grandchild sees neither.
    EXPECT_EQ(log[2].opacity, 255);
    // The child is shown in red at 64, yet passes none of it on: cascading is decided at each node
    // for its direct children.
    EXPECT_EQ(log[2].color, Color3B::white());
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);
}

// Reports its own destruction through a flag of the caller's, which must therefore live longer
// than the node.
class Tracked : public Node {
public:
    static Tracked* create(bool* destroyed) {
        auto* n = new Tracked();
        n->destroyed_ = destroyed;
        n->autorelease();
        return n;
    }
    ~Tracked() override {
        if (destroyed_) *destroyed_ = true;
    }

private:
    Tracked() = default;
    bool* destroyed_ = nullptr;
};

TEST_F(CoreNode, ChildrenAreRetainedAndReleasedWithTheirParent) {
    // Declared before `parent`, so the flags still exist if the nodes are destroyed at the end of
    // the scope.
    bool childGone = false, parentGone = false;
    RefPtr<Tracked> parent(Tracked::create(&parentGone));
    Tracked* child = Tracked::create(&childGone);
    parent->addChild(child, 3, 42);
    // Drops the creation references. The parent lives on through the `RefPtr`, and the child
    // through the parent's single reference.
    AutoreleasePool::instance().drain();
    EXPECT_FALSE(childGone);
    EXPECT_EQ(child->referenceCount(), 1);
    EXPECT_EQ(parent->getChildByTag(42), child);
    EXPECT_EQ(child->getLocalZOrder(), 3);

    // Gives up the last reference to the parent, whose destruction in turn releases the child.
    parent.reset();
    EXPECT_TRUE(parentGone);
    EXPECT_TRUE(childGone);
}

TEST_F(CoreNode, RemovingAChildReleasesItAndBadAddsAreRefused) {
    bool gone = false;
    Node* parent = Node::create();
    Node* other = Node::create();
    Tracked* child = Tracked::create(&gone);
    parent->addChild(child);
    // This add and the two after it are refused without side effects: the child keeps its parent,
    // and no child count changes.
    other->addChild(child);   // already has a parent
    child->addChild(parent);  // would make a cycle
    parent->addChild(parent);
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(child->getChildrenCount(), 0u);
    EXPECT_EQ(parent->getChildrenCount(), 1u);

    // Taken before the drain, which would otherwise destroy `parent` and the child with it.
    // `other` is not kept and must not be used from here on.
    RefPtr<Node> keepParent(parent);
    AutoreleasePool::instance().drain();
    parent->removeChildByTag(12345);  // no such tag: nothing happens
    EXPECT_FALSE(gone);
    // The parent held the last reference, so `child` is destroyed by this call and the pointer is
    // dead afterwards.
    child->removeFromParent();
    EXPECT_TRUE(gone);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(CoreNode, GetSceneFindsTheRootSceneOrNothing) {
    Scene* scene = runScene();
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    a->addChild(b);
    // Found by climbing from `b` through `a` to the root.
    EXPECT_EQ(b->getScene(), scene);
    Node* loose = Node::create();
    // The top of this tree is a plain node, so there is no scene to return.
    EXPECT_EQ(loose->getScene(), nullptr);
    EXPECT_EQ(scene->getContentSize(), Size(480, 800));
}

// The base hooks pass the call on to the children. Since each override calls the base before it
// logs, children appear ahead of their parent in every group of entries.
class HookLog : public Node {
public:
    static HookLog* create(const std::string& name, std::vector<std::string>* log) {
        auto* n = new HookLog();
        n->setName(name);
        n->log_ = log;
        n->autorelease();
        return n;
    }
    void onEnter() override {
        Node::onEnter();
        log_->push_back(getName() + ".enter");
    }
    void onExit() override {
        Node::onExit();
        log_->push_back(getName() + ".exit");
    }
    void cleanup() override {
        Node::cleanup();
        log_->push_back(getName() + ".cleanup");
    }
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        log_->push_back(getName() + ".shown");
        // Must come after the base call. `addChild` already gives the new child its enter and
        // shown hooks, so if it joined before the base went through the children, it would hear
        // "shown" twice.
        if (addOnShown) addChild(addOnShown);
        // Cleared so that entering the scene again does not add the same child a second time.
        addOnShown = nullptr;
    }
    void onExitTransitionDidStart() override {
        Node::onExitTransitionDidStart();
        log_->push_back(getName() + ".leaving");
    }
    // A child added from inside the hook, as a screen adds a popup once it is shown.
    Node* addOnShown = nullptr;

private:
    HookLog() = default;
    std::vector<std::string>* log_ = nullptr;
};

TEST_F(CoreNode, EnterAndExitHooksFollowTheRunningScene) {
    std::vector<std::string> log;
    Scene* scene = runScene();
    HookLog* parent = HookLog::create("p", &log);
    parent->addChild(HookLog::create("c", &log));
    EXPECT_TRUE(log.empty());  // not in the running scene yet
    // Adding to a running scene calls the hooks at once, within `addChild`, without waiting for a
    // frame.
    scene->addChild(parent);
    // Without transitions the "shown" hook follows once the whole subtree has entered, and
    // the "leaving" hook comes before any exit (each node logs after its children).
    EXPECT_THAT(log, ElementsAre("c.enter", "p.enter", "c.shown", "p.shown"));
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(parent->getChildren()[0]->isRunning());

    log.clear();
    // A reference of the test's own, so that none of the removals below can destroy `parent`.
    RefPtr<Node> keep(parent);
    // Passing false leaves out the cleanup step, as for a node that is to be added again; no
    // ".cleanup" is logged.
    parent->removeFromParentAndCleanup(false);
    EXPECT_THAT(log, ElementsAre("c.leaving", "p.leaving", "c.exit", "p.exit"));
    EXPECT_FALSE(parent->isRunning());

    log.clear();
    scene->addChild(parent);
    // The short form does include cleanup, which runs last, after the whole subtree has left.
    parent->removeFromParent();
    EXPECT_THAT(log, ElementsAre("c.enter", "p.enter", "c.shown", "p.shown", "c.leaving",
                                 "p.leaving", "c.exit", "p.exit", "c.cleanup", "p.cleanup"));

    // A child added from a hook hears each hook once.
    log.clear();
    HookLog* popup = HookLog::create("popup", &log);
    // The pointer does not retain the popup; it lives on its pool reference until the hook adds
    // it.
    parent->addOnShown = popup;
    scene->addChild(parent);
    EXPECT_THAT(
        log, ElementsAre("c.enter", "p.enter", "c.shown", "p.shown", "popup.enter", "popup.shown"));
    parent->removeFromParent();  // before `log` goes
}

TEST_F(CoreNode, SceneChangesCallTheShownAndLeavingHooks) {
    std::vector<std::string> log;
    auto* first = createAutoreleased<Scene>();
    HookLog* a = HookLog::create("a", &log);
    // Logs nothing yet, since `first` is not running.
    first->addChild(a);
    director()->runWithScene(first);
    // `runWithScene` enters the first scene straight away, whereas a replacement waits for the
    // next frame.
    EXPECT_THAT(log, ElementsAre("a.enter", "a.shown"));
    log.clear();
    auto* second = createAutoreleased<Scene>();
    second->addChild(HookLog::create("b", &log));
    director()->replaceScene(second);
    frames(1);
    // The old scene finishes leaving, cleanup included, before the new one enters, so the two
    // never run side by side.
    EXPECT_THAT(log, ElementsAre("a.leaving", "a.exit", "a.cleanup", "b.enter", "b.shown"));
    log.clear();
    // Done here rather than left to TearDown, because "b" writes to `log` when it leaves, and by
    // then the local would be gone.
    director()->reset();
    EXPECT_THAT(log, ElementsAre("b.leaving", "b.exit", "b.cleanup"));
}

}  // namespace
}  // namespace eng::test
