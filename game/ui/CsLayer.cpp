#include "game/ui/CsLayer.h"

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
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

void CsLayer::addInputListeners(int keyPriority) {
    removeInputListeners();
    eng::EventDispatcher* events = eng::Director::getInstance()->getEventDispatcher();

    touchListener_ = eng::EventListenerTouchOneByOne::create();
    touchListener_->setSwallowTouches(true);
    touchListener_->onTouchBegan = [this](eng::Touch* t, eng::Event* e) {
        return onTouchBegan(t, e);
    };
    touchListener_->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
    touchListener_->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
    touchListener_->onTouchCancelled = [this](eng::Touch* t, eng::Event* e) {
        onTouchCancelled(t, e);
    };
    touchListener_->retain();
    events->addEventListenerWithSceneGraphPriority(touchListener_, this);

    if (keyPriority == kNoKeyListener) return;
    keyListener_ = eng::EventListenerKeyboard::create();
    keyListener_->onKeyPressed = [this](eng::KeyCode k, eng::Event* e) { onKeyPressed(k, e); };
    keyListener_->onKeyReleased = [this](eng::KeyCode k, eng::Event* e) { onKeyReleased(k, e); };
    keyListener_->retain();
    if (keyPriority == kKeysAtSceneGraphPriority)
        events->addEventListenerWithSceneGraphPriority(keyListener_, this);
    else
        events->addEventListenerWithFixedPriority(keyListener_, keyPriority);
}

void CsLayer::removeInputListeners() {
    auto drop = [](auto*& listener) {
        if (!listener) return;
        eng::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        listener->release();
        listener = nullptr;
    };
    drop(touchListener_);
    drop(keyListener_);
}

void CsLayer::setTouchListenerEnabled(bool enabled) {
    if (touchListener_) touchListener_->setEnabled(enabled);
}

eng::Rect CsLayer::touchBox(const eng::Node* node) const {
    return getNodeToWorldTransform().applyToRect(node->getBoundingBox());
}

bool CsLayer::onTouchBegan(eng::Touch* touch, eng::Event*) {
    eng::Vec2 point = touch->getLocation();
    for (_scan = _touchObjects.begin(); _scan != _touchObjects.end(); ++_scan) {
        eng::Node* node = _scan->first;
        if (!node->isVisible() || !touchBox(node).containsPoint(point)) continue;
        if (!_pressedObject) {
            _pressedObject = node;
            _pressedId = _scan->second;
            setTouchObjectOpacity(node, kPressedOpacity);
        } else if (node->getLocalZOrder() > _pressedObject->getLocalZOrder()) {
            setTouchObjectOpacity(_pressedObject, kReleasedOpacity);
            _pressedObject = node;
            _pressedId = _scan->second;
            setTouchObjectOpacity(node, kPressedOpacity);
        }
    }
    _scan = _touchObjects.end();
    return true;
}

void CsLayer::onTouchMoved(eng::Touch* touch, eng::Event*) {
    if (!_pressedObject) return;
    bool inside = touchBox(_pressedObject).containsPoint(touch->getLocation());
    setTouchObjectOpacity(_pressedObject, inside ? kPressedOpacity : kReleasedOpacity);
}

void CsLayer::onTouchEnded(eng::Touch* touch, eng::Event*) {
    if (!_pressedObject) return;
    eng::Node* node = _pressedObject;
    int id = _pressedId;
    setTouchObjectOpacity(node, kReleasedOpacity);
    bool inside = touchBox(node).containsPoint(touch->getLocation());
    _pressedObject = nullptr;
    _pressedId = 0;
    // Last: the screen may replace itself or remove the object here.
    if (inside) callback_btn(id);
}

void CsLayer::onTouchCancelled(eng::Touch*, eng::Event*) {}
void CsLayer::onKeyPressed(eng::KeyCode, eng::Event*) {}
void CsLayer::onKeyReleased(eng::KeyCode, eng::Event*) {}
void CsLayer::callback_btn(int) {}

void CsLayer::setTouchObjectOpacity(eng::Node* node, float opacity) {
    if (!node || _pressedId == 0 || _pressedId == 1 || node->getTag() == kKeepOpacityTag) return;
    auto value = static_cast<std::uint8_t>(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity);
    for (eng::Node* child : node->getChildren())
        if (child->getTag() != kKeepOpacityTag) child->setOpacity(value);
    node->setOpacity(value);
}

}  // namespace tc
