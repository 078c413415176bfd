/*
 * Links the game to a match service that pairs players and decides the result. Connection events
 * and packets enter through the service functions, and serviceTurn() does the periodic work. Calls
 * from the game are queued under mutex_ and run on the MatchSession in serviceTurn(), because
 * session_ itself is used without a lock and must stay with the thread that runs the service
 * functions. The session exists only once the service reports a pairing. From then on, the
 * session, the verdict and finished_ decide which later events still change the status.
 */
#include "host/desktop/ServiceLink.h"

#include <chrono>
#include <utility>

#include "game/bridge/MessageCodes.h"
#include "host/desktop/MatchLink.h"

namespace host {

namespace {

// In seconds; used only until a session exists.
constexpr double kPingInterval = 0.25;

const char* refusalText(service::Refusal why) {
    switch (why) {
        case service::Refusal::BadVersion:
            return "another protocol version";
        case service::Refusal::NoSuchRoom:
            return "no room has that code";
        case service::Refusal::TooManyTries:
            return "too many wrong room codes, try later";
        case service::Refusal::Busy:
            return "the service is busy";
        case service::Refusal::BadMessage:
            return "a message it did not accept";
        case service::Refusal::Idle:
            return "too long without a word";
    }
    return "unknown";
}

}  // namespace

double ServiceLink::secondsNow() {
    using Clock = std::chrono::steady_clock;
    // Set on the first call, so times count up from about zero. The steady clock does not jump
    // when the system time is changed, which would upset the timeouts.
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool ServiceLink::optionsValid(std::string& error) const {
    // Only joining needs a code from the player; error is left untouched when the options are
    // valid.
    if (options_.pairing == service::Pairing::JoinRoom &&
        !service::isValidRoomCode(options_.room)) {
        error = "\"" + options_.room + "\" is not a room code";
        return false;
    }
    return true;
}

std::string ServiceLink::unreachableText() const {
    return "match service unreachable at " + options_.host + ":" + std::to_string(options_.port);
}

void ServiceLink::cancel() {
    // Only raises a flag. serviceTurn() acts on it, and discards it if a session exists or the
    // link has finished by then.
    cancelling_ = true;
}

std::string ServiceLink::statusText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return statusText_;
}

std::string ServiceLink::roomCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return room_;
}

// Takes no lock, because notice() calls it while holding mutex_, and a std::mutex must not be
// locked again by the same thread.
bool ServiceLink::mayCancel() const {
    Status s = status_.load();
    return s == Status::Waiting || s == Status::RoomOpen || s == Status::Connecting ||
           s == Status::Unreachable;
}

std::string ServiceLink::notice(int* serial) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Filled in even when the text returned is empty. The number grows with each change of status
    // or text, so a caller can spot news without comparing strings.
    if (serial) *serial = serial_;
    Status s = status_.load();
    if (s == Status::Paired || s == Status::Over) return {};
    if (mayCancel()) return statusText_ + " (C: cancel)";
    return statusText_;
}

// The endings that bring neither a win nor a loss; Over is left out because a verdict was given.
bool ServiceLink::gaveUp() const {
    Status s = status_.load();
    return s == Status::Refused || s == Status::Cancelled || s == Status::Lost ||
           s == Status::NoResult;
}

std::optional<service::Outcome> ServiceLink::verdict() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return verdict_;
}

void ServiceLink::setStatus(Status status, std::string text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Repeating the same status and text neither raises the serial nor calls onStatus.
        if (status_ == status && statusText_ == text) return;
        statusText_ = text;
        ++serial_;
        status_ = status;
    }
    // Called after the lock is released, so the callback may itself use statusText(), roomCode()
    // or notice(), which lock the same mutex.
    if (onStatus) onStatus(text);
}

// Work runs in the order posted, at the next serviceTurn(). If there is no session at that point,
// it is discarded.
void ServiceLink::post(std::function<void(MatchSession&)> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
}

// Both steps are needed: before pairing the queued call is discarded, and the flag lets the Paired
// case pass the news on; afterwards the queued call reaches the session.
void ServiceLink::gameCanAsk() {
    canAsk_ = true;
    post([](MatchSession& s) { s.gameCanAsk(); });
}

