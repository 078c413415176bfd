// Scripted touches and keys of the headless platform reach the engine's listeners with
// their ids, phases and design coordinates.
#include <gtest/gtest.h>

#include "TestApp.h"
#include "engine/scene/Scene.h"
#include "tests/harness/HarnessTest.h"

namespace eng::test {
namespace {

// Touches and keys scripted through the harness are compared with what a RecordingLayer received.
// Every test boots a fresh scene with one such layer and then reads the layer's records; where the
// timing matters, it also compares the platform's frame count before and after the gesture.
class HeadlessInputTest : public HarnessTest {
protected:
    RecordingLayer* boot() {
        Scene* scene = Scene::create();
        RecordingLayer* layer = RecordingLayer::create();
        scene->addChild(layer);
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a pointer. After a failed boot the layer is still handed back and the test
        // goes on.
        EXPECT_TRUE(harness().bootScene(scene));
        return layer;
    }
};

TEST_F(HeadlessInputTest, TouchesArriveWithTheirIdsAndDesignPoints) {
    RecordingLayer* layer = boot();
    harness().touchDown(0, 100, 200);
    harness().touchDown(1, 300, 600);  // a second finger while the first is down
    harness().touchMove(1, 310, 590);
    harness().touchMove(0, 120, 210);
    harness().touchUp(0, 130, 220);
    harness().touchCancel(1, 310, 590);

    // The two fingers overlap on purpose: finger 1 moves before finger 0, and lifting finger 0
    // must not end or renumber finger 1. A cancel arrives as a phase of its own, different from
    // Ended.
    const std::vector<TouchRecord> expected = {
        {TouchPhase::Began, 0, {100, 200}}, {TouchPhase::Began, 1, {300, 600}},
        {TouchPhase::Moved, 1, {310, 590}}, {TouchPhase::Moved, 0, {120, 210}},
        {TouchPhase::Ended, 0, {130, 220}}, {TouchPhase::Cancelled, 1, {310, 590}},
    };
    ASSERT_EQ(layer->touches.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(layer->touches[i].phase, expected[i].phase) << i;
        EXPECT_EQ(layer->touches[i].id, expected[i].id) << i;
        EXPECT_EQ(layer->touches[i].at, expected[i].at) << i;
    }
}

TEST_F(HeadlessInputTest, DragMovesAlongTheLineOneFrameAPiece) {
    RecordingLayer* layer = boot();
    const unsigned long long before = harness().platform().framesStepped();
    harness().drag({40, 100}, {440, 500}, 4);
    // The press and the release take no frames of their own; the four frames belong to the four
    // moves.
    EXPECT_EQ(harness().platform().framesStepped() - before, 4u);

    // One press, four moves and one release.
    ASSERT_EQ(layer->touches.size(), 6u);
    EXPECT_EQ(layer->touches.front().phase, TouchPhase::Began);
    EXPECT_EQ(layer->touches.front().at, Vec2(40, 100));
    // The way is 400 in both directions, so four steps add 100 to x and y each time: 40 becomes
    // 140, 240, 340 and 440. The last move already reaches the end point, and the release repeats
    // it.
    const Vec2 stops[] = {{140, 200}, {240, 300}, {340, 400}, {440, 500}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(layer->touches[1 + i].phase, TouchPhase::Moved);
        // The points between are interpolated in floating point and get a small tolerance, while
        // both ends are compared exactly.
        EXPECT_NEAR(layer->touches[1 + i].at.x, stops[i].x, 1e-3);
        EXPECT_NEAR(layer->touches[1 + i].at.y, stops[i].y, 1e-3);
    }
    EXPECT_EQ(layer->touches.back().phase, TouchPhase::Ended);
    EXPECT_EQ(layer->touches.back().at, Vec2(440, 500));
    for (const TouchRecord& t : layer->touches) EXPECT_EQ(t.id, 0);
}

TEST_F(HeadlessInputTest, TapHoldsForTheFramesAsked) {
    RecordingLayer* layer = boot();
    const unsigned long long before = harness().platform().framesStepped();
    // The third argument is how many frames pass between press and release. A finger that stays
    // still produces no Moved records meanwhile, so two records are expected.
    harness().tap(240, 400, 3);
    EXPECT_EQ(harness().platform().framesStepped() - before, 3u);
    ASSERT_EQ(layer->touches.size(), 2u);
    EXPECT_EQ(layer->touches[0].phase, TouchPhase::Began);
    EXPECT_EQ(layer->touches[1].phase, TouchPhase::Ended);
    EXPECT_EQ(layer->touches[1].at, Vec2(240, 400));
}

TEST_F(HeadlessInputTest, PressKeySendsPressThenRelease) {
    RecordingLayer* layer = boot();
    harness().pressBack();
    harness().pressKey(KeyCode::Enter);
    // pressBack must look the same to a listener as pressing the Back key. Each release comes
    // before the next press, so the two keys do not overlap.
    const std::vector<std::pair<KeyCode, bool>> expected = {{KeyCode::Back, true},
                                                            {KeyCode::Back, false},
                                                            {KeyCode::Enter, true},
                                                            {KeyCode::Enter, false}};
    EXPECT_EQ(layer->keys, expected);
}

}  // namespace
}  // namespace eng::test
