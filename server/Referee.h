// The referee of one match between two sides, as plain logic: it is shown every match
// message in the order the service relays them and says whether to pass each on, and it
// decides the match once, for one side, from that order alone. Side 0 is the inviter, side
// 1 the invited. The first valid third round wins; a side that leaves, goes silent or breaks
// the order of the exchange loses once the match has begun; before that the match ends with
// no result. A decision is final: nothing can make a second winner.
#pragma once

#include <array>
#include <optional>

#include "host/desktop/MatchWire.h"

namespace matchd {

class Referee {
public:
    enum class Decision { Open, Won0, Won1, NoResult };
    // Why the match was decided (for the operator's log).
    enum class Reason { None, ThirdRound, Left, Silent, BrokeOrder, NeverBegan };

    // Whether to pass the message on to the other side. Pings are never passed on, nor
    // anything once the match is decided.
    bool onMessage(int side, const host::wire::Message& message);
    // The side left (closed, lost its connection) or fell silent past the limit.
    void onGone(int side, bool silent);
    // The match never began (the invitation was not answered in time), or the service
    // that carried a side is gone: no result.
    void abandon();

    Decision decision() const { return decision_; }
    Reason reason() const { return reason_; }
    bool decided() const { return decision_ != Decision::Open; }
    // Whether the invitation was accepted (from then on a fault loses the match).
    bool begun() const { return begun_; }
    // Whether the inviter's card has gone out.
    bool invited() const { return invited_; }
    // The winning side, once there is one.
    std::optional<int> winner() const;

private:
    void lose(int side, Reason why);
    bool broke(int side);

    Decision decision_ = Decision::Open;
    Reason reason_ = Reason::None;
    bool invited_ = false, begun_ = false;
    std::array<bool, 2> ready_{false, false};
    std::array<int, 2> rounds_{0, 0};
};

}  // namespace matchd