void ServiceLink::fromGame(int code) {
    post([code](MatchSession& s) { s.fromGame(code); });
    // The game's third round has just gone out; the verdict follows within a network trip
    // and is what the game then shows, even when the other side's third reached the service
    // a moment earlier.
    if (code != tc::msg::out::kAllRoundsCleared) return;
    // Makes serviceTurn() call answerWaitingGame() until the wait is settled.
    gameWaits_ = true;
    // A verdict that came while the game cleared its last round is said again, now that the
    // game has marked its own win: on the desktop it may have come from the link's thread
    // between the game's look at the finished flag and its third round.
    std::optional<service::Outcome> outcome = verdict();
    if (outcome == service::Outcome::Won) core_.receive(tc::msg::in::kMatchWon);
    if (outcome == service::Outcome::Lost) core_.receive(tc::msg::in::kMatchLost);
}

void ServiceLink::answerWaitingGame(double now) {
    // A negative value means the wait has not started, so the time is taken on the first turn
    // after the game's last round.
    if (waitingSince_ < 0) waitingSince_ = now;
    bool told = verdict().has_value();
    // Keeps waiting only while there is no verdict, the link has not given up and the time is not
    // used up. A wait begun at 10.0 runs out once now is more than kVerdictWait past 10.0.
    if (!told && !gaveUp() && now - waitingSince_ <= kVerdictWait) return;
    gameWaits_ = false;
    waitingSince_ = -1;
    // A service that is there but has not answered in time: the game's own word stands,
    // as it would without a referee.
    if (!told && !gaveUp()) core_.receive(tc::msg::in::kMatchWon);
}

void ServiceLink::fromGameRounds(int rounds) {
    post([rounds](MatchSession& s) { s.fromGameRounds(rounds); });
}

void ServiceLink::fromGameSnapshot(const std::array<std::uint8_t, 4>& bytes) {
    // The bytes are captured by value, since the work runs later, when the caller's array may be
    // gone.
    post([bytes](MatchSession& s) { s.fromGameSnapshot(bytes); });
}

void ServiceLink::takeVerdict(service::Outcome outcome) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first verdict stands; a repeated or conflicting one is ignored. The lock ends with
        // this block because setStatus() below takes it again.
        if (verdict_) return;
        verdict_ = outcome;
    }
    if (outcome == service::Outcome::Won) core_.receive(tc::msg::in::kMatchWon);
    if (outcome == service::Outcome::Lost) core_.receive(tc::msg::in::kMatchLost);
    if (outcome == service::Outcome::NoResult)
        setStatus(Status::NoResult, "match ended without a result");
    else
        setStatus(Status::Over, outcome == service::Outcome::Won ? "the service says: won"
                                                                 : "the service says: lost");
}

void ServiceLink::serviceGone(Status status, const std::string& text) {
    connected_ = false;
    // The session hears of the loss in every case. With no verdict, a paired match then finishes
    // as Lost. Before pairing, the given status is shown and finished_ stays false, so cancelling
    // still works. After a verdict or a finish, the status already set is kept.
    if (session_) session_->peerGone();
    if (session_ && !verdict()) {
        // Nobody referees the match any more: it ends without a result.
        finished_ = true;
        setStatus(Status::Lost, text);
    } else if (!session_ && !finished_) {
        setStatus(status, text);
    }
}

void ServiceLink::serviceOpened(double now) {
    connected_ = true;
    // Starting both times here measures silence from this connection, not from an earlier one.
    lastHeard_ = lastSent_ = now;
    service::Message hello;
    hello.type = service::Type::Hello;
    hello.hello.pairing = options_.pairing;
    hello.hello.networkVersion = options_.networkVersion;
    if (options_.pairing == service::Pairing::JoinRoom) hello.hello.room = options_.room;
    transmit(service::encode(hello));
    setStatus(Status::Connecting, "connected to the match service");
}

