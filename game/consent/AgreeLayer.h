// The agreement screen of Korean-language devices: the terms board with two check boxes,
// the links to the terms and privacy pages, and OK, which only works once both boxes are
// ticked. It comes before the logo screen; the back key ends the program.
#pragma once

#include "engine/scene/Layer.h"

namespace eng {
class EventListenerKeyboard;
class MenuItemSprite;
class Ref;
class Scene;
class Sprite;
}  // namespace eng

namespace tc {

class AgreeLayer : public eng::Layer {
public:
    // Tags of the five menu items.
    enum Tag { kServiceBox = 0, kPrivacyBox = 1, kServiceLink = 2, kPrivacyLink = 3, kOk = 4 };

    static eng::Scene* scene();
    static AgreeLayer* create();
    bool init() override;
    void onExit() override;

    void cb_button_touched(eng::Ref* item);

    bool isServiceTicked() const { return serviceTicked_; }
    bool isPrivacyTicked() const { return privacyTicked_; }
    eng::MenuItemSprite* getOkButton() const { return okButton_; }

protected:
    AgreeLayer() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

private:
    void removeKeyListener();

    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;
    eng::Sprite* board_ = nullptr;
    eng::MenuItemSprite* okButton_ = nullptr;
    eng::Sprite* serviceCheck_ = nullptr;
    eng::Sprite* privacyCheck_ = nullptr;
    eng::EventListenerKeyboard* keyListener_ = nullptr;
    bool serviceTicked_ = false;
    bool privacyTicked_ = false;
    bool agreed_ = false;
};

}  // namespace tc
