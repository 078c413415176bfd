// A layer of menu items with its own swallowing touch listener at scene-graph priority: the
// item under touch-down is selected, follows the finger, and is activated when the finger is
// lifted over it. Items keep the positions the caller gives them (menu space = layer space).
#pragma once

#include <type_traits>
#include <vector>

#include "engine/scene/Layer.h"
#include "engine/scene/MenuItem.h"

namespace eng {

class EventListenerTouchOneByOne;

class Menu : public Layer {
public:
    // Menu::create(a, b, c); a trailing nullptr is accepted and ignored.
    template <class... Items>
    requires((std::is_convertible_v<Items, MenuItem*> && ...)) static Menu* create(Items... items) {
        return createWithArray(std::vector<MenuItem*>{static_cast<MenuItem*>(items)...});
    }
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    bool initWithArray(const std::vector<MenuItem*>& items);

    // Items added later with addChild take part as well.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // The item a finger is on, or null.
    MenuItem* getSelectedItem() const { return selected_; }

    void onExit() override;
    void removeChild(Node* child, bool cleanup = true) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    Menu() = default;
    template <class T, class... Args>
    friend T* createAutoreleased(Args&&... args);
    MenuItem* itemForTouch(const Vec2& worldPoint) const;

    bool enabled_ = true;
    bool tracking_ = false;
    MenuItem* selected_ = nullptr;  // a child, so the child list keeps it alive
    EventListenerTouchOneByOne* listener_ = nullptr;
};

}  // namespace eng
