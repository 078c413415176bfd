// Playing the puzzle screen with the keyboard alone, for players who cannot or will not drag:
// choose a piece, move it cell by cell, turn it, drop it, ask for a hint. Every key ends in
// the same calls a touch makes (pick-up, the drag's snapping and drop test, the drop with its
// clear test and sound, the ring's turn, the hint button), so both ways play by one set of
// rules. The puzzle screen owns one and hands it its key presses.
#pragma once

#include "engine/input/KeyCode.h"

namespace tc {

class GameScene;

class KeyboardPlay {
public:
    static constexpr int kNone = 99;

    explicit KeyboardPlay(GameScene& scene) : scene_(scene) {}

    // Tab: the next piece; 1 to 9 and 0: piece 1 to 10; arrows: move the chosen piece a
    // cell (picking it up first); Enter or Space: drop it; R: turn it (spin and fusion); H:
    // a hint. False for a key that did nothing (another key, a popup open, a touch held).
    bool keyPressed(eng::KeyCode key);
    // A touch is starting: a piece held by the keys is dropped first and the choice is
    // cleared, so the two never hold pieces at once.
    void touchBegan();

    // The slot of the chosen piece (its outline shown), or kNone.
    int chosen() const { return chosen_; }
    // Whether the chosen piece is picked up and moving with the keys.
    bool isHolding() const { return holding_; }

private:
    bool playable() const;
    void choose(int slot);
    void chooseNext();
    void pickUp();
    bool move(int columns, int rows);
    void drop();
    void turn();

    GameScene& scene_;
    int chosen_ = kNone;
    bool holding_ = false;
};

}  // namespace tc
