// Actions driven by the Director at 1/60 s frames: exact end values, sequence timing with
// leftover time, easing, blinking, repeats, stopping, and pausing outside the running scene.
#include <gmock/gmock.h>

#include <functional>

#include "EngineFixture.h"
#include "engine/action/ActionEase.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/action/ActionManager.h"

namespace eng::test {
namespace {

using ::testing::ElementsAre;
using CoreActions = EngineTest;

// One row of the end-value table. The action is made by a function, when the row's turn comes,
// because an object that nobody holds yet would go when the pool drains during an earlier row's
// frames.
struct EndCase {
    const char* what;
    std::function<Action*()> make;
    std::function<bool(const Node*)> atEnd;
};

TEST_F(CoreActions, EveryActionEndsExactlyOnItsValueOnTheLastFrame) {
    // Awkward values on purpose: a linear blend would miss them by a rounding step.
    const EndCase cases[] = {
        {"MoveTo",
         [] {
             return MoveTo::create(0.3f, {100.3f, -7.1f});
         },
         [](const Node* n) { return n->getPosition() == Vec2(100.3f, -7.1f); }},
        {"MoveBy",
         [] {
             // The expected value repeats the float addition from the start position (0.1, 0.2)
             // set in the loop, so the exact comparison holds if the action ends on start plus
             // delta and not on a sum of small steps.
             return MoveBy::create(0.3f, {0.2f, 0.7f});
         },
         [](const Node* n) { return n->getPosition() == Vec2(0.1f, 0.2f) + Vec2(0.2f, 0.7f); }},
        {"FadeTo", [] { return FadeTo::create(0.3f, 77); },
         [](const Node* n) { return n->getOpacity() == 77; }},
        {"FadeOut", [] { return FadeOut::create(0.3f); },
         [](const Node* n) { return n->getOpacity() == 0; }},
        {"ScaleTo", [] { return ScaleTo::create(0.3f, 1.3f, 0.7f); },
         [](const Node* n) { return n->getScaleX() == 1.3f && n->getScaleY() == 0.7f; }},
        {"RotateTo", [] { return RotateTo::create(0.3f, 270.0f); },
         [](const Node* n) { return n->getRotation() == 270.0f; }},
        {"EaseIn",
         [] {
             // Easing must map the end of the clock to exactly 1, or the wrapped move would stop
             // just short of its target.
             return EaseIn::create(MoveTo::create(0.3f, {3.3f, 0.9f}), 2.5f);
         },
         [](const Node* n) { return n->getPosition() == Vec2(3.3f, 0.9f); }},
        {"EaseOut", [] { return EaseOut::create(ScaleTo::create(0.3f, 0.1f), 3.0f); },
         [](const Node* n) { return n->getScaleX() == 0.1f; }},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = runScene();
        Node* n = Node::create();
        // Start values differ from the targets, so a row cannot pass without its action working.
        // From 10 degrees the short way to 270 is 100 degrees backwards, which arrives at -90; the
        // RotateTo row still demands 270 as it was given.
        n->setPosition({0.1f, 0.2f});
        n->setOpacity(200);
        n->setRotation(10);
        scene->addChild(n);
        n->runAction(c.make());
        // 17 frames are 0.283 s, so the action must still be running and short of its value.
        frames(17);
        EXPECT_FALSE(c.atEnd(n));
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
        frames(1);  // 18 frames = 0.3 s
        EXPECT_TRUE(c.atEnd(n));
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        // Resetting after each row keeps its scene and actions out of the next one.
        director()->reset();
    }
}

TEST_F(CoreActions, FadeInGoesFromTheCurrentOpacityToFull) {
    Scene* scene = runScene();
    Node* n = Node::create();
    n->setOpacity(0);
    scene->addChild(n);
    n->runAction(FadeIn::create(0.5f));
    frames(15);
    // Half of 0.5 s gives 127.5, and the opacity is a whole number, hence the tolerance of 1.
    EXPECT_NEAR(n->getOpacity(), 128, 1);
    frames(15);
    EXPECT_EQ(n->getOpacity(), 255);
}

TEST_F(CoreActions, RotateToTurnsTheShortWayRound) {
    Scene* scene = runScene();
    Node* n = Node::create();
    n->setRotation(350);
    scene->addChild(n);
    n->runAction(RotateTo::create(1.0f, 10));
    frames(30);
    EXPECT_NEAR(n->getRotation(), 360, 1e-3);  // halfway through +20, not -340
    frames(30);
    // The turn passes through 360 towards 370, but the last frame must leave the requested 10, not
    // its equivalent.
    EXPECT_EQ(n->getRotation(), 10);
}

TEST_F(CoreActions, SequenceDurationsAddUpAndLeftoverTimeFlowsOn) {
    Scene* scene = runScene();
    Node* n = Node::create();
    scene->addChild(n);
    std::vector<unsigned long long> calls;
    // Records the frame in which the callback runs, so timing is checked to the frame and not just
    // the order.
    auto mark = [&] { calls.push_back(director()->getTotalFrames()); };
    n->runAction(Sequence::create(MoveTo::create(0.25f, {10, 0}), CallFunc::create(mark),
                                  MoveTo::create(0.25f, {10, 20}), CallFunc::create(mark)));
    frames(40);
    // Each 0.25 s move takes 15 frames, and a callback takes no time, so it runs in the very frame
    // its move ends. The numbers are absolute, which relies on the frame counter standing at zero
    // when the sequence starts.
    EXPECT_THAT(calls, ElementsAre(15, 30));
    EXPECT_EQ(n->getPosition(), Vec2(10, 20));

    // 0.02 s of delay, then the rest of frame two (0.0133 s) already moves the node.
    Node* m = Node::create();
    scene->addChild(m);
    m->runAction(Sequence::create(DelayTime::create(0.02f), MoveBy::create(1.0f, {60, 0})));
    frames(2);
    // Two frames are 0.0333 s; less the 0.02 s delay that leaves 0.0133 s, or 0.8 units at 60
    // units a second. Had the leftover been dropped, the node would still be at 0.
    EXPECT_NEAR(m->getPositionX(), 60 * (2 * kFrame - 0.02f), 1e-3);

    // Ten 0.1 s delays: exactly one second, not a frame more.
    calls.clear();
    std::vector<FiniteTimeAction*> steps;
    // 0.1 has no exact float form, so ten of them are a place where rounding could push the end
    // into frame 61.
    for (int i = 0; i < 10; ++i) steps.push_back(DelayTime::create(0.1f));
    steps.push_back(CallFunc::create(mark));
    unsigned long long start = director()->getTotalFrames();
    n->runAction(Sequence::create(steps));
    // The ten extra frames let a late callback show up as a wrong frame number instead of a
    // missing call.
    frames(70);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0] - start, 60u);
}

TEST_F(CoreActions, CompositeCreatorsSkipNullsAndRefuseEmptyLists) {
    EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
    // A list holding only a null counts as empty once the null is skipped.
    EXPECT_EQ(Spawn::create(std::vector<FiniteTimeAction*>{nullptr}), nullptr);
    Sequence* seq = Sequence::create(DelayTime::create(0.5f), DelayTime::create(0.25f), nullptr);
    ASSERT_NE(seq, nullptr);
    EXPECT_FLOAT_EQ(seq->getDuration(), 0.75f);
    Spawn* spawn = Spawn::create(DelayTime::create(0.5f), DelayTime::create(0.25f));
    ASSERT_NE(spawn, nullptr);
    // Parts of a Spawn run together, so its duration is that of the longest one, while a Sequence
    // adds them up: 0.5 + 0.25 = 0.75, and four repeats of that make 3.
    EXPECT_FLOAT_EQ(spawn->getDuration(), 0.5f);
    EXPECT_FLOAT_EQ(Repeat::create(seq, 4)->getDuration(), 3.0f);
    // A wrapper around nothing yields null as well, so a failed inner creation reaches the caller
    // instead of a broken action.
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
}

TEST_F(CoreActions, EasingBendsTheClock) {
    Scene* scene = runScene();
    Node* in = Node::create();
    Node* out = Node::create();
    scene->addChild(in);
    scene->addChild(out);
    in->runAction(EaseIn::create(MoveTo::create(1.0f, {100, 0}), 2));
    out->runAction(EaseOut::create(MoveTo::create(1.0f, {100, 0}), 2));
    frames(30);
    // Half way through, a rate of 2 gives 0.5 squared = 0.25 for EaseIn, and the square root of
    // 0.5 = 0.7071 for EaseOut.
    EXPECT_NEAR(in->getPositionX(), 25, 0.01);
    EXPECT_NEAR(out->getPositionX(), 70.71, 0.01);
}

TEST_F(CoreActions, SpawnRunsSideBySideAndEachPartEndsOnTime) {
    Scene* scene = runScene();
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(Spawn::create(MoveTo::create(0.5f, {50, 0}), FadeTo::create(0.25f, 0)));
    // 15 frames are 0.25 s: the whole fade but only half of the move, so the shorter part must
    // finish without ending the longer one.
    frames(15);
    EXPECT_EQ(n->getOpacity(), 0);
    EXPECT_NEAR(n->getPositionX(), 25, 1e-3);
    frames(15);
    EXPECT_EQ(n->getPosition(), Vec2(50, 0));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(CoreActions, BlinkTogglesAndRestoresVisibility) {
    Scene* scene = runScene();
    for (bool startVisible : {true, false}) {
        Node* n = Node::create();
        n->setVisible(startVisible);
        scene->addChild(n);
        n->runAction(Blink::create(1.0f, 5));
        int shows = 0;
        // Starting from the node's own visibility keeps a node that is visible from the outset
        // from being counted as shown once too often.
        bool was = n->isVisible();
        // Stops one frame short of the full second, because the last frame puts the starting
        // visibility back and is checked separately.
        for (int f = 0; f < 59; ++f) {
            frames(1);
            if (n->isVisible() && !was) ++shows;
            was = n->isVisible();
        }
        EXPECT_EQ(shows, 5);  // hidden, then shown, five times over
        frames(1);
        EXPECT_EQ(n->isVisible(), startVisible);
    }
    // Stopped half way, the node gets its visibility back.
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(Blink::create(1.0f, 5));
    // One blink lasts 0.2 s, or 12 frames, and begins hidden, so three frames in the node is out
    // of sight. Stopping must restore it, since the final frame that normally does so will not
    // come.
    frames(3);
    EXPECT_FALSE(n->isVisible());
    n->stopAllActions();
    EXPECT_TRUE(n->isVisible());
}

TEST_F(CoreActions, RepeatAndRepeatForeverKeepTheBeat) {
    Scene* scene = runScene();
    Node* n = Node::create();
    scene->addChild(n);
    int rounds = 0;
    n->runAction(Repeat::create(
        Sequence::create(MoveBy::create(0.1f, {10, 0}), CallFunc::create([&] { ++rounds; })), 3));
    // Rounds end in frames 6, 12 and 18, so after 17 the third is still one frame away.
    frames(17);
    EXPECT_EQ(rounds, 2);
    frames(1);
    EXPECT_EQ(rounds, 3);
    // Each round has to move on from where the last one ended, 10 units at a time, not from the
    // original start.
    EXPECT_NEAR(n->getPositionX(), 30, 1e-4);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);

    std::vector<unsigned long long> ticks;
    Node* m = Node::create();
    scene->addChild(m);
    // The counter has already run through the frames above, so ticks are measured from here.
    const unsigned long long start = director()->getTotalFrames();
    m->runAction(RepeatForever::create(Sequence::create(
        DelayTime::create(0.1f),
        CallFunc::create([&] { ticks.push_back(director()->getTotalFrames() - start); }))));
    frames(600);
    ASSERT_EQ(ticks.size(), 100u);
    // Every round must end on a multiple of 6 frames. A tiny error or lost leftover in each round
    // would add up over 100 rounds and shift the later ticks by a frame.
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], 6 * (i + 1));
    EXPECT_EQ(m->getNumberOfRunningActions(), 1u);

    // What opens a round happens in the frame the previous round ends in.
    std::vector<unsigned long long> opens;
    Node* k = Node::create();
    scene->addChild(k);
    const unsigned long long kStart = director()->getTotalFrames();
    k->runAction(RepeatForever::create(Sequence::create(
        CallFunc::create([&] { opens.push_back(director()->getTotalFrames() - kStart); }),
        DelayTime::create(0.1f))));
    frames(18);
    // The first round opens on the first frame after the start. The next opens in frame 6, as the
    // first one ends; waiting for a new frame would give 7.
    EXPECT_THAT(opens, ElementsAre(1, 6, 12, 18));
}

TEST_F(CoreActions, StoppingByTagByActionAndAll) {
    Scene* scene = runScene();
    Node* n = Node::create();
    scene->addChild(n);
    // runAction hands back the action it was given, which is what stopAction needs later on.
    Action* move = n->runAction(MoveBy::create(1.0f, {60, 0}));
    Action* fade = n->runAction(FadeOut::create(1.0f));
    fade->setTag(7);
    n->runAction(RepeatForever::create(RotateTo::create(1.0f, 90)));
    EXPECT_EQ(n->getActionByTag(7), fade);
    n->stopActionByTag(7);
    EXPECT_EQ(n->getActionByTag(7), nullptr);
    n->stopAction(move);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    // Both the move and the fade were stopped before any frame ran, so position and opacity must
    // still be untouched, while the rotation goes on.
    frames(30);
    EXPECT_EQ(n->getPositionX(), 0);
    EXPECT_EQ(n->getOpacity(), 255);
    n->stopAllActions();
    const float rotation = n->getRotation();
    frames(30);
    EXPECT_EQ(n->getRotation(), rotation);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(CoreActions, ActionsPauseOutsideTheRunningSceneAndResumeWhereTheyStood) {
    Scene* scene = runScene();
    // The test holds its own reference because the node spends many frames outside the tree, where
    // no parent keeps it alive.
    RefPtr<Node> n(Node::create());
    n->runAction(MoveTo::create(1.0f, {60, 0}));
    frames(30);
    EXPECT_EQ(n->getPositionX(), 0);  // never entered
    scene->addChild(n.get());
    frames(30);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
    // Passing false skips the cleanup, so the action stays attached and merely stands still.
    n->removeFromParentAndCleanup(false);
    frames(100);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
    scene->addChild(n.get());
    frames(30);
    // 30 frames before the removal and 30 after make the full second; the 100 in between must not
    // count.
    EXPECT_EQ(n->getPositionX(), 60);

    // Removal with cleanup ends them for good.
    n->runAction(MoveBy::create(1.0f, {60, 0}));
    n->removeFromParent();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(CoreActions, AnActionMayRemoveItsOwnNodeOrStopItself) {
    Scene* scene = runScene();
    bool later = false;
    Node* doomed = Node::create();
    scene->addChild(doomed);
    // The parent holds the only reference once the pool has drained.
    frames(1);
    // With one reference left, removing the node from inside its own callback lets go of the last
    // one held by the tree while the action is still in the middle of its step.
    ASSERT_EQ(doomed->referenceCount(), 1);
    doomed->runAction(Sequence::create(DelayTime::create(0.1f),
                                       CallFunc::create([doomed] { doomed->removeFromParent(); }),
                                       CallFunc::create([&] { later = true; })));
    frames(10);
    // Checked through the scene, because the node itself may be gone by now.
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_FALSE(later);  // cleanup stopped the rest of the sequence

    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(Sequence::create(CallFunc::create([n] { n->stopAllActions(); }),
                                  MoveBy::create(0.5f, {100, 0})));
    frames(40);
    // The callback takes no time, so the move would otherwise begin in the same frame. Staying at
    // 0 shows that the stop takes effect at once, within the running sequence.
    EXPECT_EQ(n->getPositionX(), 0);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(CoreActions, StackedMovesAddUp) {
    Scene* scene = runScene();
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(MoveBy::create(0.5f, {40, 0}));
    n->runAction(MoveBy::create(0.5f, {0, 30}));
    frames(30);
    // Each move must add its own share to the current position. If both wrote start plus delta,
    // the later one would wipe out the other and leave x at 0.
    EXPECT_NEAR(n->getPositionX(), 40, 1e-3);
    EXPECT_NEAR(n->getPositionY(), 30, 1e-3);
}

TEST_F(CoreActions, ClonesRunIndependently) {
    Scene* scene = runScene();
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    Sequence* seq = Sequence::create(MoveBy::create(0.5f, {10, 0}), MoveBy::create(0.5f, {0, 10}));
    a->runAction(seq);
    frames(30);
    // Cloned while the original is half way through, at the start of its second move. The copy
    // must begin with its first move and share no progress.
    b->runAction(seq->clone());
    // The original needs 30 more frames and the clone the full 60, so both are done by the end of
    // this run.
    frames(60);
    EXPECT_NEAR(a->getPositionX(), 10, 1e-4);
    EXPECT_NEAR(a->getPositionY(), 10, 1e-4);
    EXPECT_NEAR(b->getPositionX(), 10, 1e-4);
    EXPECT_NEAR(b->getPositionY(), 10, 1e-4);
}

}  // namespace
}  // namespace eng::test
