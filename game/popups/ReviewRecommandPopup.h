// The review prompt over the result popup: asks the player to rate the game in the store.
// Shown once: the flag is stored as soon as the prompt is set up.
#pragma once

#include "game/bridge/PopupTags.h"
#include "game/ui/popup/PopupFrame.h"

namespace tc {

class ReviewRecommandPopup : public popup::Sheet {
public:
    static constexpr int kTag = popup_tag::kReviewPrompt;
    static constexpr int kConfirmId = 3;
    static constexpr const char* kApplicationId = "com.vantoro.tilecrafter";
    static ReviewRecommandPopup* create();

    ~ReviewRecommandPopup() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void callback_btn(int id) override;

protected:
    ReviewRecommandPopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc
