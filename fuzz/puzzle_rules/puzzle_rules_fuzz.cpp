// libFuzzer target for the puzzle rules on files nobody checked: a stage loaded from a level,
// a board and an extra-piece file, scattered, its pieces turned by a ring angle, and a match
// level grown on the board. Nothing may crash or hang, a stage that loads must stand on
// true cover counts, and one that does not must leave nothing behind.
// Input: mode, stage (2 bytes), round, ring angle (4 bytes, a float), level length, board
// length, then the level bytes, the board bytes and the extra-piece bytes. With the top bit
// of the round byte set, every bad cell byte of the level is first mapped onto an allowed one,
// so that mutations reach the pieces and not only the byte check.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/common/FuzzSupport.h"
#include "game/rules/StageLoader.h"

namespace {

using namespace tc::rules;
using namespace tc::stage;
using tcfuzz::check;
using Bytes = std::vector<std::uint8_t>;

int cellsInsideGrid(const std::vector<GamePiece>& pieces) {
    int n = 0;
    for (const GamePiece& p : pieces)
        for (const Cell& o : p.offsets) n += insideGrid(p.cellPos.x + o.x, p.cellPos.y + o.y);
    return n;
}

int totalCover(const PuzzleGrid& grid) {
    int n = 0;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) n += grid.coverAt({c, r});
    return n;
}

void checkStage(int mode, int stageNumber, const Bytes& level, const Bytes& board,
                const Bytes& fake, float angle) {
    // An empty slice stands for a file that is not there, as the shipped assets have no
    // empty files.
    auto file = [](const Bytes& bytes) {
        return bytes.empty() ? AssetFile{} : AssetFile::of(bytes);
    };
    const AssetReader read = [&](const std::string& name) -> AssetFile {
        if (name == levelFileName(mode, stageNumber)) return file(level);
        if (name == fakePieceFileName(mode, stageNumber)) return file(fake);
        if (name.rfind("board/", 0) == 0) return file(board);
        return {};
    };
    LoadedStage s = loadStage(mode, stageNumber, read);
    check(describe(s.problem) != nullptr, "every problem has a description");
    if (!s.loaded()) {
        check(s.pieces.empty() && totalCover(s.grid) == 0, "a missing stage leaves nothing");
        return;
    }
    check(s.pieces.size() <= std::size_t(kMaxPieces), "at most eleven pieces");
    for (std::size_t i = 0; i < s.pieces.size(); ++i) {
        const GamePiece& p = s.pieces[i];
        check(p.slot == int(i), "slots in order");
        check(!p.offsets.empty(), "no empty piece");
        bool pivot = false;
        for (const Cell& o : p.offsets) pivot = pivot || (o == Cell{0, 0});
        check(pivot, "the pivot is a cell of the piece");
        check(p.answerPos == p.cellPos, "pieces stand solved");
        check(p.fake == (s.hasExtraPiece && i + 1 == s.pieces.size()), "only the last is extra");
    }
    check(totalCover(s.grid) == cellsInsideGrid(s.pieces), "cover counts true after loading");
    // A stage on a board read from its file is one that can be cleared: solved, it is.
    if (s.boardRead && !s.hasExtraPiece)
        check(s.grid.isComplete(s.pieces), "a stage that loads stands cleared when solved");

    std::vector<int> turns;
    if (modeTurnsPieces(mode)) turns = startTurns(stageNumber, int(s.pieces.size()));
    const auto placed = scatterOnGrid(s.grid, s.pieces, turns.empty() ? nullptr : &turns);
    check(placed.size() == s.pieces.size(), "a place answer per piece");
    check(totalCover(s.grid) == cellsInsideGrid(s.pieces), "cover counts true after scatter");
    for (std::size_t i = 0; i < s.pieces.size(); ++i) {
        if (!placed[i]) continue;
        for (const Cell& o : s.pieces[i].offsets) {
            const Cell c{s.pieces[i].cellPos.x + o.x, s.pieces[i].cellPos.y + o.y};
            check(insideGrid(c.x, c.y) && c.y >= 3, "scattered above the kept rows");
        }
    }

    // A ring drag on piece 0, as the screen ends one: lift, turn, drop without a test.
    const RingTurn t = ringTurn(angle);
    check(t.quarterTurns >= 0 && t.quarterTurns <= 3, "ring turns 0..3");
    if (!s.pieces.empty()) {
        s.grid.lift(s.pieces[0]);
        rotatePiece(s.pieces[0], t.clockwise, t.quarterTurns);
        check(s.pieces[0].rotation >= 0 && s.pieces[0].rotation <= 3, "rotation 0..3");
        s.grid.drop(s.pieces[0]);
        check(totalCover(s.grid) == cellsInsideGrid(s.pieces), "cover counts true after a turn");
        bool complete = true;
        for (const GamePiece& p : s.pieces) complete = complete && !p.straddling;
        for (int c = 0; c < kColumns; ++c)
            for (int r = 0; r < kRows; ++r)
                if (s.grid.isBoardCell({c, r})) complete = complete && s.grid.coverAt({c, r}) == 1;
        check(complete == s.grid.isComplete(s.pieces), "the clear test");
    }
}

void checkMatch(const Bytes& boardBytes, int round, unsigned seed) {
    BoardMask board;
    if (!readBoard(boardBytes, board)) return;
    PlatformRand rand(seed);
    const auto made = generateMatchLevel(board, round, rand, 20);
    if (!made) return;
    std::array<int, kMaxPieces> cells{};
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) {
            const std::uint8_t v = made->level.at(c, r);
            if (v == kNoPiece) continue;
            check(board.isBoardCell(c, r), "only board cells are claimed");
            check(v >= kPivotBase && v < kPivotBase + kMaxPieces, "claims carry k + 100");
            ++cells[v - kPivotBase];
        }
    for (int k = 0; k < kMaxPieces; ++k) {
        check(cells[k] != 1, "no piece of one cell");
        check((cells[k] > 0) == (k < round + 4), "round + 4 pieces");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 10) return 0;
    const int mode = data[0] % kModeCount;
    // Signed, so stages below 1 and past the mode's count come up too.
    const int stageNumber = static_cast<std::int16_t>(data[1] | data[2] << 8) % 1100;
    const int round = (data[3] & 0x7F) % 12 - 1;  // -1 and rounds past eleven pieces too
    const bool allowedCells = (data[3] & 0x80) != 0;
    float angle;
    std::memcpy(&angle, data + 4, sizeof angle);
    std::size_t at = 10;
    auto take = [&](std::size_t n) {
        n = std::min(n, size - at);
        Bytes b(data + at, data + at + n);  // exactly sized, so a read past it is caught
        at += n;
        return b;
    };
    Bytes level = take(data[8]);
    if (allowedCells) {
        static constexpr std::uint8_t kAllowed[] = {0,   1,   2,   3,   4,   5,   6,   7,
                                                    8,   9,   10,  99,  100, 101, 102, 103,
                                                    104, 105, 106, 107, 108, 109, 110};
        for (std::size_t i = 4; i < level.size(); ++i)
            if (!isAllowedCellValue(level[i])) level[i] = kAllowed[level[i] % sizeof kAllowed];
    }
    const Bytes board = take(data[9]);
    const Bytes fake = take(size);
    checkStage(mode, stageNumber, level, board, fake, angle);
    checkMatch(board, round, data[1]);
    return 0;
}
