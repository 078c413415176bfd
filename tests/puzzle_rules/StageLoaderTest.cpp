// Reading a stage from its files as the screen does: the examples of the file formats, the
// extra piece's slot, and every kind of bad file leaving the stage missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "game/rules/StageLoader.h"
#include "tests/puzzle_rules/RulesTestSupport.h"

using namespace tc::rules;
using namespace tc::stage;
using rules_test::AssetFolder;
using rules_test::boardOf;
using rules_test::levelOf;
using rules_test::rectangle;

namespace {

// A trick stage 5 on board 7: `pieces` on a board that is exactly their cells.
AssetFolder stageFolder(const std::vector<std::vector<Cell>>& pieces, int mode = 4,
                        int stageNumber = 5) {
    // The level always names board 7 and the board holds exactly the pieces' cells, so the folder
    // loads as it stands and a test only has to spoil the one thing it is about. Mode and stage
    // number affect only the level's file name.
    AssetFolder folder;
    std::vector<Cell> all;
    for (const auto& p : pieces) all.insert(all.end(), p.begin(), p.end());
    folder.files[boardFileName(7)] = writeBoard(boardOf(all));
    folder.files[levelFileName(mode, stageNumber)] = writeLevel(levelOf(pieces, 7));
    return folder;
}

// Piece k stands in column k on rows 8 and 9. Its cell on row 8 comes first and so gets the pivot
// byte from levelOf. Tests that poke single bytes rely on these positions.
std::vector<std::vector<Cell>> dominoes(int count) {
    std::vector<std::vector<Cell>> pieces;
    for (int k = 0; k < count; ++k) pieces.push_back({{k, 8}, {k, 9}});
    return pieces;
}

}  // namespace

TEST(StageLoader, PiecesStandSolvedAroundTheirPivotsAndCoverTheBoardOnce) {
    // Piece 2 on (4, 9), (5, 9), (5, 10) with its pivot byte on (5, 9).
    auto pieces = dominoes(2);
    // The pivot cell is listed first because levelOf marks the first cell. The file itself stores
    // cells column by column, so the loaded offsets start with (4, 9), which is (-1, 0) from the
    // pivot.
    pieces.push_back({{5, 9}, {4, 9}, {5, 10}});
    AssetFolder folder = stageFolder(pieces, 0, 12);
    const LoadedStage s = loadStage(0, 12, folder.reader());
    ASSERT_TRUE(s.loaded()) << describe(s.problem);
    EXPECT_TRUE(s.boardRead);
    ASSERT_EQ(s.pieces.size(), 3u);
    EXPECT_FALSE(s.hasExtraPiece);
    const GamePiece& p = s.pieces[2];
    EXPECT_EQ(p.slot, 2);
    EXPECT_EQ(p.cellPos, (Cell{5, 9}));
    EXPECT_EQ(p.answerPos, (Cell{5, 9}));
    EXPECT_EQ(p.offsets, (std::vector<Cell>{{-1, 0}, {0, 0}, {0, 1}}));  // file order
    for (const Cell& c : {Cell{4, 9}, Cell{5, 9}, Cell{5, 10}}) EXPECT_EQ(s.grid.coverAt(c), 1);
    EXPECT_TRUE(s.grid.isComplete(s.pieces));
}

