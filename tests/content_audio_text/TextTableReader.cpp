// See TextTableReader.h.
#include "TextTableReader.h"

#include <algorithm>

#include "core/Utf8.h"

namespace tc::texttest {

bool isTrimByte(unsigned char c) {
    // 9 to 13 and 32 are the ASCII blanks. 160 is the Latin-1 no-break space but also the last
    // byte of some UTF-8 letters: a value ending in "à" (C3 A0) is left with a stray C3.
    return (c >= 9 && c <= 13) || c == 32 || c == 160;
}

std::string trimBytes(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isTrimByte(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && isTrimByte(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

ParsedTable parseTable(const std::vector<std::uint8_t>& bytes) {
    ParsedTable out;
    std::size_t n = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0x00 || bytes[i] == 0xFD) {
            n = i;
            break;
        }
    }
    auto find = [&](unsigned char c, std::size_t from) {
        for (std::size_t i = from; i < n; ++i)
            if (bytes[i] == c) return i;
        // Not found is reported as n, so the last entry's value runs to the end of the text
        // without a special case.
        return n;
    };
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t open = find('[', pos);
        // A lone bracket as the final byte ends the loop without setting unclosedKey, unlike a "["
        // with text but no "]" after it.
        if (open >= n || open == n - 1) break;
        const std::size_t close = find(']', open + 1);
        if (close >= n) {
            out.unclosedKey = true;
            break;
        }
        const std::size_t next = find('[', close + 1);
        TableEntry e;
        e.key = trimBytes(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(open + 1),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(close)));
        e.value = trimBytes(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(close + 1),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(next)));
        out.entries.push_back(std::move(e));
        // next is a later "[" or n, so each pass moves forward; "[A][B]y" gives A an empty value
        // and then reads B.
        pos = next;
    }
    return out;
}

std::u32string toCodePoints(const std::string& s) {
    return tc::utf8::isValid(s) ? tc::utf8::decode(s) : std::u32string();
}

bool isValidUtf8(const std::string& s) {
    return tc::utf8::isValid(s);
}

}  // namespace tc::texttest
