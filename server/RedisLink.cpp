/*
 * Carries the service's directory calls and bus messages to Redis without blocking the caller. A
 * call becomes a Command in queue_; the command thread sends what has gathered there, and the
 * answers are posted to the event loop, where the callbacks run under the service's lock. A second
 * thread with its own connection reads this instance's channel and posts each payload to the
 * service. attach() must come before start(), since the heartbeat and the callbacks use service_.
 * stop() joins both threads before it makes a last try at the results still held.
 */
#include "server/RedisLink.h"

#include <hiredis/hiredis.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdio>

namespace matchd {

namespace {

// The key is refreshed every 300 ms and expires after 1200, so a few late refreshes do not make an
// instance look gone, while a dead one disappears within about 1.2 seconds.
constexpr auto kHeartbeat = std::chrono::milliseconds(300);
constexpr const char* kLifetimeMillis = "1200";  // four heartbeats

// Takes the next waiting ticket, or queues this one, in one step: two players arriving at
// two instances at once never both end up waiting.
constexpr const char* kTakeOrQueue =
    "local t = redis.call('LPOP', KEYS[1]) "
    "if t then return t end "
    "redis.call('RPUSH', KEYS[1], ARGV[1]) "
    "return false";

// The first outcome of a shared match holds; a winner that holds is stored with the results
// in the same step, so no result can be stored that the other instance's player was not told.
constexpr const char* kEndMatch =
    "local held = redis.call('GET', KEYS[1]) "
    "if held then return held end "
    "redis.call('SET', KEYS[1], ARGV[1], 'EX', 86400) "
    "if string.sub(ARGV[1], 1, 4) == 'side' then "
    "redis.call('HSETNX', KEYS[2], ARGV[2], ARGV[1]) end "
    "return ARGV[1]";

// A null reply, as from a lost connection, counts as an error. The script's "return false" arrives
// as nil. Types not listed, arrays among them, give a Reply with nothing set.
RedisLink::Reply toReply(redisReply* r) {
    RedisLink::Reply out;
    if (!r) {
        out.error = true;
        return out;
    }
    switch (r->type) {
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_INTEGER:
            out.number = r->integer;
            break;
        case REDIS_REPLY_NIL:
            out.nil = true;
            break;
        case REDIS_REPLY_ERROR:
            out.error = true;
            out.text.assign(r->str, r->len);
            break;
        default:
            break;
    }
    return out;
}

// Waits at most 300 ms for the connection. A failed context is freed here and null returned;
// otherwise the caller owns the context and must free it.
redisContext* connectTo(const std::string& host, int port) {
    timeval timeout{0, 300000};
    redisContext* c = redisConnectWithTimeout(host.c_str(), port, timeout);
    if (c && c->err) {
        redisFree(c);
        return nullptr;
    }
    return c;
}

}  // namespace

RedisLink::RedisLink(boost::asio::io_context& io, std::string host, int port, std::string instance)
    : io_(io),
      host_(std::move(host)),
      port_(port),
      instance_(std::move(instance)),
      heartbeat_(io) {}

RedisLink::~RedisLink() {
    stop();
}

// Eight random bytes as 16 hex digits, or bytes of the steady clock if getrandom fails. The id
// must hold no '/' or newline: tickets are split at the first slash and bus fields at newlines.
std::string RedisLink::newInstanceId() {
    std::uint8_t bytes[8] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != sizeof bytes) {
        auto t = std::chrono::steady_clock::now().time_since_epoch().count();
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = std::uint8_t(t >> (8 * i));
    }
    char text[17];
    // Each call writes two digits and a terminator, which the next call overwrites; the last one
    // lands in text[16].
    for (std::size_t i = 0; i < sizeof bytes; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return text;
}

// Must not be called with the service's lock held: the first heartbeat runs right here, on the
// caller's thread, and takes that lock.
void RedisLink::start() {
    commands_ = std::thread([this] { runCommands(); });
    subscription_ = std::thread([this] { runSubscription(); });
    heartbeat();
}

bool RedisLink::waitSubscribed(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(subscribedMutex_);
    return subscribedChanged_.wait_for(lock, limit, [this] { return subscribed_; });
}

// The flag changes under the mutex so that waitSubscribed() cannot miss it between its check and
// its wait.
void RedisLink::setSubscribed(bool on) {
    {
        std::lock_guard<std::mutex> lock(subscribedMutex_);
        subscribed_ = on;
    }
    subscribedChanged_.notify_all();
}

// The exchange lets the body run once, so the destructor may follow an explicit stop().
void RedisLink::stop() {
    if (stopping_.exchange(true)) return;
    heartbeat_.cancel();
    wake_.notify_all();
    int fd = subscriberFd_.load();
    // The subscription thread may be blocked reading its socket; shutting the socket down ends
    // that read, without which the join could wait forever.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (commands_.joinable()) commands_.join();
    if (subscription_.joinable()) subscription_.join();
    storeLeftovers();
}

// Posts rather than runs the work, so a caller already holding the service's lock does not
// deadlock. The work itself must not take that lock again.
void RedisLink::onLoop(std::function<void()> work) {
    boost::asio::post(io_, [this, work = std::move(work)] {
        std::lock_guard<std::mutex> lock(service_->mutex());
        work();
    });
}

// Refreshes the liveness key, retries results Redis has not taken, then arms the timer for the
// next round. Cancelling the timer passes an error to the handler, which ends the chain.
void RedisLink::heartbeat() {
    command({"SET", "tc:inst:" + instance_, "1", "PX", kLifetimeMillis});
    {
        std::lock_guard<std::mutex> lock(service_->mutex());
        storeUnstored();
    }
    heartbeat_.expires_after(kHeartbeat);
    heartbeat_.async_wait([this](const boost::system::error_code& ec) {
        if (!ec) heartbeat();
    });
}

// Only queues, so it may be called from any thread, with or without the service's lock. The
// callback runs later from the event loop, not inside this call.
void RedisLink::command(std::vector<std::string> args, std::function<void(const Reply&)> done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({std::move(args), std::move(done)});
    }
    wake_.notify_one();
}

// The connection belongs to this thread alone. Commands met by an outage are not queued again:
// their callbacks get an error, and whoever needs the effect must ask again, as storeUnstored()
// does.
void RedisLink::runCommands() {
    redisContext* c = nullptr;
    bool away = false;  // Redis was unreachable since the last connection
    while (!stopping_) {
        std::deque<Command> batch;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The time limit also covers a stop() whose notification falls between the predicate
            // check and the wait, as stop() does not take mutex_.
            wake_.wait_for(lock, std::chrono::milliseconds(200),
                           [this] { return stopping_ || !queue_.empty(); });
            // Taking the whole queue lets the lock go before any network work, so command() is not
            // held up by Redis.
            batch.swap(queue_);
        }
        if (!c) {
            c = connectTo(host_, port_);
            // Only after a failed try or a lost connection; a first connection that succeeds at
            // once has nothing to restore.
            if (c && away) {
                away = false;
                onLoop([this] { service_->directoryBack(); });
            }
        }
        std::vector<Reply> replies(batch.size());
        if (!c) {
            away = true;
            for (Reply& r : replies) r.error = true;
        } else {
            // All the batch at once, then all the answers: one round trip for many commands.
            for (const Command& cmd : batch) {
                std::vector<const char*> argv;
                std::vector<std::size_t> lengths;
                for (const std::string& a : cmd.args) {
                    argv.push_back(a.data());
                    lengths.push_back(a.size());
                }
                // This only formats the command into hiredis's output buffer, so argv and lengths
                // may go out of scope. Explicit lengths let arguments hold zero bytes.
                redisAppendCommandArgv(c, int(argv.size()), argv.data(), lengths.data());
            }
            // Redis answers in the order of the commands, so replies[i] belongs to batch[i].
            for (Reply& r : replies) {
                redisReply* raw = nullptr;
                if (c && redisGetReply(c, reinterpret_cast<void**>(&raw)) == REDIS_OK) {
                    r = toReply(raw);
                    freeReplyObject(raw);
                } else {
                    // One failure fails the rest of the batch: if the third of five answers is
                    // lost, replies 0 and 1 stand and 2 to 4 become errors. Redis may still have
                    // run those commands, so an error does not prove that nothing happened.
                    r.error = true;
                    if (c) {
                        redisFree(c);
                        c = nullptr;
                        away = true;
                    }
                }
            }
        }
        // Commands without a callback drop out; the others share one post, and so one taking of
        // the service's lock, in command order.
        std::vector<std::pair<std::function<void(const Reply&)>, Reply>> answers;
        for (std::size_t i = 0; i < batch.size(); ++i)
            if (batch[i].done) answers.push_back({std::move(batch[i].done), replies[i]});
        if (!answers.empty())
            onLoop([answers = std::move(answers)] {
                for (const auto& [done, reply] : answers) done(reply);
            });
        // Keeps the loop from spinning on a refused connection while commands keep coming.
        if (!c && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (c) redisFree(c);
}

// Needs a connection of its own, because a subscribed one does not take ordinary commands. When
// the connection is lost it connects and subscribes anew.
void RedisLink::runSubscription() {
    const std::string channel = "tc:i:" + instance_;
    while (!stopping_) {
        redisContext* c = connectTo(host_, port_);
        if (!c) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        subscriberFd_ = c->fd;
        // stop() sets stopping_ and then reads subscriberFd_, while here the descriptor is stored
        // and then stopping_ is read. Whichever comes first, one side sees the other and the
        // blocking read ends.
        if (stopping_) ::shutdown(c->fd, SHUT_RDWR);
        redisReply* r = static_cast<redisReply*>(
            redisCommand(c, "SUBSCRIBE %b", channel.data(), channel.size()));
        bool subscribed = r && r->type == REDIS_REPLY_ARRAY;
        if (r) freeReplyObject(r);
        setSubscribed(subscribed);
        while (!stopping_ && r) {
            redisReply* m = nullptr;
            if (redisGetReply(c, reinterpret_cast<void**>(&m)) != REDIS_OK || !m) break;
            // A published message has three parts: kind, channel and payload. A subscription
            // confirmation also has three, but its last is an integer.
            if (m->type == REDIS_REPLY_ARRAY && m->elements == 3 &&
                m->element[2]->type == REDIS_REPLY_STRING) {
                std::string payload(m->element[2]->str, m->element[2]->len);
                onLoop([this, payload = std::move(payload)] { service_->fromBus(payload); });
            }
            freeReplyObject(m);
        }
        setSubscribed(false);
        // Cleared before redisFree() closes the descriptor, since the system may give its number
        // to another connection.
        subscriberFd_ = -1;
        redisFree(c);
    }
}

std::string RedisLink::ticketText(const Ticket& t) {
    return t.instance + "/" + std::to_string(t.client);
}

// Reverses ticketText(): "ab12/7" is client 7 of instance "ab12". The limit of 20 covers the slash
// and 19 digits, and a number of 19 digits still fits in 64 bits.
std::optional<Ticket> RedisLink::parseTicket(const std::string& text) {
    std::size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || text.size() - slash > 20) return std::nullopt;
    Ticket t;
    t.instance = text.substr(0, slash);
    for (std::size_t i = slash + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        t.client = t.client * 10 + std::uint64_t(text[i] - '0');
    }
    return t;
}

// Calls found with a waiting player, or with nothing once this one is queued. An unreadable ticket
// has already left the list, so asking again moves on to the next.
void RedisLink::quick(int networkVersion, const Ticket& self, Found found) {
    std::string key = "tc:q:" + std::to_string(networkVersion);
    command({"EVAL", kTakeOrQueue, "1", key, ticketText(self)},
            [this, networkVersion, self, found](const Reply& r) {
                // Redis away: the player waits; it is queued again when Redis is back.
                if (r.error || r.nil || r.text.empty()) return found(std::nullopt);
                std::optional<Ticket> other = parseTicket(r.text);
                if (!other) return quick(networkVersion, self, found);
                // This instance is plainly alive, so no liveness check is made. The ticket may be
                // the caller's own, which the caller has to check.
                if (other->instance == instance_) return found(other);
                // A ticket left by an instance that has gone is thrown away.
                alive(other->instance, [this, networkVersion, self, found, other](bool up) {
                    if (up) return found(other);
                    quick(networkVersion, self, found);
                });
            });
}

// LREM matches the exact text, so it relies on ticketText() writing a ticket the same way each
// time. The count 0 removes all copies, should the player have been queued twice.
void RedisLink::withdraw(int networkVersion, const Ticket& self) {
    command({"LREM", "tc:q:" + std::to_string(networkVersion), "0", ticketText(self)});
}