TEST(StageLoader, TheExtraPieceTakesTheFirstFreeSlotOrIsLeftOut) {
    FakePiece single;
    single.cells[kFakeCentre] = true;

    // Four real pieces in a trick stage: the extra piece is slot 4, one cell on (2, 2).
    AssetFolder four = stageFolder(dominoes(4));
    // The extra piece has its own file and is not part of the level's cells, so the board stays
    // covered by the four real pieces alone.
    four.files[fakePieceFileName(4, 5)] = writeFakePiece(single);
    const LoadedStage s = loadStage(4, 5, four.reader());
    ASSERT_TRUE(s.loaded());
    ASSERT_EQ(s.pieces.size(), 5u);
    EXPECT_TRUE(s.hasExtraPiece);
    EXPECT_TRUE(s.pieces[4].fake);
    EXPECT_EQ(s.pieces[4].slot, 4);
    EXPECT_EQ(s.pieces[4].cellPos, (Cell{2, 2}));
    EXPECT_EQ(s.pieces[4].offsets, (std::vector<Cell>{{0, 0}}));
    // Classic reads no extra piece even when a file is there.
    four.files[levelFileName(0, 5)] = four.files[levelFileName(4, 5)];
    EXPECT_EQ(loadStage(0, 5, four.reader()).pieces.size(), 4u);

    // Eleven real pieces: no free slot, so the extra piece is left out and piece 0 keeps
    // exactly its own two cells.
    AssetFolder eleven = stageFolder(dominoes(11));
    // The real pieces fill slots 0 to 10. An extra piece would need slot 11, which does not exist,
    // and leaving it out must not turn the stage into a failed one.
    eleven.files[fakePieceFileName(4, 5)] = writeFakePiece(single);
    const LoadedStage full = loadStage(4, 5, eleven.reader());
    ASSERT_TRUE(full.loaded());
    ASSERT_EQ(full.pieces.size(), 11u);
    EXPECT_FALSE(full.hasExtraPiece);
    for (const GamePiece& p : full.pieces) EXPECT_FALSE(p.fake);
    EXPECT_EQ(full.pieces[0].offsets.size(), 2u);
    // Cell (2, 2) is where the extra piece would have been laid, so a zero count shows that
    // nothing was dropped there either.
    EXPECT_EQ(full.grid.coverAt({2, 2}), 0);

    // A missing or empty extra-piece file: played without the extra piece. One that is there
    // but short, centreless or unreadable is damaged, and the stage with it.
    FakePiece noCentre;
    // One cell is set so that the file is neither blank nor short. The missing centre is its only
    // fault.
    noCentre.cells[0] = true;
    struct FakeCase {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool present, damaged;
        StageProblem problem;
    };
    // The cases "missing" and "empty" have the same bytes and differ only in whether the file
    // exists. Both load without the extra piece.
    const FakeCase fakeCases[] = {
        {"missing", {}, false, false, StageProblem::none},
        {"empty", {}, true, false, StageProblem::none},
        {"short", std::vector<std::uint8_t>(24, 1), true, false, StageProblem::extraPieceDamaged},
        {"no centre", writeFakePiece(noCentre), true, false, StageProblem::extraPieceDamaged},
        {"unreadable", {}, false, true, StageProblem::extraPieceDamaged},
    };
    for (const FakeCase& c : fakeCases) {
        SCOPED_TRACE(c.what);
        AssetFolder f = stageFolder(dominoes(3));
        // An unreadable file needs no entry in files, because the folder's reader looks in the
        // damaged set first.
        if (c.present) f.files[fakePieceFileName(4, 5)] = c.bytes;
        if (c.damaged) f.damaged.insert(fakePieceFileName(4, 5));
        const LoadedStage t = loadStage(4, 5, f.reader());
        EXPECT_EQ(t.problem, c.problem) << describe(t.problem);
        EXPECT_FALSE(t.hasExtraPiece);
        // A damaged extra piece takes the real pieces down with it: the list is empty, not three
        // long.
        EXPECT_EQ(t.pieces.size(), t.loaded() ? 3u : 0u);
    }
}

