// Which match message may follow which. One MatchOrder follows one pairing of two sides
// through invitation, versus screens, race, result and rematches, fed every message either
// side sends; it tells whether a message fits, is a harmless leftover, or breaks the order.
// Both desktop hosts run it (each feeds its own messages and its peer's), and so can anything
// that stands between two players and relays for them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "host/desktop/MatchWire.h"

namespace host {

class MatchOrder {
public:
    enum class Side : std::uint8_t { First, Second };
    static constexpr Side other(Side s) { return s == Side::First ? Side::Second : Side::First; }

    enum class Phase : std::uint8_t {
        Pairing,  // before the invitation has been accepted
        Versus,   // a match has started; both versus screens are up until both are ready
        Racing,   // both were ready: rounds are played
        Over,     // one side cleared all its rounds first; a rematch may follow
        Ended,    // a side left: nothing more counts
    };

    enum class Verdict : std::uint8_t {
        Take,    // fits the order: act on it
        Ignore,  // a leftover that changes nothing (a snapshot after the result, a late round
                 // of a race already decided, a rematch asked for twice): drop it
        Refuse,  // breaks the order (a round before the race began, a round that skips or
                 // repeats, a result before the last round, a second invitation...): the
                 // match ends as a loss for the sender
    };

    // Checks `message` from `from` against what came before and, when it is taken, moves on.
    Verdict next(Side from, const wire::Message& message);

    // A side counted as gone by the host (silence, a closed link) or a match decided
    // otherwise: nothing that follows counts.
    void end() { phase_ = Phase::Ended; }

    Phase phase() const { return phase_; }
    // Whether a match (versus or race) is being played.
    bool inMatch() const { return phase_ == Phase::Versus || phase_ == Phase::Racing; }
    int rounds(Side s) const { return sides_[index(s)].rounds; }
    bool ready(Side s) const { return sides_[index(s)].ready; }
    // The side whose invitation is pending or was accepted.
    std::optional<Side> inviter() const { return inviter_; }
    // Who cleared all rounds first, once Over.
    std::optional<Side> winner() const { return winner_; }

private:
    struct PerSide {
        bool ready = false;
        int rounds = 0;
        bool rematch = false;
    };
    static constexpr std::size_t index(Side s) { return s == Side::First ? 0 : 1; }
    void startMatch();

    Phase phase_ = Phase::Pairing;
    std::optional<Side> inviter_;
    std::optional<Side> winner_;
    std::array<PerSide, 2> sides_{};
};

}  // namespace host
