// The two containers of the button-node kit: SBLayer for full screens (touches outside every
// button go on to the layers below) and SBPopup for popups (every touch stops here, and the
// newest popup hears the back key first). Screens register their buttons with addButton.
#pragma once

#include "engine/base/RefList.h"
#include "engine/scene/Layer.h"
#include "game/ui/Button.h"

namespace eng {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
}  // namespace eng

namespace tc {

// What SBLayer and SBPopup share: the registered buttons, the pressed one and the search for
// the button under a finger.
class ButtonSet {
public:
    void add(Button* button) { buttons_.pushBack(button); }
    void remove(Button* button);
    // The button under `point`: the highest by global z-order, then by local z-order plus
    // 10000 times its parent's (the parent term left out for parents at `skipParentZ`);
    // ties keep the one registered first. Losing candidates get their released look.
    Button* pick(eng::Vec2 point, int skipParentZ) const;
    std::size_t size() const { return buttons_.size(); }

    Button* pressed = nullptr;
    bool touchProcessing = false;

private:
    eng::RefList<Button> buttons_;
};

class SBLayer : public eng::Layer {
public:
    ~SBLayer() override;

    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    bool init() override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;
    void onKeyPressed(eng::KeyCode key, eng::Event* event) override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;

    // Called by the buttons' callbacks, and with no button and TAG_BTN_BACK by the back key.
    virtual void callback_btn(Button* button, TAG_BTN tag);

    void addButton(Button* button);
    void removeButton(Button* button);
    void cancelTouch();
    bool isTouchProcessing() const { return set_.touchProcessing; }
    eng::Node* getHolder() const { return holder_; }

private:
    void removeListeners();

    eng::Node* holder_ = nullptr;
    ButtonSet set_;
    eng::EventListenerTouchOneByOne* touchListener_ = nullptr;
    eng::EventListenerKeyboard* keyListener_ = nullptr;
};

class SBPopup : public eng::Layer {
public:
    // Lowered by each popup's key listener while it is registered, so the newest popup gets
    // the lowest fixed priority and hears the back key first.
    static int _popupGravity;

    ~SBPopup() override;

    void onEnter() override;
    void onExit() override;
    bool init() override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;
    void onKeyPressed(eng::KeyCode key, eng::Event* event) override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;

    virtual void callback_btn(Button* button, TAG_BTN tag);

    void addButton(Button* button);
    void removeButton(Button* button);
    void cancelTouch();
    bool isTouchProcessing() const { return set_.touchProcessing; }
    eng::Node* getHolder() const { return holder_; }
    // The fixed priority of this popup's key listener while registered (0 when not).
    int getKeyPriority() const { return keyPriority_; }

private:
    void removeListeners();

    eng::Node* holder_ = nullptr;
    ButtonSet set_;
    eng::EventListenerTouchOneByOne* touchListener_ = nullptr;
    eng::EventListenerKeyboard* keyListener_ = nullptr;
    int keyPriority_ = 0;
};

}  // namespace tc