TEST(StageLoader, BadLevelFilesLeaveTheStageMissing) {
    const std::string name = levelFileName(4, 5);
    struct Case {
        const char* what;
        std::function<void(AssetFolder&)> spoil;
        StageProblem problem;
    };
    // The returned function captures by copy because offset and value are parameters that are gone
    // by the time a case calls it.
    auto setByte = [&](std::size_t offset, std::uint8_t value) {
        return [=](AssetFolder& f) { f.files[name][offset] = value; };
    };
    // The cells follow the four bytes of the board number, hence the 4. This cell holds the plain
    // piece number, not the pivot byte.
    const std::size_t cellOf3_9 = 4 + cellIndex(3, 9);  // second cell of piece 3
    // An empty level file counts as missing, a cut one as unreadable. The lone cell of piece 7
    // also lacks a pivot, yet the gap after piece 3 is what gets reported. Clearing byte 0 is
    // enough to turn board number 7 into 0, which has a problem value of its own, apart from
    // numbers out of range.
    const Case cases[] = {
        {"missing", [&](AssetFolder& f) { f.files.erase(name); }, StageProblem::levelMissing},
        {"empty", [&](AssetFolder& f) { f.files[name].clear(); }, StageProblem::levelMissing},
        {"one byte short", [&](AssetFolder& f) { f.files[name].resize(kLevelFileBytes - 1); },
         StageProblem::levelUnreadable},
        {"board number only", [&](AssetFolder& f) { f.files[name].resize(4); },
         StageProblem::levelUnreadable},
        {"a cell byte of 50", setByte(cellOf3_9, 50), StageProblem::levelUnreadable},
        {"a cell byte of 111", setByte(cellOf3_9, 111), StageProblem::levelUnreadable},
        {"a cell byte of 255", setByte(cellOf3_9, 255), StageProblem::levelUnreadable},
        {"piece 3 without its pivot", setByte(4 + cellIndex(3, 8), 3),
         StageProblem::pieceWithoutPivot},
        {"piece 2 missing, 3 there",
         [&](AssetFolder& f) {
             f.files[name][4 + cellIndex(2, 8)] = kNoPiece;
             f.files[name][4 + cellIndex(2, 9)] = kNoPiece;
         },
         StageProblem::gapInPieces},
        {"a lone cell of piece 7", setByte(4 + cellIndex(9, 0), 7), StageProblem::gapInPieces},
        {"board number 0", setByte(0, 0), StageProblem::noBoard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new folder, since spoil changes the files in place.
        AssetFolder folder = stageFolder(dominoes(4));
        c.spoil(folder);
        const LoadedStage s = loadStage(4, 5, folder.reader());
        EXPECT_EQ(s.problem, c.problem) << describe(s.problem);
        EXPECT_FALSE(s.loaded());
        EXPECT_TRUE(s.pieces.empty());
        // The board file is intact in these cases, but a stage refused for its level must not
        // report a board as read.
        EXPECT_FALSE(s.boardRead);
        // Index i runs through the cells column by column: with 17 rows, i = 60 is column 3, row
        // 9. ASSERT stops at the first wrong cell instead of reporting up to 204 of them.
        for (int i = 0; i < kCellCount; ++i) ASSERT_EQ(s.grid.coverAt({i / kRows, i % kRows}), 0);
    }

    // Bytes past the 208th are ignored, as the game ignores them.
    AssetFolder longer = stageFolder(dominoes(4));
    // The added bytes are 7, which as a cell would mean a piece 7 and so a gap. Loading shows that
    // they are not read as cells.
    longer.files[name].resize(kLevelFileBytes + 40, 7);
    EXPECT_TRUE(loadStage(4, 5, longer.reader()).loaded());
}

TEST(StageLoader, StagesOutsideTheModeLoadNothing) {
    AssetFolder folder = stageFolder(dominoes(2), 3, 400);
    EXPECT_TRUE(loadStage(3, 400, folder.reader()).loaded());
    // The level is copied to both names for stage 500, so the refusal in mode 3 comes from the
    // range and not from a missing file.
    folder.files[levelFileName(3, 500)] = folder.files[levelFileName(3, 400)];
    folder.files[levelFileName(0, 500)] = folder.files[levelFileName(3, 400)];
    struct Case {
        int mode, stage;
        bool loads;
    };
    // The limit depends on the mode: stage 500 loads in mode 0 but not in mode 3. The other
    // refused cases have no level file at all, yet they must report the range and not a missing
    // level, so the range is checked first.
    const Case cases[] = {{3, 500, false},  {0, 500, true}, {3, 0, false}, {3, -1, false},
                          {0, 1001, false}, {6, 1, false},  {-1, 1, false}};
    for (const Case& c : cases) {
        const LoadedStage s = loadStage(c.mode, c.stage, folder.reader());
        EXPECT_EQ(s.loaded(), c.loads) << c.mode << " " << c.stage;
        EXPECT_EQ(s.problem, c.loads ? StageProblem::none : StageProblem::stageOutOfRange);
    }
}

TEST(StageLoader, AMissingBoardLeavesEveryCellOnTheBoard) {
    AssetFolder folder = stageFolder(dominoes(2));
    // Only a board file that is absent is tolerated. One that is there but empty or short makes
    // the stage fail, as the damaged-board cases further down show.
    folder.files.erase(boardFileName(7));
    const LoadedStage s = loadStage(4, 5, folder.reader());
    // The stage loads although the pieces cover four of 204 cells, so the rule that pieces must
    // cover the board exactly is not applied when no board was read.
    ASSERT_TRUE(s.loaded());
    EXPECT_FALSE(s.boardRead);
    EXPECT_EQ(s.grid.board().boardCellCount(), kCellCount);
    EXPECT_EQ(s.pieces.size(), 2u);
    EXPECT_FALSE(s.grid.isComplete(s.pieces));  // 204 board cells, four covered
}

// Every one of these once showed pieces on a stage that no play could clear.
TEST(StageLoader, AStageThatCouldNeverBeClearedIsMissing) {
    const std::string level = levelFileName(4, 5);
    const std::string board = boardFileName(7);
    auto boardNumber = [&](std::int32_t n) {
        return [=](AssetFolder& f) {
            LevelData l;
            // ASSERT works here because the inner function returns void. On failure it leaves
            // early, before the level is rewritten.
            ASSERT_TRUE(readLevel(f.files[level], l));
            l.boardNumber = n;
            f.files[level] = writeLevel(l);
            // Without this copy the named board would be missing, which is tolerated, and the case
            // would not show that the number itself is refused.
            f.files[boardFileName(n)] = f.files[board];  // the named board is there
        };
    };
    // The cells given are added to those of dominoes(3), the same pieces the folder in the loop
    // below is built from. The two counts have to stay equal, or the board would differ by more
    // than the added cells.
    auto boardWith = [&](std::vector<Cell> cells) {
        return [=](AssetFolder& f) {
            std::vector<Cell> all = cells;
            for (const auto& p : dominoes(3)) all.insert(all.end(), p.begin(), p.end());
            f.files[board] = writeBoard(boardOf(all));
        };
    };
    struct Case {
        const char* what;
        std::function<void(AssetFolder&)> spoil;
        StageProblem problem;
    };
    const Case cases[] = {
        {"an empty board file", [&](AssetFolder& f) { f.files[board].clear(); },
         StageProblem::boardDamaged},
        {"a board file one byte short",
         [&](AssetFolder& f) { f.files[board].resize(kBoardFileBytes - 1); },
         StageProblem::boardDamaged},
        {"a board that cannot be read (a folder, too large)",
         [&](AssetFolder& f) { f.damaged.insert(board); }, StageProblem::boardDamaged},
        {"board number -1", boardNumber(-1), StageProblem::boardNumberOutOfRange},
        {"the smallest board number", boardNumber(INT32_MIN), StageProblem::boardNumberOutOfRange},
        {"board number 10000", boardNumber(kMaxBoardNumber + 1),
         StageProblem::boardNumberOutOfRange},
        {"the largest board number", boardNumber(INT32_MAX), StageProblem::boardNumberOutOfRange},
        {"a board cell no piece covers", boardWith({{11, 16}}), StageProblem::notCoveringBoard},
        {"a piece cell off the board",
         [&](AssetFolder& f) {
             std::vector<Cell> all;
             for (const auto& p : dominoes(3)) all.insert(all.end(), p.begin(), p.end());
             // The last cell is (2, 9), the upper half of piece 2, which now lies off the board
             // while its pivot is still on it.
             all.pop_back();
             f.files[board] = writeBoard(boardOf(all));
         },
         StageProblem::notCoveringBoard},
        {"a piece in two parts",
         [&](AssetFolder& f) {
             // Piece 1's second cell moves from (1, 9) to (1, 11): two cells that do not touch.
             f.files[level][4 + cellIndex(1, 9)] = kNoPiece;
             // The byte is the plain number 1, so the piece keeps its single pivot on (1, 8) and
             // only its connection is broken.
             f.files[level][4 + cellIndex(1, 11)] = 1;
             // The board is rewritten to follow the moved cell. Otherwise the pieces would no
             // longer match the board, and the case would have a second fault besides the split.
             f.files[board] =
                 writeBoard(boardOf({{0, 8}, {0, 9}, {1, 8}, {1, 11}, {2, 8}, {2, 9}}));
         },
         StageProblem::pieceSplit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssetFolder folder = stageFolder(dominoes(3));
        // The untouched folder has to load first, which ties the problem found afterwards to the
        // spoiling alone.
        ASSERT_TRUE(loadStage(4, 5, folder.reader()).loaded());
        c.spoil(folder);
        const LoadedStage s = loadStage(4, 5, folder.reader());
        EXPECT_EQ(s.problem, c.problem) << describe(s.problem);
        EXPECT_TRUE(s.pieces.empty());
        // This holds even where the board file could be read, as with the uncovered cell: a
        // refused stage hands back no pieces, no cover and no board.
        EXPECT_FALSE(s.boardRead);
        for (int i = 0; i < kCellCount; ++i) ASSERT_EQ(s.grid.coverAt({i / kRows, i % kRows}), 0);
    }

    // The largest board number in range, and pieces that touch only at their own cells, load.
    AssetFolder edge = stageFolder(dominoes(3));
    // The helper returns a function, which is applied to the folder at once. The limit is
    // inclusive: 9999 loads, while 10000 is refused above.
    boardNumber(kMaxBoardNumber)(edge);
    const LoadedStage s = loadStage(4, 5, edge.reader());
    ASSERT_TRUE(s.loaded()) << describe(s.problem);
    // Completeness also proves that the board was found under its new number. Had it been missing,
    // all 204 cells would count as board and six covered ones would not be enough.
    EXPECT_TRUE(s.grid.isComplete(s.pieces));
}
