// Full-screen layers.
#include "engine/scene/Layer.h"

#include "engine/scene/Director.h"

namespace eng {

Layer* Layer::create() {
    return createAutoreleased<Layer>();
}

bool Layer::init() {
    if (!Node::init()) return false;
    setIgnoreAnchorPointForPosition(true);
    // Read once, here: this code does not follow a later change of the visible size by itself.
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

}  // namespace eng
