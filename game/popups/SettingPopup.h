// The options card of the main menu: the sound switch (saved at once), the store page for
// a review, the game's page, the host's privacy options where they apply, and the version.
#pragma once

#include "game/bridge/PopupTags.h"
#include "game/ui/popup/PopupLayer.h"

namespace eng {
class Sprite;
}

namespace tc {

class SettingPopup : public PopupLayer {
public:
    static constexpr int kTag = popup_tag::kSettings;
    enum ButtonId { kClose = 1, kSound = 2, kReview = 3, kPage = 4, kPrivacy = 6 };

    static SettingPopup* create();
    bool init() override;
    void onEnter() override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;
    void callback_btn(int id) override;
    // The action of the button `sprite` with `id`.
    void callback_btn(eng::Sprite* sprite, int id);

    eng::Sprite* getSoundButton() const { return soundButton_; }

protected:
    SettingPopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

    eng::Rect objectBox(const eng::Node* node) const override { return centredBox(node); }
    // Every object under the finger in map order; the last one found stays pressed.
    void pressAt(eng::Vec2 point) override;
    void dimObject(eng::Node* node, float opacity) override { setOpacityOf(node, opacity); }

private:
    eng::Sprite* soundButton_ = nullptr;
};

}  // namespace tc
