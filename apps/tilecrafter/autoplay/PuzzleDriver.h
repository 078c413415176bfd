// The built-in player on the puzzle screen: dismisses the mode tip, turns pieces back to the
// level file's orientation with the ring, drags every piece onto its solved cells (moving
// pieces out of the way where they sit on another's place, and the extra piece off the
// board), then leads on through the result popup's next button or the blinking next button
// until the stages asked for are cleared.
#pragma once

#include <vector>

#include "ScreenDriver.h"
#include "engine/base/Geometry.h"

namespace tc {
class PuzzleView;
}  // namespace tc

namespace autoplay {

class PuzzleDriver : public ScreenDriver {
public:
    const char* name() const override { return "puzzle"; }
    bool recognises(const eng::Scene* scene) const override;
    void onScreenShown(Context& ctx) override;
    void plan(Context& ctx) override;

    // Moves a stage may take before the player gives up on it.
    static constexpr int kMoveLimit = 80;

    struct Cell {
        int x = 0, y = 0;
        bool operator==(const Cell&) const = default;
    };
    // A piece as the player sees it.
    struct Piece {
        int slot = 0;
        bool fake = false;
        int rotation = 0;
        Cell pos;     // the cell under its pivot
        Cell answer;  // where its pivot belongs
        std::vector<Cell> offsets;
        eng::Vec2 nodePos;
        bool placed() const { return !fake && rotation == 0 && pos == answer; }
    };

private:
    static const tc::PuzzleView* screen(const Context& ctx);
    void playPieces(Context& ctx, const tc::PuzzleView* gs);
    void onResult(Context& ctx, const tc::PuzzleView* gs);
    void onComplete(Context& ctx, const tc::PuzzleView* gs);
    void reportClear(Context& ctx, const tc::PuzzleView* gs);
    bool isLastStage(const tc::PuzzleView* gs) const;
    // A point on one of the piece's cells that a touch there would pick, if any.
    // With `ignoreRing`, as if the ring were put away.
    bool grabPoint(const tc::PuzzleView* gs, const std::vector<Piece>& pieces, const Piece& p,
                   eng::Vec2& out, bool ignoreRing = false) const;
    // Taps the bare background so the ring goes away; false when it is not shown.
    bool clearRing(Context& ctx, const tc::PuzzleView* gs, const std::vector<Piece>& pieces) const;
    void dragPiece(Context& ctx, const tc::PuzzleView* gs, const std::vector<Piece>& pieces,
                   const Piece& p, Cell to);
    bool turnPiece(Context& ctx, const tc::PuzzleView* gs, const std::vector<Piece>& pieces,
                   const Piece& p);
    bool park(Context& ctx, const tc::PuzzleView* gs, const std::vector<Piece>& pieces,
              const Piece& p, bool offBoardOnly);

    bool reported_ = false;
    bool refreshed_ = false;
    bool resultShot_ = false;
    // The screen's picture waits until the mode tip that may open with it is closed.
    bool screenShotPending_ = false;
    int nextTaps_ = 0;
    int moves_ = 0;
    int tipTaps_ = 0;
    int reviewTaps_ = 0;
};

}  // namespace autoplay
