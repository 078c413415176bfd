// Per-node action lists stepped once a frame. Removals during a step stop the action at once
// (composites check for that and end their round) but only mark the entry; the lists are
// compacted after the step.
#include "engine/action/ActionManager.h"

#include <algorithm>
#include <limits>

#include "engine/action/Action.h"
#include "engine/scene/Node.h"

namespace eng {

struct ActionManager::Entry {
    RefPtr<Action> action;
    // Set when the action is removed or finishes. Lookups, counts and steps skip such an entry
    // until it is erased.
    bool dead = false;
};

struct ActionManager::TargetActions {
    Node* target = nullptr;
    std::vector<Entry> entries;
    bool paused = false;
    bool gone = false;  // the node is being destroyed: never touch `target` again
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    // Walks order_ rather than byTarget_, because a forgotten target's record may already have
    // left the map. No action is stopped here.
    for (TargetActions* ta : order_) delete ta;
}

ActionManager::TargetActions* ActionManager::find(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    TargetActions* ta = find(target);
    if (!ta) {
        ta = new TargetActions();
        ta->target = target;
        byTarget_[target] = ta;
        order_.push_back(ta);
    }
    // The flag belongs to the whole target, so it also pauses or resumes the actions already
    // listed.
    ta->paused = paused;
    // Listed before it starts, so code run by startWithTarget() can already find or remove it.
    // `ta` is not used after that call, which could free it.
    ta->entries.push_back(Entry{RefPtr<Action>(action)});
    action->startWithTarget(target);
}

// Marks the live entries that `match` accepts, then stops them. `match` is a plain function
// pointer and cannot capture, so the value to compare travels through `arg`.
void ActionManager::removeEntries(TargetActions* ta, bool (*match)(const Entry&, const void*),
                                  const void* arg, bool callStop, bool firstOnly) {
    // Stop after marking: a stop() may itself remove actions of this target.
    std::vector<RefPtr<Action>> toStop;
    for (Entry& e : ta->entries) {
        if (e.dead || !match(e, arg)) continue;
        e.dead = true;
        if (callStop) toStop.push_back(e.action);
        if (firstOnly) break;
    }
    // During a step the entries must keep their places, since update() walks them by index;
    // outside one they go at once. `toStop` keeps the erased actions alive for their stop().
    if (!updating_) std::erase_if(ta->entries, [](const Entry& e) { return e.dead; });
    for (auto& a : toStop) a->stop();
    if (!updating_) compact();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    // The record is found through the action's original target; if that has none, nothing happens.
    Node* target = action->getOriginalTarget();
    TargetActions* ta = find(target);
    if (!ta) return;
    removeEntries(
        ta, [](const Entry& e, const void* a) { return e.action.get() == a; }, action, true, true);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    TargetActions* ta = find(target);
    // kInvalidTag matches nothing, even an action that carries that value.
    if (!ta || tag == Action::kInvalidTag) return;
    removeEntries(
        ta,
        [](const Entry& e, const void* t) {
            return e.action->getTag() == *static_cast<const int*>(t);
        },
        &tag, true, true);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    TargetActions* ta = find(target);
    if (!ta) return;
    removeEntries(
        ta, [](const Entry&, const void*) { return true; }, nullptr, true, false);
}

void ActionManager::forgetTarget(Node* target) {
    TargetActions* ta = find(target);
    if (!ta) return;
    ta->gone = true;
    for (Entry& e : ta->entries) e.dead = true;
    // Unmapped at once, even during a step, so that a new node at the same address gets a fresh
    // record. The old one stays in order_ until compact().
    byTarget_.erase(target);
    if (!updating_) compact();
}

void ActionManager::removeAllActions() {
    // The nodes are copied first because each removal may compact order_. Each is then looked up
    // again, so a target that lost its record meanwhile is skipped.
    std::vector<Node*> targets;
    for (TargetActions* ta : order_)
        if (!ta->gone) targets.push_back(ta->target);
    for (Node* n : targets) removeAllActionsFromTarget(n);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const TargetActions* ta = find(target);
    if (!ta || tag == Action::kInvalidTag) return nullptr;
    for (const Entry& e : ta->entries)
        if (!e.dead && e.action->getTag() == tag) return e.action.get();
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const TargetActions* ta = find(target);
    if (!ta) return 0;
    return static_cast<std::size_t>(std::count_if(ta->entries.begin(), ta->entries.end(),
                                                  [](const Entry& e) { return !e.dead; }));
}

void ActionManager::pauseTarget(Node* target) {
    if (TargetActions* ta = find(target)) ta->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (TargetActions* ta = find(target)) ta->paused = false;
}

// Erases dead entries and frees records that are empty or gone. It must not run during update(),
// which holds record pointers and indexes into order_.
void ActionManager::compact() {
    std::erase_if(order_, [this](TargetActions* ta) {
        std::erase_if(ta->entries, [](const Entry& e) { return e.dead; });
        if (!ta->entries.empty() && !ta->gone) return false;
        auto it = byTarget_.find(ta->target);
        // The node's address may by now map to a newer record, which must stay.
        if (it != byTarget_.end() && it->second == ta) byTarget_.erase(it);
        delete ta;
        return true;
    });
}

void ActionManager::update(float dt) {
    updating_ = true;
    // Targets and actions added while stepping wait for the next frame.
    const std::size_t targetCount = order_.size();
    for (std::size_t t = 0; t < targetCount; ++t) {
        TargetActions* ta = order_[t];
        if (ta->gone || ta->paused) continue;
        // Keeps the node alive while its actions run, whatever they do to the tree.
        RefPtr<Node> keep(ta->target);
        const std::size_t count = ta->entries.size();
        // Pausing or destroying the target from inside an action ends its round here; the
        // remaining actions are not stepped in this frame.
        for (std::size_t i = 0; i < count && !ta->gone && !ta->paused; ++i) {
            if (ta->entries[i].dead) continue;
            RefPtr<Action> action = ta->entries[i].action;
            action->step(dt);
            Entry& e = ta->entries[i];  // re-read: the list may have grown
            if (!e.dead && action->isDone()) {
                // Marked before stop(), so a removal made from inside it cannot stop the action a
                // second time.
                e.dead = true;
                action->stop();
            }
        }
        // Releasing `keep` may destroy the node; its destructor marks the record gone.
    }
    updating_ = false;
    compact();
}

double ActionManager::secondsUntilChange() const {
    double soonest = std::numeric_limits<double>::infinity();
    for (const TargetActions* ta : order_) {
        if (ta->paused || ta->gone) continue;
        for (const Entry& e : ta->entries) {
            if (e.dead) continue;
            // The earliest change wins: quiet times of 0.5 and 0.2 give 0.2. Zero or less ends the
            // search, as nothing can be sooner.
            soonest = std::min(soonest, e.action->quietFor());
            if (soonest <= 0) return 0;
        }
    }
    return soonest;
}

}  // namespace eng
