// See TextTableReader.h.
#include "TextTableReader.h"

#include <algorithm>

namespace tc::texttest {

bool isTrimByte(unsigned char c) {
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
        return n;
    };
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t open = find('[', pos);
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
        pos = next;
    }
    return out;
}

std::u32string toCodePoints(const std::string& s) {
    std::u32string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra;
        char32_t cp;
        if (c < 0x80)
            extra = 0, cp = c;
        else if ((c & 0xE0) == 0xC0)
            extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, cp = c & 0x07;
        else
            return {};
        if (i + static_cast<std::size_t>(extra) >= s.size()) return {};  // cut short
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return {};
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

bool isValidUtf8(const std::string& s) {
    return s.empty() || !toCodePoints(s).empty();
}

}  // namespace tc::texttest
