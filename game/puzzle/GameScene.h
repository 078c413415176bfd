// The puzzle screen: the board, the pieces and everything a stage or a match round is played with.
#pragma once

#include "game/ui/CsLayer.h"

namespace eng {
class Scene;
}  // namespace eng

namespace tc {

class GameScene : public CsLayer {
public:
    static eng::Scene* scene();

protected:
    GameScene() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc
