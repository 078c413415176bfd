// Cutting UTF-8 text to a byte budget without splitting a character, for the fixed-size
// fields that host texts are copied into (game state) and the text-table buffers.
#pragma once

#include <cstddef>

namespace tc::utf8 {

inline bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the longest prefix of `text` (zero-terminated, or `available` bytes long,
// whichever ends first) that fits in `maxBytes` bytes and ends on a character boundary.
inline std::size_t fitLength(const unsigned char* text, std::size_t available,
                             std::size_t maxBytes) {
    std::size_t n = 0;
    while (n < available && n <= maxBytes && text[n] != 0) ++n;
    if (n <= maxBytes) return n;
    // text[maxBytes] is the first byte left out; if it continues a character, that whole
    // character goes.
    std::size_t cut = maxBytes;
    while (cut > 0 && isContinuation(text[cut])) --cut;
    return cut;
}

inline std::size_t fitLength(const char* text, std::size_t maxBytes) {
    if (!text) return 0;
    return fitLength(reinterpret_cast<const unsigned char*>(text), static_cast<std::size_t>(-1),
                     maxBytes);
}

}  // namespace tc::utf8
