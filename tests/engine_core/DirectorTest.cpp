// The frame step: scene replacement order, the main-thread queue, background pauses, and
// what a frame leaves in the draw list.
#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "engine/action/ActionInterval.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ColorLayer.h"
#include "engine/time/Scheduler.h"

namespace eng::test {
namespace {

using ::testing::ElementsAre;

// Every hook calls the base class first and logs afterwards, so an entry means the base work for
// that step is done. The log belongs to the caller and must outlive the scene, because the
// destructor writes to it too.
class LogScene : public Scene {
public:
    // The creation reference goes to the autorelease pool, so a scene that nobody retains dies at
    // the next drain and logs ".released".
    static LogScene* create(const std::string& name, std::vector<std::string>* log) {
        auto* s = new LogScene();
        s->init();
        s->setName(name);
        s->log_ = log;
        s->autorelease();
        return s;
    }
    ~LogScene() override { log_->push_back(getName() + ".released"); }
    void onEnter() override {
        Scene::onEnter();
        log_->push_back(getName() + ".enter");
    }
    void onExit() override {
        Scene::onExit();
        log_->push_back(getName() + ".exit");
        // Runs after ".exit" is logged, so whatever the hook causes shows up later in the log.
        if (onExitHook) onExitHook();
    }
    void cleanup() override {
        Scene::cleanup();
        log_->push_back(getName() + ".cleanup");
    }

