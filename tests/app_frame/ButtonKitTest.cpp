// The button-node kit: looks and their fading, and how SBLayer and SBPopup pick, claim and
// report buttons and the back key.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "engine/asset/Image.h"
#include "engine/input/Event.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/ui/ButtonLayers.h"
#include "tests/harness/HarnessTest.h"

using namespace tc;

namespace {

// Needs no image file: the texture rectangle alone gives the sprite its size, which is the area a
// touch is tested against.
eng::Sprite* square(float size = 100) {
    eng::Sprite* s = eng::Sprite::create();
    s->setTextureRect(eng::Rect(0, 0, size, size));
    return s;
}

// One reported press. The defaulted comparison lets whole vectors be compared, so a check covers
// order and count as well as content; a null button stands for the back key.
struct Press {
    Button* button;
    int tag;
    bool operator==(const Press&) const = default;
};

// Records what a layer or popup reports through callback_btn, so the same test code can run on
// either base. The button callbacks made in add() and the base's own back-key report end up in the
// same list.
template <class Base>
class Recorder : public Base {
public:
    static Recorder* create() { return eng::createAutoreleased<Recorder>(); }
    void callback_btn(Button* button, TAG_BTN tag) override { presses.push_back({button, tag}); }
    // A 100 x 100 button centred at (x, y), reporting `tag`.
    Button* add(int tag, float x, float y, int z = 0, eng::Node* parent = nullptr) {
        // The lambda keeps a raw pointer to this recorder, so the button must not be pressed after
        // the recorder is gone.
        Button* b = Button::create(
            square(), [this, tag](Button* self) { callback_btn(self, static_cast<TAG_BTN>(tag)); });
        b->setPosition(x, y);
        (parent ? parent : static_cast<eng::Node*>(this))->addChild(b, z);
        // Being a child makes the button part of the scene; this registration makes it a candidate
        // for touches. The explicit this-> is needed because the base class depends on the
        // template parameter.
        this->addButton(b);
        return b;
    }
    std::vector<Press> presses;

protected:
    // The constructor is protected, so instances come from create(); the friend declaration below
    // lets the engine's factory reach it.
    Recorder() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

using LayerRecorder = Recorder<SBLayer>;
using PopupRecorder = Recorder<SBPopup>;

class ButtonKit : public eng::test::HarnessTest {
protected:
    void SetUp() override {
        HarnessTest::SetUp();
        scene = eng::Scene::create();
        // A fatal failure here makes the test framework skip the test body, so tests can use the
        // scene without checking it.
        ASSERT_TRUE(harness().bootScene(scene));
    }
    eng::Scene* scene = nullptr;
};

TEST_F(ButtonKit, CreationNeedsANormalLook) {
    EXPECT_EQ(Button::create(static_cast<eng::Node*>(nullptr), {}), nullptr);
    EXPECT_EQ(Button::create(std::string(), {}), nullptr);
    EXPECT_EQ(Button::create("no/such/image.png", "", {}), nullptr);
    // Only the normal look is required; a null pressed look still gives a button, whose getClick()
    // is then null.
    Button* b = Button::create(square(), nullptr, {});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getClick(), nullptr);
    b->callback();  // no callback set: nothing happens
}

TEST_F(ButtonKit, LooksFromImageFilesAndReplacingThem) {
    testsupport::TempDir assets;
    // Four bytes for each of the 16 x 8 pixels, 512 in all.
    std::vector<std::uint8_t> pixels(16 * 8 * 4, 200);
    ASSERT_TRUE(eng::Image::savePng(assets.file("normal.png"), 16, 8, pixels));
    ASSERT_TRUE(eng::Image::savePng(assets.file("click.png"), 16, 8, pixels));
    Button* b = Button::create(assets.file("normal.png"), assets.file("click.png"), {});
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->getClick(), nullptr);
    EXPECT_FALSE(b->getClick()->isVisible());
    EXPECT_EQ(b->getNormal()->getContentSize(), eng::Size(16, 8));

    // Replacing the looks must also take the old nodes out of the tree: of the two earlier
    // children none may linger, so the count drops to 1.
    b->setSprite(assets.file("click.png"), "");
    EXPECT_EQ(b->getChildrenCount(), 1u);
    EXPECT_EQ(b->getClick(), nullptr);
    EXPECT_NE(b->getNormal(), nullptr);
}

