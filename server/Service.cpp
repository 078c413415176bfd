#include "server/Service.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

namespace matchd {

namespace svc = host::service;
namespace wire = host::wire;

struct Service::Client {
    ClientId id = 0;
    std::string address;
    Send send;
    Close close;
    enum class State { Greeting, Queued, InRoom, Pairing, Playing, Done } state = State::Greeting;
    double since = 0, lastHeard = 0, lastSent = 0;
    svc::Hello hello;
    std::string room;   // InRoom
    std::string match;  // Playing, Done
    std::string owner;  // the instance that referees the match (read on every message)
    int side = 0;
    bool silenceReported = false;
    bool claiming = false;  // asking the directory how a match whose referee is gone ended
    Bucket bucket;
};

struct Service::Match {
    std::string id;
    Referee referee;
    Ticket sides[2];
    bool quick = true;
    bool ending = false;  // decided; waiting to hear which outcome holds (shared matches)
    std::string outcome;  // the referee's, as the directory is given it
};

namespace {

// Bus messages: a type letter, fields ended by '\n', then the raw packet if any.
std::string busMessage(char type, std::initializer_list<std::string> fields,
                       const std::uint8_t* data = nullptr, std::size_t size = 0) {
    std::string out(1, type);
    for (const std::string& f : fields) {
        out += f;
        out += '\n';
    }
    if (data) out.append(reinterpret_cast<const char*>(data), size);
    return out;
}

// Splits `count` fields off a bus message; the rest is the packet.
bool busFields(const std::string& payload, std::size_t count, std::vector<std::string>& fields,
               std::string& rest) {
    std::size_t at = 1;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t end = payload.find('\n', at);
        if (end == std::string::npos || end - at > 64) return false;
        fields.push_back(payload.substr(at, end - at));
        at = end + 1;
    }
    rest = payload.substr(at);
    return true;
}

bool parseNumber(const std::string& text, std::uint64_t& out) {
    if (text.empty() || text.size() > 19) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + std::uint64_t(c - '0');
    }
    return true;
}

const char* reasonText(Referee::Reason reason) {
    switch (reason) {
        case Referee::Reason::ThirdRound:
            return "third-round";
        case Referee::Reason::Left:
            return "left";
        case Referee::Reason::Silent:
            return "silent";
        case Referee::Reason::BrokeOrder:
            return "broke-order";
        case Referee::Reason::NeverBegan:
            return "abandoned";
        case Referee::Reason::None:
            break;
    }
    return "none";
}

svc::Message verdict(svc::Outcome outcome) {
    svc::Message m;
    m.type = svc::Type::Verdict;
    m.outcome = outcome;
    return m;
}

// What a player of `side` is told of an outcome as the directory holds it.
svc::Outcome outcomeFor(const std::string& held, int side) {
    if (held.size() < 5 || held.rfind("side", 0) != 0) return svc::Outcome::NoResult;
    return held[4] - '0' == side ? svc::Outcome::Won : svc::Outcome::Lost;
}

svc::Message refusal(svc::Refusal why) {
    svc::Message m;
    m.type = svc::Type::Refused;
    m.refusal = why;
    return m;
}

}  // namespace

bool Service::Bucket::take(double rate, double burst, double at) {
    if (last == 0) tokens = burst;
    tokens = std::min(burst, tokens + (at - last) * rate);
    last = at;
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
}

double Service::now() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now() - std::chrono::seconds(1);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Service::Service(Limits limits, Directory& directory, Bus* bus, std::string instance,
                 std::FILE* log)
    : limits_(limits),
      directory_(directory),
      bus_(bus),
      instance_(std::move(instance)),
      log_(log) {}

Service::~Service() = default;

ServiceStats Service::stats() const {
    ServiceStats s = counters_;
    s.clients = clients_.size();
    s.matches = matches_.size();
    for (const auto& [id, c] : clients_)
        if (c->state == Client::State::Queued || c->state == Client::State::InRoom) ++s.waiting;
    return s;
}

Service::Client* Service::find(ClientId id) {
    auto it = clients_.find(id);
    return it == clients_.end() ? nullptr : it->second.get();
}

std::string Service::ownerOf(const std::string& matchId) const {
    std::size_t dot = matchId.rfind('.');
    return dot == std::string::npos ? std::string() : matchId.substr(0, dot);
}

ClientId Service::connect(const std::string& address, Send send, Close close) {
    if (clients_.size() >= limits_.maxClients) return 0;
    int& count = perAddress_[address];
    if (count >= limits_.connectionsPerAddress) {
        if (count == 0) perAddress_.erase(address);
        return 0;
    }
    ++count;
    auto c = std::make_unique<Client>();
    c->id = nextClient_++;
    c->address = address;
    c->send = std::move(send);
    c->close = std::move(close);
    c->since = c->lastHeard = c->lastSent = now();
    ClientId id = c->id;
    clients_.emplace(id, std::move(c));
    sweep_.push_back(id);
    return id;
}

void Service::sendTo(Client& c, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || !c.send) return;
    c.lastSent = now();
    c.send(bytes.data(), bytes.size());
}

void Service::deliver(const Ticket& to, const std::uint8_t* data, std::size_t size) {
    if (to.instance == instance_) {
        Client* c = find(to.client);
        if (!c || !c->send) return;
        c->lastSent = now();
        c->send(data, size);
        return;
    }
    if (bus_) bus_->publish(to.instance, busMessage('D', {std::to_string(to.client)}, data, size));
}

void Service::deliver(const Ticket& to, const svc::Message& m) {
    std::vector<std::uint8_t> bytes = svc::encode(m);
    deliver(to, bytes.data(), bytes.size());
}

void Service::leaveWaiting(Client& c) {
    if (c.state == Client::State::Queued)
        directory_.withdraw(c.hello.networkVersion, {instance_, c.id});
    if (c.state == Client::State::InRoom) directory_.closeRoom(c.room);
}

void Service::goneFromService(Client& c, bool silent) {
    leaveWaiting(c);
    if (c.state == Client::State::Playing && !c.silenceReported) {
        if (c.owner == instance_)
            sideGone(c.match, c.side, silent);
        else if (bus_)
            bus_->publish(c.owner,
                          busMessage('G', {c.match, std::to_string(c.side), silent ? "1" : "0"}));
    }
}

void Service::drop(ClientId id, svc::Refusal why, bool tell) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    std::unique_ptr<Client> c = std::move(it->second);
    clients_.erase(it);
    ++counters_.refused;
    if (tell) sendTo(*c, svc::encode(refusal(why)));
    if (c->close) c->close();
    goneFromService(*c, why == svc::Refusal::Idle);
    if (--perAddress_[c->address] <= 0) {
        perAddress_.erase(c->address);
        addressBuckets_.erase(c->address);
    }
}

void Service::disconnected(ClientId id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    std::unique_ptr<Client> c = std::move(it->second);
    clients_.erase(it);
    goneFromService(*c, false);
    if (--perAddress_[c->address] <= 0) {
        perAddress_.erase(c->address);
        addressBuckets_.erase(c->address);
    }
}

void Service::receive(ClientId id, const std::uint8_t* data, std::size_t size) {
    Client* c = find(id);
    if (!c) return;
    double t = now();
    if (!c->bucket.take(limits_.clientRate, limits_.clientBurst, t) ||
        !addressBuckets_[c->address].take(limits_.addressRate, limits_.addressBurst, t))
        return drop(id, svc::Refusal::Busy);
    if (size >= 2 && data[1] != wire::kProtocolVersion) return drop(id, svc::Refusal::BadVersion);
    std::optional<svc::Packet> packet = svc::decodeAny(data, size);
    if (!packet) return drop(id, svc::Refusal::BadMessage);
    c->lastHeard = t;
    if (auto* m = std::get_if<svc::Message>(&*packet)) return onService(*c, *m);
    onMatchMessage(*c, std::get<wire::Message>(*packet), data, size);
}

void Service::onService(Client& c, const svc::Message& m) {
    // Clients say one thing to the service itself, once: how they want to be paired.
    if (m.type != svc::Type::Hello || c.state != Client::State::Greeting)
        return drop(c.id, svc::Refusal::BadMessage);
    c.hello = m.hello;
    switch (m.hello.pairing) {
        case svc::Pairing::Quick:
            return startQuick(c.id);
        case svc::Pairing::NewRoom:
            return openRoom(c.id, 0);
        case svc::Pairing::JoinRoom:
            return joinRoom(c.id, m.hello.room);
    }
}

