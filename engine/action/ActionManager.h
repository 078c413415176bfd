// Runs every node's actions once per frame. The Director owns one; nodes reach it through
// runAction/stopAllActions. Targets are not retained between frames (a node's destructor
// removes its actions) but are kept alive while their actions are being stepped.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace eng {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Retains the action and starts it on the target. An action added during update()
    // first advances on the next frame. `paused` is whether the target is paused now.
    void addAction(Action* action, Node* target, bool paused);

    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    // Drops a dying node's actions without stopping them (stop() would touch the node).
    void forgetTarget(Node* target);

    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // Seconds until a running action may change what is shown (0: it may next frame;
    // infinity: none runs).
    double secondsUntilChange() const;

    // Steps every action of every unpaused target; finished actions are stopped and dropped.
    void update(float dt);

private:
    struct Entry;
    struct TargetActions;
    TargetActions* find(const Node* target) const;
    void removeEntries(TargetActions* ta, bool (*match)(const Entry&, const void*), const void* arg,
                       bool callStop, bool firstOnly);
    void compact();

    std::unordered_map<const Node*, TargetActions*> byTarget_;
    std::vector<TargetActions*> order_;  // targets in the order they first got an action
    bool updating_ = false;
};

}  // namespace eng
