// Byte-exact readers and writers of the stage files: board bit maps, level files (board number
// and solved arrangement) and extra-piece pictures, plus their asset names. Plain C++ with no
// engine: the puzzle screen reads stages with it and the stage tools write and check them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/format/GameMode.h"

namespace tc::stage {

inline constexpr int kColumns = 12;
inline constexpr int kRows = 17;
inline constexpr int kCellCount = kColumns * kRows;

inline constexpr int kBoardFileBytes = 26;  // 204 bits, the last 4 bits of byte 25 unused
inline constexpr int kLevelFileBytes = 4 + kCellCount;
inline constexpr int kFakeSide = 5;
inline constexpr int kFakeFileBytes = kFakeSide * kFakeSide;
inline constexpr int kFakeCentre = 12;  // byte of cell (2, 2), the extra piece's pivot

// No stage file is anywhere near this size (the longest format is 208 bytes); a bigger one
// is damaged and is not read.
inline constexpr std::size_t kMaxFileBytes = 64u << 10;
// Board numbers a level may name: the shipped boards and the match board fit well within.
inline constexpr int kMaxBoardNumber = 9999;
constexpr bool isBoardNumberInRange(std::int32_t n) {
    return n >= 1 && n <= kMaxBoardNumber;
}

inline constexpr std::uint8_t kNoPiece = 99;
inline constexpr std::uint8_t kPivotBase = 100;
inline constexpr int kMaxPieces = 11;
inline constexpr int kMatchBoard = 999;

// The modes' facts, for the stage tools that name them through this header.
using ::tc::kModeCount;
using ::tc::modeHasFakePiece;
using ::tc::modeTurnsPieces;
using ::tc::stageCount;

// Level bytes and the screen's cells are stored column by column.
constexpr int cellIndex(int column, int row) {
    return 17 * column + row;
}
constexpr bool insideGrid(int column, int row) {
    return column >= 0 && column < kColumns && row >= 0 && row < kRows;
}

enum class FormatError {
    none,
    empty,         // no bytes at all (the game treats it like a missing file)
    tooShort,      // fewer bytes than the format carries
    badCellValue,  // a level byte other than 0..10, 99, 100..110
    noCentre,      // an extra-piece picture whose centre cell is empty
};
const char* describe(FormatError error);

// Which cells of the grid belong to the board. Bit i of the file (byte i / 8, most significant
// bit first) is cell (i mod 12, i div 12); a set bit means off the board.
struct BoardMask {
    std::array<bool, kCellCount> offBoard{};  // by cellIndex(column, row)

    bool isBoardCell(int column, int row) const {
        return insideGrid(column, row) && !offBoard[cellIndex(column, row)];
    }
    int boardCellCount() const;
    bool operator==(const BoardMask&) const = default;
};

// Bytes past the 26th are ignored, as the game ignores them; fewer than 26 are rejected so no
// read can run past the buffer.
bool readBoard(std::span<const std::uint8_t> bytes, BoardMask& out, FormatError* error = nullptr);
std::vector<std::uint8_t> writeBoard(const BoardMask& board);

// Board number (little-endian signed 32-bit) and the 204 cell bytes of the solved
// arrangement. Board number 0 is a valid file that loads nothing.
struct LevelData {
    std::int32_t boardNumber = 0;
    std::array<std::uint8_t, kCellCount> cells;  // by cellIndex(column, row)

    LevelData() { cells.fill(kNoPiece); }
    std::uint8_t at(int column, int row) const { return cells[cellIndex(column, row)]; }
    bool operator==(const LevelData&) const = default;
};

constexpr bool isAllowedCellValue(std::uint8_t v) {
    return v < kMaxPieces || v == kNoPiece || (v >= kPivotBase && v < kPivotBase + kMaxPieces);
}
constexpr int pieceOfCellValue(std::uint8_t v) {
    return v == kNoPiece ? -1 : (v >= kPivotBase ? v - kPivotBase : v);
}

bool readLevel(std::span<const std::uint8_t> bytes, LevelData& out, FormatError* error = nullptr);
std::vector<std::uint8_t> writeLevel(const LevelData& level);

// The 5 x 5 picture of a trick or fusion stage's extra piece: byte i is cell (i mod 5, i div 5),
// non-zero is a cell. Its centre must be set: it is the piece's pivot.
struct FakePiece {
    std::array<bool, kFakeFileBytes> cells{};

    bool at(int x, int y) const { return cells[x + kFakeSide * y]; }
    int cellCount() const;
    bool operator==(const FakePiece&) const = default;
};

bool readFakePiece(std::span<const std::uint8_t> bytes, FakePiece& out,
                   FormatError* error = nullptr);
std::vector<std::uint8_t> writeFakePiece(const FakePiece& piece);

// Asset names, built as the game builds them (at least three digits, zero-padded).
std::string boardFileName(int boardNumber);
std::string levelFileName(int mode, int stage);
std::string fakePieceFileName(int mode, int stage);

// The cells of one piece of a level, in file order (column by column, bottom to top).
struct LevelPiece {
    struct Cell {
        int column;
        int row;
        bool operator==(const Cell&) const = default;
    };
    std::vector<Cell> cells;
    Cell pivot{0, 0};    // the last pivot byte in file order, as the game takes it
    int pivotBytes = 0;  // how many pivot bytes the piece has
};

// Groups the cell bytes by piece number 0..10 (empty slots stay empty). Bytes must already be
// allowed values (readLevel checks them).
std::array<LevelPiece, kMaxPieces> collectPieces(const LevelData& level);

}  // namespace tc::stage
