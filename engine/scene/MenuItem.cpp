// Menu items: invisible touch areas and three-look sprite items.
#include "engine/scene/MenuItem.h"

namespace eng {

MenuItem* MenuItem::create(const Callback& callback) {
    auto* item = new MenuItem();
    if (!item->initWithCallback(callback)) {
        item->release();
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool MenuItem::initWithCallback(const Callback& callback) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    callback_ = callback;
    return true;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove this item (or its whole screen) from the tree.
    RefPtr<MenuItem> keep(this);
    // A copy, because the callback may call setCallback on this item and replace the function
    // while it is running.
    Callback cb = callback_;
    cb(this);
}

Rect MenuItem::rect() const {
    const Size s = getContentSize();
    return getNodeToWorldTransform().applyToRect(Rect(0, 0, s.width, s.height));
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       const Callback& callback) {
    auto* item = new MenuItemSprite();
    if (!item->initWithNodes(normal, selected, disabled, callback)) {
        item->release();
        return nullptr;
    }
    item->autorelease();
    return item;
}

// Fails without a normal look, or when that look already belongs to another parent.
bool MenuItemSprite::initWithNodes(Node* normal, Node* selected, Node* disabled,
                                   const Callback& callback) {
    if (!normal || !initWithCallback(callback)) return false;
    Node* looks[3] = {normal, selected, disabled};
    for (Node* look : looks) {
        // A node passed for two looks is added once: the second time round it already has a
        // parent.
        if (!look || look->getParent()) continue;
        // The looks fill the item: their origin on the item's origin.
        look->setAnchorPoint(Vec2(0, 0));
        look->setPosition(Vec2(0, 0));
        addChild(look);
    }
    // Only looks that ended up as children here are kept, because these bare pointers rely on the
    // child list for ownership. A pressed or disabled look owned elsewhere becomes null, and the
    // normal look stands in.
    normal_ = normal->getParent() == this ? normal : nullptr;
    if (!normal_) return false;
    selectedLook_ = selected && selected->getParent() == this ? selected : nullptr;
    disabled_ = disabled && disabled->getParent() == this ? disabled : nullptr;
    setContentSize(normal->getContentSize());
    updateLooks();
    return true;
}

// Disabled wins over pressed: a disabled item shows its disabled look, or the normal one if it has
// none, even while selected_ is set.
void MenuItemSprite::updateLooks() {
    Node* shown = normal_;
    if (!enabled_ && disabled_)
        shown = disabled_;
    else if (enabled_ && selected_ && selectedLook_)
        shown = selectedLook_;
    // Compared by node, not by role, so a node serving as both normal and pressed look stays
    // visible in either state.
    for (Node* look : {normal_, selectedLook_, disabled_})
        if (look) look->setVisible(look == shown);
}

void MenuItemSprite::selected() {
    // The base call sets the flag that updateLooks reads, so it has to come first; the same holds
    // for unselected and setEnabled.
    MenuItem::selected();
    updateLooks();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateLooks();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateLooks();
}

}  // namespace eng
