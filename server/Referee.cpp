#include "server/Referee.h"

namespace matchd {

using host::wire::Type;

std::optional<int> Referee::winner() const {
    if (decision_ == Decision::Won0) return 0;
    if (decision_ == Decision::Won1) return 1;
    return std::nullopt;
}

void Referee::lose(int side, Reason why) {
    if (decided()) return;
    reason_ = why;
    if (!begun_)
        decision_ = Decision::NoResult;
    else
        decision_ = side == 0 ? Decision::Won1 : Decision::Won0;
}

bool Referee::broke(int side) {
    lose(side, Reason::BrokeOrder);
    return false;
}

void Referee::onGone(int side, bool silent) {
    if (side != 0 && side != 1) return;
    lose(side, silent ? Reason::Silent : Reason::Left);
}

void Referee::abandon() {
    if (decided()) return;
    decision_ = Decision::NoResult;
    reason_ = Reason::NeverBegan;
}

bool Referee::onMessage(int side, const host::wire::Message& m) {
    if (side != 0 && side != 1) return false;
    if (m.type == Type::Ping) return false;
    if (decided()) return false;
    switch (m.type) {
        case Type::Invite:
            if (side != 0 || invited_) return broke(side);
            invited_ = true;
            return true;
        case Type::Accept:
            if (side != 1 || !invited_ || begun_) return broke(side);
            begun_ = true;
            return true;
        case Type::Ready:
            if (!begun_ || ready_[side]) return broke(side);
            ready_[side] = true;
            return true;
        case Type::Snapshot:
            // Each screen sends its picture from the moment it is built, while the versus
            // screen is still open.
            if (!begun_) return broke(side);
            return true;
        case Type::Rounds:
            // Rounds are played only once both versus screens have closed, one at a time.
            if (!ready_[0] || !ready_[1] || m.rounds != rounds_[side] + 1) return broke(side);
            rounds_[side] = m.rounds;
            if (m.rounds == host::wire::kMaxRounds) {
                decision_ = side == 0 ? Decision::Won0 : Decision::Won1;
                reason_ = Reason::ThirdRound;
            }
            return true;
        case Type::AllCleared:
            // Only after this side's own third round, which has already decided the match.
            if (rounds_[side] != host::wire::kMaxRounds) return broke(side);
            return false;
        case Type::Leave:
            lose(side, Reason::Left);
            return false;
        case Type::Rematch:
            // The result screen's rematch is not offered; asking is not a fault.
            return false;
        case Type::Ping:
            return false;
    }
    return broke(side);
}

}  // namespace matchd
