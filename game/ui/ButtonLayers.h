// The two containers of the button-node kit: SBLayer for full screens (touches outside every
// button go on to the layers below) and SBPopup for popups (every touch stops here, and the
// newest popup hears the back key first). Screens register their buttons with addButton.
#pragma once

#include "engine/base/RefList.h"
#include "engine/scene/Layer.h"
#include "game/ui/Button.h"
#include "game/ui/LayerListeners.h"

namespace tc {

// What SBLayer and SBPopup share: the holder, the registered buttons, the search for the
// button under a finger, its pressed look until that finger lifts, and the back key.
class ButtonLayerBase : public eng::Layer {
public:
    ~ButtonLayerBase() override;

    bool init() override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onKeyPressed(eng::KeyCode key, eng::Event* event) override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;

    // Called by the buttons' callbacks, and with no button and TAG_BTN_BACK by the back key.
    virtual void callback_btn(Button* button, TAG_BTN tag);

    void addButton(Button* button);
    void removeButton(Button* button);
    void cancelTouch();
    bool isTouchProcessing() const { return touchProcessing_; }
    eng::Node* getHolder() const { return holder_; }

protected:
    // Where the two kinds differ.
    struct Rules {
        bool swallow;          // the touch listener swallows what it claims
        bool claimEveryTouch;  // also a touch on no button stops here
        int skipParentZ;       // a parent at this local z-order adds nothing when picking
    };
    explicit ButtonLayerBase(Rules rules) : rules_(rules) {}

    // keyPriority 0: the key listener goes by scene-graph order, like the touch listener.
    void addListeners(int keyPriority);
    // True when a key listener was registered (and is now gone).
    bool removeListeners();
    // Ends the press of `touch`, giving the callback when it lifts over the button.
    void releasePress(eng::Touch* touch);

private:
    // The button under `point`: the highest by global z-order, then by local z-order plus
    // 10000 times its parent's; ties keep the one registered first. Losing candidates get
    // their released look.
    Button* pick(eng::Vec2 point) const;
    bool ownsPress(const eng::Touch* touch) const;

    Rules rules_;
    eng::Node* holder_ = nullptr;
    eng::RefList<Button> buttons_;
    Button* pressed_ = nullptr;
    // The finger that pressed it: other fingers neither press nor release while it is down.
    int pressedTouch_ = 0;
    bool touchProcessing_ = false;
    LayerListeners listeners_;
};

class SBLayer : public ButtonLayerBase {
public:
    SBLayer();

    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;
};

class SBPopup : public ButtonLayerBase {
public:
    // Lowered by each popup's key listener while it is registered, so the newest popup gets
    // the lowest fixed priority and hears the back key first.
    static int _popupGravity;

    SBPopup();
    ~SBPopup() override;

    void onEnter() override;
    void onExit() override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;

    // The fixed priority of this popup's key listener while registered (0 when not).
    int getKeyPriority() const { return keyPriority_; }

private:
    void leave();

    int keyPriority_ = 0;
};

}  // namespace tc
