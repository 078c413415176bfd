// Items of a Menu: MenuItem is an invisible touch area of a size the caller sets (anchor at
// its centre) with a callback; MenuItemSprite shows one of three nodes for its normal,
// pressed and disabled looks.
#pragma once

#include <functional>

#include "engine/scene/Node.h"

namespace eng {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref*)>;

    // An invisible item; give it a size with setContentSize.
    static MenuItem* create(const Callback& callback = nullptr);
    bool initWithCallback(const Callback& callback);

    void setCallback(const Callback& callback) { callback_ = callback; }
    // Runs the callback with this item (only when enabled).
    virtual void activate();
    // Pressed / released looks while a finger is on the item.
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // The item's area in world coordinates, for the menu's hit test.
    Rect rect() const;

protected:
    MenuItem() = default;
    template <class T, class... Args>
    friend T* createAutoreleased(Args&&... args);

    Callback callback_;
    bool selected_ = false;
    bool enabled_ = true;
};

class MenuItemSprite : public MenuItem {
public:
    // The pressed and disabled looks may be null (the normal look stands in). The item takes
    // the normal look's content size; the looks are children at the item's origin.
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled,
                                  const Callback& callback = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected,
                                  const Callback& callback = nullptr) {
        return create(normal, selected, nullptr, callback);
    }
    bool initWithNodes(Node* normal, Node* selected, Node* disabled, const Callback& callback);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemSprite() = default;
    template <class T, class... Args>
    friend T* createAutoreleased(Args&&... args);
    void updateLooks();

    // Children of this item (owned through the child list).
    Node* normal_ = nullptr;
    Node* selectedLook_ = nullptr;
    Node* disabled_ = nullptr;
};

}  // namespace eng
