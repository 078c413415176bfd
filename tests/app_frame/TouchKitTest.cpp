// The touch-object kit on the headless harness: which object a touch presses, dimming and
// restoring, and when callback_btn is called.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/ui/CsLayer.h"
#include "tests/harness/HarnessTest.h"

using namespace tc;

namespace {

// A layer that records what the touch code reports, so tests can check which ids were called, how
// often and in what order. It also opens the protected object map to them.
class TouchLayer : public CsLayer {
public:
    static TouchLayer* create() { return eng::createAutoreleased<TouchLayer>(); }
    void onEnter() override {
        CsLayer::onEnter();
        addInputListeners(kKeysAtSceneGraphPriority);
    }
    void callback_btn(int id) override { calls.push_back(id); }

    // An untextured 100 x 100 square centred at (x, y).
    eng::Sprite* addObject(int id, float x, float y, int z = 0) {
        eng::Sprite* s = eng::Sprite::create();
        s->setTextureRect(eng::Rect(0, 0, 100, 100));
        s->setPosition(x, y);
        addChild(s, z);
        // The map is keyed by node address, so walking it visits objects in address order and not
        // in the order they were added.
        _touchObjects[s] = id;
        return s;
    }
    const std::map<eng::Node*, int>& objects() const { return _touchObjects; }

