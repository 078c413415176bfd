// The built-in player on the stage list: wherever the list was left, it brings the next
// unlocked stage into view by dragging, as a finger would, and taps it.
#include "autoplay/Autoplayer.h"
#include "autoplay/RoadDrivers.h"
#include "game/puzzle/GameScene.h"
#include "tests/stage_list/StageListSupport.h"

namespace stage_list_test {
namespace {

bool onPuzzle() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return false;
    for (eng::Node* child : scene->getChildren())
        if (dynamic_cast<tc::GameScene*>(child)) return true;
    return false;
}

TEST_F(StageListTest, BuiltInPlayerScrollsToTheNextUnlockedStageAndTapsIt) {
    struct Case {
        int mode, clear;
        eng::Vec2 dragFrom, dragTo;  // where the list is left before the player takes over
    } cases[] = {
        {1, 50, {240, 100}, {240, 640}},   // scrolled back to the start: the player drags forward
        {0, 6, {240, 640}, {240, 20}},     // flung far ahead: the player drags back
        {2, 399, {240, 200}, {240, 500}},  // the last stage, the list pulled back from the end
    };
    eng::Director* director = eng::Director::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " clear " << c.clear);
        open(c.mode, c.clear);
        // Nothing here looks at pixels: frames build their draw list and submit it nowhere.
        eng::RenderDevice* device = director->getRenderDevice();
        director->setRenderDevice(nullptr);
        for (int i = 0; i < 4; ++i) {
            harness().drag(c.dragFrom, c.dragTo, 3);
            harness().advance(0.3);
        }
        harness().advance(3);
        tc::StageScene* l = list();
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(l->findStageInView(c.clear + 1), nullptr) << "the stage should start out of view";

        autoplay::Settings settings;
        settings.mode = c.mode;
        settings.stage = 0;
        settings.stages = 1;
        autoplay::Autoplayer player(settings, {});
        player.addDriver(std::make_unique<autoplay::StageListDriver>());
        tc::PlayerInfo::getInstance()->setCurrentLevel(1000);
        for (int frame = 0; frame < 60 * 60 && !onPuzzle() && !player.isDone(); ++frame) {
            harness().step();
            player.tick();
        }
        EXPECT_FALSE(player.isDone()) << player.failure();
        EXPECT_TRUE(onPuzzle());
        EXPECT_EQ(tc::PlayerInfo::getInstance()->getCurrentLevel(), c.clear + 1);
        director->setRenderDevice(device);
    }
}

}  // namespace
}  // namespace stage_list_test
