// The headless platform's virtual clock and the frame-step helper of the app life cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestApp.h"
#include "engine/app/AppLifecycle.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "tests/harness/HarnessTest.h"

namespace eng::test {
namespace {

// Frame timing is checked here at two levels. The ClockTest cases boot a scene through the
// harness, advance its virtual clock and compare frame counts, elapsed time and timer calls. The
// plain tests call AppLifecycle directly without the harness: clampFrameStep is fed a table of
// elapsed times, and the launch and background transitions are run against a CountingDelegate,
// whose counters show which calls got through to the app.
class ClockTest : public HarnessTest {};

TEST_F(ClockTest, EveryFrameIsExactlyOneIntervalLong) {
    Scene* scene = Scene::create();
    Node* ticker = Node::create();
    scene->addChild(ticker);
    std::vector<float> steps;
    int tenths = 0;
    ticker->schedule([&](float dt) { steps.push_back(dt); }, 0.0f, "frame");
    ticker->schedule([&](float) { ++tenths; }, 0.1f, "tenth");
    ASSERT_TRUE(harness().bootScene(scene));
    // Booting runs a frame of its own, so both records are emptied here and the two baselines
    // below are read afterwards. The numbers then cover just the second advanced below.
    steps.clear();
    tenths = 0;
    const unsigned long long before = Director::getInstance()->getTotalFrames();
    const double start = harness().now();

    EXPECT_EQ(harness().advance(1.0), 60);

    EXPECT_EQ(Director::getInstance()->getTotalFrames() - before, 60u);
    EXPECT_NEAR(harness().now() - start, 1.0, 1e-9);
    ASSERT_EQ(steps.size(), 60u);
    // Exact equality is intended: the step is the double 1.0 / 60.0 narrowed to float, so a
    // measured or accumulated value would fail even when very close.
    for (float dt : steps) EXPECT_EQ(dt, float(1.0 / 60.0));
    // A 0.1 s timer on 1/60 s frames fires on every sixth frame: ten times a second.
    EXPECT_EQ(tenths, 10);
}

TEST_F(ClockTest, AdvanceRoundsUpToWholeFrames) {
    ASSERT_TRUE(harness().bootScene(Scene::create()));
    struct Case {
        double seconds;
        int frames;
    };
    // A part of a frame counts as a whole one: 0.05 s is 3 frames, while 0.051 s is 3.06 frames
    // and gives 4. Exact multiples must not gain a frame through rounding error, and zero or
    // negative time steps nothing.
    const Case cases[] = {{0.0, 0}, {-1.0, 0}, {1.0 / 60.0, 1}, {0.05, 3}, {0.051, 4}, {2.5, 150}};
    for (const Case& c : cases) {
        const unsigned long long before = harness().platform().framesStepped();
        EXPECT_EQ(harness().advance(c.seconds), c.frames) << c.seconds;
        EXPECT_EQ(harness().platform().framesStepped() - before, unsigned(c.frames)) << c.seconds;
    }
}

TEST(FrameStep, ClampsStallsAndClockJumps) {
    struct Case {
        double elapsed;
        float step;
    };
    // NaN has its own row because its comparisons are false, so a clamp built on them can let it
    // through. It must give 0, while infinity is treated like a long stall and gives the cap.
    const Case cases[] = {
        {1.0 / 60.0, float(1.0 / 60.0)},
        {0.05, 0.05f},
        {AppLifecycle::kMaxFrameStep, float(AppLifecycle::kMaxFrameStep)},
        {3.0, float(AppLifecycle::kMaxFrameStep)},  // a stall
        {-0.2, 0.0f},                               // the clock went backwards
        {0.0, 0.0f},
        {std::numeric_limits<double>::quiet_NaN(), 0.0f},
        {std::numeric_limits<double>::infinity(), float(AppLifecycle::kMaxFrameStep)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppLifecycle::clampFrameStep(c.elapsed), c.step) << c.elapsed;
}

// Counts the calls and touches nothing else, so the order can be checked without a platform.
struct CountingDelegate : ApplicationDelegate {
    // Returned by the launch callback, so a test that wants a failed launch sets it before calling
    // launch.
    bool launchResult = true;
    int attributeCalls = 0, launchCalls = 0, backgroundCalls = 0, foregroundCalls = 0;
    std::vector<std::pair<int, int>> sizeChanges;
    void initContextAttributes() override { ++attributeCalls; }
    bool applicationDidFinishLaunching() override {
        ++launchCalls;
        return launchResult;
    }
    void applicationDidEnterBackground() override { ++backgroundCalls; }
    void applicationWillEnterForeground() override { ++foregroundCalls; }
    void applicationScreenSizeChanged(int w, int h) override { sizeChanges.emplace_back(w, h); }
};

TEST(AppLifecycleOrder, LaunchesOnceAndPassesOnlyRealChanges) {
    CountingDelegate app;
    AppLifecycle life(app);
    // Before launch nothing but the surface hook reaches the app.
    life.enterBackground();
    // The size itself is valid, so being too early is the sole reason for it to be dropped. It is
    // not delivered later either: the list has one entry at the end of the test.
    life.screenSizeChanged(600, 900);
    life.prepareSurface();
    EXPECT_EQ(app.attributeCalls, 1);
    EXPECT_EQ(app.backgroundCalls, 0);
    EXPECT_TRUE(app.sizeChanges.empty());

    EXPECT_TRUE(life.launch());
    // The second call reports the stored success without calling the app again.
    EXPECT_TRUE(life.launch());
    EXPECT_EQ(app.launchCalls, 1);

    life.enterForeground();  // never left: no news
    life.enterBackground();
    life.enterBackground();
    life.enterForeground();
    life.enterForeground();
    EXPECT_EQ(app.backgroundCalls, 1);
    EXPECT_EQ(app.foregroundCalls, 1);

    // The first four sizes have one side that is zero or negative and must be dropped; 600 x 1000
    // alone gets through.
    for (auto [w, h] : {std::pair{0, 800}, {480, 0}, {-5, 800}, {480, -1}, {600, 1000}})
        life.screenSizeChanged(w, h);
    ASSERT_EQ(app.sizeChanges.size(), 1u);
    EXPECT_EQ(app.sizeChanges[0], std::make_pair(600, 1000));
}

TEST(AppLifecycleOrder, AFailedLaunchKeepsTheAppOutOfTheLoop) {
    CountingDelegate app;
    app.launchResult = false;
    AppLifecycle life(app);
    EXPECT_FALSE(life.launch());
    // A failed launch is remembered too: the repeat returns false again, and launchCalls stays at
    // 1 instead of trying once more.
    EXPECT_FALSE(life.launch());
    life.enterBackground();
    life.screenSizeChanged(600, 1000);
    EXPECT_EQ(app.launchCalls, 1);
    EXPECT_EQ(app.backgroundCalls, 0);
    EXPECT_TRUE(app.sizeChanges.empty());
}

}  // namespace
}  // namespace eng::test
