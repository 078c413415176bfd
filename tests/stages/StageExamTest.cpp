// What the checker refuses: a small hand-made stage passes, and each fault put into it is
// found and named.
#include <gtest/gtest.h>

#include "FaultList.h"

#include <filesystem>
#include <fstream>

#include "tools/stages/lib/AtomicFile.h"
#include "tools/stages/lib/StageExam.h"
#include "tools/stages/lib/StageReader.h"

using namespace tc::stagetools;
using namespace tc::stage;
namespace fs = std::filesystem;

namespace {

// A 3 x 2 board at columns 4..6, rows 12..13, cut into an L tromino (piece 0) and an
// L tromino turned the other way (piece 1):
//   row 13:  1 1 0
//   row 12:  1 0 0
StageFiles smallStage() {
    StageFiles s;
    // Everything starts off the board, and the loop then opens only the six cells of the 3 x 2
    // rectangle.
    s.board.offBoard.fill(true);
    for (int c = 4; c <= 6; ++c)
        for (int r = 12; r <= 13; ++r) s.board.offBoard[cellIndex(c, r)] = false;
    s.level.boardNumber = 5;
    // Bytes from 100 up mark a pivot: 101 is the pivot of piece 1 and the 100 below is that of
    // piece 0. Each piece needs exactly one, or the loader reports it.
    s.level.cells[cellIndex(4, 12)] = 101;
    s.level.cells[cellIndex(4, 13)] = 1;
    s.level.cells[cellIndex(5, 13)] = 1;
    s.level.cells[cellIndex(5, 12)] = 100;
    s.level.cells[cellIndex(6, 12)] = 0;
    s.level.cells[cellIndex(6, 13)] = 0;
    return s;
}

using stagetest::hasFault;
using stagetest::join;

}  // namespace

TEST(StageExam, AGoodStagePassesWithOneSolution) {
    const StageExam exam = examineStage(0, 1, smallStage(), 2);
    EXPECT_TRUE(exam.faults.empty()) << join(exam.faults);
    // A 3 x 2 board can be cut into two L trominoes in two ways, the drawn one and its mirror
    // image. The second needs both pieces turned, so a count of one also shows that mode 0 keeps
    // the pieces as they are drawn.
    EXPECT_EQ(exam.solutions, 1u);
    EXPECT_TRUE(exam.countComplete);
    EXPECT_EQ(exam.pieces, 2);
    EXPECT_GT(exam.effort, 0u);
}

