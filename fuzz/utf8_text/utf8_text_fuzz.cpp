// libFuzzer target for the UTF-8 handling every label and text field goes through: decoding
// to code points (malformed bytes become U+FFFD), encoding back, splitting into font runs,
// and cutting to a byte budget at a character boundary. Valid text must survive decoding and
// encoding unchanged; any text must decode to the same code points after one pass; runs
// must add up to the cleaned text; a cut must be a whole-character prefix.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Utf8.h"
#include "engine/text/TextLayout.h"
#include "fuzz/common/FuzzSupport.h"

using namespace tc;

namespace {

using tcfuzz::check;

std::string encode(const std::u32string& points) {
    std::string out;
    for (char32_t cp : points) tc::utf8::append(out, cp);
    return out;
}

bool isScalar(char32_t cp) {
    return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the input's bytes in their own allocation, so reads past them are caught.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.shrink_to_fit();

    std::u32string points = tc::utf8::decode(text);
    check(points.size() <= text.size(), "never more code points than bytes");
    bool valid = true;
    for (char32_t cp : points) {
        check(isScalar(cp), "decoded values are Unicode scalars");
        valid = valid && cp != 0xFFFD;
    }
    std::string clean = encode(points);
    if (valid) check(clean == text, "valid text survives decoding and encoding");
    check(tc::utf8::decode(clean) == points, "cleaned text decodes to the same code points");

    std::string joined;
    std::vector<eng::TextRun> runs = eng::splitIntoRuns(text);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        check(!runs[i].utf8.empty(), "runs are never empty");
        if (i > 0) check(runs[i].face != runs[i - 1].face, "neighbouring runs differ in face");
        joined += runs[i].utf8;
    }
    check(joined == clean, "runs add up to the cleaned text");

    // Budgets of every size up to the text's, the way the fixed text fields use them.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t zero = text.find('\0');
    std::size_t available = zero == std::string::npos ? text.size() : zero;
    for (std::size_t budget = 0; budget <= available && budget <= 160; ++budget) {
        std::size_t n = tc::utf8::fitLength(bytes, text.size(), budget);
        check(n <= budget && n <= available, "a cut fits its budget");
        if (n == available) continue;
        check(n + 4 > budget || !valid, "a cut of valid text drops at most one character");
        if (valid) {
            std::string cut = text.substr(0, n);
            check(encode(tc::utf8::decode(cut)) == cut, "a cut of valid text is valid");
        }
    }
    return 0;
}
