// Every screen is put on stage the same way: one root layer, scaled by the safe area's
// screen scale.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "game/app/IntroScene.h"
#include "game/menus/MainLayer.h"
#include "game/more/MoreScene.h"
#include "game/puzzle/GameScene.h"
#include "game/ui/SafeareaManager.h"
#include "host/recording/RecordingHost.h"
#include "tests/harness/HarnessTest.h"

namespace {

using namespace tc;

class ScaledScreens : public eng::test::HarnessTest {
protected:
    void TearDown() override {
        SafeareaManager::getInstance()->setScreenScale({1, 1});
        HarnessTest::TearDown();
    }
};

template <class Screen>
bool holdsOne(eng::Scene* scene) {
    return scene && scene->getChildrenCount() == 1 &&
           dynamic_cast<Screen*>(scene->getChildren().front()) != nullptr;
}

TEST_F(ScaledScreens, EveryScreenTakesTheScreenScaleOnItsRootLayer) {
    host::RecordingHost host;
    host.install();
    // A scale no screen would come to by itself, different on each axis.
    SafeareaManager::getInstance()->setScreenScale({0.5f, 0.75f});
    struct Case {
        const char* name;
        eng::Scene* (*make)();
        bool (*holds)(eng::Scene*);
    };
    const Case cases[] = {
        {"logo", IntroScene::createScene, holdsOne<IntroScene>},
        {"main menu", MainLayer::createScene, holdsOne<MainLayer>},
        {"cross-promotion", MoreScene::createScene, holdsOne<MoreScene>},
        {"puzzle", GameScene::scene, holdsOne<GameScene>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Scene* scene = c.make();
        ASSERT_TRUE(c.holds(scene));
        const eng::Node* layer = scene->getChildren().front();
        EXPECT_EQ(layer->getScaleX(), 0.5f);
        EXPECT_EQ(layer->getScaleY(), 0.75f);
    }
}

}  // namespace
