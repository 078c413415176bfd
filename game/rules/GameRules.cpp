#include "game/rules/GameRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace tc::rules {

using namespace tc::stage;

Cell cellOfPoint(float x, float y) {
    return {static_cast<int>(std::trunc(x - kGridLeft)) / 38, static_cast<int>(std::trunc(y)) / 38};
}

Point centreOfCell(Cell cell) {
    return {38.0f * static_cast<float>(cell.x) + 31.0f, 38.0f * static_cast<float>(cell.y) + 19.0f};
}

int choosePivot(const std::vector<Cell>& offsets) {
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const Cell& c : offsets) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    const Cell centre{(maxX + minX) / 2, (maxY + minY) / 2};
    int best = -1;
    int bestDistance = 99 * 99;  // squared: the screen compares plain distances, same order
    for (int i = 0; i < static_cast<int>(offsets.size()); ++i) {
        if (offsets[i] == centre) return i;
        const int dx = offsets[i].x - centre.x, dy = offsets[i].y - centre.y;
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = i;
        }
    }
    return best;
}

void applyPivotChoice(GamePiece& piece) {
    const int chosen = choosePivot(piece.offsets);
    if (chosen < 0) return;
    const Cell f = piece.offsets[chosen];
    piece.cellPos = {piece.cellPos.x + f.x, piece.cellPos.y + f.y};
    for (Cell& c : piece.offsets) c = {c.x - f.x, c.y - f.y};
}

std::vector<GamePiece> loadPieces(const LevelData& level, const FakePiece* fake) {
    const auto slots = collectPieces(level);
    std::vector<GamePiece> pieces;
    for (int j = 0; j < kMaxPieces; ++j) {
        if (slots[j].pivotBytes == 0) break;
        GamePiece piece;
        piece.slot = j;
        piece.cellPos = {slots[j].pivot.column, slots[j].pivot.row};
        for (const auto& c : slots[j].cells)
            piece.offsets.push_back({c.column - piece.cellPos.x, c.row - piece.cellPos.y});
        pieces.push_back(std::move(piece));
    }
    if (fake) {
        // The extra piece takes the first free slot: slot p when there are p <= 10 real pieces.
        // With all 11 taken it is left out rather than merged into piece 0.
        const int slot = static_cast<int>(pieces.size());
        if (slot <= 10) {
            GamePiece piece;
            piece.slot = slot;
            piece.fake = true;
            piece.cellPos = {2, 2};
            for (int i = 0; i < kFakeFileBytes; ++i)
                if (fake->cells[i]) piece.offsets.push_back({i % kFakeSide - 2, i / kFakeSide - 2});
            pieces.push_back(std::move(piece));
        }
    }
    for (GamePiece& p : pieces) {
        applyPivotChoice(p);
        p.answerPos = p.cellPos;
    }
    return pieces;
}

std::vector<int> startTurns(int stageNumber, int slots, RandomSource& rand) {
    rand.seedWith(static_cast<unsigned>(stageNumber));
    std::vector<int> turns;
    for (int i = 0; i < slots; ++i) turns.push_back(rand.next() % 4);
    return turns;
}

std::vector<int> startTurns(int stageNumber, int slots) {
    PlatformRand rand;
    return startTurns(stageNumber, slots, rand);
}

void turnToStart(std::vector<GamePiece>& pieces, const std::vector<int>& startRotations) {
    for (std::size_t i = 0; i < pieces.size() && i < startRotations.size(); ++i) {
        const int target = ((startRotations[i] % 4) + 4) % 4;
        rotatePiece(pieces[i], true, (target - pieces[i].rotation + 4) % 4);
    }
}

void turnToStart(std::vector<GamePiece>& pieces, int stageNumber, RandomSource& rand) {
    turnToStart(pieces, startTurns(stageNumber, static_cast<int>(pieces.size()), rand));
}

void turnClockwise(GamePiece& piece, int quarterTurns) {
    for (int q = 0; q < ((quarterTurns % 4) + 4) % 4; ++q)
        for (Cell& c : piece.offsets) c = {c.y, -c.x};
}

void rotatePiece(GamePiece& piece, bool clockwise, int quarterTurns) {
    // Nothing for n < 1: a rotation that changed without the cells would no longer say how
    // the piece lies.
    if (quarterTurns < 1) return;
    const int n = quarterTurns % 4;  // four turns change nothing
    piece.rotation = ((clockwise ? n : -n) + piece.rotation % 4 + 4) % 4;
    for (int q = 0; q < n; ++q)
        for (Cell& c : piece.offsets) c = clockwise ? Cell{c.y, -c.x} : Cell{-c.y, c.x};
}

OpeningLayout openStage(int mode, int stageNumber, const LevelData& level, const FakePiece* fake) {
    OpeningLayout layout;
    layout.pieces = loadPieces(level, modeHasFakePiece(mode) ? fake : nullptr);
    layout.turns.assign(layout.pieces.size(), 0);
    if (modeTurnsPieces(mode)) {
        layout.turns = startTurns(stageNumber, static_cast<int>(layout.pieces.size()));
        turnToStart(layout.pieces, layout.turns);
    }
    layout.placed = scatter(layout.pieces);
    return layout;
}

