// Touch and key delivery in hearing order, with one-at-a-time touch claims.
#include "engine/input/EventDispatcher.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/input/Event.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerScroll.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace eng {

namespace {
// Draw-order rank of every node of the tree: children below zero, the node, the rest.
void rankNodes(const Node* node, std::unordered_map<const Node*, std::size_t>& rank) {
    const auto& children = node->getChildren();
    std::size_t i = 0;
    // The split relies on the children being sorted by ascending local z-order: the first loop
    // stops at the first child not below zero, and the second takes everything from there on.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        rankNodes(children[i], rank);
    // The rank is the number of nodes already entered. With one child at z -1 and one at z 0, the
    // first child gets 0, this node 1 and the second child 2, so a higher rank means drawn later.
    rank.emplace(node, rank.size());
    for (; i < children.size(); ++i) rankNodes(children[i], rank);
}
}  // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

bool EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    // A listener can be registered once at a time; a second add fails until it has been removed.
    // The node is kept as a plain pointer and not retained, so its listeners have to be removed
    // before it is destroyed.
    if (!listener || !node || listener->registered_) return false;
    listener->registered_ = true;
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    // Like an action or timer started on it, a paused node's new listener waits for resume().
    listener->paused_ = !node->isRunning() || node->isPaused();
    listener->serial_ = nextSerial_++;
    listeners_.emplace_back(listener);
    return true;
}

bool EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener,
                                                        int fixedPriority) {
    // Priority 0 is refused because canHear and orderedListeners take it to mean a listener tied
    // to a node.
    if (!listener || fixedPriority == 0 || listener->registered_) return false;
    listener->registered_ = true;
    listener->node_ = nullptr;
    listener->fixedPriority_ = fixedPriority;
    listener->paused_ = false;
    listener->serial_ = nextSerial_++;
    listeners_.emplace_back(listener);
    return true;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    // Clearing the flag silences the listener at once, even in a dispatch already under way,
    // because canHear tests it before each call. A touch claim it still holds goes at the next
    // dropStaleClaims.
    listener->registered_ = false;
    listener->node_ = nullptr;
    // Keep it alive to the end of this call: the erase below may drop the last reference.
    RefPtr<EventListener> keep(listener);
    std::erase_if(listeners_, [&](const auto& l) { return l.get() == listener; });
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    if (!node) return;
    // Holds the removed listeners until the erase is over, so none is destroyed while listeners_
    // is being rearranged.
    std::vector<RefPtr<EventListener>> removed;
    std::erase_if(listeners_, [&](const auto& l) {
        if (l->node_ != node) return false;
        l->registered_ = false;
        l->node_ = nullptr;
        removed.push_back(l);
        return true;
    });
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<RefPtr<EventListener>> removed;
    removed.swap(listeners_);
    for (auto& l : removed) {
        l->registered_ = false;
        l->node_ = nullptr;
    }
    // Standing claims are dropped without a Cancelled call to their listeners.
    touches_.clear();
}

void EventDispatcher::pauseEventListenersForTarget(Node* node) {
    // Only this node's own listeners are marked, not those of its children. Claims stay in place,
    // but a touch that ends during the pause is forgotten without its handler being called.
    for (auto& l : listeners_)
        if (l->node_ == node) l->paused_ = true;
}

void EventDispatcher::resumeEventListenersForTarget(Node* node) {
    for (auto& l : listeners_)
        if (l->node_ == node) l->paused_ = false;
}

std::size_t EventDispatcher::listenerCount() const {
    return listeners_.size();
}

bool EventDispatcher::canHear(const EventListener* l) const {
    if (!l->registered_ || !l->enabled_ || l->paused_) return false;
    if (l->fixedPriority_ != 0) return true;
    return l->node_ && l->node_->isRunning();
}

std::vector<RefPtr<EventListener>> EventDispatcher::orderedListeners(int kind) const {
    // Negative priorities come first, then node listeners, then positive ones: -5, -1, the scene
    // graph, 3.
    std::vector<EventListener*> before, graph, after;
    for (const auto& l : listeners_) {
        if (static_cast<int>(l->kind_) != kind) continue;
        if (l->fixedPriority_ < 0)
            before.push_back(l.get());
        else if (l->fixedPriority_ > 0)
            after.push_back(l.get());
        else
            graph.push_back(l.get());
    }
    // The serial settles equal priorities in the order of adding, which std::sort alone would not
    // keep.
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->fixedPriority_ != b->fixedPriority_ ? a->fixedPriority_ < b->fixedPriority_
                                                      : a->serial_ < b->serial_;
    };
    std::sort(before.begin(), before.end(), byPriority);
    std::sort(after.begin(), after.end(), byPriority);

    std::vector<std::pair<std::size_t, EventListener*>> ranked;
    if (!graph.empty()) {
        std::unordered_map<const Node*, std::size_t> rank;
        // The whole tree is walked for each event that has node listeners of its kind. Without a
        // running scene the map stays empty, and listeners whose node is not in it are left out.
        if (Scene* scene = Director::getInstance()->getRunningScene()) rankNodes(scene, rank);
        for (EventListener* l : graph) {
            auto it = rank.find(l->node_);
            if (it != rank.end()) ranked.emplace_back(it->second, l);
        }
        // Top-drawn first; several listeners of one node in the order they were added.
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second->serial_ < b.second->serial_;
        });
    }

    // The result is a retained snapshot: handlers may add or remove listeners while it is walked,
    // and one added meanwhile waits for the next event.
    std::vector<RefPtr<EventListener>> out;
    out.reserve(before.size() + ranked.size() + after.size());
    for (EventListener* l : before) out.emplace_back(l);
    for (auto& [r, l] : ranked) out.emplace_back(l);
    for (EventListener* l : after) out.emplace_back(l);
    return out;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int id, Vec2 designPoint) {
    if (phase != TouchPhase::Began) {
        deliverToClaimers(phase, id, designPoint);
        return;
    }
    // A lost touch-up must not leave the old claim standing.
    if (touches_.count(id))
        deliverToClaimers(TouchPhase::Cancelled, id, touches_[id].touch->getLocation());

    ActiveTouch active;
    active.touch = Touch::create(id, designPoint);
    Event event(Event::Type::Touch);
    ++depth_;
    for (auto& l : orderedListeners(static_cast<int>(EventListener::Kind::TouchOneByOne))) {
        if (!canHear(l.get())) continue;
        // The cast holds because orderedListeners returned only listeners of this kind.
        auto* tl = static_cast<EventListenerTouchOneByOne*>(l.get());
        // Called through a copy, so a handler that replaces or clears onTouchBegan does not
        // destroy the function being run.
        auto began = tl->onTouchBegan;
        const bool claimed = began && began(active.touch.get(), &event);
        // A listener that removed itself inside its handler gets no claim, even if it returned
        // true.
        if (claimed && l->registered_) active.claimers.push_back(l);
        // Without swallowing, several listeners can claim one touch. When the upper of two
        // overlapping nodes claims and swallows it, the lower one never hears of it.
        if (event.isStopped() || (claimed && tl->isSwallowTouches())) break;
    }
    --depth_;
    // An unclaimed touch is not stored, so its later phases find no entry and reach nobody.
    if (!active.claimers.empty()) touches_[id] = std::move(active);
    dropStaleClaims();
}

void EventDispatcher::deliverToClaimers(TouchPhase phase, int id, Vec2 designPoint) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    ActiveTouch active = it->second;  // a copy: handlers may start or end touches
    // Erased before the handlers run, so a touch with the same id begun by one of them keeps its
    // new entry.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) touches_.erase(it);
    // The copy shares its Touch with the stored entry, so cancelAllTouches later finds the latest
    // point there.
    active.touch->moveTo(designPoint);

    Event event(Event::Type::Touch);
    ++depth_;
    for (auto& l : active.claimers) {
        if (!canHear(l.get())) continue;
        auto* tl = static_cast<EventListenerTouchOneByOne*>(l.get());
        std::function<void(Touch*, Event*)> handler;
        switch (phase) {
            case TouchPhase::Moved:
                handler = tl->onTouchMoved;
                break;
            case TouchPhase::Ended:
                handler = tl->onTouchEnded;
                break;
            case TouchPhase::Cancelled:
                handler = tl->onTouchCancelled;
                break;
            case TouchPhase::Began:
                break;
        }
        if (handler) handler(active.touch.get(), &event);
        if (event.isStopped()) break;
    }
    --depth_;
    dropStaleClaims();
}

void EventDispatcher::dropStaleClaims() {
    // A handler may dispatch another event. The inner call returns here with depth_ still at 1 and
    // leaves the cleanup to the outermost one.
    if (depth_ > 0) return;
    for (auto it = touches_.begin(); it != touches_.end();) {
        std::erase_if(it->second.claimers, [](const auto& l) { return !l->registered_; });
        it = it->second.claimers.empty() ? touches_.erase(it) : std::next(it);
    }
}

void EventDispatcher::cancelAllTouches() {
    // Ids and points are collected first because deliverToClaimers erases from touches_. An id
    // that a handler has ended meanwhile is simply not found.
    std::vector<std::pair<int, Vec2>> down;
    for (auto& [id, active] : touches_) down.emplace_back(id, active.touch->getLocation());
    for (auto& [id, at] : down) deliverToClaimers(TouchPhase::Cancelled, id, at);
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    Event event(Event::Type::Keyboard);
    ++depth_;
    for (auto& l : orderedListeners(static_cast<int>(EventListener::Kind::Keyboard))) {
        if (!canHear(l.get())) continue;
        auto* kl = static_cast<EventListenerKeyboard*>(l.get());
        auto handler = pressed ? kl->onKeyPressed : kl->onKeyReleased;
        if (handler) handler(key, &event);
        if (event.isStopped()) break;
    }
    --depth_;
    dropStaleClaims();
}

void EventDispatcher::dispatchScroll(float dx, float dy) {
    // A NaN or infinite delta, or one of zero on both axes, reaches no listener.
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) return;
    Event event(Event::Type::Scroll);
    ++depth_;
    for (auto& l : orderedListeners(static_cast<int>(EventListener::Kind::Scroll))) {
        if (!canHear(l.get())) continue;
        auto* sl = static_cast<EventListenerScroll*>(l.get());
        if (sl->onScroll) sl->onScroll(dx, dy, &event);
        if (event.isStopped()) break;
    }
    --depth_;
    dropStaleClaims();
}

}  // namespace eng
