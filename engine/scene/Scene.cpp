// Scene roots.
#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace eng {

Scene* Scene::create() {
    return createAutoreleased<Scene>();
}

bool Scene::init() {
    if (!Node::init()) return false;
    setIgnoreAnchorPointForPosition(true);
    // The window size is read once here; a later change to it does not reach an existing scene.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace eng
