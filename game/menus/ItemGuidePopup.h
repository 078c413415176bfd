// The hint-item guide: how hint items are earned, shown when the player has none left.
#pragma once

#include "game/ui/CsLayer.h"

namespace tc {

class ItemGuidePopup : public CsLayer {
public:
    static ItemGuidePopup* create();

protected:
    ItemGuidePopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc
