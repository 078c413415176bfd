#include "host/jni/JniText.h"

#include <cstdint>
#include <string_view>

#include "core/Utf8.h"

namespace host::jnitext {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::u16string utf16FromUtf8(const char* text) {
    std::u16string out;
    if (!text) return out;
    // Malformed bytes (overlong forms, surrogates, values past U+10FFFF) cost one byte each.
    std::string_view utf8(text);
    std::size_t at = 0;
    while (at < utf8.size()) {
        char32_t cp = kReplacement;
        int length = tc::utf8::decodeOne(utf8, at, cp);
        at += length > 0 ? std::size_t(length) : 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string utf8FromUtf16(const char16_t* text, std::size_t length) {
    std::string out;
    if (!text) return out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t unit = text[i];
        // A zero would end the text early on the game's side; it has no meaning in a name.
        if (unit == 0) continue;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            unit = kReplacement;  // a lone half of a pair
        }
        tc::utf8::append(out, unit);
    }
    return out;
}

}  // namespace host::jnitext
