#include "host/desktop/MatchOrder.h"

namespace host {

using wire::Type;
using Verdict = MatchOrder::Verdict;

void MatchOrder::startMatch() {
    phase_ = Phase::Versus;
    winner_.reset();
    sides_ = {};
}

Verdict MatchOrder::next(Side from, const wire::Message& message) {
    PerSide& self = sides_[index(from)];
    const PerSide& peer = sides_[index(other(from))];
    if (phase_ == Phase::Ended) return Verdict::Ignore;
    switch (message.type) {
        case Type::Ping:
            return Verdict::Take;
        case Type::Leave:
            phase_ = Phase::Ended;
            return Verdict::Take;
        case Type::Invite:
            if (phase_ != Phase::Pairing || inviter_) return Verdict::Refuse;
            inviter_ = from;
            return Verdict::Take;
        case Type::Accept:
            // Only the invited side answers, and only an invitation that is there.
            if (phase_ != Phase::Pairing || !inviter_ || *inviter_ == from) return Verdict::Refuse;
            startMatch();
            return Verdict::Take;
        case Type::Ready:
            if (phase_ == Phase::Over) return Verdict::Ignore;
            if (phase_ != Phase::Versus || self.ready) return Verdict::Refuse;
            self.ready = true;
            if (peer.ready) phase_ = Phase::Racing;
            return Verdict::Take;
        case Type::Snapshot:
            // Boards are sent from the moment the match screen is built until it is left.
            return inMatch() ? Verdict::Take : Verdict::Ignore;
        case Type::Rounds:
            // Rounds come one by one, and only once both sides have seen the race begin.
            if (phase_ == Phase::Over) return Verdict::Ignore;
            if (phase_ != Phase::Racing || message.rounds != self.rounds + 1)
                return Verdict::Refuse;
            self.rounds = message.rounds;
            return Verdict::Take;
        case Type::AllCleared:
            // Both may clear their last round within the same moment: the later one is late.
            if (phase_ == Phase::Over) return Verdict::Ignore;
            if (phase_ != Phase::Racing || self.rounds != wire::kMaxRounds) return Verdict::Refuse;
            phase_ = Phase::Over;
            winner_ = from;
            return Verdict::Take;
        case Type::Rematch:
            if (phase_ != Phase::Over) return Verdict::Refuse;
            if (self.rematch) return Verdict::Ignore;
            self.rematch = true;
            if (peer.rematch) startMatch();
            return Verdict::Take;
    }
    return Verdict::Refuse;
}

}  // namespace host
