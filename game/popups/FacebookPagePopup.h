// The page-visit offer: five hint items for visiting the game's page. Offered once, when
// the player taps the hint button with no item left; the offer counts as made (and is
// stored) as soon as the sheet is set up, whether or not it is taken.
#pragma once

#include <functional>
#include <utility>

#include "game/bridge/PopupTags.h"
#include "game/ui/popup/PopupFrame.h"

namespace tc {

class FacebookPagePopup : public popup::Sheet {
public:
    static constexpr int kTag = popup_tag::kPagePrompt;
    static constexpr int kSheetId = 0;
    static constexpr int kDimmerId = 1;
    static constexpr int kConfirmId = 3;
    static FacebookPagePopup* create();

    ~FacebookPagePopup() override;
    bool init() override;
    void callback_btn(int id) override;
    // Runs when the five items have been given, before the prompt closes: the screen that
    // opened it shows the new stock at once.
    void setOnHintsGiven(std::function<void()> done) { onHintsGiven_ = std::move(done); }

protected:
    FacebookPagePopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

private:
    std::function<void()> onHintsGiven_;
};

}  // namespace tc
