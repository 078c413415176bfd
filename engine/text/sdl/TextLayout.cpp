/*
 * Turns UTF-8 text into measured lines of single-face runs and paints them as coverage into a
 * pixel buffer. layout wraps the text by measuring candidate lines, splits the finished lines into
 * runs and passes them to measureBlock for widths and heights; resize repeats just that last step.
 * render relies on the numbers in the block, so it needs the font size the block was last measured
 * at. The font cache they share lives in the singleton's Impl.
 */
#include "engine/text/TextLayout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/Utf8.h"
#include "engine/text/sdl/FontFaces.h"

namespace eng {

using namespace script;

TextLayout* TextLayout::getInstance() {
    static TextLayout* instance = new TextLayout();
    return instance;
}

TextLayout::Impl* TextLayout::impl() {
    if (!impl_) impl_ = new Impl();
    impl_->init();
    return impl_;
}

bool TextLayout::isAvailable() {
    Impl* d = impl();
    // The Latin face decides, because measureBlock empties a block when that face cannot be
    // opened, even if other faces exist.
    return d->font(FontFace::Latin, -1, 12) != nullptr;
}

bool TextLayout::isShaping() {
    return impl()->shaping;
}

// The TC codes are matched before the "zh" prefix, which "zh-TW" would match too and so get SC.
// Open fonts can stay, since the cache key includes the variant, but blocks measured earlier keep
// their old widths.
void TextLayout::setCjkLanguage(const std::string& language) {
    Impl* d = impl();
    if (language == "ja")
        d->preferredCjk = int(CjkVariant::JP);
    else if (language == "ko")
        d->preferredCjk = int(CjkVariant::KR);
    else if (language == "zh-Hant" || language == "zh-TW" || language == "zh-HK")
        d->preferredCjk = int(CjkVariant::TC);
    else if (language.rfind("zh", 0) == 0)
        d->preferredCjk = int(CjkVariant::SC);
    else
        d->preferredCjk = -1;
}

std::string TextLayout::fontPath(FontFace face) {
    return impl()->paths[int(face)];
}

bool TextLayout::hasGlyph(char32_t cp, int fontSize) {
    Impl* d = impl();
    FontFace face = FontFace::Latin;
    // Marks join whatever run they follow; ask the face of their own script.
    if (isThai(cp))
        face = FontFace::Thai;
    else if (isDevanagari(cp))
        face = FontFace::Devanagari;
    else
        faceForCodePoint(cp, face);
    // Asks this one face without the fallback that layout uses, so false here does not mean that
    // laid-out text would lack the glyph.
    return d->provides(face, cp, fontSize);
}

// Impl itself stays, with its paths and CJK preference, so the next call that needs a font opens
// it afresh.
void TextLayout::reset() {
    if (impl_) impl_->closeAll();
}

// ---------------------------------------------------------------------------------------
// Layout

namespace {

// A piece of a line that stays together: a word with the spaces after it, or one ideograph.
struct Unit {
    std::u32string text;
    std::size_t trailingSpaces = 0;
};

// Joining the units in order gives the paragraph back unchanged, spaces included. "ab  cd" becomes
// "ab  " and "cd"; leading spaces form a unit of their own.
std::vector<Unit> splitUnits(const std::u32string& para) {
    std::vector<Unit> units;
    Unit cur;
    auto flush = [&] {
        if (!cur.text.empty()) units.push_back(std::move(cur));
        cur = Unit();
    };
    for (std::size_t i = 0; i < para.size(); ++i) {
        char32_t cp = para[i];
        if (isSpace(cp)) {
            cur.text.push_back(cp);
            ++cur.trailingSpaces;
            continue;
        }
        if (cur.trailingSpaces > 0) flush();
        // An ideograph may end a line after it, and start one before it.
        if (breaksAnywhere(cp) && !cur.text.empty() && !attachesToPrevious(cp)) flush();
        cur.text.push_back(cp);
        bool nextAttaches = i + 1 < para.size() && attachesToPrevious(para[i + 1]);
        if (breaksAnywhere(cp) && !nextAttaches) {
            // Closing punctuation that follows stays with it.
            flush();
        }
    }
    flush();
    return units;
}

std::string toUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) tc::utf8::append(out, cp);
    return out;
}

}  // namespace

// Line widths, line height and block size of laid-out lines at a size. Line height and
// baseline come from every face the text uses, so mixed lines do not jump.
void TextLayout::measureBlock(Impl* d, TextBlock& block, int fontSize) {
    int ascent = 0, descent = 0, skip = 0;
    auto useFont = [&](TTF_Font* f) {
        if (!f) return;
        ascent = std::max(ascent, TTF_FontAscent(f));
        descent = std::max(descent, -TTF_FontDescent(f));
        skip = std::max(skip, TTF_FontLineSkip(f));
    };
    TTF_Font* latin = d->font(FontFace::Latin, -1, fontSize);
    if (!latin) {
        block = TextBlock();
        return;
    }
    // Latin counts even when no run uses it, so a block of one empty line still has a line height.
    useFont(latin);
    block.width = 0;
    for (TextLine& line : block.lines) {
        line.width = 0;
        for (const TextRun& r : line.runs) {
            useFont(d->fontForRun(r, fontSize));
            line.width += d->measure(r, fontSize);
        }
        block.width = std::max(block.width, line.width);
    }
    // The highest ascent and the deepest descent may come from different faces: with 18 and 7 they
    // need 25 pixels even if the largest line skip is 24.
    block.lineHeight = std::max(skip, ascent + descent);
    block.height = block.lineHeight * int(block.lines.size());
}

TextBlock TextLayout::layout(std::string_view text, int fontSize, int maxWidth) {
    Impl* d = impl();
    TextBlock block;
    fontSize = std::clamp(fontSize, 1, kMaxFontSize);

    auto runsOf = [&](const std::u32string& s) {
        return d->withFallback(splitIntoRuns(toUtf8(s)), fontSize);
    };
    auto widthOf = [&](const std::u32string& s) {
        int w = 0;
        for (const TextRun& r : runsOf(s)) w += d->measure(r, fontSize);
        return w;
    };
    auto trimmed = [](const std::u32string& s) {
        std::size_t end = s.size();
        while (end > 0 && isSpace(s[end - 1])) --end;
        return s.substr(0, end);
    };

    std::vector<std::u32string> lines;
    std::u32string all = tc::utf8::decode(text);
    std::size_t start = 0;
    // The <= lets a last empty paragraph through: "" gives one line and "a\n" gives two.
    while (start <= all.size()) {
        std::size_t nl = all.find(U'\n', start);
        if (nl == std::u32string::npos) nl = all.size();
        std::u32string para = all.substr(start, nl - start);
        para.erase(std::remove(para.begin(), para.end(), U'\r'), para.end());
        start = nl + 1;
        if (maxWidth <= 0) {
            lines.push_back(para);
            continue;
        }
        std::u32string line;
        for (Unit& unit : splitUnits(para)) {
            std::u32string candidate = line + unit.text;
            // The whole candidate is measured again, since kerning and shaping can make it differ
            // from the sum of its parts. Trailing spaces do not count: at maxWidth 100, a word
            // ending at 98 stays though its space reaches 103. A first unit that is too wide is
            // left to the loop below.
            if (line.empty() || widthOf(trimmed(candidate)) <= maxWidth) {
                line = std::move(candidate);
            } else {
                lines.push_back(trimmed(line));
                line = unit.text;
            }
            // A word wider than the box is cut between characters (never before a mark).
            while (widthOf(trimmed(line)) > maxWidth) {
                // Length of the longest prefix that fits, in code points. With characters 10 wide
                // and maxWidth 35 it ends at 3, as a fourth would reach 40.
                std::size_t cut = 0;
                for (std::size_t i = 1; i <= line.size(); ++i) {
                    if (i < line.size() && attachesToPrevious(line[i])) continue;
                    if (widthOf(line.substr(0, i)) > maxWidth) break;
                    cut = i;
                }
                if (cut == 0) {  // not even one character fits: give it a line of its own
                    cut = 1;
                    while (cut < line.size() && attachesToPrevious(line[cut])) ++cut;
                }
                // What remains is a single character with its marks, wider than the box. Cutting
                // would leave nothing and loop for ever, so the line stays too wide.
                if (cut >= line.size()) break;
                lines.push_back(line.substr(0, cut));
                line = line.substr(cut);
            }
        }
        lines.push_back(trimmed(line));
    }

    for (const std::u32string& l : lines) {
        TextLine line;
        line.runs = runsOf(l);
        block.lines.push_back(std::move(line));
    }
    measureBlock(d, block, fontSize);
    return block;
}

