/*
 * Turns the bytes an AssetReader returns into a playable stage, or into the one reason it cannot
 * be played. loadStage goes through level, board and extra piece in that order and returns at the
 * first problem, so later files are not even asked for. Pieces are built only after these checks
 * and are then dropped on the grid, which keeps its cover counts and the piece list in step.
 * buildMatchRound ends the same way, but with a generated level on a board the grid already holds.
 */
#include "game/rules/StageLoader.h"

#include <array>
#include <vector>

namespace tc::rules {

using namespace tc::stage;

const char* describe(StageProblem problem) {
    // There is no default label, so a compiler that warns about unhandled enumerators points out a
    // new problem without a text. The return after the switch serves values outside the list.
    switch (problem) {
        case StageProblem::none:
            return "loaded";
        case StageProblem::stageOutOfRange:
            return "no such stage in this mode";
        case StageProblem::levelMissing:
            return "the level file is missing or empty";
        case StageProblem::levelUnreadable:
            return "the level file is short or has a bad byte";
        case StageProblem::pieceWithoutPivot:
            return "a piece has no pivot";
        case StageProblem::gapInPieces:
            return "the piece numbers have a gap";
        case StageProblem::noBoard:
            return "the level names board 0";
        case StageProblem::boardNumberOutOfRange:
            return "the level names a board number out of range";
        case StageProblem::pieceSplit:
            return "a piece falls apart into separate parts";
        case StageProblem::boardDamaged:
            return "the board file is empty, short or unreadable";
        case StageProblem::notCoveringBoard:
            return "the pieces do not cover the board exactly";
        case StageProblem::extraPieceDamaged:
            return "the extra-piece file is short, has no centre or is unreadable";
    }
    return "unknown";
}

namespace {

// One group of side-by-side cells: a piece moves whole, so one in two parts has a second
// part that no drop can put in its place independently of the first.
bool isConnected(const LevelPiece& piece) {
    std::array<bool, kCellCount> mine{}, reached{};
    for (const LevelPiece::Cell& c : piece.cells) mine[cellIndex(c.column, c.row)] = true;
    // front() needs at least one cell; checkLevelPieces skips empty pieces before it calls this.
    std::vector<LevelPiece::Cell> todo{piece.cells.front()};
    reached[cellIndex(todo.front().column, todo.front().row)] = true;
    std::size_t count = 0;
    while (!todo.empty()) {
        LevelPiece::Cell c = todo.back();
        todo.pop_back();
        // A cell is marked reached before it is pushed, so it is counted once. With cells (0,0),
        // (1,0) and (3,0) the walk from (0,0) counts 2 of 3, and the piece is split. Cells that
        // touch only at a corner do not connect either.
        ++count;
        const LevelPiece::Cell next[] = {{c.column, c.row + 1},
                                         {c.column + 1, c.row},
                                         {c.column, c.row - 1},
                                         {c.column - 1, c.row}};
        for (const LevelPiece::Cell& n : next) {
            // Must come before cellIndex: a neighbour of an edge cell can have column or row -1,
            // which has no place in the arrays.
            if (!insideGrid(n.column, n.row)) continue;
            const int i = cellIndex(n.column, n.row);
            if (!mine[i] || reached[i]) continue;
            reached[i] = true;
            todo.push_back(n);
        }
    }
    return count == piece.cells.size();
}

// The solved arrangement must lie on the board and leave no board cell bare, or the clear
// test can never pass.
bool coversExactly(const LevelData& level, const BoardMask& board) {
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r)
            if ((level.at(c, r) != kNoPiece) != board.isBoardCell(c, r)) return false;
    return true;
}

}  // namespace

StageProblem checkLevelPieces(const LevelData& level) {
    const auto pieces = collectPieces(level);
    // Unused numbers at the end are fine; only a used number after an unused one is a gap. With 0,
    // 1 and 3 in use, entry 2 sets emptySeen and entry 3 returns gapInPieces.
    bool emptySeen = false;
    for (const LevelPiece& p : pieces) {
        if (p.cells.empty()) {
            emptySeen = true;
            continue;
        }
        if (emptySeen) return StageProblem::gapInPieces;
        if (p.pivotBytes == 0) return StageProblem::pieceWithoutPivot;
        if (!isConnected(p)) return StageProblem::pieceSplit;
    }
    return StageProblem::none;
}

