// The puzzle screen as the built-in player reads it: what a person sees on the board, the
// pieces as the rules see them and where they are drawn, the ring, the buttons it taps, and
// which popup is open. Nothing here changes the game; the player plays by touches alone.
// GameScene implements it; a driver finds it among the running scene's layers.
#pragma once

#include "engine/base/Geometry.h"
#include "game/rules/GameRules.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

namespace tc {

class PuzzleView {
public:
    virtual ~PuzzleView() = default;

    virtual int mode() const = 0;
    virtual int stage() const = 0;
    virtual bool isMatch() const = 0;
    // False for a stage number outside the mode's stages: nothing was loaded.
    virtual bool hasStage() const = 0;
    virtual int usedSlots() const = 0;
    virtual bool isBoardComplete() const = 0;
    // The piece in `slot` as the rules see it (its cell, turn, offsets, solved cell), or
    // null for an empty slot.
    virtual const rules::GamePiece* pieceModel(int slot) const = 0;
    // Where the piece is drawn: its pivot cell's centre, or under the finger while dragged.
    virtual eng::Vec2 piecePosition(int slot) const = 0;
    // Piece cells lying on grid cell (column, row) now; 0 outside the grid.
    virtual int coverAt(int column, int row) const = 0;
    virtual bool isBoardCell(int column, int row) const = 0;
    // The slot last picked up, or 99.
    virtual int selectedPiece() const = 0;
    virtual eng::Sprite* rotateRing() const = 0;
    virtual eng::Sprite* nextButton() const = 0;
    virtual eng::Sprite* refreshButton() const = 0;
    // The popup open on the screen with this tag (game/bridge/PopupTags.h), or null.
    virtual eng::Node* popup(int tag) const = 0;
};

}  // namespace tc