    std::vector<int> calls;

protected:
    // The constructor is not public, so create() works only through the factory template
    // befriended below.
    TouchLayer() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

class TouchKit : public eng::test::HarnessTest {
protected:
    void SetUp() override {
        HarnessTest::SetUp();
        eng::Scene* scene = eng::Scene::create();
        layer = TouchLayer::create();
        // The layer joins the scene before the boot, so it enters, and adds its listeners,
        // together with the scene. If the boot fails, the assertion keeps the test body from
        // running.
        scene->addChild(layer);
        ASSERT_TRUE(harness().bootScene(scene));
    }
    TouchLayer* layer = nullptr;
};

TEST_F(TouchKit, TapCallsBackAndDimsOnlyWhilePressed) {
    eng::Sprite* a = layer->addObject(7, 100, 100);
    // The square spans 50 to 150 on both axes, so this point is off centre but still inside.
    harness().touchDown(0, 110, 90);
    EXPECT_EQ(a->getOpacity(), 100);
    EXPECT_EQ(layer->getPressedId(), 7);
    harness().touchUp(0, 110, 90);
    EXPECT_EQ(a->getOpacity(), 255);
    // Zero stands for "nothing pressed" here, yet 0 is also usable as an object id. A null pressed
    // object is the clearer sign.
    EXPECT_EQ(layer->getPressedId(), 0);
    EXPECT_EQ(layer->calls, (std::vector<int>{7}));
}

TEST_F(TouchKit, SlidingOffRestoresAndLiftingThereCallsNothing) {
    eng::Sprite* a = layer->addObject(3, 100, 100);
    harness().touchDown(0, 100, 100);
    harness().touchMove(0, 300, 300);
    EXPECT_EQ(a->getOpacity(), 255);
    // Coming back onto the object within the same touch dims it again, so sliding off doesn't end
    // the press for good.
    harness().touchMove(0, 120, 120);
    EXPECT_EQ(a->getOpacity(), 100);
    harness().touchMove(0, 300, 300);
    harness().touchUp(0, 300, 300);
    EXPECT_EQ(a->getOpacity(), 255);
    EXPECT_TRUE(layer->calls.empty());
    EXPECT_EQ(layer->getPressedObject(), nullptr);
}

TEST_F(TouchKit, OverlapsGoToTheHigherZOrderThenToMapOrder) {
    // Higher local z-order wins, whichever comes first in the map.
    eng::Sprite* low = layer->addObject(10, 200, 200, 1);
    eng::Sprite* high = layer->addObject(11, 220, 220, 5);
    // The squares span 150 to 250 and 170 to 270, so the tap falls inside both.
    harness().tap(210, 210);
    EXPECT_EQ(layer->calls, (std::vector<int>{11}));
    EXPECT_EQ(low->getOpacity(), 255);
    EXPECT_EQ(high->getOpacity(), 255);

    // Equal z-orders: the one visited first (lower node address) stays pressed.
    layer->calls.clear();
    eng::Sprite* p = layer->addObject(20, 400, 600, 2);
    eng::Sprite* q = layer->addObject(21, 410, 610, 2);
    // Node addresses differ from run to run, so the expected id is worked out from the lower
    // address. The explicit template argument turns both sprite pointers into the map's key type.
    int first = layer->objects().find(std::min<eng::Node*>(p, q))->second;
    harness().touchDown(0, 405, 605);
    eng::Node* pressed = layer->getPressedObject();
    EXPECT_EQ(layer->getPressedId(), first);
    EXPECT_EQ(pressed->getOpacity(), 100);
    // The object that loses the tie must be left at full opacity, not dimmed along with the
    // winner.
    EXPECT_EQ((pressed == p ? q : p)->getOpacity(), 255);
    harness().touchUp(0, 405, 605);
    EXPECT_EQ(layer->calls, (std::vector<int>{first}));
}

TEST_F(TouchKit, InvisibleObjectsAreSkipped) {
    layer->addObject(1, 240, 400, 0);
    // Its z-order of 9 would win over the visible object at the same place, so only the visibility
    // check can let id 1 through.
    eng::Sprite* hidden = layer->addObject(2, 240, 400, 9);
    hidden->setVisible(false);
    harness().tap(240, 400);
    EXPECT_EQ(layer->calls, (std::vector<int>{1}));
}

TEST_F(TouchKit, IdsZeroAndOneAreReportedButNeverDimmed) {
    for (int id : {0, 1}) {
        SCOPED_TRACE(id);
        layer->calls.clear();
        // The objects stay on the layer from round to round. Their centres, x = 100 and x = 300,
        // keep the 100-wide squares apart, so each touch meets just one.
        eng::Sprite* s = layer->addObject(id, 100 + 200 * id, 700);
        harness().touchDown(0, 100 + 200 * id, 700);
        EXPECT_EQ(s->getOpacity(), 255);
        harness().touchUp(0, 100 + 200 * id, 700);
        EXPECT_EQ(layer->calls, (std::vector<int>{id}));
    }
}

TEST_F(TouchKit, ChildTaggedToKeepItsOpacityStaysLit) {
    eng::Sprite* button = layer->addObject(5, 240, 400);
    eng::Sprite* label = eng::Sprite::create();
    eng::Sprite* badge = eng::Sprite::create();
    badge->setTag(CsLayer::kKeepOpacityTag);
    button->addChild(label);
    // Both children hang under the same button and differ only in the tag: dimming passes down to
    // the label but leaves out the badge.
    button->addChild(badge);
    harness().touchDown(0, 240, 400);
    EXPECT_EQ(button->getOpacity(), 100);
    EXPECT_EQ(label->getOpacity(), 100);
    EXPECT_EQ(badge->getOpacity(), 255);
    harness().touchUp(0, 240, 400);
    EXPECT_EQ(label->getOpacity(), 255);
}

TEST_F(TouchKit, TouchesAreClaimedEvenWithNothingUnderThem) {
    // A listener of its own behind the layer: the layer swallows every touch first.
    int heardBehind = 0;
    auto* behind = eng::EventListenerTouchOneByOne::create();
    behind->onTouchBegan = [&](eng::Touch*, eng::Event*) { return ++heardBehind, true; };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(behind,
                                                                                          10);
    layer->addObject(1, 100, 100);
    harness().tap(400, 700);
    EXPECT_EQ(heardBehind, 0);
    EXPECT_TRUE(layer->calls.empty());
    // The callback holds a reference to the local counter, so the listener must be gone from the
    // shared dispatcher before this test returns.
    eng::Director::getInstance()->getEventDispatcher()->removeEventListener(behind);
}

TEST_F(TouchKit, CancelledTouchKeepsTheObjectPressedUntilTheNextTouchEnds) {
    eng::Sprite* a = layer->addObject(4, 100, 100);
    harness().touchDown(0, 100, 100);
    harness().touchCancel(0, 100, 100);
    // A cancel neither restores the opacity nor calls back; the press simply stays.
    EXPECT_EQ(layer->getPressedObject(), a);
    EXPECT_EQ(a->getOpacity(), 100);
    // The second touch starts on an empty spot, which leaves the earlier press in place. Where it
    // ends decides the callback, so lifting over the object reports id 4.
    harness().touchDown(1, 400, 700);
    harness().touchUp(1, 100, 100);  // ends over the still-pressed object
    EXPECT_EQ(layer->calls, (std::vector<int>{4}));
    EXPECT_EQ(a->getOpacity(), 255);
}

}  // namespace
