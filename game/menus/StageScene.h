// The stage list of the chosen mode, inside its overlay.
#pragma once

#include "engine/scene/Layer.h"

namespace eng {
class Scene;
}  // namespace eng

namespace tc {

class StageScene : public eng::Layer {
public:
    static eng::Scene* scene();

protected:
    StageScene() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc
