// The hint-item guide: how hint items are earned, shown when the player has none left and
// the page-visit offer has already been made.
#pragma once

#include "game/bridge/PopupTags.h"
#include "game/ui/popup/PopupFrame.h"

namespace tc {

class ItemGuidePopup : public popup::Sheet {
public:
    static constexpr int kTag = popup_tag::kItemGuide;
    static constexpr int kSheetId = 0;
    static constexpr int kDimmerId = 1;
    static constexpr int kConfirmId = 3;
    static ItemGuidePopup* create();

    ~ItemGuidePopup() override;
    bool init() override;
    void callback_btn(int id) override;

protected:
    ItemGuidePopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc
