// The touch-object handling of the game's popups (attendance, settings, choice dialog,
// games-service panel): the same map, pressed object and listeners as CsLayer, but each
// popup tests touches in its own coordinates and picks and dims its objects its own way,
// so those two steps are hooks here and the rest (slide off, lift over) is shared.
#pragma once

#include "game/ui/CsLayer.h"

namespace eng {
class Sprite;
}

namespace tc {

class PopupLayer : public CsLayer {
public:
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;

    // The dimming background every popup lays over the screen below (480 x 800, black,
    // opacity 165, background scale), added at z-order 0 with `tag`.
    eng::Sprite* addDimmer(int tag = 0);

protected:
    // The touch in this popup's own coordinates.
    eng::Vec2 localPoint(const eng::Touch* touch) const;
    // An object's box in this popup's coordinates. By default its bounding box in its
    // parent, which is this popup or a batch at its origin.
    virtual eng::Rect objectBox(const eng::Node* node) const;
    // A box of the object's unscaled content size centred on its position.
    static eng::Rect centredBox(const eng::Node* node);
    // Chooses the pressed object for a touch down at `point` (popup coordinates). The
    // default presses the first object in map order whose box holds the point.
    virtual void pressAt(eng::Vec2 point);
    // Dims or restores a pressed object; by default the object and its direct children.
    virtual void dimObject(eng::Node* node, float opacity);
    // Makes `node` the pressed object with `id`, dimming it and restoring the one before.
    void press(eng::Node* node, int id);

    // What the pressed id returns to after each touch (0, or 1 for popups that start at 1).
    int idlePressedId_ = 0;

    static void setOpacityOf(eng::Node* node, float opacity);
};

}  // namespace tc
