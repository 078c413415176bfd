// The stage file formats byte by byte: bit and byte order, sizes, allowed values, names.
#include <gtest/gtest.h>

#include "game/format/StageFormat.h"

using namespace tc::stage;

namespace {

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t fill = 0) {
    return std::vector<std::uint8_t>(n, fill);
}

}  // namespace

TEST(StageBoardFile, FirstBitIsCellZeroZeroAndRowsRunBottomUp) {
    auto file = bytes(kBoardFileBytes);
    // A set bit means off the board, and the highest bit of a byte comes first. An all-zero file
    // is thus a full board, and 0x80 removes cell (0, 0) alone.
    file[0] = 0x80;
    BoardMask board;
    ASSERT_TRUE(readBoard(file, board));
    EXPECT_FALSE(board.isBoardCell(0, 0));
    EXPECT_EQ(board.boardCellCount(), kCellCount - 1);

    // Bit 13 is byte 1, sixth bit from the top: cell (1, 1). Bit 203 is the last used bit.
    file = bytes(kBoardFileBytes);
    file[1] = 0x04;
    // Bits run row by row, 12 to a row: cell (11, 16) is bit 16 * 12 + 11 = 203, which is byte 25,
    // fourth bit from the top.
    file[25] = 0x10;
    ASSERT_TRUE(readBoard(file, board));
    EXPECT_FALSE(board.isBoardCell(1, 1));
    EXPECT_FALSE(board.isBoardCell(11, 16));
    EXPECT_EQ(board.boardCellCount(), kCellCount - 2);
}

TEST(StageBoardFile, UnusedBitsAndExtraBytesAreIgnoredAndNeverWritten) {
    auto file = bytes(40, 0);
    file[25] = 0x0F;  // the four bits past cell 203
    file[30] = 0xFF;
    BoardMask board;
    ASSERT_TRUE(readBoard(file, board));
    EXPECT_EQ(board.boardCellCount(), kCellCount);
    // Neither the four spare bits nor the bytes past the board's own size survive a read and a
    // write.
    EXPECT_EQ(writeBoard(board), bytes(kBoardFileBytes));
}

TEST(StageBoardFile, WriteThenReadGivesTheSameBoard) {
    BoardMask board;
    // The pattern repeats every five cells. Five divides neither the 8 bits of a byte nor the 12
    // cells of a row, so neighbouring bytes and rows differ and a shifted bit shows up.
    for (int i = 0; i < kCellCount; ++i) board.offBoard[i] = (i * 7919) % 5 < 2;
    const auto file = writeBoard(board);
    ASSERT_EQ(file.size(), static_cast<std::size_t>(kBoardFileBytes));
    BoardMask back;
    ASSERT_TRUE(readBoard(file, back));
    EXPECT_EQ(back, board);
}

TEST(StageFiles, ShortAndEmptyFilesAreRejectedWithTheReason) {
    struct Case {
        // The short sizes are one byte less than each format needs: 26 for a board, 208 for a
        // level and 25 for an extra piece.
        const char* what;
        std::size_t size;
        FormatError expected;
    };
    for (const Case& c : {Case{"board empty", 0, FormatError::empty},
                          Case{"board short", 25, FormatError::tooShort},
                          Case{"level empty", 0, FormatError::empty},
                          Case{"level short", 207, FormatError::tooShort},
                          Case{"fake short", 24, FormatError::tooShort}}) {
        SCOPED_TRACE(c.what);
        FormatError error = FormatError::none;
        const std::string what = c.what;
        // Filled with 1, a level has only allowed cell bytes and an extra piece has its centre
        // set, so size is the only possible complaint.
        const auto file = bytes(c.size, 1);
        bool ok = true;
        // The first word of the case's name picks the reader, so a new case must begin with board,
        // level or fake.
        if (what.rfind("board", 0) == 0) {
            BoardMask b;
            ok = readBoard(file, b, &error);
        } else if (what.rfind("level", 0) == 0) {
            LevelData l;
            ok = readLevel(file, l, &error);
        } else {
            FakePiece f;
            ok = readFakePiece(file, f, &error);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.expected);
    }
}

