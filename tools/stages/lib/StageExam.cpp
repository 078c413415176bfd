#include "tools/stages/lib/StageExam.h"

#include <algorithm>
#include <map>
#include <set>

#include "tools/stages/lib/StageReader.h"
#include "tools/stages/lib/StageRules.h"

namespace tc::stagetools {

using namespace tc::stage;

std::vector<SolvedPiece> solvedPieces(const LevelData& level) {
    std::vector<SolvedPiece> out;
    for (const LevelPiece& p : collectPieces(level)) {
        if (p.cells.empty()) break;
        SolvedPiece s;
        for (const auto& c : p.cells) s.cells.push_back({c.column, c.row});
        out.push_back(std::move(s));
    }
    return out;
}

Shape fakeShape(const FakePiece& fake) {
    Shape s;
    for (int i = 0; i < kFakeFileBytes; ++i)
        if (fake.cells[i]) s.push_back({i % kFakeSide, i / kFakeSide});
    return normalized(s);
}

std::vector<Cell> boardCells(const BoardMask& board) {
    std::vector<Cell> cells;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r)
            if (board.isBoardCell(c, r)) cells.push_back({c, r});
    return cells;
}

CoverProblem coverProblem(int mode, const BoardMask& board, const std::vector<Shape>& pieces,
                          const Shape* extra) {
    CoverProblem problem;
    problem.board = boardCells(board);
    problem.turns = turnsOfMode(mode);
    const bool optional = extra != nullptr;
    std::map<Shape, int> typeOf;
    auto add = [&](const Shape& s) {
        const Shape key = canonical(s, problem.turns);
        auto it = typeOf.find(key);
        if (it != typeOf.end()) {
            ++problem.pieces[it->second].count;
            return;
        }
        typeOf[key] = static_cast<int>(problem.pieces.size());
        problem.pieces.push_back({normalized(s), 1, !optional, {}});
    };
    for (const Shape& s : pieces) add(s);
    if (extra) add(*extra);
    return problem;
}

StageExam examineStage(int mode, int stageNumber, const StageFiles& files, std::uint64_t cap) {
    StageExam exam;
    auto fault = [&](std::string text) { exam.faults.push_back(std::move(text)); };
    const std::vector<SolvedPiece> solved = solvedPieces(files.level);
    exam.pieces = static_cast<int>(solved.size());
    exam.boardCells = files.board.boardCellCount();
    const bool hasExtra = modeHasFakePiece(mode);
    if (hasExtra && !files.fake) fault("the extra piece is missing");
    const std::optional<Shape> extra =
        hasExtra && files.fake ? std::optional<Shape>(fakeShape(*files.fake)) : std::nullopt;

    // The solution itself: every board cell covered once, nothing off the board.
    std::vector<int> cover(kCellCount, 0);
    for (const SolvedPiece& p : solved)
        for (const Cell& c : p.cells) ++cover[cellIndex(c.x, c.y)];
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            const int n = cover[cellIndex(c, r)];
            if (files.board.isBoardCell(c, r) && n != 1) {
                fault("board cell (" + std::to_string(c) + ", " + std::to_string(r) +
                      ") is not covered by the solution");
            } else if (!files.board.isBoardCell(c, r) && n != 0) {
                fault("solution cell (" + std::to_string(c) + ", " + std::to_string(r) +
                      ") lies off the board");
            }
        }
    }
    if (!exam.faults.empty()) return exam;

    std::vector<Shape> shapes;
    for (const SolvedPiece& p : solved) shapes.push_back(p.shape());

    // Covers under the mode's rule, up to the cap; the search effort is the difficulty. The
    // effort is counted by the plain search, without turning back from parts that cannot be
    // filled: a yardstick that stays where it is when the solver learns to prune more, so a
    // faster solver never reshuffles the stages.
    {
        CoverProblem problem = coverProblem(mode, files.board, shapes, extra ? &*extra : nullptr);
        problem.pruneSplits = false;
        const CoverResult r = countCovers(problem, cap);
        exam.solutions = r.solutions;
        exam.countComplete = r.complete;
        exam.effort = r.nodes;
        if (r.solutions == 0) fault("the solver finds no cover with the stage's pieces");
        if (r.solutions > 1)
            fault(std::string("more than one solution: the solver finds ") +
                  (r.complete ? std::to_string(r.solutions)
                              : "at least " + std::to_string(r.solutions)) +
                  " covers with the stage's pieces");
    }

    // Double plays two boards at once, each a puzzle of its own; the other modes one board.
    {
        const auto parts = boardParts(files.board);
        const int wanted = mode == 1 ? 2 : 1;
        auto count = [](std::size_t n) {
            return n == 1 ? std::string("one part") : std::to_string(n) + " parts";
        };
        if (static_cast<int>(parts.size()) != wanted)
            fault("the board is in " + count(parts.size()) + " where " + modeName(mode) +
                  " plays " + count(wanted));
        else if (mode == 1) {
            for (std::size_t k = 0; k < parts.size(); ++k) {
                std::set<int> inPart;
                for (const Cell& c : parts[k])
                    inPart.insert(pieceOfCellValue(files.level.at(c.x, c.y)));
                if (static_cast<int>(inPart.size()) < kMinPartPieces ||
                    static_cast<int>(parts[k].size()) < kMinPartCells)
                    fault("part " + std::to_string(k + 1) + " of the board has " +
                          std::to_string(inPart.size()) + " pieces and " +
                          std::to_string(parts[k].size()) + " cells, fewer than " +
                          std::to_string(kMinPartPieces) + " pieces and " +
                          std::to_string(kMinPartCells) + " cells");
            }
        }
    }

    // The extra piece must take part in no cover at all, and look like it could.
    if (extra) {
        CoverProblem problem = coverProblem(mode, files.board, shapes, nullptr);
        for (PieceType& t : problem.pieces) t.required = false;
        problem.pieces.push_back({*extra, 1, true, {}});
        const CoverResult r = countCovers(problem, 1);
        if (r.solutions > 0) fault("the extra piece takes part in a cover of the board");
        int smallest = 1 << 30, largest = 0;
        for (const Shape& s : shapes) {
            smallest = std::min(smallest, static_cast<int>(s.size()));
            largest = std::max(largest, static_cast<int>(s.size()));
        }
        const int size = static_cast<int>(extra->size());
        if (size < smallest || size > largest)
            fault("the extra piece has " + std::to_string(size) +
                  " cells, unlike the real pieces (" + std::to_string(smallest) + " to " +
                  std::to_string(largest) + ")");
        if (!isConnected(*extra)) fault("the extra piece is not in one piece");
    }
    // The screen builds the extra piece around cell (2, 2) before the scatter moves it: it
    // must not stand on the board there, even for a moment.
    if (files.fake) {
        for (int i = 0; i < kFakeFileBytes; ++i) {
            const int c = i % kFakeSide, r = i / kFakeSide;
            if (files.fake->cells[i] && files.board.isBoardCell(c, r)) {
                fault("the extra piece starts on the board at cell (" + std::to_string(c) + ", " +
                      std::to_string(r) + ")");
                break;
            }
        }
    }

    // What the player meets: the scatter must lay every piece off the board.
    const OpeningLayout opening =
        openStage(mode, stageNumber, files.level, files.fake ? &*files.fake : nullptr);
    for (std::size_t i = 0; i < opening.pieces.size(); ++i) {
        const GamePiece& p = opening.pieces[i];
        const std::string name = p.fake ? "the extra piece" : "piece " + std::to_string(i);
        if (!opening.placed[i]) {
            fault("the scatter finds no place for " + name);
            continue;
        }
        for (const Cell& o : p.offsets) {
            if (files.board.isBoardCell(p.cellPos.x + o.x, p.cellPos.y + o.y)) {
                fault("the scatter puts " + name + " on the board");
                break;
            }
        }
    }

    // Spin and fusion: the start turns must matter.
    if (modeTurnsPieces(mode)) {
        std::vector<Shape> startShapes;
        for (std::size_t i = 0; i < solved.size(); ++i) {
            GamePiece turned = opening.pieces[i];
            const Shape start = normalized(turned.offsets);
            startShapes.push_back(start);
            if (start != shapes[i]) ++exam.turnedPieces;
        }
        // The seeded turns are the game's and some stages draw mostly zero turns, so one
        // turned piece is the floor; the cover test below is what makes the turns matter.
        if (exam.turnedPieces < 1)
            fault("only " + std::to_string(exam.turnedPieces) + " of " +
                  std::to_string(exam.pieces) + " pieces start turned");
        // Kept as they start, the pieces must not already cover the board.
        std::optional<Shape> extraStart;
        if (extra && opening.pieces.size() > solved.size())
            extraStart = normalized(opening.pieces[solved.size()].offsets);
        CoverProblem problem =
            coverProblem(0, files.board, startShapes, extraStart ? &*extraStart : nullptr);
        if (countCovers(problem, 1).solutions > 0)
            fault("the pieces cover the board without being turned");
    }
    return exam;
}

}  // namespace tc::stagetools
