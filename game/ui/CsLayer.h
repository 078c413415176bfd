// The touch-object kit most screens and popups are built on: a layer with a map from its
// touchable nodes to ids that dims the node under the finger and calls callback_btn(id)
// when the finger is lifted over it. Screens fill _touchObjects in their set-up. The press,
// the slide off and back and the lift are this kit's alone; the popups of
// game/ui/popup/ change only how an object is picked, hit and dimmed (the hooks below).
#pragma once

#include <climits>
#include <map>

#include "engine/scene/Layer.h"
#include "game/ui/LayerListeners.h"
#include "game/ui/PressLook.h"

namespace tc {

class CsLayer : public eng::Layer {
public:
    // A node (or a button's child) with this tag keeps its opacity while pressed.
    static constexpr int kKeepOpacityTag = press_look::kKeepLookTag;
    static constexpr float kPressedOpacity = 100;
    static constexpr float kReleasedOpacity = 255;

    ~CsLayer() override;

    void onEnter() override;
    void onExit() override;
    bool init() override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;
    void onKeyPressed(eng::KeyCode key, eng::Event* event) override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;

    // What the screen does when an object is released over; the kit does nothing.
    virtual void callback_btn(int id);

    // Dims or restores a touch object and its children (not those tagged 999). Objects
    // pressed with id 0 or 1 are never dimmed.
    void setTouchObjectOpacity(eng::Node* node, float opacity);

    int getPressedId() const { return _pressedId; }
    eng::Node* getPressedObject() const { return _pressedObject; }

protected:
    // Key listener priorities for addInputListeners: the scene-graph order, or none at all.
    static constexpr int kKeysAtSceneGraphPriority = LayerListeners::kKeysAtSceneGraphPriority;
    static constexpr int kNoKeyListener = LayerListeners::kNoKeys;

    // Registers the swallowing touch listener at scene-graph priority and the key listener
    // (scene-graph priority, a fixed priority, or none). Screens call it when entered; the
    // kit removes both when the layer is left.
    void addInputListeners(int keyPriority);
    void removeInputListeners();
    // Turns the registered touch listener on or off (nothing when none is registered).
    void setTouchListenerEnabled(bool enabled);

    // The touch object's box in world coordinates (its bounding box through this layer's
    // transform: touch objects sit in this layer's space).
    eng::Rect touchBox(const eng::Node* node) const;

    // The hooks of the touch sequence. pressUnder chooses the pressed object for a touch
    // down: by default the visible object with the highest local z-order whose touch box
    // holds the finger. holds tells whether the finger is over a pressed object: by default
    // its touch box. dimObject gives it the pressed or released look: by default
    // setTouchObjectOpacity.
    virtual void pressUnder(const eng::Touch* touch);
    virtual bool holds(const eng::Node* node, const eng::Touch* touch) const;
    virtual void dimObject(eng::Node* node, float opacity);
    // What the pressed id returns to after each touch (0, or 1 for popups that start at 1).
    int idlePressedId_ = 0;

    std::map<eng::Node*, int> _touchObjects;
    std::map<eng::Node*, int>::iterator _scan;
    eng::Node* _pressedObject = nullptr;
    int _pressedId = 0;

private:
    LayerListeners listeners_;
};

}  // namespace tc
