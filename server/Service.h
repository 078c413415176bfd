// The match service's logic, apart from any transport: clients arrive (ENet or WebSocket,
// the same packets), say how they want to be paired, wait in the quick queue or a room, are
// paired, and have their match messages checked, refereed and relayed to their opponent
// only. Limits per address and per client, idle and silent clients dropped. With a Bus the
// two sides of a match may sit on different instances: the instance that paired them
// referees, the other forwards its player's messages to it.
//
// The connections' threads (and the Redis link, and the timers) call it one at a time, each
// holding mutex(): the logic is short next to the sockets' own work, which runs outside it.
// Sends and closes it asks for are handed to the connection's own thread, never done inline.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/desktop/ServiceWire.h"
#include "server/Directory.h"
#include "server/Referee.h"

namespace matchd {

using ClientId = std::uint64_t;

struct Limits {
    std::size_t maxClients = 20000;
    int connectionsPerAddress = 16;
    double clientRate = 40, clientBurst = 80;      // messages per second, per client
    double addressRate = 400, addressBurst = 800;  // messages per second, per address
    double roomTryRate = 0.1, roomTryBurst = 5;    // wrong room codes per second, per address
    double helloWithin = 5;     // a connection that says nothing is dropped after this
    double silenceLimit = 2.5;  // a player silent this long has gone (and loses a match)
    double setupLimit = 90;     // an invitation not answered by then ends the match, no result
    double lingerLimit = 30;    // a finished player may stay this long
    double roomLifetime = 600;  // an open room nobody joins closes
};

// Messages to other instances (Redis pub/sub in production, anything in tests).
class Bus {
public:
    virtual ~Bus() = default;
    virtual void publish(const std::string& instance, std::string payload) = 0;
};

struct ServiceStats {
    std::size_t clients = 0, matches = 0, waiting = 0;
    std::uint64_t relayed = 0, decided = 0, refused = 0;
};

class Service {
public:
    using Send = std::function<void(const std::uint8_t* data, std::size_t size)>;
    using Close = std::function<void()>;  // after what was sent has gone out

    Service(Limits limits, Directory& directory, Bus* bus, std::string instance,
            std::FILE* log = stdout);
    ~Service();

    // A new connection; 0 when it is refused (too many from this address, or in all).
    ClientId connect(const std::string& address, Send send, Close close);
    void receive(ClientId client, const std::uint8_t* data, std::size_t size);
    // The transport lost the connection (a no-op for one the service closed itself).
    void disconnected(ClientId client);
    void fromBus(const std::string& payload);
    // Timers: silence, idle connections, rooms, liveness of the instances of remote sides.
    // Called every kTickMillis; each client is looked at once in kSweepSlices calls.
    void tick();
    static constexpr int kTickMillis = 10;
    static constexpr std::size_t kSweepSlices = 10;
    // Redis came back after an outage: the players still waiting queue again.
    void directoryBack();

    // Held around every call into the service and every answer given to it.
    std::mutex& mutex() { return mutex_; }

    const std::string& instance() const { return instance_; }
    ServiceStats stats() const;

    static double now();

private:
    struct Client;
    struct Match;
    struct Bucket {
        double tokens = 0, last = 0;
        bool take(double rate, double burst, double at);
    };

    void onService(Client& c, const host::service::Message& m);
    void onMatchMessage(Client& c, const host::wire::Message& m, const std::uint8_t* data,
                        std::size_t size);
    void startQuick(ClientId id);
    void openRoom(ClientId id, int attempt);
    void joinRoom(ClientId id, const std::string& code);
    void pair(ClientId joiner, const Ticket& waiter, bool quick);
    void refereed(Match& match, int side, const host::wire::Message& m, const std::uint8_t* data,
                  std::size_t size);
    void sideGone(const std::string& matchId, int side, bool silent);
    void settle(Match& match);
    void endShared(const Match& match);
    void finish(Match& match, const std::string& outcome, bool store);
    void deliver(const Ticket& to, const std::uint8_t* data, std::size_t size);
    void deliver(const Ticket& to, const host::service::Message& m);
    void sendTo(Client& c, const std::vector<std::uint8_t>& bytes);
    void drop(ClientId id, host::service::Refusal why, bool tell = true);
    void leaveWaiting(Client& c);
    Client* find(ClientId id);
    std::string ownerOf(const std::string& matchId) const;
    void goneFromService(Client& c, bool silent);
    void instanceDead(const std::string& instance);

    std::mutex mutex_;
    Limits limits_;
    Directory& directory_;
    Bus* bus_;
    std::string instance_;
    std::FILE* log_;
    ClientId nextClient_ = 1;
    std::uint64_t nextMatch_ = 1;
    std::unordered_map<ClientId, std::unique_ptr<Client>> clients_;
    std::unordered_map<std::string, std::unique_ptr<Match>> matches_;
    std::unordered_map<std::string, int> perAddress_;
    std::unordered_map<std::string, Bucket> addressBuckets_, roomTries_;
    std::unordered_map<std::string, double> suspectSince_;  // instances whose liveness lapsed
    std::vector<std::string> unended_;  // shared matches whose ending the directory did not take
    std::vector<ClientId> sweep_;       // every client, looked at in slices (the gone are dropped)
    std::size_t sweepNext_ = 0, sweepSlice_ = 0;
    std::deque<std::pair<double, std::string>> setups_;  // matches by the time they were made
    // Instances that carry a side of a match here or referee one of our players: their
    // liveness is watched (an instance stays on it until it is found gone).
    std::set<std::string> peers_;
    ServiceStats counters_;
    double lastLiveness_ = 0;
};

}  // namespace matchd
