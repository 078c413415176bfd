// The directory of one instance on its own: the quick queues and rooms in memory.
#pragma once

#include <deque>
#include <map>
#include <unordered_map>

#include "server/Directory.h"

namespace matchd {

// State lives only in this object's memory and is gone with it. Rooms leave when taken or closed,
// while results and ends are never removed, so both grow with the number of matches.
class EmbeddedDirectory : public Directory {
public:
    void quick(int networkVersion, const Ticket& self, Found found) override;
    void withdraw(int networkVersion, const Ticket& self) override;
    void openRoom(const std::string& code, const Ticket& owner,
                  std::function<void(bool)> opened) override;
    void takeRoom(const std::string& code, Found found) override;
    void closeRoom(const std::string& code) override;
    void storeResult(const std::string& match, const std::string& result) override;
    void endMatch(const std::string& match, const std::string& outcome,
                  std::function<void(std::optional<std::string>)> held) override;
    void alive(const std::string& instance, std::function<void(bool)> answer) override {
        answer(true);
    }
    std::size_t resultCount() const { return results_.size(); }
    // The stored result of a match, if any.
    std::optional<std::string> result(const std::string& match) const {
        auto it = results_.find(match);
        if (it == results_.end()) return std::nullopt;
        return it->second;
    }

private:
    // Keyed by network version, so different versions never meet. quick adds only to an empty
    // queue and otherwise takes one out, so a queue holds at most one ticket.
    std::map<int, std::deque<Ticket>> queues_;
    std::unordered_map<std::string, Ticket> rooms_;
    // ends_ holds the first outcome of each match, winner or not; results_ holds what storeResult
    // was given first.
    std::unordered_map<std::string, std::string> results_, ends_;
};

}  // namespace matchd
