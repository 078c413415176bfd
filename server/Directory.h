// Where waiting players and open rooms are kept, and where decided results are stored:
// in this process (the embedded directory, one instance on its own) or in Redis, shared by
// every instance (RedisDirectory). The answers come through callbacks on the service's
// thread, at once for the embedded directory and later for Redis.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace matchd {

// A player waiting somewhere: the instance that holds its connection and its id there.
struct Ticket {
    std::string instance;
    std::uint64_t client = 0;
    bool operator==(const Ticket&) const = default;
};

class Directory {
public:
    virtual ~Directory() = default;
    using Found = std::function<void(std::optional<Ticket>)>;
    // Takes the next waiting player of this network version, or, when there is none,
    // queues `self` in one step, so two players arriving together never both wait.
    virtual void quick(int networkVersion, const Ticket& self, Found found) = 0;
    virtual void withdraw(int networkVersion, const Ticket& self) = 0;
    // Opens a room under a fresh code; false when the code is taken (the caller draws again).
    virtual void openRoom(const std::string& code, const Ticket& owner,
                          std::function<void(bool)> opened) = 0;
    // Takes the room's owner out of the room, at most once.
    virtual void takeRoom(const std::string& code, Found found) = 0;
    virtual void closeRoom(const std::string& code) = 0;
    // Stores a match's result unless one is stored already.
    virtual void storeResult(const std::string& match, const std::string& result) = 0;
    // Ends a match whose two sides sit on different instances. The first outcome given for
    // it holds, whoever gives it: the referee's verdict, or the no result of the other side's
    // instance when it took the referee's for gone. A winner that holds is stored as a
    // result too. `held` hears the outcome that holds ("side<N> <why>" or "none <why>"), or
    // nothing when the directory could not be asked.
    virtual void endMatch(const std::string& match, const std::string& outcome,
                          std::function<void(std::optional<std::string>)> held) = 0;
    // Whether an instance is still there (the embedded directory has only this one).
    virtual void alive(const std::string& instance, std::function<void(bool)> answer) = 0;
};

}  // namespace matchd
