// The result popup over the puzzle screen: a first clear of a stage, or the end of a match.
#pragma once

#include "game/ui/CsLayer.h"

namespace tc {

class GameOverPopup : public CsLayer {
public:
    static GameOverPopup* create();

protected:
    GameOverPopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc
