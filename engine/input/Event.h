// What a listener receives alongside a touch or key: which kind it is, and a way to keep
// the event from every listener after this one.
#pragma once

namespace eng {

class Event {
public:
    enum class Type { Touch, Keyboard, Scroll };

    explicit Event(Type type) : type_(type) {}
    Type getType() const { return type_; }

    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    Type type_;
    bool stopped_ = false;
};

}  // namespace eng
