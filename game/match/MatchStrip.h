// The match strip at the top of the puzzle screen in a match: three mini boards a side (the
// player's own on the left, the opponent's on the right), a stamp on each cleared round, a
// cursor over the round being played, and the live mini boards that show the cells covered
// so far. The puzzle screen owns one and calls it from its match hooks.
#pragma once

#include <array>
#include <functional>

namespace eng {
class Node;
class Sprite;
class SpriteBatch;
}  // namespace eng

namespace tc {

class MatchStrip {
public:
    static constexpr int kRounds = 3;

    // Builds the strip: frames in the screen's batch, names and flags on the screen itself.
    // Either may be missing (no atlas): the strip is built without what needs it.
    void build(eng::Node* screen, eng::SpriteBatch* batch);

    // The own live mini board from the board's cover, given whether a grid cell is covered.
    void showOwn(const std::function<bool(int column, int row)>& covered);
    // A received 4-byte snapshot on the opponent's live mini board (bits past the 30 cells
    // are not looked at).
    void showOpponent(const unsigned char* bytes);
    // The own cursor and live cells move to round `clearedRounds`.
    void moveOwnTo(int clearedRounds);
    // The opponent's reported rounds: taken as 0 to 3, and never back down. Stamps and fills
    // the round shown so far and moves to the reported one; true when that is a round still
    // to be played (the caller then forgets the old round's snapshot).
    bool takeOverOpponent(int reportedRounds);

    int shownOpponentRounds() const { return shownOpponentRounds_; }
    eng::Sprite* ownCursor() const { return ownCursor_; }
    eng::Sprite* opponentCursor() const { return opponentCursor_; }
    // Cell (c, r) is element 5c + r.
    const std::array<eng::Sprite*, 30>& ownMiniCells() const { return ownMiniCells_; }
    const std::array<eng::Sprite*, 30>& opponentMiniCells() const { return opponentMiniCells_; }

    // Where things go, in design units.
    static float ownRoundX(int round) { return 37.0f + 75.0f * round; }
    static float opponentRoundX(int round) { return 443.0f - 75.0f * round; }
    static constexpr float kRoundY = 644;

private:
    // The round's 30 cells, filled, and its stamp; `own` picks the side.
    void stampRound(int round, bool own);

    eng::Node* screen_ = nullptr;
    eng::SpriteBatch* batch_ = nullptr;
    eng::Sprite* ownCursor_ = nullptr;
    eng::Sprite* opponentCursor_ = nullptr;
    int shownOpponentRounds_ = 0;
    std::array<eng::Sprite*, 30> ownMiniCells_{};
    std::array<eng::Sprite*, 30> opponentMiniCells_{};
};

}  // namespace tc
