// The page-visit prompt: hint items for visiting the game's page, offered once.
#pragma once

#include "game/ui/CsLayer.h"

namespace tc {

class FacebookPagePopup : public CsLayer {
public:
    static FacebookPagePopup* create();

protected:
    FacebookPagePopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc
