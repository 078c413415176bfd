// Text in any script the game ships, with the system font (Noto): UTF-8 is split into runs by
// script (ScriptRuns.h), each run is set in a Noto face that has its glyphs (sdl/FontFaces),
// and lines are wrapped inside a width. Labels measure and render through it; it needs no
// render device.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/text/ScriptRuns.h"

namespace eng {

enum class TextHAlignment : std::uint8_t { Left, Center, Right };
enum class TextVAlignment : std::uint8_t { Top, Center, Bottom };

// A laid-out text: lines and their runs, in pixels at the size it was set.
struct TextLine {
    std::vector<TextRun> runs;
    int width = 0;
};
struct TextBlock {
    std::vector<TextLine> lines;
    int lineHeight = 0;  // distance between baselines
    int width = 0;       // widest line
    int height = 0;      // lines * lineHeight
};

class TextLayout {
public:
    static TextLayout* getInstance();

    // False when no usable font was found (text then measures as empty).
    bool isAvailable();
    // Whether complex scripts (Thai marks, Devanagari conjuncts) are shaped by HarfBuzz.
    bool isShaping();
    // Which CJK face to prefer, by language code ("ja", "ko", "zh-Hans"/"zh", "zh-Hant");
    // Han characters look different in each.
    void setCjkLanguage(const std::string& language);
    // The file a face is read from (empty when none was found).
    std::string fontPath(FontFace face);
    // Whether the face chosen for this code point really has a glyph for it.
    bool hasGlyph(char32_t cp, int fontSize);

    // Breaks at '\n' and, when maxWidth > 0, between words (or between characters for
    // scripts without spaces, and inside a word longer than the width).
    TextBlock layout(std::string_view text, int fontSize, int maxWidth);
    // The same lines measured at another size, without wrapping them again (a label laid out
    // in design units is drawn at the window's pixel size this way).
    TextBlock resize(const TextBlock& block, int fontSize);
    // Draws a block into an RGBA buffer of width x height, white glyphs with coverage in
    // alpha, each line aligned inside the width.
    bool render(const TextBlock& block, int fontSize, int width, int height, TextHAlignment align,
                std::vector<std::uint8_t>& rgba);

    // Closes every open font (at quit, or between tests).
    void reset();

private:
    TextLayout() = default;
    struct Impl;
    Impl* impl();
    static void measureBlock(Impl* d, TextBlock& block, int fontSize);
    Impl* impl_ = nullptr;
};

}  // namespace eng
