// Touch records.
#include "engine/input/Touch.h"

namespace eng {

// Starts a touch whose previous and start points equal location.
Touch* Touch::create(int id, const Vec2& location) {
    auto* touch = new Touch(id, location);
    touch->autorelease();
    return touch;
}

}  // namespace eng
