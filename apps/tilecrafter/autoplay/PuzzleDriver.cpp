/*
 * Clears puzzle stages by making one small decision per plan(): close a popup, report a clear, or
 * queue a single turn, drag or tap. The pieces are not remembered between calls but read afresh
 * from the PuzzleView, so each choice rests on what the last gesture really did. Pieces are first
 * turned upright, then dragged to their answers, with blockers parked out of the way. Counters
 * limit the attempts, so a screen that stops responding ends the run with a reason instead of
 * looping.
 */
#include "PuzzleDriver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/bridge/PopupTags.h"
#include "game/format/GameMode.h"
#include "game/format/StageFormat.h"
#include "game/puzzle/PuzzleView.h"

using tc::PuzzleView;
using tc::stage::kColumns;
using tc::stage::kRows;

namespace autoplay {

namespace {

constexpr float kCell = 38;
constexpr float kRingGrab = 68;  // inside the ring picture, outside the hole touches pass
constexpr float kRingHalf = 80;
constexpr float kRingHole = 55;
const eng::Vec2 kResultNext{340, 145};
const eng::Vec2 kModeTipOk{240, 226};
const eng::Vec2 kReviewClose{438, 332};
constexpr int kTagReviewPrompt = tc::popup_tag::kReviewPrompt;
constexpr int kTagResult = tc::popup_tag::kResult;
constexpr int kTagVersus = tc::popup_tag::kVersus;
constexpr int kTagModeTip = tc::popup_tag::kModeTip;

eng::Vec2 centreOf(PuzzleDriver::Cell c) {
    tc::rules::Point p = tc::rules::centreOfCell({c.x, c.y});
    return {p.x, p.y};
}

bool inside(int x, int y) {
    return x >= 0 && x < kColumns && y >= 0 && y < kRows;
}

bool onScreen(eng::Vec2 p) {
    return p.x > 4 && p.x < 476 && p.y > 4 && p.y < 796;
}

std::vector<PuzzleDriver::Piece> readPieces(const PuzzleView* gs) {
    std::vector<PuzzleDriver::Piece> out;
    for (int slot = 0; slot < gs->usedSlots(); ++slot) {
        const tc::rules::GamePiece* model = gs->pieceModel(slot);
        if (!model) continue;
        PuzzleDriver::Piece p;
        p.slot = slot;
        p.fake = model->fake;
        p.rotation = model->rotation;
        p.pos = {model->cellPos.x, model->cellPos.y};
        p.answer = {model->answerPos.x, model->answerPos.y};
        p.nodePos = gs->piecePosition(slot);
        for (const tc::rules::Cell& o : model->offsets) p.offsets.push_back({o.x, o.y});
        out.push_back(std::move(p));
    }
    return out;
}

// The offsets turned back to the level file's orientation.
std::vector<PuzzleDriver::Cell> upright(const PuzzleDriver::Piece& p) {
    std::vector<PuzzleDriver::Cell> cells = p.offsets;
    // rotation counts quarter turns anticlockwise and each pass here makes one clockwise: rotation
    // 3 needs 1 pass, which takes the offset (0, 1) to (1, 0). The % 4 keeps rotation 0 at no
    // passes.
    for (int q = 0; q < (4 - p.rotation) % 4; ++q)
        for (auto& c : cells) c = {c.y, -c.x};
    return cells;
}

// How many of the piece's own cells lie on grid cell (x, y).
int ownCover(const PuzzleDriver::Piece& p, int x, int y) {
    int n = 0;
    for (const auto& o : p.offsets)
        if (p.pos.x + o.x == x && p.pos.y + o.y == y) ++n;
    return n;
}

bool freeFor(const PuzzleView* gs, const PuzzleDriver::Piece& p, int x, int y) {
    // The piece's own cells are taken off the count, so it may move to a place overlapping where
    // it lies now. Bounds are tested first, so coverAt() is not asked about a cell outside the
    // grid.
    return inside(x, y) && gs->coverAt(x, y) - ownCover(p, x, y) == 0;
}

}  // namespace

const PuzzleView* PuzzleDriver::screen(const Context& ctx) {
    eng::Scene* scene = ctx.scene();
    if (!scene) return nullptr;
    for (eng::Node* child : scene->getChildren())
        if (auto* gs = dynamic_cast<const PuzzleView*>(child)) return gs;
    return nullptr;
}

bool PuzzleDriver::recognises(const eng::Scene* scene) const {
    if (!scene) return false;
    for (eng::Node* child : scene->getChildren())
        if (dynamic_cast<const PuzzleView*>(child)) return true;
    return false;
}

void PuzzleDriver::onScreenShown(Context& ctx) {
    // These are kept per screen, so each new stage gets its full number of tries; the total of
    // clears lives in the context and carries on.
    reported_ = refreshed_ = resultShot_ = false;
    nextTaps_ = moves_ = tipTaps_ = reviewTaps_ = 0;
    screenShotPending_ = true;
    // A match's screen opens under the versus card, which stays for seconds: its picture is
    // taken at once and says so.
    if (const PuzzleView* gs = screen(ctx); gs && gs->popup(kTagVersus)) {
        char name[56];
        std::snprintf(name, sizeof name, "puzzle-%s-%d-versus", tc::modeName(gs->mode()),
                      gs->stage());
        ctx.screenshot(name);
        screenShotPending_ = false;
    }
    ctx.wait(0.4);
}

bool PuzzleDriver::isLastStage(const PuzzleView* gs) const {
    return gs->stage() >= tc::stage::stageCount(gs->mode());
}

void PuzzleDriver::reportClear(Context& ctx, const PuzzleView* gs) {
    if (reported_) return;
    reported_ = true;
    ++ctx.cleared();
    char line[48];
    std::snprintf(line, sizeof line, "cleared %s %d", tc::modeName(gs->mode()), gs->stage());
    ctx.report(line);
}

void PuzzleDriver::plan(Context& ctx) {
    const PuzzleView* gs = screen(ctx);
    if (!gs) return;
    // The tip is closed before the stage picture is taken, so that one shows the board without it.
    // Five taps are tried; the sixth plan() that still finds the tip fails.
    if (gs->popup(kTagModeTip)) {
        if (tipTaps_ == 0) ctx.screenshot("mode-tip");
        if (++tipTaps_ > 5) return ctx.fail("the mode tip does not close");
        ctx.tap(kModeTipOk);
        ctx.wait(0.5);
        return;
    }
    if (screenShotPending_) {
        char name[48];
        std::snprintf(name, sizeof name, "puzzle-%s-%d", tc::modeName(gs->mode()), gs->stage());
        ctx.screenshot(name);
        screenShotPending_ = false;
    }
    if (gs->popup(kTagResult)) return onResult(ctx, gs);
    if (!gs->hasStage() || gs->usedSlots() == 0) {
        char why[64];
        std::snprintf(why, sizeof why, "%s stage %d has no pieces", tc::modeName(gs->mode()),
                      gs->stage());
        return ctx.fail(why);
    }
    if (gs->isBoardComplete()) return onComplete(ctx, gs);
    // Counts decisions rather than pieces placed: a turn, a parking move or a tap that hides the
    // ring each use one up.
    if (++moves_ > kMoveLimit) return ctx.fail("too many moves without clearing the stage");
    playPieces(ctx, gs);
}

void PuzzleDriver::onResult(Context& ctx, const PuzzleView* gs) {
    eng::Node* popup = gs->popup(kTagResult);
    if (popup && popup->getChildByTag(kTagReviewPrompt)) {
        // The review prompt over the result of classic stage 30: a player closes it.
        if (reviewTaps_ == 0) ctx.screenshot("review-prompt");
        if (++reviewTaps_ > 5) return ctx.fail("the review prompt does not close");
        ctx.tap(kReviewClose);
        ctx.wait(0.5);
        return;
    }
    // Three passes from here: report the clear, take the picture, then finish or press next.
    if (!reported_) {
        reportClear(ctx, gs);
        ctx.wait(0.5);
        return;
    }
    if (!resultShot_) {
        ctx.screenshot("result");
        resultShot_ = true;
        ctx.wait(1.6);  // the banner has gone and the buttons are in
        return;
    }
    if (ctx.cleared() >= ctx.settings().stages || isLastStage(gs)) return ctx.finish();
    if (++nextTaps_ > 3) return ctx.fail("the result popup's next button does not lead on");
    ctx.tap(kResultNext);
    ctx.wait(1.0);
}

void PuzzleDriver::onComplete(Context& ctx, const PuzzleView* gs) {
    // A stage cleared before opens solved: scatter it first, as a player replaying it would.
    if (moves_ == 0 && !refreshed_ && gs->refreshButton()) {
        // moves_ is 0 only while no move has been chosen on this screen, and it stays 0 here, so
        // refreshed_ is what stops a second scattering.
        refreshed_ = true;
        ctx.tap(gs->refreshButton()->getPosition());
        ctx.wait(0.4);
        return;
    }
    reportClear(ctx, gs);
    if (ctx.cleared() >= ctx.settings().stages || !gs->nextButton()) return ctx.finish();
    if (++nextTaps_ > 3) return ctx.fail("the next button does not lead on");
    ctx.tap(gs->nextButton()->getPosition());
    ctx.wait(1.0);
}

// Finds the centre of a cell by which a touch would pick up p and not another piece. ignoreRing
// leaves the ring out of account, which lets playPieces() ask whether p could be reached without
// it. `out` is written only on success.
bool PuzzleDriver::grabPoint(const PuzzleView* gs, const std::vector<Piece>& pieces, const Piece& p,
                             eng::Vec2& out, bool ignoreRing) const {
    const eng::Sprite* ring = gs->rotateRing();
    bool ringShown = ring && ring->isVisible() && !ignoreRing;
    for (const Cell& o : p.offsets) {
        eng::Vec2 at = p.nodePos + eng::Vec2(float(o.x), float(o.y)) * kCell;
        if (!onScreen(at)) continue;
        bool clash = false;
        for (const Piece& q : pieces) {
            // Equal z-orders: the piece built first (the lower slot) takes the touch.
            if (q.slot >= p.slot) continue;
            for (const Cell& k : q.offsets) {
                eng::Vec2 c = q.nodePos + eng::Vec2(float(k.x), float(k.y)) * kCell;
                // Any overlap of the two cell squares counts, while cells exactly 38 apart only
                // touch and do not: a distance of 19 on both axes clashes.
                if (std::fabs(c.x - at.x) < kCell && std::fabs(c.y - at.y) < kCell) clash = true;
            }
        }
        if (ringShown) {
            eng::Vec2 d = at - ring->getPosition();
            // Touches pass through the hole, so only points 54 or more from the centre are lost.
            // With the ring centred on the piece, a cell at offset (1, 1) is 53.7 away and can be
            // grabbed; one at (2, 0) is 76 away and cannot.
            bool onRing = std::fabs(d.x) < kRingHalf && std::fabs(d.y) < kRingHalf &&
                          d.distance({0, 0}) >= kRingHole - 1;
            if (onRing) clash = true;
        }
        if (clash) continue;
        out = at;
        return true;
    }
    return false;
}

// Queues one tap to hide the ring and returns true, so the caller must stop and let the next
// plan() see the result. False means the ring was not shown or no bare cell was found.
bool PuzzleDriver::clearRing(Context& ctx, const PuzzleView* gs,
                             const std::vector<Piece>& pieces) const {
    const eng::Sprite* ring = gs->rotateRing();
    if (!ring || !ring->isVisible()) return false;
    // A tap on the bare background puts the ring away.
    for (int y = kRows - 1; y >= 2; --y) {
        for (int x = 0; x < kColumns; ++x) {
            eng::Vec2 at = centreOf({x, y});
            eng::Vec2 d = at - ring->getPosition();
            if (std::fabs(d.x) < kRingHalf + 2 && std::fabs(d.y) < kRingHalf + 2) continue;
            bool covered = false;
            for (const Piece& q : pieces)
                for (const Cell& k : q.offsets) {
                    eng::Vec2 c = q.nodePos + eng::Vec2(float(k.x), float(k.y)) * kCell;
                    if (std::fabs(c.x - at.x) < kCell && std::fabs(c.y - at.y) < kCell)
                        covered = true;
                }
            if (covered) continue;
            ctx.tap(at);
            ctx.wait(0.05);
            return true;
        }
    }
    return false;
}

void PuzzleDriver::dragPiece(Context& ctx, const PuzzleView* gs, const std::vector<Piece>& pieces,
                             const Piece& p, Cell to) {
    eng::Vec2 grab;
    if (!grabPoint(gs, pieces, p, grab)) {
        if (clearRing(ctx, gs, pieces)) return;
        return ctx.fail("no free cell to pick a piece up by");
    }
    // The finger moves by the same shift as the piece's origin, so any cell will do to grab it by.
    // 8 cells are 304 units and take 12 steps; short drags still get 6.
    eng::Vec2 shift = centreOf(to) - p.nodePos;
    int steps = std::max(6, static_cast<int>(shift.distance({0, 0}) / 24));
    ctx.drag(grab, grab + shift, steps);
    ctx.wait(ctx.settings().humanPace ? 0.4 : 0.05);
}

// Turns p upright over two or more calls when the ring is not on it yet: the first only taps the
// piece, and the arc follows on a later plan(). True means a gesture was queued.
bool PuzzleDriver::turnPiece(Context& ctx, const PuzzleView* gs, const std::vector<Piece>& pieces,
                             const Piece& p) {
    const eng::Sprite* ring = gs->rotateRing();
    if (!ring) return false;
    bool ringOnPiece = ring->isVisible() && gs->selectedPiece() == p.slot &&
                       ring->getPosition().distance(p.nodePos) < 1;
    if (!ringOnPiece) {
        // Picking the piece up and putting it down where it lies brings the ring to it.
        eng::Vec2 grab;
        if (!grabPoint(gs, pieces, p, grab)) return clearRing(ctx, gs, pieces);
        ctx.tap(grab);
        ctx.wait(ctx.settings().humanPace ? 0.3 : 0.05);
        return true;
    }
    int clockwise = (4 - p.rotation) % 4;
    // Three quarter turns clockwise are made as one anticlockwise: rotation 1 gives clockwise 3
    // and a turn of -90, rotation 2 gives 180, rotation 3 gives 90.
    float turn = clockwise == 3 ? -90.0f : 90.0f * float(clockwise);
    eng::Vec2 centre = ring->getPosition();
    for (float from : {0.0f, 90.0f, 270.0f, 180.0f, 45.0f, 315.0f, 135.0f, 225.0f}) {
        eng::Vec2 start =
            centre +
            eng::Vec2(std::sin(from * 0.0174533f), std::cos(from * 0.0174533f)) * kRingGrab;
        if (!onScreen(start)) continue;
        ctx.arc(centre, kRingGrab, from, turn);
        ctx.wait(ctx.settings().humanPace ? 0.4 : 0.05);
        return true;
    }
    return false;
}

// Moves p to the cheapest free place on the grid: 1000 for each cell another piece still needs, 10
// for each board cell, 1 for each row or column moved. Three cells on ordinary board cells 6 steps
// away cost 36, so a place off the board 20 steps away wins with 20. offBoardOnly rules board
// cells out altogether. False means nothing fits, and no gesture is queued.
bool PuzzleDriver::park(Context& ctx, const PuzzleView* gs, const std::vector<Piece>& pieces,
                        const Piece& p, bool offBoardOnly) {
    // Cells other pieces still have to go to.
    std::vector<bool> wanted(tc::stage::kCellCount, false);
    for (const Piece& q : pieces) {
        if (q.fake || q.placed() || q.slot == p.slot) continue;
        // The upright shape is marked, since a piece is turned back before it goes to its answer.
        for (const Cell& o : upright(q)) {
            int x = q.answer.x + o.x, y = q.answer.y + o.y;
            if (inside(x, y)) wanted[x * kRows + y] = true;
        }
    }
    std::vector<Cell> turnedBack = upright(p);
    long best = -1;
    Cell bestAt;
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            // Staying put would cost no distance and change nothing, so the same choice could come
            // up again until kMoveLimit.
            if (x == p.pos.x && y == p.pos.y) continue;
            bool fits = true;
            long score = 0;
            for (const Cell& o : p.offsets) {
                int cx = x + o.x, cy = y + o.y;
                if (!freeFor(gs, p, cx, cy)) {
                    fits = false;
                    break;
                }
                bool board = gs->isBoardCell(cx, cy);
                if (board && offBoardOnly) fits = false;
                if (wanted[cx * kRows + cy]) score += 1000;
                if (board) score += 10;
            }
            // A piece still to be turned must not end up turning past the grid's top.
            if (!p.fake && p.rotation != 0)
                for (const Cell& o : turnedBack)
                    if (y + o.y >= kRows) fits = false;
            if (!fits) continue;
            score += std::abs(x - p.pos.x) + std::abs(y - p.pos.y);
            if (best < 0 || score < best) {
                best = score;
                bestAt = {x, y};
            }
        }
    }
    if (best < 0) return false;
    dragPiece(ctx, gs, pieces, p, bestAt);
    return true;
}

