/*
 * Creates a touch and a key listener that forward to a layer's own handlers, and takes them out of
 * the dispatcher again. Each pointer is non-null just while its listener is registered, and that
 * is what makes repeated adds and removes harmless.
 */
#include "game/ui/LayerListeners.h"

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"

namespace tc {

void LayerListeners::add(eng::Layer* layer, bool swallow, int keyPriority) {
    eng::EventDispatcher* events = eng::Director::getInstance()->getEventDispatcher();
    if (!touch_) {
        touch_ = eng::EventListenerTouchOneByOne::create();
        touch_->setSwallowTouches(swallow);
        // The lambdas hold a plain pointer to the layer, so remove() has to run before the layer
        // is destroyed.
        touch_->onTouchBegan = [layer](eng::Touch* t, eng::Event* e) {
            return layer->onTouchBegan(t, e);
        };
        touch_->onTouchMoved = [layer](eng::Touch* t, eng::Event* e) { layer->onTouchMoved(t, e); };
        touch_->onTouchEnded = [layer](eng::Touch* t, eng::Event* e) { layer->onTouchEnded(t, e); };
        touch_->onTouchCancelled = [layer](eng::Touch* t, eng::Event* e) {
            layer->onTouchCancelled(t, e);
        };
        touch_->retain();
        events->addEventListenerWithSceneGraphPriority(touch_, layer);
    }
    // Tested apart from the touch listener, so an add with kNoKeys can be followed by one that
    // adds just the keys.
    if (keyPriority != kNoKeys && !keys_) {
        keys_ = eng::EventListenerKeyboard::create();
        keys_->onKeyPressed = [layer](eng::KeyCode k, eng::Event* e) { layer->onKeyPressed(k, e); };
        keys_->onKeyReleased = [layer](eng::KeyCode k, eng::Event* e) {
            layer->onKeyReleased(k, e);
        };
        keys_->retain();
        if (keyPriority == kKeysAtSceneGraphPriority)
            events->addEventListenerWithSceneGraphPriority(keys_, layer);
        else
            events->addEventListenerWithFixedPriority(keys_, keyPriority);
    }
}

void LayerListeners::setTouchEnabled(bool enabled) {
    if (touch_) touch_->setEnabled(enabled);
}

void LayerListeners::remove() {
    // Taken by reference so that the member itself becomes null. The release balances the retain
    // in add and comes after the dispatcher has let go of the listener.
    auto drop = [](auto*& listener) {
        if (!listener) return;
        eng::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        listener->release();
        listener = nullptr;
    };
    drop(touch_);
    drop(keys_);
}

}  // namespace tc
