// The yes/no dialog: quitting the app, leaving a stage, accepting a match invitation. The
// type, set once right after creation, picks the question and what yes does; no and the
// back key always just close it. While open it swaps the banner advertisement for the
// dialog's own.
#pragma once

#include "game/ui/popup/PopupLayer.h"

namespace eng {
class Label;
class Sprite;
}  // namespace eng

namespace tc {

class ChoicePopup : public PopupLayer {
public:
    // The three questions; set once, right after creation, before the dialog is shown.
    enum PopupType { POPUP_QUIT_APP = 101, POPUP_QUIT_GAME = 102, POPUP_INVITE = 111 };
    static constexpr int kYesId = 2;
    static constexpr int kNoId = 3;
    static constexpr int kMoreGamesId = 4;  // the quit dialog's more-games picture
    // The stage an accepted invitation reports to the host as the map level.
    static constexpr int kMatchLevel = 500;
    static constexpr float kLeaveMatchDelay = 0.4f;

    static ChoicePopup* create();
    bool init() override;
    // Stores the type and fills in its question (and, for quitting the app, the more-games
    // picture). A type not listed above keeps the placeholder and a yes that does nothing.
    void setType(PopupType type);
    int getType() const { return type_; }

    void onEnter() override;
    void onExit() override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;
    // The lift over a touch object: yes and the more-games picture answer, anything else
    // (the no button) closes.
    void callback_btn(int id) override;
    // The answer of the dialog of `type` for the object `id`.
    void callback_btn(PopupType type, int id);

    // Leaves the puzzle screen: to the stage list, or in a match through a full-screen
    // advertisement and, 0.4 s later, to the main menu.
    void quitGame();
    void gotoMain(float dt);
    void quitApplication();
    // Hands the banner back and removes the dialog.
    void close_popup();

    eng::Label* getMessage() const { return message_; }
    eng::Sprite* getYesButton() const { return yesButton_; }
    eng::Sprite* getNoButton() const { return noButton_; }
    // True from a yes that leaves a match until the screen changes: input is ignored then.
    bool isLeaving() const { return leaving_; }

protected:
    ChoicePopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

    eng::Rect objectBox(const eng::Node* node) const override { return centredBox(node); }
    void pressAt(eng::Vec2 point) override {
        if (!leaving_) PopupLayer::pressAt(point);
    }
    void dimObject(eng::Node* node, float opacity) override { setOpacityOf(node, opacity); }

private:
    eng::Sprite* yesButton_ = nullptr;
    eng::Sprite* noButton_ = nullptr;
    int type_ = 0;
    eng::Label* message_ = nullptr;
    bool leaving_ = false;
};

}  // namespace tc