// Without a pressed node, the look's tag decides its opacity while pressed and after release, and
// children fade along with it. The untagged squares of the other tests give the first row's
// values, which is why those tests read 130 as pressed and 255 as released.
TEST_F(ButtonKit, PressedLookWithoutAPressedNodeFadesByTag) {
    struct Case {
        int tag;
        int pressed, released;
    };
    // Each row is tag, pressed opacity, released opacity. Tag 200 is hidden while pressed and
    // returns to 200; 300 returns to 44 because only its low byte is kept (300 - 256); 999 leaves
    // the opacity alone.
    const Case cases[] = {{-1, 130, 255}, {200, 0, 200}, {0, 0, 0}, {999, 77, 77}, {300, 0, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        eng::Sprite* look = square();
        look->setTag(c.tag);
        // 77 is no result of the other rows, so finding it afterwards shows that the opacity was
        // not touched.
        look->setOpacity(77);
        eng::Sprite* child = square();
        child->setTag(c.tag);
        child->setOpacity(77);
        look->addChild(child);
        Button* b = Button::create(look, {});
        b->setClick(true);
        EXPECT_EQ(look->getOpacity(), c.pressed);
        EXPECT_EQ(child->getOpacity(), c.pressed);
        b->setClick(false);
        EXPECT_EQ(look->getOpacity(), c.released);
        EXPECT_EQ(child->getOpacity(), c.released);
    }
}

TEST_F(ButtonKit, PressedNodeSwapsVisibilityAndSwappingExchangesRoles) {
    eng::Sprite* normal = square();
    eng::Sprite* click = square();
    Button* b = Button::create(normal, click, {});
    b->setClick(true);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(click->isVisible());
    b->setClick(false);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(click->isVisible());

    // Swapping on a released button also swaps what is shown: the former pressed look becomes the
    // normal one and turns visible.
    b->swapButton();
    EXPECT_EQ(b->getNormal(), click);
    EXPECT_EQ(b->getClick(), normal);
    EXPECT_TRUE(click->isVisible());
    EXPECT_FALSE(normal->isVisible());

    // With no second look there is nothing to exchange, so the swap must leave the only look in
    // place and visible.
    Button* single = Button::create(square(), {});
    eng::Node* only = single->getNormal();
    single->swapButton();
    EXPECT_EQ(single->getNormal(), only);
    EXPECT_TRUE(only->isVisible());
}

TEST_F(ButtonKit, LayerTapSlideOffAndUnclaimedTouches) {
    // The layer does not swallow: what lies below hears every touch.
    int below = 0;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    // The comma expression counts the touch and then returns true, which claims it.
    listener->onTouchBegan = [&](eng::Touch*, eng::Event*) { return ++below, true; };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener,
                                                                                          5);

    LayerRecorder* layer = LayerRecorder::create();
    scene->addChild(layer);
    Button* b = layer->add(42, 240, 400);

    harness().tap(240, 400);
    ASSERT_EQ(layer->presses.size(), 1u);
    EXPECT_EQ(layer->presses[0], (Press{b, 42}));
    // The flag outlives the tap: it still tells that the last touch hit a button, and goes false
    // only with the miss further down.
    EXPECT_TRUE(layer->isTouchProcessing());
    EXPECT_EQ(below, 1);

    harness().touchDown(0, 240, 400);
    EXPECT_EQ(b->getNormal()->getOpacity(), 130);
    // The button covers 190 to 290 by 350 to 450, so (10, 10) is well off it. Sliding off restores
    // the look at once, and lifting there reports nothing: the count stays at the 1 from the tap.
    harness().touchMove(0, 10, 10);
    EXPECT_EQ(b->getNormal()->getOpacity(), 255);
    harness().touchUp(0, 10, 10);
    EXPECT_EQ(layer->presses.size(), 1u);

    harness().tap(20, 780);
    EXPECT_FALSE(layer->isTouchProcessing());
    // Only a touch on a button is claimed.
    eng::RefPtr<eng::Touch> outside(eng::Touch::create(3, {20, 780}));
    // These two touches call the layer directly rather than through the dispatcher, because the
    // return value, which says whether the touch is claimed, is what is being checked.
    eng::RefPtr<eng::Touch> inside(eng::Touch::create(3, {240, 400}));
    EXPECT_FALSE(layer->onTouchBegan(outside.get(), nullptr));
    EXPECT_TRUE(layer->onTouchBegan(inside.get(), nullptr));
    // The direct call above began a press that no touch end will follow, so it is cancelled by
    // hand.
    layer->cancelTouch();
    // The listener refers to the local counter, so it has to go before the test returns.
    eng::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(ButtonKit, LayerPicksTheHigherLocalZOrderWhateverTheRegistrationOrder) {
    for (bool higherFirst : {false, true}) {
        SCOPED_TRACE(higherFirst);
        LayerRecorder* layer = LayerRecorder::create();
        scene->addChild(layer);
        Button* low = nullptr;
        Button* high = nullptr;
        if (higherFirst) {
            high = layer->add(2, 240, 400, 2);
            low = layer->add(1, 250, 410, 1);
        } else {
            low = layer->add(1, 250, 410, 1);
            high = layer->add(2, 240, 400, 2);
        }
        // The point lies on both buttons: low covers 200 to 300 by 360 to 460, high 190 to 290 by
        // 350 to 450. Only the z-order can decide.
        harness().touchDown(0, 245, 405);
        EXPECT_EQ(low->getNormal()->getOpacity(), 255);
        EXPECT_EQ(high->getNormal()->getOpacity(), 130);
        harness().touchUp(0, 245, 405);
        EXPECT_EQ(layer->presses, (std::vector<Press>{{high, 2}}));
        // Otherwise the first round's layer would still be in the scene and hear the second
        // round's touch.
        layer->removeFromParent();
    }
}

TEST_F(ButtonKit, ParentZOrderWeighsOnTheLayerButNotForThePopupHolder) {
    // On the layer a button inside a parent at z 1 beats a button at local z 5 of the layer.
    LayerRecorder* layer = LayerRecorder::create();
    scene->addChild(layer);
    eng::Node* group = eng::Node::create();
    layer->addChild(group, 1);
    // The parent's z-order outranks the local one rather than being added to it: 1 + 0 would lose
    // against 5, yet this button wins.
    Button* deep = layer->add(1, 240, 400, 0, group);
    layer->add(2, 240, 400, 5);
    harness().tap(240, 400);
    EXPECT_EQ(layer->presses, (std::vector<Press>{{deep, 1}}));
    layer->removeFromParent();

    // On a popup the holder's z-order (100) does not count: local z-orders decide.
    PopupRecorder* popup = PopupRecorder::create();
    scene->addChild(popup);
    // If the holder's 100 weighed as the group's 1 did on the layer, this button would win; it
    // loses with local 0 against 5.
    popup->add(1, 240, 400, 0, popup->getHolder());
    Button* top = popup->add(2, 240, 400, 5);
    harness().tap(240, 400);
    EXPECT_EQ(popup->presses, (std::vector<Press>{{top, 2}}));
}

TEST_F(ButtonKit, BackKeyReachesTheScreenAndStopsThere) {
    int heardAfter = 0;
    auto* after = eng::EventListenerKeyboard::create();
    after->onKeyReleased = [&](eng::KeyCode, eng::Event*) { ++heardAfter; };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(after,
                                                                                          50);

    LayerRecorder* layer = LayerRecorder::create();
    scene->addChild(layer);
    harness().pressBack();
    // An ordinary key reports nothing, so the list keeps its single entry, yet it is stopped too:
    // the later listener hears neither release.
    harness().pressKey(eng::KeyCode::A);
    EXPECT_EQ(layer->presses, (std::vector<Press>{{nullptr, TAG_BTN_BACK}}));
    EXPECT_EQ(heardAfter, 0);
    // The layer would otherwise stay in the scene and could take the key meant for the popup.
    layer->removeFromParent();

    PopupRecorder* popup = PopupRecorder::create();
    scene->addChild(popup);
    harness().pressBack();
    EXPECT_EQ(popup->presses, (std::vector<Press>{{nullptr, TAG_BTN_BACK}}));
    EXPECT_EQ(heardAfter, 0);
    eng::Director::getInstance()->getEventDispatcher()->removeEventListener(after);
}

TEST_F(ButtonKit, PopupsClaimEveryTouchAndStackTheirKeyPriorities) {
    int below = 0;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](eng::Touch*, eng::Event*) { return ++below, true; };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener,
                                                                                          5);

    // The counter is static and shared by all popups, so the expectations are relative to its
    // value on entry rather than to a fixed number.
    const int base = SBPopup::_popupGravity;
    PopupRecorder* first = PopupRecorder::create();
    PopupRecorder* second = PopupRecorder::create();
    PopupRecorder* third = PopupRecorder::create();
    scene->addChild(first);
    scene->addChild(second);
    scene->addChild(third);
    // Each popup gets a priority one lower than the one before, and a lower number is heard
    // earlier, so the newest comes first.
    EXPECT_EQ(first->getKeyPriority(), base - 1);
    EXPECT_EQ(second->getKeyPriority(), base - 2);
    EXPECT_EQ(third->getKeyPriority(), base - 3);

    // The newest popup hears the back key first and keeps it.
    harness().pressBack();
    EXPECT_EQ(third->presses.size(), 1u);
    EXPECT_TRUE(second->presses.empty());

    // No popup has a button here, so nothing is reported and no press begins, but the touch is
    // still kept from the listener below. The single entry is the earlier back key.
    harness().tap(20, 20);
    EXPECT_EQ(below, 0);
    EXPECT_FALSE(third->isTouchProcessing());
    EXPECT_TRUE(third->presses.size() == 1u);

    third->removeFromParent();
    // Each removal gives one step back: from base - 3 to base - 2.
    EXPECT_EQ(SBPopup::_popupGravity, base - 2);
    // Taken out oldest first, against the stacking order, the counter must still return to where
    // it began.
    first->removeFromParent();
    second->removeFromParent();
    EXPECT_EQ(SBPopup::_popupGravity, base);
    eng::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

