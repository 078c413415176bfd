/*
 * Converts between UTF-8 bytes and code points. decodeOne holds the strict rules, and decode and
 * isValid both walk the text with it: decode replaces what it rejects, isValid stops there.
 */
#include "core/Utf8.h"

namespace tc::utf8 {

// Returns the bytes used, or 0 at the end or on malformed input, leaving cp untouched. The lead
// byte sets the length and the top bits, and each continuation byte adds six more: E2 82 AC goes
// 0x2, 0x82, 0x20AC.
int decodeOne(std::string_view s, std::size_t at, char32_t& cp) {
    if (at >= s.size()) return 0;
    auto b = static_cast<unsigned char>(s[at]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || at + std::size_t(len) > s.size()) return 0;
    char32_t value = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[at + std::size_t(k)]);
        if (!isContinuation(c)) return 0;
        value = (value << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMin[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    cp = value;
    return len;
}

std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        int len = decodeOne(s, i, cp);
        if (len > 0) {
            out.push_back(cp);
            i += std::size_t(len);
        } else {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so decoding resumes at the very next one; a cut-off E2 82
            // gives two U+FFFD.
            ++i;
        }
    }
    return out;
}

void append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

bool isValid(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        int len = decodeOne(s, i, cp);
        if (len == 0) return false;
        i += std::size_t(len);
    }
    return true;
}

std::size_t fitLength(const unsigned char* text, std::size_t available, std::size_t maxBytes) {
    if (!text) return 0;
    std::size_t n = 0;
    while (n < available && n <= maxBytes && text[n] != 0) ++n;
    // The count above may reach maxBytes + 1, which is how text that is too long shows. With bytes
    // 61 C3 A9 and maxBytes 2 it is 3, and the cut moves back from A9 to C3, keeping 1 byte.
    if (n <= maxBytes) return n;
    // text[maxBytes] is the first byte left out; if it continues a character, that whole
    // character goes.
    std::size_t cut = maxBytes;
    while (cut > 0 && isContinuation(text[cut])) --cut;
    return cut;
}

}  // namespace tc::utf8