void Service::onMatchMessage(Client& c, const wire::Message& m, const std::uint8_t* data,
                             std::size_t size) {
    using State = Client::State;
    if (m.type == wire::Type::Ping) return;
    if (c.state == State::Done || (c.state == State::Playing && c.silenceReported)) return;
    // A match message from someone in no match goes nowhere: the connection is dropped.
    if (c.state != State::Playing) return drop(c.id, svc::Refusal::BadMessage);
    if (c.owner == instance_) {
        auto it = matches_.find(c.match);
        if (it == matches_.end()) return;
        return refereed(*it->second, c.side, m, data, size);
    }
    if (bus_)
        bus_->publish(c.owner, busMessage('M', {c.match, std::to_string(c.side)}, data, size));
}

void Service::startQuick(ClientId id) {
    Client* c = find(id);
    if (!c) return;
    c->state = Client::State::Queued;
    int version = c->hello.networkVersion;
    directory_.quick(version, {instance_, id}, [this, id, version](std::optional<Ticket> other) {
        Client* me = find(id);
        if (!me || me->state != Client::State::Queued) {
            // Gone meanwhile: the player taken from the queue goes back to it.
            if (other) {
                if (other->instance == instance_)
                    startQuick(other->client);
                else if (bus_)
                    bus_->publish(other->instance,
                                  busMessage('Q', {std::to_string(other->client)}));
            }
            if (me == nullptr) directory_.withdraw(version, {instance_, id});
            return;
        }
        if (!other) {
            svc::Message waiting;
            waiting.type = svc::Type::Waiting;
            sendTo(*me, svc::encode(waiting));
            return;
        }
        if (other->instance == instance_ && other->client == id) return startQuick(id);
        pair(id, *other, true);
    });
}

void Service::openRoom(ClientId id, int attempt) {
    Client* c = find(id);
    if (!c) return;
    std::string code = svc::newRoomCode();
    if (code.empty()) return drop(id, svc::Refusal::Busy);
    c->state = Client::State::Pairing;
    directory_.openRoom(code, {instance_, id}, [this, id, code, attempt](bool opened) {
        Client* me = find(id);
        if (!me || me->state != Client::State::Pairing) {
            if (opened) directory_.closeRoom(code);
            return;
        }
        if (!opened) {
            if (attempt < 4) return openRoom(id, attempt + 1);
            return drop(id, svc::Refusal::Busy);
        }
        me->state = Client::State::InRoom;
        me->room = code;
        me->since = now();
        svc::Message m;
        m.type = svc::Type::RoomCode;
        m.room = code;
        sendTo(*me, svc::encode(m));
    });
}

void Service::joinRoom(ClientId id, const std::string& code) {
    Client* c = find(id);
    if (!c) return;
    // Every try counts against the address, so codes cannot be walked through.
    if (!roomTries_[c->address].take(limits_.roomTryRate, limits_.roomTryBurst, now()))
        return drop(id, svc::Refusal::TooManyTries);
    c->state = Client::State::Pairing;
    directory_.takeRoom(code, [this, id](std::optional<Ticket> owner) {
        Client* me = find(id);
        if (!me || me->state != Client::State::Pairing) return;
        if (!owner) return drop(id, svc::Refusal::NoSuchRoom);
        pair(id, *owner, false);
    });
}

void Service::pair(ClientId joinerId, const Ticket& waiter, bool quick) {
    Client* joiner = find(joinerId);
    if (!joiner) return;
    std::string matchId = instance_ + "." + std::to_string(nextMatch_++);
    svc::Message paired;
    paired.type = svc::Type::Paired;
    if (waiter.instance == instance_) {
        Client* w = find(waiter.client);
        bool waiting =
            w && (w->state == Client::State::Queued || w->state == Client::State::InRoom);
        if (!waiting || w == joiner) {
            if (quick) return startQuick(joinerId);
            return drop(joinerId, svc::Refusal::NoSuchRoom);
        }
        w->state = Client::State::Playing;
        w->match = matchId;
        w->owner = instance_;
        w->side = 0;
        paired.role = svc::Role::Inviter;
        sendTo(*w, svc::encode(paired));
    } else if (bus_) {
        bus_->publish(waiter.instance,
                      busMessage('P', {matchId, std::to_string(waiter.client), "0"}));
        peers_.insert(waiter.instance);
    } else {
        return drop(joinerId, svc::Refusal::NoSuchRoom);
    }
    auto match = std::make_unique<Match>();
    match->id = matchId;
    match->sides[0] = waiter;
    match->sides[1] = {instance_, joinerId};
    match->quick = quick;
    matches_.emplace(matchId, std::move(match));
    setups_.emplace_back(now(), matchId);
    joiner->state = Client::State::Playing;
    joiner->match = matchId;
    joiner->owner = instance_;
    joiner->side = 1;
    paired.role = svc::Role::Invited;
    sendTo(*joiner, svc::encode(paired));
}

void Service::refereed(Match& match, int side, const wire::Message& m, const std::uint8_t* data,
                       std::size_t size) {
    if (match.referee.onMessage(side, m)) {
        ++counters_.relayed;
        deliver(match.sides[1 - side], data, size);
    }
    if (match.referee.decided()) settle(match);
}

void Service::sideGone(const std::string& matchId, int side, bool silent) {
    auto it = matches_.find(matchId);
    if (it == matches_.end() || (side != 0 && side != 1)) return;
    Match& match = *it->second;
    // The waiting player was gone before the pairing reached it: the one who found it
    // waits again instead of being told of a match that never was.
    const Ticket& other = match.sides[1 - side];
    if (!match.referee.invited() && match.quick && side == 0 && other.instance == instance_) {
        ClientId again = other.client;
        matches_.erase(it);
        if (Client* c = find(again)) {
            c->state = Client::State::Greeting;
            startQuick(again);
        }
        return;
    }
    match.referee.onGone(side, silent);
    settle(match);
}

void Service::settle(Match& match) {
    if (match.ending) return;
    std::optional<int> winner = match.referee.winner();
    const char* reason = reasonText(match.referee.reason());
    std::string outcome =
        (winner ? "side" + std::to_string(*winner) : std::string("none")) + " " + reason;
    bool shared = match.sides[0].instance != instance_ || match.sides[1].instance != instance_;
    if (!shared) return finish(match, outcome, true);
    // The other side's instance may have taken this one for gone and told its player there
    // was no result: whichever of the two came first holds, and both players hear that.
    match.ending = true;
    match.outcome = outcome;
    endShared(match);
}

void Service::endShared(const Match& match) {
    std::string matchId = match.id;
    directory_.endMatch(matchId, match.outcome, [this, matchId](std::optional<std::string> held) {
        auto it = matches_.find(matchId);
        if (it == matches_.end()) return;
        // The directory could not be asked: asked again with the next liveness round.
        if (!held) return unended_.push_back(matchId);
        finish(*it->second, *held, false);
    });
}

void Service::finish(Match& match, const std::string& outcome, bool store) {
    bool won = outcome.rfind("side", 0) == 0 && outcome.size() > 4;
    for (int side = 0; side < 2; ++side) {
        const Ticket& t = match.sides[side];
        deliver(t, verdict(outcomeFor(outcome, side)));
        if (t.instance == instance_)
            if (Client* c = find(t.client); c && c->match == match.id)
                c->state = Client::State::Done;
    }
    ++counters_.decided;
    // The directory stored a shared match's winner in the step that ended it.
    if (won && store) directory_.storeResult(match.id, outcome);
    if (log_) {
        std::size_t space = outcome.find(' ');
        std::string why = space == std::string::npos ? std::string() : outcome.substr(space + 1);
        if (won)
            std::fprintf(log_, "result %s winner side%c %s\n", match.id.c_str(), outcome[4],
                         why.c_str());
        else
            std::fprintf(log_, "result %s none %s\n", match.id.c_str(), why.c_str());
        std::fflush(log_);
    }
    matches_.erase(match.id);
}

void Service::fromBus(const std::string& payload) {
    if (payload.empty()) return;
    std::vector<std::string> f;
    std::string rest;
    std::uint64_t number = 0, side = 0;
    switch (payload[0]) {
        case 'P': {  // our waiting player is side 0 of a match refereed elsewhere
            if (!busFields(payload, 3, f, rest) || !parseNumber(f[1], number)) return;
            Client* c = find(number);
            bool waiting =
                c && (c->state == Client::State::Queued || c->state == Client::State::InRoom);
            if (!waiting) {
                if (bus_) bus_->publish(ownerOf(f[0]), busMessage('G', {f[0], "0", "0"}));
                return;
            }
            c->state = Client::State::Playing;
            c->match = f[0];
            c->owner = ownerOf(f[0]);
            c->side = 0;
            peers_.insert(c->owner);
            svc::Message paired;
            paired.type = svc::Type::Paired;
            paired.role = svc::Role::Inviter;
            sendTo(*c, svc::encode(paired));
            return;
        }
        case 'M': {  // a remote side's match message, checked again here
            if (!busFields(payload, 2, f, rest) || !parseNumber(f[1], side) || side > 1) return;
            auto it = matches_.find(f[0]);
            if (it == matches_.end()) return;
            auto bytes = reinterpret_cast<const std::uint8_t*>(rest.data());
            std::optional<wire::Message> m = wire::decode(bytes, rest.size());
            if (!m) return;
            return refereed(*it->second, int(side), *m, bytes, rest.size());
        }
        case 'D': {  // a packet for one of our players
            if (!busFields(payload, 1, f, rest) || !parseNumber(f[0], number)) return;
            Client* c = find(number);
            if (!c) return;
            auto bytes = reinterpret_cast<const std::uint8_t*>(rest.data());
            if (auto m = svc::decode(bytes, rest.size()); m && m->type == svc::Type::Verdict) {
                // A player hears one verdict. A second can come when this instance took the
                // referee's for gone (its liveness lapsed while it was merely slow) and ended
                // the match itself: the player keeps what it was told first.
                if (c->state == Client::State::Done) return;
                c->state = Client::State::Done;
            }
            c->lastSent = now();
            c->send(bytes, rest.size());
            return;
        }
        case 'G': {
            if (!busFields(payload, 3, f, rest) || !parseNumber(f[1], side)) return;
            return sideGone(f[0], int(side), f[2] == "1");
        }
        case 'Q': {
            if (!busFields(payload, 1, f, rest) || !parseNumber(f[0], number)) return;
            Client* c = find(number);
            if (c && c->state == Client::State::Queued) startQuick(number);
            return;
        }
        default:
            return;
    }
}

void Service::instanceDead(const std::string& instance) {
    // The instance that carried one side (or refereed) is gone: the matches refereed here
    // with a side there end with no result, unless one was decided already.
    std::vector<std::string> ended;
    for (auto& [id, match] : matches_)
        if (match->sides[0].instance == instance || match->sides[1].instance == instance)
            ended.push_back(id);
    for (const std::string& id : ended) {
        auto it = matches_.find(id);
        if (it == matches_.end()) continue;
        it->second->referee.abandon();
        settle(*it->second);
    }
    // Our players in matches it refereed: it may have decided one before it went (or it is
    // slow, not gone, and is deciding it now). The directory says which ending holds.
    for (auto& [id, c] : clients_) {
        if (c->state != Client::State::Playing || c->owner != instance || c->claiming) continue;
        c->claiming = true;
        ClientId who = id;
        std::string matchId = c->match;
        directory_.endMatch(
            matchId, "none abandoned", [this, who, matchId](std::optional<std::string> held) {
                Client* me = find(who);
                if (!me || me->match != matchId || me->state != Client::State::Playing) return;
                me->claiming = false;
                // Not known yet: asked again when the instance is next found gone.
                if (!held) {
                    peers_.insert(me->owner);
                    return;
                }
                me->state = Client::State::Done;
                sendTo(*me, svc::encode(verdict(outcomeFor(*held, me->side))));
            });
    }
}

void Service::tick() {
    using State = Client::State;
    double t = now();
    // The clients are looked at a slice per tick, each once in about kSweepSlices ticks, and
    // nothing here walks all the clients or all the matches: every call holds the lock that
    // the connections' threads wait on, and with thousands connected a whole walk was a
    // stall of all of them.
    std::size_t slice = (sweep_.size() + kSweepSlices - 1) / kSweepSlices;
    if (sweepNext_ >= sweep_.size()) {
        sweepNext_ = 0;
        sweepSlice_ = slice;
    }
    // Clients that came during the sweep make its slices bigger, not the sweep longer.
    sweepSlice_ = std::max(sweepSlice_, slice);
    std::size_t sliceEnd = std::min(sweep_.size(), sweepNext_ + sweepSlice_);
    std::vector<std::pair<ClientId, svc::Refusal>> drops;
    std::vector<ClientId> silent;
    std::vector<std::uint8_t> ping = wire::encode({wire::Type::Ping, {}, {}, 0});
    while (sweepNext_ < sliceEnd) {
        ClientId id = sweep_[sweepNext_];
        Client* c = find(id);
        if (!c) {
            // Gone: the last of the list takes its place and is looked at now instead.
            sweep_[sweepNext_] = sweep_.back();
            sweep_.pop_back();
            sliceEnd = std::min(sliceEnd, sweep_.size());
            continue;
        }
        ++sweepNext_;
        double quiet = t - c->lastHeard;
        switch (c->state) {
            case State::Greeting:
                if (t - c->since > limits_.helloWithin) drops.push_back({id, svc::Refusal::Idle});
                break;
            case State::Queued:
            case State::InRoom:
            case State::Pairing:
                if (quiet > 4 * limits_.silenceLimit ||
                    (c->state == State::InRoom && t - c->since > limits_.roomLifetime))
                    drops.push_back({id, svc::Refusal::Idle});
                break;
            case State::Playing:
                if (quiet > limits_.silenceLimit && !c->silenceReported) silent.push_back(id);
                if (quiet > limits_.lingerLimit) drops.push_back({id, svc::Refusal::Idle});
                break;
            case State::Done:
                if (quiet > limits_.lingerLimit) drops.push_back({id, svc::Refusal::Idle});
                break;
        }
        if (t - c->lastSent >= 0.5 && c->state != State::Greeting) sendTo(*c, ping);
    }
    // A silent player stays connected: if it comes back it hears the verdict.
    for (ClientId id : silent) {
        Client* c = find(id);
        if (!c || c->silenceReported) continue;
        goneFromService(*c, true);
        c->silenceReported = true;
    }
    for (auto& [id, why] : drops) drop(id, why);

    // Matches in the order they were made, so only those past the limit are looked at.
    while (!setups_.empty() && t - setups_.front().first > limits_.setupLimit) {
        std::string id = std::move(setups_.front().second);
        setups_.pop_front();
        auto it = matches_.find(id);
        if (it == matches_.end() || it->second->referee.begun()) continue;
        it->second->referee.abandon();
        settle(*it->second);
    }

    if (!bus_ || t - lastLiveness_ < 0.5) return;
    lastLiveness_ = t;
    std::vector<std::string> unended;
    unended.swap(unended_);
    for (const std::string& id : unended)
        if (auto it = matches_.find(id); it != matches_.end()) endShared(*it->second);
    // A copy: an answer given at once may take an instance off the list.
    std::vector<std::string> peers(peers_.begin(), peers_.end());
    for (const std::string& instance : peers) {
        directory_.alive(instance, [this, instance](bool alive) {
            if (alive) {
                suspectSince_.erase(instance);
                return;
            }
            // Two misses in a row, half a second apart, before an instance counts as dead.
            auto [it, first] = suspectSince_.emplace(instance, now());
            if (!first && now() - it->second >= 0.4) {
                suspectSince_.erase(it);
                peers_.erase(instance);
                instanceDead(instance);
            }
        });
    }
}

void Service::directoryBack() {
    for (auto& [id, c] : clients_) {
        if (c->state == Client::State::Queued) {
            ClientId again = id;
            // Queued afresh from the state the directory lost.
            directory_.quick(c->hello.networkVersion, {instance_, again},
                             [this, again](std::optional<Ticket> other) {
                                 Client* me = find(again);
                                 if (!me || me->state != Client::State::Queued || !other) return;
                                 if (other->instance == instance_ && other->client == again) return;
                                 pair(again, *other, true);
                             });
        } else if (c->state == Client::State::InRoom) {
            directory_.openRoom(c->room, {instance_, id}, [](bool) {});
        }
    }
}

}  // namespace matchd