std::optional<BoardMask> loadBoard(int boardNumber, const AssetReader& read) {
    AssetFile file = read(boardFileName(boardNumber));
    BoardMask board;
    // Every failure becomes the same empty result. loadStage reads its board itself because it
    // must tell a missing file, which it accepts, from a damaged one.
    if (file.state != AssetFile::State::present || !readBoard(file.bytes, board))
        return std::nullopt;
    return board;
}

LoadedStage loadStage(int mode, int stageNumber, const AssetReader& read) {
    LoadedStage out;
    // Whatever was decided before a problem was found is dropped with it: a missing stage
    // leaves nothing behind.
    auto missing = [&](StageProblem problem) {
        // `out` is captured by reference, so the level copied is the one held at the moment of the
        // call: still the default one if readLevel has not run.
        LoadedStage none;
        none.problem = problem;
        none.level = out.level;  // as read, when it was read
        return none;
    };
    // The mode is tested first, so stageCount is asked only about modes that exist.
    if (mode < 0 || mode >= kModeCount || stageNumber < 1 || stageNumber > stageCount(mode))
        return missing(StageProblem::stageOutOfRange);

    AssetFile levelFile = read(levelFileName(mode, stageNumber));
    if (levelFile.state == AssetFile::State::missing) return missing(StageProblem::levelMissing);
    if (levelFile.state == AssetFile::State::damaged) return missing(StageProblem::levelUnreadable);
    FormatError error = FormatError::none;
    if (!readLevel(levelFile.bytes, out.level, &error))
        return missing(error == FormatError::empty ? StageProblem::levelMissing
                                                   : StageProblem::levelUnreadable);
    // Tested ahead of the range, so that 0 gets its own reason whatever the range test makes of
    // it.
    if (out.level.boardNumber == 0) return missing(StageProblem::noBoard);
    if (!isBoardNumberInRange(out.level.boardNumber))
        return missing(StageProblem::boardNumberOutOfRange);
    if (StageProblem p = checkLevelPieces(out.level); p != StageProblem::none) return missing(p);

    AssetFile boardFile = read(boardFileName(out.level.boardNumber));
    // Without a board file the grid keeps its default mask and coversExactly is skipped, as there
    // is no outline to compare the pieces with.
    if (boardFile.state != AssetFile::State::missing) {
        BoardMask board;
        if (boardFile.state == AssetFile::State::damaged || !readBoard(boardFile.bytes, board))
            return missing(StageProblem::boardDamaged);
        if (!coversExactly(out.level, board)) return missing(StageProblem::notCoveringBoard);
        out.grid.setBoard(board);
        out.boardRead = true;
    }
    std::optional<FakePiece> fake;
    if (modeHasFakePiece(mode)) {
        AssetFile fakeFile = read(fakePieceFileName(mode, stageNumber));
        // An empty extra-piece file counts as no file, unlike an empty board file, which makes the
        // stage missing.
        const bool absent = fakeFile.state == AssetFile::State::missing ||
                            (fakeFile.state == AssetFile::State::present && fakeFile.bytes.empty());
        if (!absent) {
            FakePiece picture;
            if (fakeFile.state == AssetFile::State::damaged ||
                !readFakePiece(fakeFile.bytes, picture))
                return missing(StageProblem::extraPieceDamaged);
            fake = picture;
        }
    }
    out.pieces = loadPieces(out.level, fake ? &*fake : nullptr);
    // Asked of the built pieces and not of `fake`, because loadPieces can leave the extra piece
    // out when the slots are full. The empty() test guards back() for a level without pieces.
    out.hasExtraPiece = !out.pieces.empty() && out.pieces.back().fake;
    // Has to follow setBoard: drop sets `straddling` by comparing the piece with the grid's board.
    // The loop takes references so that the flag lands in out.pieces.
    for (GamePiece& p : out.pieces) out.grid.drop(p);
    return out;
}

bool buildMatchRound(PuzzleGrid& grid, std::vector<GamePiece>& pieces, int clearedRounds,
                     RandomSource& rand) {
    // Cleared before anything can fail, so false leaves no trace of the last round. drop only adds
    // to the counters, so old cover would leave cells at 2, and isComplete wants exactly 1.
    grid.clearCover();
    pieces.clear();
    const auto made = generateMatchLevel(grid.board(), clearedRounds, rand);
    if (!made) return false;
    pieces = loadPieces(made->level, nullptr);
    for (GamePiece& p : pieces) grid.drop(p);
    return true;
}

}  // namespace tc::rules
