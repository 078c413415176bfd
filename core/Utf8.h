// UTF-8 for every layer: decoding with replacement, encoding, validation, and cutting to a
// byte budget on a character boundary. The engine's text layout, the game's fixed text
// fields and text tables, the hosts' message checks and the tools all use this one copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tc::utf8 {

inline bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code point that starts at text[at] and its length in bytes; 0 when the bytes there
// are not well-formed UTF-8 (a stray continuation, a cut sequence, an overlong form, a
// surrogate or a value past U+10FFFF).
int decodeOne(std::string_view text, std::size_t at, char32_t& codePoint);

// Code points in order; a byte that starts no well-formed character becomes U+FFFD and
// decoding goes on with the next byte.
std::u32string decode(std::string_view text);
// Appends one code point; surrogates and values past U+10FFFF are written as U+FFFD.
void append(std::string& out, char32_t codePoint);
bool isValid(std::string_view text);

// The length of the longest prefix of `text` (zero-terminated, or `available` bytes long,
// whichever ends first) that fits in `maxBytes` bytes and ends on a character boundary.
std::size_t fitLength(const unsigned char* text, std::size_t available, std::size_t maxBytes);
inline std::size_t fitLength(const char* text, std::size_t maxBytes) {
    if (!text) return 0;
    return fitLength(reinterpret_cast<const unsigned char*>(text), static_cast<std::size_t>(-1),
                     maxBytes);
}

}  // namespace tc::utf8
