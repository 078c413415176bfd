// The review prompt over the result popup: asks the player to rate the game in the store.
#pragma once

#include "game/ui/CsLayer.h"

namespace tc {

class ReviewRecommandPopup : public CsLayer {
public:
    static ReviewRecommandPopup* create();

protected:
    ReviewRecommandPopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc
