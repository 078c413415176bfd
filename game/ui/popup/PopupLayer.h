// The touch-object handling of the game's popups (attendance, settings, choice dialog,
// games-service panel): CsLayer's map, pressed object, listeners and touch sequence, but
// each popup tests touches in its own coordinates and picks and dims its objects its own
// way, through the kit's hooks.
#pragma once

#include "game/ui/CsLayer.h"

namespace eng {
class Sprite;
}

namespace tc {

class PopupLayer : public CsLayer {
public:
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
    void dimObject(eng::Node* node, float opacity) override;
    // The kit's picking and hit test, in this popup's own coordinates (pressAt, objectBox).
    void pressUnder(const eng::Touch* touch) override { pressAt(localPoint(touch)); }
    bool holds(const eng::Node* node, const eng::Touch* touch) const override;
    // Makes `node` the pressed object with `id`, dimming it and restoring the one before.
    void press(eng::Node* node, int id);

    static void setOpacityOf(eng::Node* node, float opacity);
};

}  // namespace tc
