// The scene-test harness itself: finding nodes, world-space boxes, tapping a node, and the
// golden workflow (compare, diff image, regenerate on request).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "TestApp.h"
#include "engine/asset/Image.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/harness/HarnessTest.h"

namespace eng::test {
namespace {

// The harness's own tools are tested on a small known tree, a recording layer holding a scaled
// panel that holds a button. The fixture builds and boots that tree, and the tests look nodes up
// in it, compute world boxes through its transforms and tap the button, reading the result from
// the layer's touch record. The last test takes screenshots of it and runs them through the golden
// comparison, including a missing, a fresh and an outdated golden.
class HarnessSelfTest : public HarnessTest {
protected:
    // scene
    //   layer (tag 1, recording)           at origin
    //     panel (tag 105, name "panel")    at (100, 200), scale 2
    //       button (tag 7, 40 x 20)        at (10, 10) in the panel, hidden or shown
    void SetUp() override {
        // The base class comes first, because the nodes below and bootScene need the harness it
        // sets up.
        HarnessTest::SetUp();
        Scene* scene = Scene::create();
        layer_ = RecordingLayer::create();
        scene->addChild(layer_, 0, 1);
        panel_ = Node::create();
        panel_->setName("panel");
        panel_->setPosition(100, 200);
        panel_->setScale(2);
        layer_->addChild(panel_, 0, 105);
        button_ = Sprite::create();
        button_->setTextureRect(Rect(0, 0, 40, 20));
        button_->setPosition(10, 10);  // anchor in the middle: covers (-10..30, 0..20) in the panel
        panel_->addChild(button_, 0, 7);
        ASSERT_TRUE(harness().bootScene(scene));
    }

    RecordingLayer* layer_ = nullptr;
    Node* panel_ = nullptr;
    Sprite* button_ = nullptr;
};

TEST_F(HarnessSelfTest, FindsNodesByTagPathNameAndPredicate) {
    EXPECT_EQ(harness().findByTagPath({1, 105, 7}), button_);
    EXPECT_EQ(harness().findByTagPath({1, 105}), panel_);
    // The middle tag does not exist, so the search must give up there, although a node with tag 7
    // is in the tree.
    EXPECT_EQ(harness().findByTagPath({1, 999, 7}), nullptr);
    // The path starts at the children of the given node, so the panel's own tag is not part of it.
    EXPECT_EQ(harness().findByTagPath({7}, panel_), button_);
    EXPECT_EQ(harness().findByName("panel"), panel_);
    EXPECT_EQ(harness().findByName("nothing"), nullptr);
    EXPECT_EQ(harness().findNode([](const Node* n) { return n->getTag() == 7; }), button_);
    std::vector<Node*> tagged = harness().findAll([](const Node* n) { return n->getTag() > 0; });
    // The order is part of the check: parents come before their children. The scene has no
    // positive tag and is left out.
    EXPECT_EQ(tagged, (std::vector<Node*>{layer_, panel_, button_}));
}

TEST_F(HarnessSelfTest, WorldBoxesFollowEveryAncestor) {
    // The button covers -10..30 by 0..20 in the panel. Scaled by 2 and moved by (100, 200) that is
    // 80..160 by 200..240, with its centre at (120, 220).
    Rect box = Harness::worldBoundingBox(button_);
    EXPECT_FLOAT_EQ(box.getMinX(), 80);
    EXPECT_FLOAT_EQ(box.getMinY(), 200);
    EXPECT_FLOAT_EQ(box.size.width, 80);
    EXPECT_FLOAT_EQ(box.size.height, 40);
    EXPECT_EQ(Harness::worldCenter(button_), Vec2(120, 220));

    EXPECT_TRUE(Harness::isShown(button_));
    // The button's own flag stays set; hiding an ancestor is enough to make it count as not shown.
    panel_->setVisible(false);
    EXPECT_FALSE(Harness::isShown(button_));
    EXPECT_FALSE(Harness::isShown(nullptr));
}

TEST_F(HarnessSelfTest, TapNodeTouchesItsCentre) {
    // A null node is refused without sending a touch: the two records counted below both belong to
    // the real tap.
    EXPECT_FALSE(harness().tapNode(nullptr));
    ASSERT_TRUE(harness().tapNode(button_));
    ASSERT_EQ(layer_->touches.size(), 2u);
    EXPECT_EQ(layer_->touches[0].at, Vec2(120, 220));
    EXPECT_EQ(layer_->touches[1].phase, TouchPhase::Ended);
}

TEST_F(HarnessSelfTest, GoldenWorkflowComparesDiffsAndRegenerates) {
    namespace fs = std::filesystem;
    const std::string dir = harness().writablePath();
    const std::string golden = dir + "golden/scene.png";
    const std::string actual = dir + "scene.png";
    harness().step(1);
    ASSERT_TRUE(harness().screenshot(actual));

    // A missing golden is a failure, not a silent creation, and the message names the variable
    // that allows writing one.
    ImageComparison missing = compareWithGolden(actual, golden);
    EXPECT_FALSE(missing.match);
    EXPECT_NE(missing.message.find("TC_UPDATE_GOLDEN"), std::string::npos);

    setenv("TC_UPDATE_GOLDEN", "1", 1);
    ImageComparison written = compareWithGolden(actual, golden);
    // Cleared right after the one call that needs it, since a comparison made with it set would
    // rewrite the golden instead of checking it.
    unsetenv("TC_UPDATE_GOLDEN");
    EXPECT_TRUE(written.match);
    EXPECT_TRUE(written.goldenUpdated);
    ASSERT_TRUE(fs::exists(golden));
    EXPECT_TRUE(compareWithGolden(actual, golden).match);

    // Move the button: the comparison fails and says where to look.
    panel_->setPosition(300, 500);
    harness().step(1);
    ASSERT_TRUE(harness().screenshot(actual));
    ImageComparison moved = compareWithGolden(actual, golden);
    EXPECT_FALSE(moved.match);
    // The button is 80 x 40 on screen, 3200 pixels, and its old and new places do not overlap, so
    // about 6400 pixels change. The limit is set well below that.
    EXPECT_GT(moved.differingPixels, 1000);
    ASSERT_FALSE(moved.diffImagePath.empty());
    int w = 0, h = 0;
    std::vector<std::uint8_t> diff;
    ASSERT_TRUE(loadImageRgba(moved.diffImagePath, w, h, diff));
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 800);
}

}  // namespace
}  // namespace eng::test
