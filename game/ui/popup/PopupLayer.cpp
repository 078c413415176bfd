/*
 * Finds which registered object lies under a touch and shows it as pressed through opacity. A
 * touch is converted to the popup's coordinates, pressAt compares it with each box in turn, and
 * press records the hit; subclasses can change the boxes or the picking.
 */
#include "game/ui/popup/PopupLayer.h"

#include "engine/input/Touch.h"
#include "engine/scene/Sprite.h"
#include "game/ui/popup/Dimmer.h"

namespace tc {

eng::Sprite* PopupLayer::addDimmer(int tag) {
    return tc::addDimmer(this, 0, tag);
}

eng::Vec2 PopupLayer::localPoint(const eng::Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

eng::Rect PopupLayer::objectBox(const eng::Node* node) const {
    return node->getBoundingBox();
}

eng::Rect PopupLayer::centredBox(const eng::Node* node) {
    // A 100 x 40 object at (240, 400) gives a box from (190, 380).
    const eng::Size& size = node->getContentSize();
    const eng::Vec2& at = node->getPosition();
    return eng::Rect(at.x - size.width / 2, at.y - size.height / 2, size.width, size.height);
}

void PopupLayer::setOpacityOf(eng::Node* node, float opacity) {
    // Clamped before the cast, because converting an out-of-range float to an 8-bit integer is
    // undefined.
    node->setOpacity(static_cast<std::uint8_t>(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity));
}

void PopupLayer::dimObject(eng::Node* node, float opacity) {
    setOpacityOf(node, opacity);
    for (eng::Node* child : node->getChildren()) setOpacityOf(child, opacity);
}

void PopupLayer::press(eng::Node* node, int id) {
    // Pressing the same node again skips the restore.
    if (_pressedObject && _pressedObject != node) dimObject(_pressedObject, kReleasedOpacity);
    _pressedObject = node;
    _pressedId = id;
    dimObject(node, kPressedOpacity);
}

void PopupLayer::pressAt(eng::Vec2 point) {
    for (_scan = _touchObjects.begin(); _scan != _touchObjects.end(); ++_scan) {
        if (objectBox(_scan->first).containsPoint(point)) {
            press(_scan->first, _scan->second);
            break;
        }
    }
    // The iterator is a member, so it is parked at the end after a hit or a miss.
    _scan = _touchObjects.end();
}

bool PopupLayer::holds(const eng::Node* node, const eng::Touch* touch) const {
    return objectBox(node).containsPoint(localPoint(touch));
}

}  // namespace tc
