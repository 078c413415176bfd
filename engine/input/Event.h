// What a listener receives alongside a touch or key: which kind it is, and a way to keep
// the event from every listener after this one.
#pragma once

namespace eng {

class Node;

class Event {
public:
    enum class Type { Touch, Keyboard, Scroll };

    explicit Event(Type type) : type_(type) {}
    Type getType() const { return type_; }

    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

    // The node the current listener is bound to (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

}  // namespace eng
