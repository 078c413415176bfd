/*
 * Follows one pressed object from touch down to lift. The touch down picks it from _touchObjects
 * and stores it with its id, moves switch its look as the finger leaves or returns, and the lift
 * restores it, clears the press and reports the id. That stored id also decides whether dimming
 * happens, so it must change in step with the object.
 */
#include "game/ui/CsLayer.h"

#include "engine/input/Touch.h"
#include "engine/scene/Director.h"

namespace tc {

CsLayer::~CsLayer() {
    removeInputListeners();
}

bool CsLayer::init() {
    if (!eng::Layer::init()) return false;
    _scan = _touchObjects.end();
    return true;
}

void CsLayer::onEnter() {
    eng::Layer::onEnter();
}

void CsLayer::onExit() {
    removeInputListeners();
    eng::Layer::onExit();
}

// Removing first lets a repeated call take a new key priority, as LayerListeners::add leaves an
// existing listener as it was.
void CsLayer::addInputListeners(int keyPriority) {
    removeInputListeners();
    listeners_.add(this, true, keyPriority);
}

void CsLayer::removeInputListeners() {
    listeners_.remove();
}

void CsLayer::setTouchListenerEnabled(bool enabled) {
    listeners_.setTouchEnabled(enabled);
}

eng::Rect CsLayer::touchBox(const eng::Node* node) const {
    return getNodeToWorldTransform().applyToRect(node->getBoundingBox());
}

void CsLayer::pressUnder(const eng::Touch* touch) {
    eng::Vec2 point = touch->getLocation();
    // Only a strictly higher z-order takes over the press, so a tie keeps the object earlier in
    // the map: of z-orders 1, 3, 3 the first 3 wins.
    for (_scan = _touchObjects.begin(); _scan != _touchObjects.end(); ++_scan) {
        eng::Node* node = _scan->first;
        if (!node->isVisible() || !touchBox(node).containsPoint(point)) continue;
        if (!_pressedObject) {
            _pressedObject = node;
            _pressedId = _scan->second;
            setTouchObjectOpacity(node, kPressedOpacity);
        } else if (node->getLocalZOrder() > _pressedObject->getLocalZOrder()) {
            // Restored while _pressedId is still the old object's, because setTouchObjectOpacity
            // tests that id and skips 0 and 1.
            setTouchObjectOpacity(_pressedObject, kReleasedOpacity);
            _pressedObject = node;
            _pressedId = _scan->second;
            setTouchObjectOpacity(node, kPressedOpacity);
        }
    }
    _scan = _touchObjects.end();
}

bool CsLayer::holds(const eng::Node* node, const eng::Touch* touch) const {
    return touchBox(node).containsPoint(touch->getLocation());
}

void CsLayer::dimObject(eng::Node* node, float opacity) {
    setTouchObjectOpacity(node, opacity);
}

bool CsLayer::onTouchBegan(eng::Touch* touch, eng::Event*) {
    pressUnder(touch);
    // Claimed whatever it hit: a touch that starts on this layer ends on it.
    return true;
}

void CsLayer::onTouchMoved(eng::Touch* touch, eng::Event*) {
    if (!_pressedObject) return;
    dimObject(_pressedObject, holds(_pressedObject, touch) ? kPressedOpacity : kReleasedOpacity);
}

void CsLayer::onTouchEnded(eng::Touch* touch, eng::Event*) {
    if (!_pressedObject) return;
    eng::Node* node = _pressedObject;
    int id = _pressedId;
    // Must come before the id goes idle: at 0 or 1 the restore would be skipped and the object
    // left dimmed.
    dimObject(node, kReleasedOpacity);
    bool inside = holds(node, touch);
    _pressedObject = nullptr;
    _pressedId = idlePressedId_;
    // Last: the screen or popup may replace itself or remove the object here.
    if (inside) callback_btn(id);
}

void CsLayer::onTouchCancelled(eng::Touch*, eng::Event*) {}
void CsLayer::onKeyPressed(eng::KeyCode, eng::Event*) {}
void CsLayer::onKeyReleased(eng::KeyCode, eng::Event*) {}
void CsLayer::callback_btn(int) {}

void CsLayer::setTouchObjectOpacity(eng::Node* node, float opacity) {
    if (!node || _pressedId == 0 || _pressedId == 1 || press_look::keepsItsLook(node)) return;
    // Clamped before the cast, since converting an out-of-range float is undefined: 300 becomes
    // 255.
    auto value = static_cast<std::uint8_t>(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity);
    press_look::changeWithParts(node, [value](eng::Node* part) { part->setOpacity(value); });
}

}  // namespace tc
