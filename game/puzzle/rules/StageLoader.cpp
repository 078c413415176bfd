/*
 * Turns asset bytes into a playable stage, or into a problem code that describe puts into words.
 * loadStage checks the level before it reads the board or builds pieces, so a rejected stage comes
 * back with no pieces. Both loadStage and buildMatchRound finish by dropping solved pieces on a
 * grid whose board is already set.
 */
#include "game/puzzle/rules/StageLoader.h"

namespace tc::rules {

using namespace tc::stage;

const char* describe(StageProblem problem) {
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
    }
    return "unknown";
}

StageProblem checkLevelPieces(const LevelData& level) {
    const auto pieces = collectPieces(level);
    // With pieces 0, 1 and 3 in use, slot 2 sets this and slot 3 returns gapInPieces. loadPieces
    // stops at the first slot without a pivot, so piece 3 would otherwise be lost silently.
    bool emptySeen = false;
    for (const LevelPiece& p : pieces) {
        if (p.cells.empty()) {
            emptySeen = true;
            continue;
        }
        if (emptySeen) return StageProblem::gapInPieces;
        if (p.pivotBytes == 0) return StageProblem::pieceWithoutPivot;
    }
    return StageProblem::none;
}

std::optional<BoardMask> loadBoard(int boardNumber, const AssetReader& read) {
    BoardMask board;
    if (!readBoard(read(boardFileName(boardNumber)), board)) return std::nullopt;
    return board;
}

LoadedStage loadStage(int mode, int stageNumber, const AssetReader& read) {
    LoadedStage out;
    // The mode is tested first, so stageCount is asked only about modes in range.
    if (mode < 0 || mode >= kModeCount || stageNumber < 1 || stageNumber > stageCount(mode)) {
        out.problem = StageProblem::stageOutOfRange;
        return out;
    }
    FormatError error = FormatError::none;
    if (!readLevel(read(levelFileName(mode, stageNumber)), out.level, &error)) {
        out.problem = error == FormatError::empty ? StageProblem::levelMissing
                                                  : StageProblem::levelUnreadable;
        // Whatever readLevel had filled in is dropped, so callers see a default level.
        out.level = LevelData{};
        return out;
    }
    if (out.level.boardNumber == 0) {
        out.problem = StageProblem::noBoard;
        return out;
    }
    if ((out.problem = checkLevelPieces(out.level)) != StageProblem::none) return out;

    if (auto board = loadBoard(out.level.boardNumber, read)) {
        out.grid.setBoard(*board);
        out.boardRead = true;
    }
    std::optional<FakePiece> fake;
    if (modeHasFakePiece(mode)) {
        FakePiece picture;
        if (readFakePiece(read(fakePieceFileName(mode, stageNumber)), picture)) fake = picture;
    }
    out.pieces = loadPieces(out.level, fake ? &*fake : nullptr);
    // loadPieces appends the extra piece last, and leaves it out when all slots are taken, so a
    // picture that was read does not prove it exists.
    out.hasExtraPiece = !out.pieces.empty() && out.pieces.back().fake;
    for (GamePiece& p : out.pieces) out.grid.drop(p);
    return out;
}

bool buildMatchRound(PuzzleGrid& grid, std::vector<GamePiece>& pieces, int clearedRounds,
                     RandomSource& rand) {
    grid.clearCover();
    pieces.clear();
    // After 2 cleared rounds this asks for 6 pieces; 8 would need 12, more than the eleven slots,
    // and gives nothing.
    const auto made = generateMatchLevel(grid.board(), clearedRounds, rand);
    if (!made) return false;
    pieces = loadPieces(made->level, nullptr);
    for (GamePiece& p : pieces) grid.drop(p);
    return true;
}

}  // namespace tc::rules
