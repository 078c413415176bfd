// The directory and the bus shared by every instance, in Redis (hiredis): the quick queue as
// a list per network version (taken from or joined in one step by a script), rooms as keys
// that are taken with GETDEL, results in a hash written once per match (HSETNX; a result
// decided while Redis is away is kept and written when it is back), the outcome of each match
// shared by two instances as a key that the first of the two to end it sets, each instance's
// liveness as a key it refreshes, and one pub/sub channel per instance for the messages
// between the two sides of a match. Two threads talk to Redis (commands, and the
// subscription); every answer is handed to the service's event loop and runs there holding
// the service's lock, as does everything of the link that the service's calls also touch. When
// Redis goes away the threads connect again, and the service queues its waiting players afresh.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/Directory.h"
#include "server/Service.h"

namespace matchd {

class RedisLink : public Directory, public Bus {
public:
    RedisLink(boost::asio::io_context& io, std::string host, int port, std::string instance);
    ~RedisLink() override;
    static std::string newInstanceId();

    // Before start().
    void attach(Service& service) { service_ = &service; }
    void start();
    // Until the instance's own channel is subscribed, what other instances send it (a match
    // message for a match it referees, a packet for its player) is lost: Redis keeps no
    // published message. Start-up waits for it, at most `limit` (Redis may be away).
    bool waitSubscribed(std::chrono::milliseconds limit);
    void stop();

    void quick(int networkVersion, const Ticket& self, Found found) override;
    void withdraw(int networkVersion, const Ticket& self) override;
    void openRoom(const std::string& code, const Ticket& owner,
                  std::function<void(bool)> opened) override;
    void takeRoom(const std::string& code, Found found) override;
    void closeRoom(const std::string& code) override;
    void storeResult(const std::string& match, const std::string& result) override;
    void endMatch(const std::string& match, const std::string& outcome,
                  std::function<void(std::optional<std::string>)> held) override;
    void alive(const std::string& instance, std::function<void(bool)> answer) override;
    void publish(const std::string& instance, std::string payload) override;

    // What one command answered: an error (Redis away), nothing, a text or a number.
    struct Reply {
        bool error = false, nil = false;
        std::string text;
        long long number = 0;
    };

private:
    struct Command {
        std::vector<std::string> args;
        std::function<void(const Reply&)> done;  // on the event loop; may be empty
    };
    void command(std::vector<std::string> args, std::function<void(const Reply&)> done = {});
    void runCommands();
    void runSubscription();
    void setSubscribed(bool on);
    void onLoop(std::function<void()> work);
    void heartbeat();
    void storeUnstored();
    void storeLeftovers();
    static std::string ticketText(const Ticket& t);
    static std::optional<Ticket> parseTicket(const std::string& text);

    boost::asio::io_context& io_;
    std::string host_;
    int port_;
    std::string instance_;
    Service* service_ = nullptr;
    boost::asio::steady_timer heartbeat_;
    std::thread commands_, subscription_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> subscriberFd_{-1};
    std::mutex subscribedMutex_;
    std::condition_variable subscribedChanged_;
    bool subscribed_ = false;  // under subscribedMutex_
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Command> queue_;
    // Decided results Redis has not taken yet (it was away): kept until it does.
    struct Unstored {
        std::string result;
        bool sending = false;
    };
    std::map<std::string, Unstored> unstored_;  // under the service's lock
};

}  // namespace matchd
