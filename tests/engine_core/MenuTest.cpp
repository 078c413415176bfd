// Menus as the screens use them: invisible touch items and three-look sprite items,
// activated on release over the item, swallowing what they claim.
#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Menu.h"

namespace eng::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test starts with a running scene and a menu of two items of 100 x 50, "agree" centred on
// (240,400) and "other" on (240,200).
class CoreMenu : public EngineTest {
protected:
    void SetUp() override {
        // Must come first: the director is reset here, and a reset would throw away a scene
        // started before it.
        EngineTest::SetUp();
        scene = runScene();
        // The callback reads the member `agree` when it runs, not now, so it does not matter that
        // the assignment happens after the lambda is built.
        agree = MenuItem::create([this](Ref* sender) {
            EXPECT_EQ(sender, agree);
            log.push_back("agree");
        });
        agree->setContentSize({100, 50});
        agree->setPosition({240, 400});  // covers 190..290 x 375..425
        other = MenuItem::create([this](Ref*) { log.push_back("other"); });
        other->setContentSize({100, 50});
        other->setPosition({240, 200});
        menu = Menu::create(agree, other, nullptr);
        scene->addChild(menu);
    }

    void down(Vec2 p) { events()->dispatchTouch(TouchPhase::Began, 0, p); }
    void move(Vec2 p) { events()->dispatchTouch(TouchPhase::Moved, 0, p); }
    void up(Vec2 p) { events()->dispatchTouch(TouchPhase::Ended, 0, p); }
    void tap(Vec2 p) {
        down(p);
        up(p);
    }
    EventDispatcher* events() { return director()->getEventDispatcher(); }

    // Plain pointers that own nothing. The scene retains the menu and the menu its items, so they
    // dangle once a test destroys the menu.
    Scene* scene = nullptr;
    Menu* menu = nullptr;
    MenuItem* agree = nullptr;
    MenuItem* other = nullptr;
    std::vector<std::string> log;
};

TEST_F(CoreMenu, ReleaseOverTheItemActivatesIt) {
    tap({240, 400});
    tap({190, 375});  // the edge counts
    // "agree" ends at y = 375 and "other" at y = 225, so this point hits neither.
    tap({240, 300});  // between the items
    EXPECT_THAT(log, ElementsAre("agree", "agree"));
}

TEST_F(CoreMenu, TheSelectionFollowsTheFinger) {
    down({240, 400});
    EXPECT_TRUE(agree->isSelected());
    // Off the item the selection goes, but the menu keeps its claim on the touch and goes on
    // tracking it.
    move({240, 300});
    EXPECT_FALSE(agree->isSelected());
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    move({240, 210});
    EXPECT_TRUE(other->isSelected());
    // Activates the item under the finger at release, not the one where the touch began, hence
    // "other" in the log and no "agree".
    up({240, 210});
    EXPECT_FALSE(other->isSelected());
    // Dragged off and released outside: nothing.
    down({240, 400});
    move({20, 20});
    up({20, 20});
    EXPECT_THAT(log, ElementsAre("other"));
}

TEST_F(CoreMenu, DisabledItemsAndMenusDoNothing) {
    agree->setEnabled(false);
    tap({240, 400});
    // Each switch is turned back on before the next one is tried, so every tap tests one reason
    // for silence alone.
    agree->setEnabled(true);
    menu->setEnabled(false);
    tap({240, 400});
    menu->setEnabled(true);
    menu->setVisible(false);
    tap({240, 400});
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(CoreMenu, ItemsAreHitWhereTheyAreDrawnInsideAScaledParent) {
    // The terms screen: a menu at the origin of a board sprite scaled to fit the screen.
    menu->removeFromParent();
    Node* board = Node::create();
    board->setContentSize({400, 600});
    board->setAnchorPoint({0.5f, 0.5f});
    board->setPosition({240, 400});
    // The board shrinks to 200 x 300 about (240,400), so its lower left corner is (140,250). The
    // item's centre is then (140 + 100, 250 + 150) = (240,400), with half sizes 25 and 12.5.
    board->setScale(0.5f);
    scene->addChild(board);
    MenuItem* box = MenuItem::create([this](Ref*) { log.push_back("box"); });
    box->setContentSize({100, 50});
    box->setPosition({200, 300});  // on screen: 215..265 x 387.5..412.5
    Menu* boardMenu = Menu::create(box);
    boardMenu->setPosition({0, 0});
    board->addChild(boardMenu);
    tap({260, 410});
    tap({280, 400});  // inside the item's unscaled size, outside what is drawn
    EXPECT_THAT(log, ElementsAre("box"));

    // Scaled to nothing, as a popup is before it grows in: no point of the screen hits it.
    log.clear();
    // A scale of 0 cannot be inverted, so no screen point can be turned into item space. (50,40)
    // is among the points because it would lie inside a 100 x 50 item if it were used unconverted.
    board->setScale(0);
    for (Vec2 p : {Vec2(240, 400), Vec2(50, 40), Vec2(260, 410)}) tap(p);
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(CoreMenu, ItSwallowsWhatItClaimsAndPassesTheRest) {
    auto* below = EventListenerTouchOneByOne::create();
    below->onTouchBegan = [this](Touch*, Event*) {
        log.push_back("below");
        return false;
    };
    // Fixed priority 1 is heard after the nodes, so "below" logs just those touches the menu let
    // pass.
    events()->addEventListenerWithFixedPriority(below, 1);
    tap({240, 400});
    tap({10, 10});
    EXPECT_THAT(log, ElementsAre("agree", "below"));
}

TEST_F(CoreMenu, ACallbackMayTearDownTheWholeMenu) {
    agree->setCallback([this](Ref*) {
        // Runs while the menu is still handling the touch. The callback uses its captured `this`
        // after the removal, so it has to stay alive until it returns even though its item is
        // going.
        menu->removeFromParent();
        log.push_back("gone");
    });
    frames(1);  // the pool lets go, so removal destroys the menu
    tap({240, 400});
    EXPECT_THAT(log, ElementsAre("gone"));
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    tap({240, 400});
    EXPECT_THAT(log, ElementsAre("gone"));
}

TEST_F(CoreMenu, SpriteItemsShowTheLookOfTheirState) {
    Node* normal = Node::create();
    normal->setContentSize({80, 40});
    Node* pressed = Node::create();
    Node* disabled = Node::create();
    MenuItemSprite* item = MenuItemSprite::create(normal, pressed, disabled,
                                                  [this](Ref*) { log.push_back("sprite"); });
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getContentSize(), Size(80, 40));
    item->setPosition({100, 700});
    // The menu is already in the running scene; an item that joins late must take touches like the
    // others.
    menu->addChild(item);
    auto shown = [&] {
        return std::vector<bool>{normal->isVisible(), pressed->isVisible(), disabled->isVisible()};
    };
    EXPECT_THAT(shown(), ElementsAre(true, false, false));
    down({100, 700});
    EXPECT_THAT(shown(), ElementsAre(false, true, false));
    up({100, 700});
    EXPECT_THAT(shown(), ElementsAre(true, false, false));
    // Switches the look at once, without waiting for a touch, and the tap that follows adds no
    // second "sprite".
    item->setEnabled(false);
    EXPECT_THAT(shown(), ElementsAre(false, false, true));
    tap({100, 700});
    EXPECT_THAT(log, ElementsAre("sprite"));

    // A pressed look on its own is not enough: `create` returns null instead of a half-built item.
    EXPECT_EQ(MenuItemSprite::create(nullptr, pressed, nullptr), nullptr);
}

}  // namespace
}  // namespace eng::test