void ServiceLink::serviceReceived(const std::uint8_t* data, std::size_t size, double now) {
    std::optional<service::Packet> packet = service::decodeAny(data, size);
    // Packets that do not decode do not refresh lastHeard_, so they cannot hold off the silence
    // timeout.
    if (!packet) return;
    lastHeard_ = now;
    if (auto* m = std::get_if<wire::Message>(&*packet)) {
        // Match messages come from the other player by way of the service. Before pairing they are
        // dropped, though they still count as a sign of life.
        if (session_) session_->fromPeer(*m, now);
        return;
    }
    const service::Message& m = std::get<service::Message>(*packet);
    // Once paired, the queue and the room are behind: word of them then is out of order and
    // no news for the player.
    if (session_ && (m.type == service::Type::Waiting || m.type == service::Type::RoomCode)) return;
    switch (m.type) {
        case service::Type::Waiting:
            setStatus(Status::Waiting, "waiting for an opponent");
            break;
        case service::Type::RoomCode: {
            std::lock_guard<std::mutex> lock(mutex_);
            room_ = m.room;
        }
            // Outside the locked block, as setStatus() locks the same mutex. The code is stored
            // first, so whoever sees RoomOpen finds it in roomCode().
            setStatus(Status::RoomOpen, "room code " + m.room);
            break;
        case service::Type::Paired: {
            // A repeated pairing must not replace a session already in play.
            if (session_) break;
            // The start of play is said as well: both versus screens close on this ready.
            MatchSession::Core core = core_;
            // Only the session's copy of the core is wrapped. Verdicts go through core_ directly
            // and do not pass here.
            core.receive = [this](int code) {
                core_.receive(code);
                if (code == tc::msg::in::kReadyForStart)
                    setStatus(Status::Paired, "the race is on");
            };
            session_ = std::make_unique<MatchSession>(
                m.role == service::Role::Inviter ? MatchSession::Role::Connecting
                                                 : MatchSession::Role::Listening,
                std::move(core), [this](const wire::Message& out) { transmit(wire::encode(out)); });
            // The referee setting and the game's readiness are handed over before peerConnected(),
            // so the session already has them when it learns of its opponent.
            session_->setRefereed(true);
            if (canAsk_) session_->gameCanAsk();
            session_->peerConnected(now);
            setStatus(Status::Paired, "opponent found");
            break;
        }
        case service::Type::Verdict:
            takeVerdict(m.outcome);
            break;
        case service::Type::Refused:
            // Set so that when the connection then closes before pairing, serviceGone() leaves
            // Refused on show.
            finished_ = true;
            setStatus(Status::Refused,
                      std::string("refused by the match service: ") + refusalText(m.refusal));
            break;
        case service::Type::Hello:
            break;
    }
}

void ServiceLink::serviceClosed() {
    // connected_ is set only by serviceOpened(), so false here means that this attempt never got
    // through.
    if (!connected_)
        serviceGone(Status::Unreachable, unreachableText());
    else
        serviceGone(Status::Lost, "match service lost");
}

void ServiceLink::serviceTurn(double now) {
    // The exchange clears the request whether or not it is acted on, so a late cancel does not
    // linger.
    if (cancelling_.exchange(false) && !session_ && !finished_) {
        // Marked as finished before hanging up, so a close that follows does not replace Cancelled
        // with a lost connection.
        finished_ = true;
        hangUp();
        setStatus(Status::Cancelled, "cancelled");
    }
    std::vector<std::function<void(MatchSession&)>> work;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The queue is emptied under the lock but run without it, so work that leads back to
        // post() or setStatus() does not deadlock.
        work.swap(queue_);
    }
    if (session_)
        for (auto& w : work) w(*session_);
    if (connected_ && now - lastHeard_ > kServiceSilence) {
        drop();
        // This also clears connected_, so the timeout fires once and the ping below is not sent on
        // a dropped connection.
        serviceGone(Status::Lost, "match service lost");
    }
    if (session_) session_->tick(now);
    if (gameWaits_) answerWaitingGame(now);
    // Keeps the link alive while the player waits for an opponent. After a send at 1.0, the next
    // goes out on the first turn at 1.25 or later.
    if (connected_ && !session_ && now - lastSent_ >= kPingInterval) {
        lastSent_ = now;
        transmit(wire::encode({wire::Type::Ping, {}, {}, 0}));
    }
}

}  // namespace host
