// One finger on the screen, from touch-down to touch-up, in design units (world space,
// origin bottom left). A second finger is a Touch of its own with another id.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class Touch : public Ref {
public:
    static Touch* create(int id, const Vec2& location);  // autoreleased

    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    // Movement since the previous report.
    Vec2 getDelta() const { return location_ - previous_; }

    // Used by the dispatcher as reports arrive.
    void moveTo(const Vec2& location) {
        previous_ = location_;
        location_ = location;
    }

private:
    Touch(int id, const Vec2& location)
        : id_(id), location_(location), previous_(location), start_(location) {}

    int id_;
    Vec2 location_, previous_, start_;
};

}  // namespace eng