TEST(StageExam, FindsEachFault) {
    struct Case {
        const char* what;
        int mode;
        // A plain function pointer is enough because the lambdas capture nothing; each changes
        // only the stage handed to it.
        void (*spoil)(StageFiles&);
        const char* fault;
    };
    const Case cases[] = {
        {"uncovered board cell", 0,
         [](StageFiles& s) { s.board.offBoard[cellIndex(7, 12)] = false; }, "not covered"},
        {"piece off the board", 0, [](StageFiles& s) { s.board.offBoard[cellIndex(6, 13)] = true; },
         "off the board"},
        {"board down where the scatter lays pieces", 0,
         [](StageFiles& s) {
             s.board.offBoard.fill(true);
             // The small stage's pieces must go as well as its board. Left in place, their cells
             // would join the new pieces 0 and 1 and give each a second pivot.
             s.level.cells.fill(kNoPiece);
             // A 12-wide board on rows 3 and 4 leaves the scatter only board cells.
             for (int c = 0; c < kColumns; ++c) {
                 s.board.offBoard[cellIndex(c, 3)] = s.board.offBoard[cellIndex(c, 4)] = false;
                 // Piece 0 fills row 3 and piece 1 fills row 4, twelve cells each, with the pivot
                 // in column 0.
                 s.level.cells[cellIndex(c, 3)] = c == 0 ? 100 : 0;
                 s.level.cells[cellIndex(c, 4)] = c == 0 ? 101 : 1;
             }
         },
         "on the board"},
        {"extra piece that fits", 4,
         [](StageFiles& s) {
             FakePiece f;  // an L tromino turned like piece 0
             // The extra piece is a 5 x 5 grid stored row by row, so index 12 is (2, 2), 13 is (3,
             // 2) and 18 is (3, 3). That is the outline of piece 0, whose place it can therefore
             // take.
             f.cells[12] = f.cells[13] = f.cells[18] = true;
             s.fake = f;
         },
         "takes part in a cover"},
        {"extra piece missing", 4, [](StageFiles&) {}, "extra piece is missing"},
        {"extra piece too big", 4,
         [](StageFiles& s) {
             FakePiece f;
             // Indexes 10 to 14 are the whole middle row: a bar of five cells beside real pieces
             // of three.
             for (int i : {10, 11, 12, 13, 14}) f.cells[i] = true;
             s.fake = f;
         },
         "unlike the real pieces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh stage for each case keeps one case's damage out of the next.
        StageFiles s = smallStage();
        c.spoil(s);
        const StageExam exam = examineStage(c.mode, 1, s, 2);
        // Only the named fault is looked for; the same damage may cause others beside it.
        EXPECT_TRUE(hasFault(exam.faults, c.fault)) << join(exam.faults);
    }
}

TEST(StageExam, SpinNeedsPiecesThatStartTurned) {
    // Two dominoes side by side: whatever the seeded turns, a 2 x 2 square of two dominoes
    // is covered as they start (stacked or side by side), so the turns do not matter.
    StageFiles s;
    s.board.offBoard.fill(true);
    for (int c = 5; c <= 6; ++c)
        for (int r = 12; r <= 13; ++r) s.board.offBoard[cellIndex(c, r)] = false;
    s.level.boardNumber = 5;
    // Both dominoes stand upright, piece 0 in column 5 and piece 1 in column 6, each with its
    // pivot at the bottom.
    s.level.cells[cellIndex(5, 12)] = 100;
    s.level.cells[cellIndex(5, 13)] = 0;
    s.level.cells[cellIndex(6, 12)] = 101;
    s.level.cells[cellIndex(6, 13)] = 1;
    bool found = false;
    // Only the stage number changes between rounds, so only it can change the starting turns. One
    // stage out of the eight showing either fault is enough.
    for (int stage = 1; stage <= 8; ++stage) {
        const StageExam exam = examineStage(3, stage, s, 2);
        found = found || hasFault(exam.faults, "start turned") ||
                hasFault(exam.faults, "without being turned");
    }
    EXPECT_TRUE(found);
}

// Writes the small stage to a folder on disk as a board file and a level file, so that the tests
// can damage single bytes and load the result through the real reader.
class StageFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so tests of this fixture that run at the same time
        // do not overwrite each other's files.
        dir = fs::path(TC_TEST_BINARY_DIR) / "stages_test_folder" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run must go first: an old extra piece, for example, would hide
        // the "missing" fault that the trick stage test expects.
        fs::remove_all(dir);
        fs::create_directories(dir / "board");
        fs::create_directories(dir / "level");
        const StageFiles s = smallStage();
        // The number must match the board number 5 inside the level, since that is how the loader
        // finds the board.
        put(boardFileName(5), writeBoard(s.board));
        pristine = writeLevel(s.level);
        put(levelFileName(0, 1), pristine);
    }
    void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        writeFileAtomically((dir / name).string(), bytes);
    }
    std::vector<std::uint8_t> level() const { return pristine; }
    fs::path dir;
    // The level file's bytes as first written. Tests change copies of them, never this field.
    std::vector<std::uint8_t> pristine;
};

TEST_F(StageFolder, WellFormedFilesLoad) {
    const LoadedStage loaded = loadStage(dir.string(), 0, 1);
    EXPECT_TRUE(loaded.usable);
    EXPECT_TRUE(loaded.faults.empty()) << join(loaded.faults);
    EXPECT_EQ(loaded.files.board, smallStage().board);
}

