/*
 * Packs the cover of 32 grid cells into four bytes and reads single mini cells back in the same
 * bit order.
 */
#include "game/match/MatchSnapshot.h"

namespace tc::snapshot {

std::array<std::uint8_t, 4> encode(const std::function<bool(int column, int row)>& covered) {
    std::array<std::uint8_t, 4> bytes{};
    for (int k = 0; k < kBits; ++k) {
        std::uint8_t& byte = bytes[k / 8];
        // Eight left shifts per byte leave its first cell in the top bit.
        byte =
            static_cast<std::uint8_t>((byte << 1) | (covered(columnOfBit(k), rowOfBit(k)) ? 1 : 0));
    }
    return bytes;
}

bool miniCellCovered(const unsigned char* bytes, int c, int r) {
    if (!bytes || c < 0 || c >= kMiniColumns || r < 0 || r >= kMiniRows) return false;
    // Cell (1, 2) is bit 13: byte 1, shift 2.
    int k = kMiniColumns * r + c;
    return ((bytes[k / 8] >> (7 - k % 8)) & 1) != 0;
}

}  // namespace tc::snapshot
