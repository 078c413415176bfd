/*
 * Keeps the queues, rooms and results in maps and answers each callback before the method returns.
 * Nothing here locks, so callers must not enter it from two threads at once. Where maps change,
 * they do so before the callback runs, so a callback may call the directory again.
 */
#include "server/EmbeddedDirectory.h"

#include <algorithm>

namespace matchd {

void EmbeddedDirectory::quick(int networkVersion, const Ticket& self, Found found) {
    std::deque<Ticket>& queue = queues_[networkVersion];
    if (queue.empty()) {
        queue.push_back(self);
        return found(std::nullopt);
    }
    // Copied out first, since pop_front destroys the element.
    Ticket next = queue.front();
    queue.pop_front();
    found(next);
}

void EmbeddedDirectory::withdraw(int networkVersion, const Ticket& self) {
    auto it = queues_.find(networkVersion);
    if (it == queues_.end()) return;
    auto& queue = it->second;
    queue.erase(std::remove(queue.begin(), queue.end(), self), queue.end());
    if (queue.empty()) queues_.erase(it);
}

void EmbeddedDirectory::openRoom(const std::string& code, const Ticket& owner,
                                 std::function<void(bool)> opened) {
    // emplace leaves an existing room and its owner untouched and reports false.
    opened(rooms_.emplace(code, owner).second);
}

void EmbeddedDirectory::takeRoom(const std::string& code, Found found) {
    auto it = rooms_.find(code);
    if (it == rooms_.end()) return found(std::nullopt);
    Ticket owner = it->second;
    rooms_.erase(it);
    found(owner);
}

void EmbeddedDirectory::closeRoom(const std::string& code) {
    rooms_.erase(code);
}

void EmbeddedDirectory::storeResult(const std::string& match, const std::string& result) {
    results_.emplace(match, result);
}

void EmbeddedDirectory::endMatch(const std::string& match, const std::string& outcome,
                                 std::function<void(std::optional<std::string>)> held) {
    auto [it, first] = ends_.emplace(match, outcome);
    // Only the first outcome can store a result: after "none ..." a later "side1 ..." stores
    // nothing, and its caller hears "none ...".
    if (first && outcome.rfind("side", 0) == 0) storeResult(match, outcome);
    held(it->second);
}

}  // namespace matchd
