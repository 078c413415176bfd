// libFuzzer target for the texts that cross the JNI boundary: any bytes the game hands the
// host (turned into UTF-16 for Java) and any UTF-16 units a Java string holds (turned into
// the game's UTF-8). Checks that what the game gets is always valid UTF-8 without zero bytes,
// that valid UTF-8 survives the round trip unchanged, that a second trip changes nothing, and
// that a Java string keeps every character (a lone half of a pair becomes U+FFFD).
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/common/FuzzSupport.h"
#include "host/desktop/MatchWire.h"
#include "host/jni/JniText.h"

using tcfuzz::check;

namespace {

// What a Java string should come back as, worked out on its own: zeros dropped, surrogate
// pairs kept, a lone half of a pair replaced by U+FFFD.
std::u16string expectedUnits(const std::u16string& java) {
    std::u16string out;
    for (std::size_t i = 0; i < java.size(); ++i) {
        char16_t u = java[i];
        bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
        if (u == 0) continue;
        if (high && i + 1 < java.size() && java[i + 1] >= 0xDC00 && java[i + 1] <= 0xDFFF) {
            out += u;
            out += java[++i];
        } else if (high || low) {
            out += u'\uFFFD';
        } else {
            out += u;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As bytes from the game: a C string.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string cString = text.c_str();
    std::u16string units = host::jnitext::utf16FromUtf8(cString.c_str());
    std::string back = host::jnitext::utf8FromUtf16(units.data(), units.size());
    check(back.find('\0') == std::string::npos, "no zero byte reaches the game");
    std::u16string again = host::jnitext::utf16FromUtf8(back.c_str());
    check(again == units, "a second trip changes nothing");
    if (host::wire::isValidName(cString))
        check(back == cString, "valid UTF-8 comes back as it was");

    // As UTF-16 units from a Java string: pairs, lone halves, zeros, anything.
    std::u16string java(size / 2, u'\0');
    if (!java.empty()) std::memcpy(java.data(), data, java.size() * 2);
    std::string fromJava = host::jnitext::utf8FromUtf16(java.data(), java.size());
    check(fromJava.find('\0') == std::string::npos, "no zero byte from a Java string");
    check(host::jnitext::utf16FromUtf8(fromJava.c_str()) == expectedUnits(java),
          "a Java string becomes the same text in valid UTF-8");
    return 0;
}
