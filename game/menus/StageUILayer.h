// The frame around the stage list: background, the mode's title, the back button and, for
// the modes with a rule sheet (spin, trick, fusion), the info button that opens it. The back
// button and the back key lead to the main menu after the advertisement pause.
#pragma once

#include <map>

#include "engine/scene/ColorLayer.h"
#include "game/bridge/PopupTags.h"
#include "game/ui/LayerListeners.h"

namespace eng {
class Sprite;
}  // namespace eng

namespace tc {

class StageUILayer : public eng::ColorLayer {
public:
    static constexpr int kBackId = 1;
    static constexpr int kInfoId = 2;
    static constexpr int kTipTag = popup_tag::kModeTip;
    static constexpr float kLeaveDelay = 0.4f;

    static StageUILayer* create();

    ~StageUILayer() override;
    void onEnter() override;
    void onExit() override;
    bool init() override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;
    void onKeyPressed(eng::KeyCode key, eng::Event* event) override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;

    void callback_btn(int id);

    // The button with this id (1 back, 2 info), or null when the overlay has none.
    eng::Sprite* getButton(int id) const;
    // True from the first back action until the scene changes.
    bool isLeaving() const { return leaving_; }

protected:
    StageUILayer() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

private:
    // One way back per screen: a second back during the pause would ask for a second
    // advertisement and a second scene change.
    void leaveToMenu();
    bool hasPopup() const;
    static bool hits(const eng::Sprite* button, const eng::Vec2& point);

    eng::Sprite* pressed_ = nullptr;
    int pressedId_ = 0;
    std::map<eng::Sprite*, int> buttons_;
    std::map<eng::Sprite*, int>::iterator scan_;
    bool leaving_ = false;
    LayerListeners listeners_;
};

}  // namespace tc
