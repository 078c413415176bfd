// Going to the background and back, and surface size changes, on the headless platform.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestApp.h"
#include "engine/action/ActionInterval.h"
#include "engine/asset/FileUtils.h"
#include "engine/render/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "tests/harness/HarnessTest.h"

namespace eng::test {
namespace {

// Reports going to the background, coming back and resizing to the headless platform by hand, then
// checks how time, touches and the surface respond. The fixture's cases boot a RecordingDelegate
// first, send the report through the harness, and compare what the delegate recorded with the
// scene, the Director's view or the pixels read back. The folder case needs no app: it makes
// platforms directly and ends their scopes to see what their destruction leaves on disk.
class HeadlessLifecycleTest : public HarnessTest {};

// At 60 frames a second the mover covers 120 / 60 = 2 units a frame and the 0.1 s timer fires
// every 6 frames, so 30 frames give 5 ticks and x near 60.
TEST_F(HeadlessLifecycleTest, BackgroundFreezesTimersAndActionsWhereTheyStood) {
    Scene* scene = Scene::create();
    Node* mover = Node::create();
    mover->setPosition(0, 0);
    scene->addChild(mover);
    int ticks = 0;
    mover->schedule([&](float) { ++ticks; }, 0.1f, "tick");
    mover->runAction(MoveBy::create(1.0f, Vec2(120, 0)));

    RecordingDelegate app;
    app.firstScene = scene;
    ASSERT_TRUE(harness().boot(app));  // steps one frame
    harness().step(29);                // half a second in
    const int ticksBefore = ticks;
    const float xBefore = mover->getPositionX();
    EXPECT_EQ(ticksBefore, 5);
    EXPECT_NEAR(xBefore, 60.0f, 2.01f);  // within a frame of half way

    harness().enterBackground();
    harness().enterBackground();  // a second report of the same is not news
    EXPECT_EQ(app.backgroundCalls, 1);
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    // Were time still running, five seconds would finish the move and add about 50 ticks, so the
    // comparisons below are exact.
    harness().advance(5.0);
    EXPECT_EQ(ticks, ticksBefore);
    EXPECT_EQ(mover->getPositionX(), xBefore);

    harness().enterForeground();
    EXPECT_EQ(app.foregroundCalls, 1);
    // The first frame back moves one frame's worth (120 / 60), not five seconds' worth.
    harness().step(1);
    EXPECT_NEAR(mover->getPositionX(), xBefore + 2.0f, 1e-3f);
    // 30 frames before the pause, then 1 and 29 after it: one second of counted time, hence 10
    // ticks in all.
    harness().step(29);
    EXPECT_EQ(ticks, 10);
    // Two spare frames cover a move that began a frame late; MoveBy ends at its full distance, so
    // they cannot carry it past 120.
    harness().step(2);
    EXPECT_NEAR(mover->getPositionX(), 120.0f, 1e-3f);
}

TEST_F(HeadlessLifecycleTest, BackgroundCancelsTouchesThatAreDown) {
    Scene* scene = Scene::create();
    RecordingLayer* layer = RecordingLayer::create();
    scene->addChild(layer);
    RecordingDelegate app;
    app.firstScene = scene;
    ASSERT_TRUE(harness().boot(app));
    harness().touchDown(0, 50, 60);
    harness().enterBackground();
    // One record for the touch going down and one for its cancelling; fatal, because the next
    // lines index the second.
    ASSERT_EQ(layer->touches.size(), 2u);
    EXPECT_EQ(layer->touches[1].phase, TouchPhase::Cancelled);
    EXPECT_EQ(layer->touches[1].id, 0);
    harness().touchUp(0, 50, 60);  // the late end of a cancelled touch goes nowhere
    EXPECT_EQ(layer->touches.size(), 2u);
}

TEST_F(HeadlessLifecycleTest, SizeChangesOfZeroOrLessNeverReachTheApp) {
    RecordingDelegate app;
    ASSERT_TRUE(harness().boot(app));
    // Each side is tried at zero and below zero while the other is valid. Only the first element
    // names std::pair; the rest take their type from it.
    for (auto [w, h] : {std::pair{0, 0}, {0, 800}, {480, 0}, {-480, 800}, {480, -800}})
        harness().resize(w, h);
    EXPECT_TRUE(app.sizeChanges.empty());
    View* view = Director::getInstance()->getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getFrameSize(), Size(480, 800));
}

TEST_F(HeadlessLifecycleTest, TheSurfaceFollowsTheViewToItsNewSize) {
    RecordingDelegate app;
    ASSERT_TRUE(harness().boot(app));
    harness().resize(240, 400);
    ASSERT_EQ(app.sizeChanges.size(), 1u);
    harness().step(1);
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(harness().platform().readPixels(w, h, rgba));
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 400);
    // Exact fit: the design area still covers the whole smaller surface.
    View* view = Director::getInstance()->getView();
    EXPECT_FLOAT_EQ(view->getScaleX(), 0.5f);
    // The middle of the 240 x 400 surface divided by 0.5 is the middle of the design area.
    EXPECT_EQ(view->pixelsToDesign({120, 200}), Vec2(240, 400));
}

TEST_F(HeadlessLifecycleTest, AnAppThatKeepsItsFrameKeepsTheSurface) {
    RecordingDelegate app;
    app.followSize = false;
    ASSERT_TRUE(harness().boot(app));
    harness().resize(600, 1000);
    harness().step(1);
    // The app hears of the new size but leaves the view alone, so the surface stays at 480 x 800:
    // it follows the view, not the reported size.
    EXPECT_EQ(app.sizeChanges.size(), 1u);
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(harness().platform().readPixels(w, h, rgba));
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 800);
}

TEST_F(HeadlessLifecycleTest, AFailedLaunchIsReported) {
    RecordingDelegate app;
    app.launchResult = false;
    EXPECT_FALSE(harness().boot(app));
    // After a refused launch the delegate must get no further lifecycle calls.
    harness().enterBackground();
    EXPECT_EQ(app.backgroundCalls, 0);
}

TEST(HeadlessFolders, EachPlatformHasItsOwnWritableFolderRemovedAfterwards) {
    std::string first, second;
    {
        plat::HeadlessPlatform a;
        first = a.writablePath();
        ASSERT_FALSE(first.empty());
        EXPECT_TRUE(std::filesystem::is_directory(first));
        EXPECT_EQ(FileUtils::getInstance()->getWritablePath(), first);
        ASSERT_TRUE(FileUtils::writeFileAtomically(first + "save.dat", "x"));
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    {
        plat::HeadlessPlatform b;
        second = b.writablePath();
        // Must be set while the platform lives, since the folder's fate is decided when the scope
        // ends; the test then removes it itself.
        b.setKeepWritableDir(true);
    }
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::is_directory(second));
    std::filesystem::remove_all(second);
}

}  // namespace
}  // namespace eng::test
