// libFuzzer target for laying out and drawing label text with the system fonts: the first
// byte sets the font size, the second the wrapping width (0: none), the rest is the text, at
// most as long as the longest text a table may hold. Checks that the block adds up, that a
// wrapped line of plain ASCII fits its width unless it is one character, and that the block
// draws into a buffer of its own size.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/TextLayout.h"
#include "fuzz/common/FuzzSupport.h"

namespace {

using tcfuzz::check;

constexpr std::size_t kLongestText = 999;

bool plainAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x21 && c <= 0x7E; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size - 2 > kLongestText) return 0;
    eng::TextLayout* layout = eng::TextLayout::getInstance();
    if (!layout->isAvailable()) return 0;
    const int fontSize = 1 + data[0] % 48;
    const int maxWidth = data[1] * 2;
    std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    eng::TextBlock block = layout->layout(text, fontSize, maxWidth);
    int widest = 0;
    for (const eng::TextLine& line : block.lines) {
        std::string joined;
        for (const eng::TextRun& run : line.runs) joined += run.utf8;
        check(joined.find('\n') == std::string::npos, "a line holds no line break");
        widest = std::max(widest, line.width);
        if (maxWidth > 0 && plainAscii(joined) && joined.size() > 1)
            check(line.width <= maxWidth, "a wrapped line fits its width");
    }
    check(block.width == widest, "block as wide as its widest line");
    check(block.height == int(block.lines.size()) * block.lineHeight, "block height adds up");

    std::vector<std::uint8_t> rgba;
    if (block.width > 0 && block.height > 0 && block.width <= 4096 && block.height <= 4096) {
        check(layout->render(block, fontSize, block.width, block.height,
                             eng::TextHAlignment(data[0] % 3), rgba),
              "a block draws at its own size");
        check(rgba.size() == std::size_t(block.width) * block.height * 4, "buffer of the block");
    }
    return 0;
}