    std::function<void()> onExitHook;

private:
    LogScene() = default;
    std::vector<std::string>* log_ = nullptr;
};

// The log outlives TearDown, where the last scene is released.
class CoreDirector : public EngineTest {
protected:
    std::vector<std::string> log;
};

TEST_F(CoreDirector, ReplacementWaitsForTheNextFrameThenSwapsInOrder) {
    director()->runWithScene(LogScene::create("A", &log));
    EXPECT_THAT(log, ElementsAre("A.enter"));
    // Drains the pool, which leaves the director as the holder of A.
    frames(1);

    Scene* a = director()->getRunningScene();
    int aTicks = 0;
    // An interval of 0 fires once per frame, so one frame gives one tick.
    a->schedule([&](float) { ++aTicks; }, 0.0f, "tick");
    a->runAction(MoveBy::create(10.0f, {100, 0}));
    frames(1);
    ASSERT_EQ(aTicks, 1);

    log.clear();
    LogScene* b = LogScene::create("B", &log);
    director()->replaceScene(b);
    // `replaceScene` only notes the request: no hook has run and A is still the running scene.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(director()->getRunningScene(), a);
    frames(1);
    EXPECT_THAT(log, ElementsAre("A.exit", "A.cleanup", "A.released", "B.enter"));
    EXPECT_EQ(director()->getRunningScene(), b);
    // Still 1 after another frame. The swap comes before the timers, and A's cleanup has already
    // taken its "tick" timer away, which is why the scheduler ends up empty.
    EXPECT_EQ(aTicks, 1);
    EXPECT_EQ(director()->getScheduler()->timerCount(), 0u);
}

TEST_F(CoreDirector, TheLastReplacementOfAFrameWins) {
    director()->runWithScene(LogScene::create("A", &log));
    // Needed for the expected order: while the pool still held A, "A.released" would come at the
    // end of the frame instead of before "C.enter".
    frames(1);
    log.clear();
    director()->replaceScene(LogScene::create("B", &log));
    director()->replaceScene(LogScene::create("C", &log));
    frames(1);
    // B never enters; it goes when the pool drains at the end of the frame.
    EXPECT_THAT(log, ElementsAre("A.exit", "A.cleanup", "A.released", "C.enter", "B.released"));
}

TEST_F(CoreDirector, QueuedFunctionsRunBeforeTheSceneChangeAndTimersAfter) {
    director()->runWithScene(LogScene::create("A", &log));
    frames(1);
    log.clear();
    LogScene* b = LogScene::create("B", &log);
    // Set while B is not running yet, so it has to wait for B to enter. With a delay of 0 it then
    // fires in that same frame.
    b->scheduleOnce([&](float) { log.push_back("B.timer"); }, 0.0f, "t");
    director()->replaceScene(b);
    // Queued after the scene change was requested, yet it runs first: the order comes from the
    // stages of the frame, not from the order of the calls.
    director()->getScheduler()->performFunctionInMainThread([&] { log.push_back("queued"); });
    frames(1);
    EXPECT_THAT(log,
                ElementsAre("queued", "A.exit", "A.cleanup", "A.released", "B.enter", "B.timer"));
}

TEST_F(CoreDirector, NothingAdvancesWhileTheLoopIsStopped) {
    Scene* scene = runScene();
    Node* n = Node::create();
    scene->addChild(n);
    int ticks = 0;
    // 0.1 s is six frames of 1/60 s, so 30 frames (0.5 s) give 5 ticks and bring the one-second
    // move to x = 30.
    n->schedule([&](float) { ++ticks; }, 0.1f, "tick");
    n->runAction(MoveTo::create(1.0f, {60, 0}));
    frames(30);
    const auto frameCount = director()->getTotalFrames();
    director()->stopAnimation();
    // Ten seconds' worth of frames, enough to finish the move and add 100 ticks if any time leaked
    // through.
    frames(600);
    EXPECT_EQ(director()->getTotalFrames(), frameCount);
    EXPECT_EQ(ticks, 5);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
    director()->startAnimation();
    frames(30);
    EXPECT_EQ(ticks, 10);
    // Compared exactly, unlike the halfway point: a finished move must land on its target without
    // rounding error.
    EXPECT_EQ(n->getPositionX(), 60);
}

TEST_F(CoreDirector, SizesDefaultToTheDesignResolutionWithoutAView) {
    EXPECT_EQ(director()->getWinSize(), Size(480, 800));
    EXPECT_EQ(director()->getVisibleSize(), Size(480, 800));
    EXPECT_EQ(director()->getVisibleOrigin(), Vec2(0, 0));
    // A layer takes the window size when it is created.
    EXPECT_EQ(Layer::create()->getContentSize(), Size(480, 800));
}

TEST_F(CoreDirector, AFrameDrawsTheSceneIntoTheRendererAndDrainsThePool) {
    Scene* scene = runScene();
    ColorLayer* layer = ColorLayer::create({10, 20, 30, 128}, 100, 50);
    layer->setPosition({10, 20});
    scene->addChild(layer);
    // Holds a second reference, so the drain lowers the count to 1 instead of destroying the node.
    RefPtr<Node> kept(Node::create());
    Node::create();  // dropped at the end of the frame
    EXPECT_GT(AutoreleasePool::instance().size(), 0u);
    director()->setClearColor({1, 2, 3, 255});
    frames(1);
    EXPECT_EQ(AutoreleasePool::instance().size(), 0u);
    EXPECT_EQ(kept->referenceCount(), 1);

    const Renderer* r = director()->getRenderer();
    // A plain colour needs no texture, so the one batch carries a null one.
    ASSERT_EQ(r->batches().size(), 1u);
    EXPECT_EQ(r->batches()[0].texture, nullptr);
    EXPECT_EQ(r->clearColor(), (Color4B{1, 2, 3, 255}));
    ASSERT_EQ(r->vertices().size(), 4u);
    EXPECT_EQ(r->vertices()[0].x, 10);
    EXPECT_EQ(r->vertices()[0].y, 20);
    // Vertex 3 is the corner opposite vertex 0: 10 + 100 = 110 and 20 + 50 = 70.
    EXPECT_EQ(r->vertices()[3].x, 110);
    EXPECT_EQ(r->vertices()[3].y, 70);
    EXPECT_EQ(r->vertices()[0].color, (Color4B{10, 20, 30, 128}));

    // Hidden or fully transparent layers draw nothing.
    layer->setOpacity(0);
    // The list is rebuilt for each frame, so the quad of the frame before must be gone as well.
    frames(1);
    EXPECT_TRUE(director()->getRenderer()->batches().empty());
}

TEST_F(CoreDirector, ResetLeavesACleanEngine) {
    Scene* scene = runScene();
    Node* n = Node::create();
    scene->addChild(n);
    n->schedule([](float) {}, 0.1f, "t");
    n->runAction(MoveBy::create(1.0f, {1, 1}));
    // Fails the test if it ever runs; the frame after the reset gives it the chance to.
    director()->getScheduler()->performFunctionInMainThread([] { FAIL() << "must be dropped"; });
    director()->stopAnimation();
    director()->reset();
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(director()->getScheduler()->timerCount(), 0u);
    // The reset also undoes `stopAnimation`, otherwise the next test would start with a stopped
    // loop.
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_EQ(director()->getTotalFrames(), 0u);
    frames(1);
}

TEST_F(CoreDirector, AResetStartsNoSceneThatALeavingSceneAskedFor) {
    auto* leaving = LogScene::create("leaving", &log);
    // The hook fires in the middle of `reset`, when the leaving scene exits. The reset has to
    // discard this request too, so "next" is released without ever entering.
    leaving->onExitHook = [&] { director()->replaceScene(LogScene::create("next", &log)); };
    director()->runWithScene(leaving);
    director()->reset();
    frames(1);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_THAT(log, ElementsAre("leaving.enter", "leaving.exit", "leaving.cleanup",
                                 "leaving.released", "next.released"));
}

}  // namespace
}  // namespace eng::test
