// Frame cost of the engine core without drawing: actions and timers of many nodes, the
// whole frame step with an empty draw, and touch delivery through many listeners.
#include <benchmark/benchmark.h>

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/action/ActionManager.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/time/Scheduler.h"

namespace {

// A constant step rather than measured time, so every run advances the actions and timers by the
// same amounts whatever the machine's speed.
constexpr float kFrame = 1.0f / 60.0f;

// n nodes, each with a looping move, a fade pulse and a 0.1 s timer, like a busy screen.
eng::Scene* busyScene(int n, long* ticks) {
    eng::Director* d = eng::Director::getInstance();
    // The director is shared by the whole process; resetting it keeps the nodes of an earlier
    // benchmark out of this one's figures.
    d->reset();
    eng::Scene* scene = eng::Scene::create();
    d->runWithScene(scene);
    for (int i = 0; i < n; ++i) {
        eng::Node* node = eng::Node::create();
        node->setContentSize({38, 38});
        // Twelve nodes to a row: node 25 stands at (38, 76). The integer division must happen
        // before the cast, or the rows would slope.
        node->setPosition(static_cast<float>(i % 12) * 38, static_cast<float>(i / 12) * 38);
        scene->addChild(node, i % 3);
        node->runAction(eng::RepeatForever::create(eng::Sequence::create(
            eng::MoveBy::create(0.5f, {10, 0}), eng::MoveBy::create(0.5f, {-10, 0}))));
        // One cycle lasts 0.6 s and adds one tick through the CallFunc, so instant actions are
        // exercised along with the interval ones.
        node->runAction(eng::RepeatForever::create(
            eng::Sequence::create(eng::FadeTo::create(0.3f, 100), eng::FadeTo::create(0.3f, 255),
                                  eng::CallFunc::create([ticks] { ++*ticks; }))));
        // At 60 steps a second this comes due about every sixth frame, so most frames only add to
        // the timer's elapsed time.
        node->schedule([ticks](float) { ++*ticks; }, 0.1f, "tick");
    }
    // Clears the autorelease pool of what the set-up left in it, so that this is not charged to
    // the timed loop.
    eng::AutoreleasePool::instance().drain();
    return scene;
}

void BM_ActionsAndTimers(benchmark::State& state) {
    long ticks = 0;
    busyScene(static_cast<int>(state.range(0)), &ticks);
    eng::Director* d = eng::Director::getInstance();
    for (auto _ : state) {
        // Drives the two managers directly, leaving out the rest of mainLoop;
        // BM_WholeFrameNoDevice times the full step on the same kind of scene.
        d->getScheduler()->update(kFrame);
        d->getActionManager()->update(kFrame);
    }
    benchmark::DoNotOptimize(ticks);
    // Counts nodes rather than passes, so the rates for 100 and 800 nodes can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    d->reset();
}
BENCHMARK(BM_ActionsAndTimers)->Arg(100)->Arg(800)->Unit(benchmark::kMicrosecond);

void BM_WholeFrameNoDevice(benchmark::State& state) {
    long ticks = 0;
    busyScene(static_cast<int>(state.range(0)), &ticks);
    eng::Director* d = eng::Director::getInstance();
    for (auto _ : state) d->mainLoop(kFrame);
    benchmark::DoNotOptimize(ticks);
    d->reset();
}
BENCHMARK(BM_WholeFrameNoDevice)->Arg(800)->Unit(benchmark::kMicrosecond);

// A tap through n scene-graph listeners that all decline, then one that claims.
void BM_TouchThroughListeners(benchmark::State& state) {
    long ticks = 0;
    eng::Scene* scene = busyScene(static_cast<int>(state.range(0)), &ticks);
    eng::EventDispatcher* events = eng::Director::getInstance()->getEventDispatcher();
    for (eng::Node* node : scene->getChildren()) {
        auto* l = eng::EventListenerTouchOneByOne::create();
        // Returning false declines the touch, so it goes on to the next listener and a single tap
        // visits them all.
        l->onTouchBegan = [](eng::Touch*, eng::Event*) { return false; };
        events->addEventListenerWithSceneGraphPriority(l, node);
    }
    auto* last = eng::EventListenerTouchOneByOne::create();
    last->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    // Bound to a priority instead of a node, and it returns true, so the touch has an owner when
    // Ended arrives.
    events->addEventListenerWithFixedPriority(last, 1);
    eng::AutoreleasePool::instance().drain();
    for (auto _ : state) {
        events->dispatchTouch(eng::TouchPhase::Began, 0, {240, 400});
        // Ending the touch under the same id closes it, so each pass starts with no touch held.
        events->dispatchTouch(eng::TouchPhase::Ended, 0, {240, 400});
    }
    eng::AutoreleasePool::instance().drain();
    // Drops the scene while `ticks` is still alive, as its callbacks point to it.
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_TouchThroughListeners)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