float wrapRingDelta(float a1, float a2) {
    float delta = a2 - a1;
    if (delta > 180.0f) delta -= 360.0f;
    if (delta < -180.0f) delta += 360.0f;
    return delta;
}

RingTurn ringTurn(float angle) {
    RingTurn turn;
    turn.clockwise = angle >= 0.0f;
    // fmod keeps the conversion defined for any float; a non-finite angle turns nothing.
    double whole = std::trunc(std::fabs(static_cast<double>(angle)));
    if (!std::isfinite(whole)) whole = 0.0;
    const int e = static_cast<int>(std::fmod(whole, 360.0));
    int q = (e > 45 ? 1 : 0) + (e > 45 ? e - 45 : e) / 90;
    if (q > 3) q = 0;
    turn.quarterTurns = q;
    return turn;
}

namespace {

struct MatchGrid {
    const BoardMask& board;
    std::array<bool, kCellCount> claimed{};
    std::array<int, kCellCount> claimValue{};
    std::array<bool, kCellCount> visited{};

    bool usable(int c, int r) const { return insideGrid(c, r) && board.isBoardCell(c, r); }

    // One growth step: depth first through the piece's own cells, up, right, down, left, to
    // the first free board cell. The screen keeps one visited list per path; a cell whose
    // search came back empty has no free cell behind it, so one shared list finds the same
    // cell without the exponential walk.
    bool visit(int c, int r, int value) {
        if (!usable(c, r) || visited[cellIndex(c, r)]) return false;
        visited[cellIndex(c, r)] = true;
        if (!claimed[cellIndex(c, r)]) {
            claimed[cellIndex(c, r)] = true;
            claimValue[cellIndex(c, r)] = value;
            return true;
        }
        static constexpr std::array<Cell, 4> kSteps{{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}};
        for (const Cell& d : kSteps) {
            const int nc = c + d.x, nr = r + d.y;
            if (!usable(nc, nr)) continue;
            if (claimed[cellIndex(nc, nr)]) {
                const int w = claimValue[cellIndex(nc, nr)];
                if (w != value && w != value + 100 && value != w + 100) continue;
            }
            if (visit(nc, nr, value)) return true;
        }
        return false;
    }

    bool grow(const Cell& seed, int value) {
        visited.fill(false);
        return visit(seed.x, seed.y, value);
    }
};

}  // namespace

std::optional<MatchLevel> generateMatchLevel(const BoardMask& board, int clearedRounds,
                                             RandomSource& rand, int maxAttempts) {
    std::vector<int> freeCells;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r)
            if (board.isBoardCell(c, r)) freeCells.push_back(kColumns * r + c);
    const int f = static_cast<int>(freeCells.size());
    const int n = clearedRounds + 4;
    // Fewer board cells than pieces can never seed every piece.
    if (clearedRounds < 0 || n > kMaxPieces || f < n) return std::nullopt;
    const int spacing = f / (clearedRounds + 3);

    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        MatchGrid grid{board};
        grid.claimValue.fill(kNoPiece);
        std::vector<std::pair<Cell, int>> seeds;
        for (int k = 0; k < n; ++k) {
            bool placed = false;
            // Bounded, so a board without room for the seeds cannot hang the screen; where a
            // free cell is among the candidates a draw finds it at least one time in six.
            for (int draw = 0; draw < kMatchSeedDraws && !placed; ++draw) {
                const int r = rand.next();
                const int shift = rand.next() % 3;
                int index = (r % 2 == 1) ? k * spacing - shift : k * spacing + shift;
                index = std::clamp(index, 0, f - 1);
                // Free-list numbers count row by row (12r + c) while cells are stored column
                // by column, so the number is read back as the cell (n mod 12, n div 12).
                const int cell = freeCells[index];
                const int c = cell % kColumns, row = cell / kColumns;
                if (board.isBoardCell(c, row) && !grid.claimed[cellIndex(c, row)]) {
                    grid.claimed[cellIndex(c, row)] = true;
                    grid.claimValue[cellIndex(c, row)] = k + 100;
                    seeds.push_back({{c, row}, k + 100});
                    placed = true;
                }
            }
            if (!placed) return std::nullopt;
        }
        std::vector<Cell> seedCells;
        for (const auto& [cell, value] : seeds) seedCells.push_back(cell);
        for (const auto& [cell, value] : seeds) grid.grow(cell, value);
        while (!seeds.empty()) {
            const int i = rand.next() % static_cast<int>(seeds.size());
            if (!grid.grow(seeds[i].first, seeds[i].second)) seeds.erase(seeds.begin() + i);
        }
        MatchLevel out;
        out.seeds = seedCells;
        std::array<int, kMaxPieces> cellsOfPiece{};
        for (int i = 0; i < kCellCount; ++i) {
            out.level.cells[i] = static_cast<std::uint8_t>(grid.claimValue[i] & 0xFF);
            const int piece = pieceOfCellValue(out.level.cells[i]);
            if (piece >= 0 && piece < kMaxPieces) ++cellsOfPiece[piece];
        }
        if (std::find(cellsOfPiece.begin(), cellsOfPiece.end(), 1) != cellsOfPiece.end()) continue;
        out.attempts = attempt;
        return out;
    }
    return std::nullopt;
}

}  // namespace tc::rules
