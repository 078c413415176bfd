// The root of a screen's node tree. The Director runs one scene at a time; a scene sits at
// the origin with the size of the window (480 x 800 design units) and ignores its anchor.
#pragma once

#include "engine/scene/Node.h"

namespace eng {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;

protected:
    Scene() = default;
    template <class T, class... Args>
    friend T* createAutoreleased(Args&&... args);
};

}  // namespace eng