// NX makes a code already in use answer nil, so opened gets false for a taken code as well as for
// an error. An unclaimed room expires after 600 seconds.
void RedisLink::openRoom(const std::string& code, const Ticket& owner,
                         std::function<void(bool)> opened) {
    command({"SET", "tc:room:" + code, ticketText(owner), "NX", "EX", "600"},
            [opened](const Reply& r) { opened(!r.error && !r.nil); });
}

// GETDEL reads and removes in one step, so of two players trying one code only one gets the owner.
void RedisLink::takeRoom(const std::string& code, Found found) {
    command({"GETDEL", "tc:room:" + code}, [this, found](const Reply& r) {
        if (r.error || r.nil) return found(std::nullopt);
        std::optional<Ticket> owner = parseTicket(r.text);
        if (!owner || owner->instance == instance_) return found(owner);
        alive(owner->instance, [found, owner](bool up) { found(up ? owner : std::nullopt); });
    });
}

void RedisLink::closeRoom(const std::string& code) {
    command({"DEL", "tc:room:" + code});
}

// The result is recorded before it is sent and leaves unstored_ only on an answer without error.
// The caller must hold the service's lock.
void RedisLink::storeResult(const std::string& match, const std::string& result) {
    unstored_[match] = {result, false};
    storeUnstored();
}

// Passes on the outcome that stands, which need not be the caller's: if "none abandoned" was set
// first, a later "side0 left" gets "none abandoned" back. Nothing is passed when Redis could not
// tell.
void RedisLink::endMatch(const std::string& match, const std::string& outcome,
                         std::function<void(std::optional<std::string>)> held) {
    command({"EVAL", kEndMatch, "2", "tc:end:" + match, "tc:results", outcome, match},
            [held](const Reply& r) {
                if (r.error || r.nil || r.text.empty()) return held(std::nullopt);
                held(r.text);
            });
}

void RedisLink::storeUnstored() {
    for (auto& [match, pending] : unstored_) {
        // A heartbeat may come round while the answer is still on its way; the flag stops a second
        // send.
        if (pending.sending) continue;
        pending.sending = true;
        command({"HSETNX", "tc:results", match, pending.result},
                [this, match = match](const Reply& r) {
                    auto it = unstored_.find(match);
                    if (it == unstored_.end()) return;
                    // Redis away or refusing: kept, and tried again with the next heartbeat.
                    if (r.error)
                        it->second.sending = false;
                    else
                        unstored_.erase(it);
                });
    }
}

// Uses a connection of its own because the command thread has already ended. A result sent earlier
// whose answer was not handled may go out again; HSETNX then leaves the stored one as it is.
void RedisLink::storeLeftovers() {
    if (unstored_.empty()) return;
    // One last try on the way out; what still fails stays only in the operator's log.
    if (redisContext* c = connectTo(host_, port_)) {
        for (auto it = unstored_.begin(); it != unstored_.end();) {
            redisReply* r = static_cast<redisReply*>(
                redisCommand(c, "HSETNX tc:results %b %b", it->first.data(), it->first.size(),
                             it->second.result.data(), it->second.result.size()));
            // An integer 0, meaning the field was already there, counts as stored. At the first
            // failure the loop stops, and the remaining entries are logged below.
            bool stored = r && r->type != REDIS_REPLY_ERROR;
            if (r) freeReplyObject(r);
            if (!stored) break;
            it = unstored_.erase(it);
        }
        redisFree(c);
    }
    for (const auto& [match, pending] : unstored_)
        std::printf("matchd %s: result %s not stored in redis\n", instance_.c_str(), match.c_str());
    std::fflush(stdout);
}

void RedisLink::alive(const std::string& instance, std::function<void(bool)> answer) {
    // Not knowing (Redis away) is not taken for gone.
    command({"EXISTS", "tc:inst:" + instance},
            [answer](const Reply& r) { answer(r.error || r.number == 1); });
}

// The channel name must match the one runSubscription() builds. No callback is given, so the
// sender does not learn whether anyone was listening.
void RedisLink::publish(const std::string& instance, std::string payload) {
    command({"PUBLISH", "tc:i:" + instance, std::move(payload)});
}

}  // namespace matchd