TEST_F(StageFolder, MalformedFilesAreNamedWithTheirFault) {
    struct Case {
        const char* what;
        // A level file is four bytes of board number, then one byte per cell, hence the 4 added to
        // each cell index. Cell (6, 12) is 17 * 6 + 12 = 114, so its byte is at 118.
        std::size_t offset;  // into the level file; SIZE_MAX for the size cases
        int value;           // the new byte, or the new size
        const char* fault;
    };
    // Each value breaks one rule. Changing (6, 12) to 3 leaves pieces 0, 1 and 3 with no 2, and a
    // 0 at (9, 9) gives piece 0 a cell that touches none of its others.
    const Case cases[] = {
        {"byte value", 4 + cellIndex(0, 0), 200, "cell byte"},
        {"gap in numbers", 4 + cellIndex(6, 12), 3, "gap"},
        {"two pivots", 4 + cellIndex(6, 13), 100, "2 pivot cells"},
        {"no pivot", 4 + cellIndex(5, 12), 0, "0 pivot cells"},
        {"split piece", 4 + cellIndex(9, 9), 0, "not in one piece"},
        {"board zero", 0, 0, "loads nothing"},
        {"missing board", 0, 6, "board/006.dat: missing"},
        {"short file", SIZE_MAX, 100, "shorter"},
        {"long file", SIZE_MAX, 300, "bytes instead of 208"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = level();
        // The filler 99 means no piece, so in the long file only the size is wrong.
        if (c.offset == SIZE_MAX)
            bytes.resize(c.value, 99);
        else
            bytes[c.offset] = static_cast<std::uint8_t>(c.value);
        // The whole file is replaced each time, which also undoes the case before.
        put("level/0001.dat", bytes);
        const LoadedStage loaded = loadStage(dir.string(), 0, 1);
        EXPECT_TRUE(hasFault(loaded.faults, c.fault)) << join(loaded.faults);
        for (const auto& f : loaded.faults)
            EXPECT_EQ(f.rfind("level/0001.dat", 0) == 0 || f.rfind("board/", 0) == 0, true) << f;
    }
}

TEST_F(StageFolder, TrickStagesNeedAWellFormedExtraPiece) {
    // Mode 4 reuses the level bytes, and with them board 5, so the extra piece is all that is
    // lacking.
    put(levelFileName(4, 1), level());
    EXPECT_TRUE(hasFault(loadStage(dir.string(), 4, 1).faults, "fake_4001.dat: missing"));
    std::vector<std::uint8_t> fake(25, 0);
    fake[11] = 1;
    put(fakePieceFileName(4, 1), fake);
    EXPECT_TRUE(hasFault(loadStage(dir.string(), 4, 1).faults, "centre"));
    // Any non-zero byte sets the centre, so that fault is gone and the value 5 itself is what gets
    // reported. The loader is stricter here than readFakePiece, which takes any non-zero byte as a
    // cell.
    fake[12] = 5;
    put(fakePieceFileName(4, 1), fake);
    EXPECT_TRUE(hasFault(loadStage(dir.string(), 4, 1).faults, "neither 0 nor 1"));
}

TEST_F(StageFolder, MatchBoardMustLieUnderTheMiniBoards) {
    BoardMask board;
    board.offBoard.fill(true);
    for (int c = 3; c <= 8; ++c)
        for (int r = 10; r <= 14; ++r) board.offBoard[cellIndex(c, r)] = false;
    put(boardFileName(kMatchBoard), writeBoard(board));
    EXPECT_TRUE(checkMatchBoard(dir.string(), 20).empty());
    // One cell to the left of the accepted block, which began at column 3; the fault has to name
    // that very cell.
    board.offBoard[cellIndex(2, 12)] = false;
    put(boardFileName(kMatchBoard), writeBoard(board));
    EXPECT_TRUE(hasFault(checkMatchBoard(dir.string(), 20), "(2, 12)"));
}