// A second finger, on no button or on another one, leaves the first finger's press alone:
// the first button stays pressed until its own finger lifts, and that release calls back.
template <class Kind>
void secondFingerKeepsTheFirstPress(eng::test::Harness& harness, eng::Scene* scene) {
    Kind* layer = Kind::create();
    scene->addChild(layer);
    Button* first = layer->add(1, 240, 400);
    // Covers 100 to 200 vertically, clear of the first button's 350 to 450, so each finger
    // position belongs to one button at most.
    Button* other = layer->add(2, 240, 150);
    // The second finger lands once on empty space and once on the other button.
    for (eng::Vec2 second : {eng::Vec2(20, 780), eng::Vec2(240, 150)}) {
        SCOPED_TRACE(testing::Message() << "second finger at " << second.x << "," << second.y);
        // The previous round ended with a reported press, which would spoil the empty check below.
        layer->presses.clear();
        harness.touchDown(0, 240, 400);
        ASSERT_EQ(first->getNormal()->getOpacity(), 130);
        harness.touchDown(1, second.x, second.y);
        EXPECT_EQ(first->getNormal()->getOpacity(), 130);
        EXPECT_EQ(other->getNormal()->getOpacity(), 255);
        EXPECT_TRUE(layer->isTouchProcessing());
        harness.touchMove(1, 230, 410);  // even over the first button
        harness.touchUp(1, 230, 410);
        // Neither the second finger's move onto the first button nor its lift there may count as
        // the first finger's release.
        EXPECT_EQ(first->getNormal()->getOpacity(), 130);
        EXPECT_TRUE(layer->presses.empty());

        harness.touchUp(0, 240, 400);
        EXPECT_EQ(first->getNormal()->getOpacity(), 255);
        EXPECT_EQ(layer->presses, (std::vector<Press>{{first, 1}}));
    }
    // Once the first finger is up, the next touch presses as usual.
    layer->presses.clear();
    harness.tap(240, 150);
    EXPECT_EQ(layer->presses, (std::vector<Press>{{other, 2}}));
    layer->removeFromParent();
}

