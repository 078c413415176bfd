// The daily attendance card the main menu opens on the first visit of a day: it grants one
// hint item as it is set up and stays until the get button or the back key closes it.
#pragma once

#include "game/bridge/PopupTags.h"
#include "game/ui/popup/PopupLayer.h"

namespace tc {

class AttendancePopup : public PopupLayer {
public:
    static constexpr int kTag = popup_tag::kAttendance;
    static constexpr int kGetButtonId = 2;

    static AttendancePopup* create();
    bool init() override;
    void onEnter() override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;
    // Closes the card, whatever the id.
    void callback_btn(int id) override;

protected:
    AttendancePopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

    void dimObject(eng::Node* node, float opacity) override;
};

}  // namespace tc