TEST(StageLevelFile, CellBytesRunColumnByColumnAfterTheBoardNumber) {
    auto file = bytes(kLevelFileBytes, kNoPiece);
    file[0] = 0x07;
    file[1] = 0x01;  // board 263, little-endian
    file[2] = file[3] = 0;
    // Unlike the board's bits, level cells run up each column of 17: cell (3, 5) is byte 4 + 51 +
    // 5 = 60.
    file[4 + 17 * 3 + 5] = 102;
    LevelData level;
    ASSERT_TRUE(readLevel(file, level));
    EXPECT_EQ(level.boardNumber, 263);
    EXPECT_EQ(level.at(3, 5), 102);
    EXPECT_EQ(writeLevel(level), file);

    file[0] = file[1] = file[2] = file[3] = 0xFF;
    ASSERT_TRUE(readLevel(file, level));
    // The board number is signed, so four 0xFF bytes read as -1. The reader accepts that; refusing
    // a board number is left to its callers.
    EXPECT_EQ(level.boardNumber, -1);
}

TEST(StageLevelFile, OnlyPieceNumbersNoPieceAndPivotsAreAllowed) {
    for (int v = 0; v < 256; ++v) {
        auto file = bytes(kLevelFileBytes + 3, kNoPiece);  // extra bytes are ignored
        file[4 + 100] = static_cast<std::uint8_t>(v);
        LevelData level;
        FormatError error;
        // 0 to 10 are piece numbers, 99 is no piece, and 100 to 110 are the pivots of the same
        // eleven pieces.
        const bool allowed = v <= 10 || v == 99 || (v >= 100 && v <= 110);
        EXPECT_EQ(readLevel(file, level, &error), allowed) << v;
        if (!allowed) {
            EXPECT_EQ(error, FormatError::badCellValue) << v;
        }
    }
}

TEST(StageFakePieceFile, CentreMustBeSetAndNonZeroBytesAreCells) {
    auto file = bytes(kFakeFileBytes);
    // The 7 is acceptable as a cell; the refusal comes from the centre, byte 12, still being zero.
    file[11] = 7;
    FakePiece fake;
    FormatError error;
    EXPECT_FALSE(readFakePiece(file, fake, &error));
    EXPECT_EQ(error, FormatError::noCentre);
    file[12] = 1;
    ASSERT_TRUE(readFakePiece(file, fake, &error));
    EXPECT_TRUE(fake.at(1, 2));
    EXPECT_TRUE(fake.at(2, 2));
    EXPECT_EQ(fake.cellCount(), 2);
    // Writing turns every set cell into 1, so the 7 that was read does not come back.
    auto normal = bytes(kFakeFileBytes);
    normal[11] = normal[12] = 1;
    EXPECT_EQ(writeFakePiece(fake), normal);
}

TEST(StageFiles, NamesAreBuiltAsTheGameBuildsThem) {
    EXPECT_EQ(boardFileName(7), "board/007.dat");
    EXPECT_EQ(boardFileName(999), "board/999.dat");
    // Three digits is a minimum width, so larger numbers grow the name instead of being cut. In
    // level names the mode digit comes first: mode 0, stage 1000 gives 01000.
    EXPECT_EQ(boardFileName(1200), "board/1200.dat");
    EXPECT_EQ(levelFileName(0, 12), "level/0012.dat");
    EXPECT_EQ(levelFileName(5, 400), "level/5400.dat");
    EXPECT_EQ(levelFileName(0, 1000), "level/01000.dat");
    EXPECT_EQ(fakePieceFileName(4, 5), "level/fake_4005.dat");
}

TEST(StageLevelFile, PiecesCollectInFileOrderAndTheLastPivotWins) {
    LevelData level;
    // Two pivot bytes for piece 2, at (4, 9) and (5, 9). Column 4 comes earlier in the file, so it
    // gives the first cell, while the later pivot replaces the earlier one.
    level.cells[cellIndex(4, 9)] = 102;
    level.cells[cellIndex(5, 9)] = 102;
    level.cells[cellIndex(5, 10)] = 2;
    const auto pieces = collectPieces(level);
    EXPECT_TRUE(pieces[0].cells.empty());
    ASSERT_EQ(pieces[2].cells.size(), 3u);
    EXPECT_EQ(pieces[2].cells[0], (LevelPiece::Cell{4, 9}));
    EXPECT_EQ(pieces[2].pivot, (LevelPiece::Cell{5, 9}));
    // The count keeps both pivot bytes, so a caller can still tell that there was more than one.
    EXPECT_EQ(pieces[2].pivotBytes, 2);
}
