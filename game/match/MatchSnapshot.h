// The 4-byte picture of a board that each side of a match sends every half second: 32 bits,
// most significant first, bit k for grid cell (3 + k mod 6, 10 + k div 6), set when a piece
// covers it. Bits 0 to 29 are the mini board's 30 cells; bits 30 and 31 (cells (3, 15) and
// (4, 15)) are sent but mean nothing to the receiver.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace tc::snapshot {

inline constexpr int kMiniColumns = 6;
inline constexpr int kMiniRows = 5;
inline constexpr int kMiniCells = kMiniColumns * kMiniRows;
inline constexpr int kBits = 32;
inline constexpr int kFirstColumn = 3;
inline constexpr int kFirstRow = 10;

// The grid cell bit k stands for.
inline int columnOfBit(int k) {
    return kFirstColumn + k % kMiniColumns;
}
inline int rowOfBit(int k) {
    return kFirstRow + k / kMiniColumns;
}

// The snapshot of a board, given whether a grid cell (column, row) is covered.
std::array<std::uint8_t, 4> encode(const std::function<bool(int column, int row)>& covered);

// Whether mini cell (c, r) (c 0 to 5, r 0 to 4) is shown as covered; false outside them.
bool miniCellCovered(const unsigned char* bytes, int c, int r);

}  // namespace tc::snapshot
