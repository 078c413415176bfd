// Menus: hit-testing items under a finger and activating the one it is lifted over.
#include "engine/scene/Menu.h"

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"

namespace eng {

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* menu = new Menu();
    if (!menu->initWithArray(items)) {
        menu->release();
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    for (MenuItem* item : items)
        if (item) addChild(item);
    // The hooks are virtual, so a subclass override is what the listener reaches. The lambdas hold
    // a bare this, so they must not run once the menu is gone.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                          this);
    listener_ = listener;
    return true;
}

// The point is taken into each item's own space rather than the item into the world, so a rotated
// or scaled item is hit by its true shape. Children that are not menu items, and hidden or
// disabled items, are passed over and let an item beneath them be found.
MenuItem* Menu::itemForTouch(const Vec2& worldPoint) const {
    const auto& children = getChildren();
    // Top-drawn first, so overlapping items behave as they look.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // An item scaled to nothing (a popup growing from 0) covers no point of the screen.
        const AffineTransform toWorld = item->getNodeToWorldTransform();
        if (!toWorld.isInvertible()) continue;
        const Size s = item->getContentSize();
        if (Rect(0, 0, s.width, s.height).containsPoint(toWorld.inverse().apply(worldPoint)))
            return item;
    }
    return nullptr;
}

// Claims the touch only when it lands on a usable item. While one finger is tracked, a second is
// refused, since selected_ can follow just one.
bool Menu::onTouchBegan(Touch* touch, Event*) {
    if (!enabled_ || tracking_ || !isRunning()) return false;
    // A hidden ancestor rejects the touch too, so the walk runs from this menu up to the root.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    MenuItem* item = itemForTouch(touch->getLocation());
    if (!item) return false;
    selected_ = item;
    tracking_ = true;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    if (!tracking_) return;
    MenuItem* item = itemForTouch(touch->getLocation());
    if (item == selected_) return;
    if (selected_) selected_->unselected();
    // May become null when the finger slides off the items; tracking_ stays true, so sliding back
    // on, or onto another item, selects again. The item activated is thus the last one under the
    // finger, not necessarily the first.
    selected_ = item;
    if (selected_) selected_->selected();
}

void Menu::onTouchEnded(Touch*, Event*) {
    if (!tracking_) return;
    tracking_ = false;
    // The state is cleared and the item held before the callback runs, since it may remove the
    // item or start something that touches this menu again. Nothing of the menu is read after
    // activate().
    RefPtr<MenuItem> item(selected_);
    selected_ = nullptr;
    if (item) {
        item->unselected();
        // A menu disabled during the touch still drops the pressed look but activates nothing.
        if (enabled_) item->activate();
    }
}

void Menu::onTouchCancelled(Touch*, Event*) {
    if (!tracking_) return;
    tracking_ = false;
    if (selected_) selected_->unselected();
    selected_ = nullptr;
}

void Menu::onExit() {
    // Left set, tracking_ would make onTouchBegan refuse every touch after the menu is entered
    // again. The null arguments are fine because the Menu handler ignores both.
    if (tracking_) onTouchCancelled(nullptr, nullptr);
    Layer::onExit();
}

void Menu::removeChild(Node* child, bool cleanup) {
    // selected_ owns nothing, so it is cleared while the child is still alive. tracking_ stays on,
    // and the finger can still move to another item.
    if (child && child == selected_) {
        selected_->unselected();
        selected_ = nullptr;
    }
    Layer::removeChild(child, cleanup);
}

}  // namespace eng
