// The versus screen over the puzzle screen at the start of a match.
#pragma once

#include "game/ui/CsLayer.h"

namespace tc {

class GameStartPopup : public CsLayer {
public:
    static GameStartPopup* create();

protected:
    GameStartPopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc
