// Touch and key delivery: hearing order across fixed and scene-graph priorities, claims,
// swallowing, several fingers, enabling, and changes made from inside handlers.
#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "engine/input/Event.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"

namespace eng::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Handlers write to one shared log, so the order of its entries is the order in which listeners
// heard the events.
class CoreInput : public EngineTest {
protected:
    EventDispatcher* events() { return director()->getEventDispatcher(); }

    // A touch listener that logs "<name>.<phase>" and claims (and maybe swallows) as told.
    EventListenerTouchOneByOne* touchListener(const std::string& name, bool claims,
                                              bool swallows = false) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallows);
        // `name` and `claims` are captured by value because the handler runs long after this
        // helper has returned. The return value is the claim: a listener that returns false hears
        // nothing more of that touch.
        l->onTouchBegan = [this, name, claims](Touch* t, Event*) {
            log.push_back(name + ".began" + std::to_string(t->getId()));
            return claims;
        };
        l->onTouchMoved = [this, name](Touch* t, Event*) {
            log.push_back(name + ".moved" + std::to_string(t->getId()));
        };
        l->onTouchEnded = [this, name](Touch* t, Event*) {
            log.push_back(name + ".ended" + std::to_string(t->getId()));
        };
        l->onTouchCancelled = [this, name](Touch* t, Event*) {
            log.push_back(name + ".cancelled" + std::to_string(t->getId()));
        };
        return l;
    }

    // A press logs the bare name and a release logs "<name>.up". `stops` acts on presses alone, so
    // the release of the same key still travels on to the later listeners.
    EventListenerKeyboard* keyListener(const std::string& name, bool stops = false) {
        auto* l = EventListenerKeyboard::create();
        l->onKeyPressed = [this, name, stops](KeyCode, Event* e) {
            log.push_back(name);
            if (stops) e->stopPropagation();
        };
        l->onKeyReleased = [this, name](KeyCode, Event*) { log.push_back(name + ".up"); };
        return l;
    }

    // Sends no move in between, so a claimer logs just a began and an ended entry.
    void tap(int id, Vec2 p) {
        events()->dispatchTouch(TouchPhase::Began, id, p);
        events()->dispatchTouch(TouchPhase::Ended, id, p);
    }

    std::vector<std::string> log;
};

TEST_F(CoreInput, NegativeFixedThenTopDrawnNodesThenPositiveFixed) {
    Scene* scene = runScene();
    Node* bottom = Node::create();
    Node* top = Node::create();
    Node* under = Node::create();  // drawn before its parent `top`, but after `bottom`
    scene->addChild(top, 5);
    scene->addChild(bottom, 1);
    top->addChild(under, -1);
    // Registered out of order on purpose.
    events()->addEventListenerWithFixedPriority(keyListener("+2"), 2);
    events()->addEventListenerWithSceneGraphPriority(keyListener("bottom"), bottom);
    events()->addEventListenerWithFixedPriority(keyListener("-1"), -1);
    events()->addEventListenerWithSceneGraphPriority(keyListener("top"), top);
    events()->addEventListenerWithFixedPriority(keyListener("+1"), 1);
    events()->addEventListenerWithSceneGraphPriority(keyListener("under"), under);
    events()->addEventListenerWithFixedPriority(keyListener("-2"), -2);
    // Fixed priority 0 is refused, since that place in the order belongs to the scene-graph
    // listeners. "zero" therefore appears in neither log below.
    EXPECT_FALSE(events()->addEventListenerWithFixedPriority(keyListener("zero"), 0));

    events()->dispatchKey(KeyCode::Back, true);
    // Nodes hear in the reverse of their drawing order. They are drawn bottom, under, top, so top
    // hears first and bottom last.
    EXPECT_THAT(log, ElementsAre("-2", "-1", "top", "under", "bottom", "+1", "+2"));

    // Raising a node changes who hears first.
    log.clear();
    // 9 beats the 5 of `top`. Nothing is registered again, so the dispatcher has to pick up the
    // new order from the nodes themselves, and `under` moves along with its parent.
    bottom->setLocalZOrder(9);
    events()->dispatchKey(KeyCode::Back, true);
    EXPECT_THAT(log, ElementsAre("-2", "-1", "bottom", "top", "under", "+1", "+2"));
}

TEST_F(CoreInput, AStoppedKeyReachesNoLaterListener) {
    Scene* scene = runScene();
    Node* screen = Node::create();
    scene->addChild(screen);
    events()->addEventListenerWithSceneGraphPriority(keyListener("screen"), screen);
    // Priority -1 puts the popup ahead of every node, so stopping the press there keeps it from
    // both "screen" and "late".
    events()->addEventListenerWithFixedPriority(keyListener("popup", true), -1);
    events()->addEventListenerWithFixedPriority(keyListener("late"), 1);
    events()->dispatchKey(KeyCode::Back, true);
    events()->dispatchKey(KeyCode::Back, false);
    EXPECT_THAT(log, ElementsAre("popup", "popup.up", "screen.up", "late.up"));
}

TEST_F(CoreInput, ClaimsSwallowingAndPassingOn) {
    Scene* scene = runScene();
    Node* bottom = Node::create();
    Node* middle = Node::create();
    Node* top = Node::create();
    // With equal z-orders the node added last is drawn on top, so the hearing order is top,
    // middle, bottom.
    scene->addChild(bottom);
    scene->addChild(middle);
    scene->addChild(top);
    auto* topL = touchListener("top", false);
    auto* midL = touchListener("mid", true, false);
    auto* botL = touchListener("bot", true, true);
    events()->addEventListenerWithSceneGraphPriority(topL, top);
    events()->addEventListenerWithSceneGraphPriority(midL, middle);
    events()->addEventListenerWithSceneGraphPriority(botL, bottom);
    auto* lastL = touchListener("last", true);
    // A positive fixed priority comes after all nodes, which makes this the listener that shows
    // whether a touch got past them.
    events()->addEventListenerWithFixedPriority(lastL, 1);

    // top declines, mid claims without swallowing, bot claims and swallows: last hears nothing.
    events()->dispatchTouch(TouchPhase::Began, 0, {10, 10});
    // Goes to the claimers of touch 0 alone. `top` declined the touch-down, so it hears neither
    // this move nor the end.
    events()->dispatchTouch(TouchPhase::Moved, 0, {12, 10});
    events()->dispatchTouch(TouchPhase::Ended, 0, {14, 10});
    EXPECT_THAT(log, ElementsAre("top.began0", "mid.began0", "bot.began0", "mid.moved0",
                                 "bot.moved0", "mid.ended0", "bot.ended0"));

    // A swallowing claimer on top keeps the touch from everyone below.
    log.clear();
    // The flag is changed on a registered listener and counts from the next touch-down on: "bot"
    // and "last" no longer hear of touch 1.
    midL->setSwallowTouches(true);
    tap(1, {5, 5});
    EXPECT_THAT(log, ElementsAre("top.began1", "mid.began1", "mid.ended1"));

    // Moves and ends of a touch nobody has are ignored.
    log.clear();
    // No touch-down was ever sent for id 9, so no listener holds a claim on it.
    events()->dispatchTouch(TouchPhase::Moved, 9, {1, 1});
    events()->dispatchTouch(TouchPhase::Ended, 9, {1, 1});
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(CoreInput, ASecondFingerIsATouchOfItsOwn) {
    Scene* scene = runScene();
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    // b (on top) claims only touches that start on the right half.
    auto* bl = EventListenerTouchOneByOne::create();
    // Swallowing takes effect only together with a claim. Finger 1 starts at x = 100, is declined
    // here and reaches "a"; finger 2 starts at x = 300, is claimed and stays hidden from "a".
    bl->setSwallowTouches(true);
    std::vector<Vec2> deltas;
    bl->onTouchBegan = [&](Touch* t, Event*) {
        log.push_back("b.began" + std::to_string(t->getId()));
        return t->getLocation().x > 240;
    };
    bl->onTouchMoved = [&](Touch* t, Event*) {
        log.push_back("b.moved" + std::to_string(t->getId()));
        // The delta runs from the previous event of the same finger: (310,105) - (300,100) =
        // (10,5), then (320,100) - (310,105) = (10,-5). Measured from the start, the second would
        // be (20,0).
        deltas.push_back(t->getDelta());
        // The start point stays put however far the finger has moved.
        EXPECT_EQ(t->getStartLocation(), Vec2(300, 100));
    };
    bl->onTouchEnded = [&](Touch* t, Event*) {
        log.push_back("b.ended" + std::to_string(t->getId()));
    };
    events()->addEventListenerWithSceneGraphPriority(bl, b);
    events()->addEventListenerWithSceneGraphPriority(touchListener("a", true, true), a);

    events()->dispatchTouch(TouchPhase::Began, 1, {100, 100});
    events()->dispatchTouch(TouchPhase::Began, 2, {300, 100});
    events()->dispatchTouch(TouchPhase::Moved, 2, {310, 105});
    // Finger 1 moves between two moves of finger 2, so mixing up their stored points would spoil
    // the deltas checked below.
    events()->dispatchTouch(TouchPhase::Moved, 1, {110, 100});
    events()->dispatchTouch(TouchPhase::Ended, 1, {110, 100});
    events()->dispatchTouch(TouchPhase::Moved, 2, {320, 100});
    events()->dispatchTouch(TouchPhase::Ended, 2, {320, 100});
    EXPECT_THAT(log, ElementsAre("b.began1", "a.began1", "b.began2", "b.moved2", "a.moved1",
                                 "a.ended1", "b.moved2", "b.ended2"));
    EXPECT_THAT(deltas, ElementsAre(Vec2(10, 5), Vec2(10, -5)));
}

TEST_F(CoreInput, ARepeatedTouchDownCancelsTheOldClaim) {
    Scene* scene = runScene();
    Node* a = Node::create();
    scene->addChild(a);
    events()->addEventListenerWithSceneGraphPriority(touchListener("a", true), a);
    events()->dispatchTouch(TouchPhase::Began, 0, {1, 1});
    // The same id goes down twice without an end. The first claim must be closed with a cancel
    // before the second touch-down is delivered, or the listener would see two starts for one
    // finish.
    events()->dispatchTouch(TouchPhase::Began, 0, {2, 2});  // the touch-up got lost
    // Closes the second claim, which gives the last "a.cancelled0".
    events()->cancelAllTouches();
    EXPECT_THAT(log, ElementsAre("a.began0", "a.cancelled0", "a.began0", "a.cancelled0"));
}

TEST_F(CoreInput, DisabledPausedAndOffSceneListenersHearNothing) {
    Scene* scene = runScene();
    Node* on = Node::create();
    // Has no parent to retain it, so the test holds the reference itself.
    RefPtr<Node> off(Node::create());
    scene->addChild(on);
    auto* onL = keyListener("on");
    events()->addEventListenerWithSceneGraphPriority(onL, on);
    // Binding to a node outside the running scene is allowed; the listener just stays silent until
    // the node gets there.
    events()->addEventListenerWithSceneGraphPriority(keyListener("off"), off.get());

    onL->setEnabled(false);
    events()->dispatchKey(KeyCode::Back, true);
    EXPECT_THAT(log, IsEmpty());
    onL->setEnabled(true);
    // Pausing a node silences the listeners bound to it, even though `onL` itself is enabled
    // again.
    on->pause();
    events()->dispatchKey(KeyCode::Back, true);
    EXPECT_THAT(log, IsEmpty());
    // A listener bound to a node that is paused already waits for it as well.
    auto* lateL = keyListener("late");
    events()->addEventListenerWithSceneGraphPriority(lateL, on);
    events()->dispatchKey(KeyCode::Back, true);
    EXPECT_THAT(log, IsEmpty());
    // Wakes both listeners of the node. They sit at the same depth, so they hear in the order they
    // were registered.
    on->resume();
    events()->dispatchKey(KeyCode::Back, true);
    EXPECT_THAT(log, ElementsAre("on", "late"));

    log.clear();
    // Entering the running scene is enough to make the listener active, with no second
    // registration.
    scene->addChild(off.get());  // added last, so drawn on top
    events()->dispatchKey(KeyCode::Back, true);
    EXPECT_THAT(log, ElementsAre("off", "on", "late"));
}

TEST_F(CoreInput, ChangesFromInsideHandlersTakeEffectSafely) {
    Scene* scene = runScene();
    Node* top = Node::create();
    Node* victim = Node::create();
    scene->addChild(victim);
    scene->addChild(top);
    // Keeps the listener alive after its node and registration are gone, so `isRegistered` can
    // still be asked at the end.
    RefPtr<EventListener> victimL(keyListener("victim"));
    events()->addEventListenerWithSceneGraphPriority(victimL.get(), victim);
    auto* first = EventListenerKeyboard::create();
    int presses = 0;
    first->onKeyPressed = [&](KeyCode, Event*) {
        log.push_back("first");
        // The changes are made on the first press only. By the second press this listener has been
        // removed, so `presses` stays at 1.
        if (++presses == 1) {
            // The node below goes (and is destroyed); a new listener joins.
            victim->removeFromParent();
            events()->addEventListenerWithFixedPriority(keyListener("added"), 1);
            // Removes the listener whose handler is running at this moment, so the dispatcher must
            // not destroy it before the handler returns.
            events()->removeEventListener(first);
        }
    };
    events()->addEventListenerWithSceneGraphPriority(first, top);
    frames(1);  // drain the pool so the removal really destroys `victim`

    events()->dispatchKey(KeyCode::Back, true);
    // Both changes count at once for this dispatch: "victim" was next in line but is skipped, and
    // "added" has to wait for the next key.
    EXPECT_THAT(log, ElementsAre("first"));
    log.clear();
    events()->dispatchKey(KeyCode::Back, true);
    EXPECT_THAT(log, ElementsAre("added"));
    // Only "added" is left: `first` removed itself, and the victim's listener went with its node.
    EXPECT_EQ(events()->listenerCount(), 1u);
    EXPECT_FALSE(victimL->isRegistered());
}

TEST_F(CoreInput, AClaimerRemovedMidTouchHearsNoMore) {
    Scene* scene = runScene();
    Node* a = Node::create();
    scene->addChild(a);
    auto* l = touchListener("a", true);
    events()->addEventListenerWithSceneGraphPriority(l, a);
    events()->dispatchTouch(TouchPhase::Began, 0, {1, 1});
    // Taking the node out also ends the claim on touch 0. The listener gets no cancel either, so
    // "a.began0" stays the only entry.
    a->removeFromParent();
    events()->dispatchTouch(TouchPhase::Moved, 0, {2, 2});
    events()->dispatchTouch(TouchPhase::Ended, 0, {2, 2});
    EXPECT_THAT(log, ElementsAre("a.began0"));
}

TEST_F(CoreInput, TheDispatcherRetainsItsListeners) {
    auto* l = keyListener("x");
    RefPtr<EventListener> watch(l);
    // The pool gives up the creation reference, which leaves `watch` as the one holder and the
    // count at 1.
    AutoreleasePool::instance().drain();
    EXPECT_EQ(l->referenceCount(), 1);
    events()->addEventListenerWithFixedPriority(l, 3);
    EXPECT_EQ(l->referenceCount(), 2);
    EXPECT_FALSE(events()->addEventListenerWithFixedPriority(l, 4));  // once only
    events()->removeEventListener(l);
    // Back to exactly 1, which also shows that the refused second registration took no reference.
    EXPECT_EQ(l->referenceCount(), 1);
    EXPECT_FALSE(l->isRegistered());
}

}  // namespace
}  // namespace eng::test
