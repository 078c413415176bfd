/*
 * Converts stage files between raw bytes and structs, builds their asset names and groups a
 * level's cells into pieces. Each reader checks the length first, fills a local object and assigns
 * it to the output only once everything has passed, so a failed read leaves the caller's object as
 * it was. The writers check no values and return a new buffer of the exact format size. Level
 * bytes go through readLevel before collectPieces, which expects checked cell values.
 */
#include "game/format/StageFormat.h"

#include <cstdio>

namespace tc::stage {

const char* describe(FormatError error) {
    switch (error) {
        case FormatError::none:
            return "no error";
        case FormatError::empty:
            return "the file is empty";
        case FormatError::tooShort:
            return "the file is shorter than its format";
        case FormatError::badCellValue:
            return "a cell byte is not 0..10, 99 or 100..110";
        case FormatError::noCentre:
            return "the centre cell (byte 12) is not set";
    }
    return "unknown error";
}

// Returns false in every case, so a reader can report and leave in one statement; a null pointer
// just drops the reason.
static bool fail(FormatError* error, FormatError what) {
    if (error) *error = what;
    return false;
}

static bool succeed(FormatError* error) {
    if (error) *error = FormatError::none;
    return true;
}

int BoardMask::boardCellCount() const {
    int count = 0;
    for (bool off : offBoard) count += off ? 0 : 1;
    return count;
}

bool readBoard(std::span<const std::uint8_t> bytes, BoardMask& out, FormatError* error) {
    if (bytes.empty()) return fail(error, FormatError::empty);
    if (bytes.size() < static_cast<std::size_t>(kBoardFileBytes))
        return fail(error, FormatError::tooShort);
    BoardMask board;
    for (int i = 0; i < kCellCount; ++i) {
        // Bit 13, for example, sits in byte 1 at shift 7 - 5 = 2 and stands for column 1, row 1.
        // The file runs row by row but the array column by column, so the flag lands at index 17 *
        // 1 + 1 = 18.
        const bool bit = (bytes[i / 8] >> (7 - i % 8)) & 1;
        board.offBoard[cellIndex(i % kColumns, i / kColumns)] = bit;
    }
    out = board;
    return succeed(error);
}

std::vector<std::uint8_t> writeBoard(const BoardMask& board) {
    // The zero fill matters: the loop only sets bits, and the last four bits of byte 25 stay 0.
    std::vector<std::uint8_t> bytes(kBoardFileBytes, 0);
    for (int i = 0; i < kCellCount; ++i) {
        if (board.offBoard[cellIndex(i % kColumns, i / kColumns)])
            bytes[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    }
    return bytes;
}

bool readLevel(std::span<const std::uint8_t> bytes, LevelData& out, FormatError* error) {
    if (bytes.empty()) return fail(error, FormatError::empty);
    if (bytes.size() < static_cast<std::size_t>(kLevelFileBytes))
        return fail(error, FormatError::tooShort);
    LevelData level;
    // Widening to unsigned first keeps the shift of byte 3 into the top bit from overflowing a
    // signed int. Bytes E7 03 00 00 give 999. The number's range is not checked here.
    const std::uint32_t raw = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                              std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    level.boardNumber = static_cast<std::int32_t>(raw);
    for (int i = 0; i < kCellCount; ++i) {
        const std::uint8_t v = bytes[4 + i];
        if (!isAllowedCellValue(v)) return fail(error, FormatError::badCellValue);
        level.cells[i] = v;
    }
    out = level;
    return succeed(error);
}

std::vector<std::uint8_t> writeLevel(const LevelData& level) {
    std::vector<std::uint8_t> bytes(kLevelFileBytes);
    const auto raw = static_cast<std::uint32_t>(level.boardNumber);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
    for (int i = 0; i < kCellCount; ++i) bytes[4 + i] = level.cells[i];
    return bytes;
}

int FakePiece::cellCount() const {
    int count = 0;
    for (bool set : cells) count += set ? 1 : 0;
    return count;
}

bool readFakePiece(std::span<const std::uint8_t> bytes, FakePiece& out, FormatError* error) {
    if (bytes.empty()) return fail(error, FormatError::empty);
    if (bytes.size() < static_cast<std::size_t>(kFakeFileBytes))
        return fail(error, FormatError::tooShort);
    FakePiece piece;
    // Any non-zero byte counts as set, so a 7 read here is written back as 1.
    for (int i = 0; i < kFakeFileBytes; ++i) piece.cells[i] = bytes[i] != 0;
    if (!piece.cells[kFakeCentre]) return fail(error, FormatError::noCentre);
    out = piece;
    return succeed(error);
}

std::vector<std::uint8_t> writeFakePiece(const FakePiece& piece) {
    std::vector<std::uint8_t> bytes(kFakeFileBytes);
    for (int i = 0; i < kFakeFileBytes; ++i) bytes[i] = piece.cells[i] ? 1 : 0;
    return bytes;
}

// The game formats its names into a 30-character buffer; every int fits in it.
std::string boardFileName(int boardNumber) {
    char name[30];
    std::snprintf(name, sizeof name, "board/%03d.dat", boardNumber);
    return name;
}

// Mode 3, stage 7 gives "level/3007.dat"; classic stage 1000 gives "level/01000.dat", as three
// digits are only the minimum.
std::string levelFileName(int mode, int stage) {
    char name[30];
    std::snprintf(name, sizeof name, "level/%d%03d.dat", mode, stage);
    return name;
}

std::string fakePieceFileName(int mode, int stage) {
    char name[30];
    std::snprintf(name, sizeof name, "level/fake_%d%03d.dat", mode, stage);
    return name;
}

std::array<LevelPiece, kMaxPieces> collectPieces(const LevelData& level) {
    std::array<LevelPiece, kMaxPieces> pieces;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            const std::uint8_t v = level.at(c, r);
            const int piece = pieceOfCellValue(v);
            // Skips empty cells, whose number is -1, and keeps the index inside the array.
            if (piece < 0 || piece >= kMaxPieces) continue;
            pieces[piece].cells.push_back({c, r});
            // A value of 103 is both a cell of piece 3 and its pivot. A piece without such a byte
            // keeps pivot (0, 0), so only pivotBytes tells a missing pivot from a real one there.
            if (v >= kPivotBase) {
                pieces[piece].pivot = {c, r};
                ++pieces[piece].pivotBytes;
            }
        }
    }
    return pieces;
}

}  // namespace tc::stage