// Settles on one action per call and returns; the loops below stand in order of preference, and
// each is reached only when the ones before it found nothing to do.
void PuzzleDriver::playPieces(Context& ctx, const PuzzleView* gs) {
    std::vector<Piece> pieces = readPieces(gs);

    // First turn every piece back to the level file's orientation: the one the ring is on,
    // then any that can be picked up to bring the ring to it.
    const eng::Sprite* ring = gs->rotateRing();
    auto needsTurn = [&](const Piece& p) { return !p.fake && p.rotation != 0; };
    // A piece turns around its origin, which can push cells above the top row: an origin in row
    // kRows - 1 with an upright offset of y = 1 would reach kRows. Such a piece is first parked
    // elsewhere, at a place where park() has checked the turned shape.
    auto tooHigh = [&](const Piece& p) {
        for (const Cell& o : upright(p))
            if (p.pos.y + o.y >= kRows) return true;
        return false;
    };
    for (const Piece& p : pieces) {
        bool ringOnPiece = ring && ring->isVisible() && gs->selectedPiece() == p.slot &&
                           ring->getPosition().distance(p.nodePos) < 1;
        if (needsTurn(p) && ringOnPiece && !tooHigh(p) && turnPiece(ctx, gs, pieces, p)) return;
    }
    eng::Vec2 grab;
    for (const Piece& p : pieces) {
        if (!needsTurn(p)) continue;
        if (tooHigh(p)) {
            if (grabPoint(gs, pieces, p, grab) && park(ctx, gs, pieces, p, false)) return;
            continue;
        }
        if (grabPoint(gs, pieces, p, grab) && turnPiece(ctx, gs, pieces, p)) return;
    }
    // A piece that can be grabbed once the ring is left out of account may be held up only by the
    // ring, so that is put away.
    for (const Piece& p : pieces)
        if (needsTurn(p) && grabPoint(gs, pieces, p, grab, true) && clearRing(ctx, gs, pieces))
            return;

    // p.offsets is already the upright shape when this is asked, since the loop below skips pieces
    // that are still turned.
    auto targetFree = [&](const Piece& p) {
        for (const Cell& o : p.offsets)
            if (!freeFor(gs, p, p.answer.x + o.x, p.answer.y + o.y)) return false;
        return true;
    };
    for (const Piece& p : pieces) {
        if (p.fake || p.placed() || p.rotation != 0) continue;
        if (targetFree(p) && grabPoint(gs, pieces, p, grab))
            return dragPiece(ctx, gs, pieces, p, p.answer);
    }
    // Every piece left sits on another's place, or has one sitting on its own: move one away.
    for (const Piece& p : pieces) {
        if (p.fake || p.placed()) continue;
        for (const Cell& o : p.offsets) {
            int x = p.answer.x + o.x, y = p.answer.y + o.y;
            for (const Piece& b : pieces) {
                if (b.slot == p.slot || b.placed() || ownCover(b, x, y) == 0) continue;
                if (grabPoint(gs, pieces, b, grab) && park(ctx, gs, pieces, b, false)) return;
            }
        }
    }
    // Only the extra piece is left: it belongs wholly off the board.
    for (const Piece& p : pieces)
        if (p.fake && grabPoint(gs, pieces, p, grab) && park(ctx, gs, pieces, p, true)) return;
    // Pieces lie on top of each other, or the ring is in the way: move whatever can be taken.
    if (clearRing(ctx, gs, pieces)) return;
    for (const Piece& p : pieces)
        if (!p.placed() && grabPoint(gs, pieces, p, grab) && park(ctx, gs, pieces, p, false))
            return;
    // Every loop came up empty and no gesture is queued, so another call would face the same
    // pieces.
    ctx.fail("no move leads on");
}

}  // namespace autoplay