TextBlock TextLayout::resize(const TextBlock& block, int fontSize) {
    TextBlock out = block;
    // The runs keep the faces chosen when the text was laid out; only their measurements are taken
    // anew.
    measureBlock(impl(), out, std::clamp(fontSize, 1, kMaxFontSize));
    return out;
}

// Returns false, with rgba left empty, when a side is below 1 or above kMaxTextureSide. A missing
// font is not a failure: its runs are skipped and their pixels stay transparent. Whatever falls
// outside the buffer is clipped.
bool TextLayout::render(const TextBlock& block, int fontSize, int width, int height,
                        TextHAlignment align, std::vector<std::uint8_t>& rgba) {
    Impl* d = impl();
    rgba.clear();
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide)
        return false;
    fontSize = std::clamp(fontSize, 1, kMaxFontSize);
    // White everywhere, coverage in alpha: the label's colour is applied when it is drawn.
    rgba.assign(std::size_t(width) * height * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;

    int ascent = 0;
    for (const TextLine& line : block.lines)
        for (const TextRun& r : line.runs)
            if (TTF_Font* f = d->fontForRun(r, fontSize))
                ascent = std::max(ascent, TTF_FontAscent(f));
    if (TTF_Font* f = d->font(FontFace::Latin, -1, fontSize))
        ascent = std::max(ascent, TTF_FontAscent(f));

    const SDL_Color white{255, 255, 255, 255};
    for (std::size_t li = 0; li < block.lines.size(); ++li) {
        const TextLine& line = block.lines[li];
        int x = 0;
        // A line wider than the buffer gets a negative x: 140 in 100 gives -20 when centred, so 20
        // pixels are clipped on both sides.
        if (align == TextHAlignment::Center)
            x = (width - line.width) / 2;
        else if (align == TextHAlignment::Right)
            x = width - line.width;
        int top = int(li) * block.lineHeight;
        for (const TextRun& run : line.runs) {
            TTF_Font* f = d->fontForRun(run, fontSize);
            if (!f || run.utf8.empty()) continue;
            int advance = d->measure(run, fontSize);
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(f, run.utf8.c_str(), white);
            if (glyphs) {
                // RGBA32 means the byte order R, G, B, A in memory whatever the machine's
                // endianness, which puts alpha at offset 3.
                SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
                SDL_FreeSurface(glyphs);
                if (argb) {
                    // Puts the runs of a line on one baseline: if the largest ascent is 20 and
                    // this face has 15, its surface starts 5 pixels lower.
                    int y0 = top + ascent - TTF_FontAscent(f);
                    SDL_LockSurface(argb);
                    const auto* src = static_cast<const std::uint8_t*>(argb->pixels);
                    for (int sy = 0; sy < argb->h; ++sy) {
                        int dy = y0 + sy;
                        if (dy < 0 || dy >= height) continue;
                        for (int sx = 0; sx < argb->w; ++sx) {
                            int dx = x + sx;
                            if (dx < 0 || dx >= width) continue;
                            std::uint8_t a =
                                src[std::size_t(sy) * argb->pitch + std::size_t(sx) * 4 + 3];
                            std::uint8_t& dst = rgba[(std::size_t(dy) * width + dx) * 4 + 3];
                            // Taking the larger value keeps a later run from erasing earlier
                            // coverage where their surfaces overlap.
                            dst = std::max(dst, a);
                        }
                    }
                    SDL_UnlockSurface(argb);
                    SDL_FreeSurface(argb);
                }
            }
            x += advance;
        }
    }
    return true;
}

}  // namespace eng