TEST_F(ButtonKit, ASecondFingerLeavesTheFirstFingersPressAlone) {
    {
        // The helper's checks are the same lines for both kinds, so the trace tells which one
        // failed.
        SCOPED_TRACE("SBLayer");
        secondFingerKeepsTheFirstPress<LayerRecorder>(harness(), scene);
    }
    {
        SCOPED_TRACE("SBPopup");
        secondFingerKeepsTheFirstPress<PopupRecorder>(harness(), scene);
    }
}

TEST_F(ButtonKit, RegistrationRemovalAndCancel) {
    LayerRecorder* layer = LayerRecorder::create();
    scene->addChild(layer);
    Button* b = layer->add(9, 240, 400);
    // Null and never-registered buttons must be accepted without harm and without disturbing the
    // button registered above.
    layer->addButton(nullptr);
    layer->removeButton(nullptr);
    Button* stranger = Button::create(square(), {});
    layer->removeButton(stranger);

    harness().touchDown(0, 240, 400);
    EXPECT_TRUE(layer->isTouchProcessing());
    // Cancelling restores the look and forgets the press, so the finger's later lift on the same
    // button reports nothing.
    layer->cancelTouch();
    EXPECT_FALSE(layer->isTouchProcessing());
    EXPECT_EQ(b->getNormal()->getOpacity(), 255);
    harness().touchUp(0, 240, 400);
    EXPECT_TRUE(layer->presses.empty());

    layer->removeButton(b);
    harness().tap(240, 400);
    EXPECT_TRUE(layer->presses.empty());
}

}  // namespace
