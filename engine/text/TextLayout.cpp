/*
 * Breaks UTF-8 text into lines that fit a width, measures them with SDL_ttf and draws them into an
 * RGBA buffer. layout() decodes the text, wraps each paragraph, then splits each line into runs of
 * one face, moving characters to another face where a glyph is missing; measureBlock() fills in
 * the sizes, and render() uses them to place the runs. They share one Impl, which finds the font
 * files once and caches opened fonts until reset(). Measuring and drawing must pick the same font
 * for a run, so both go through fontForRun().
 */
#include "engine/text/TextLayout.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "engine/asset/FileUtils.h"

namespace eng {

// ---------------------------------------------------------------------------------------
// UTF-8 and scripts

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length; 0 marks a stray continuation byte or an invalid
        // lead, which fails the check below.
        int len = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // The length check comes before the loop, so a sequence cut off by the end of the input
        // never reads past it. C3 A9 gives len 2 and cp 3, then (3 << 6) | 0x29 = 0xE9.
        bool ok = len > 0 && i + std::size_t(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok) {
            out.push_back(cp);
            i += std::size_t(len);
        } else {
            out.push_back(0xFFFD);
            // Only one byte is skipped after a failure, so decoding picks up again at the next
            // valid lead byte; the overlong pair C0 80 gives two U+FFFD.
            ++i;
        }
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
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

namespace {

bool in(char32_t cp, char32_t lo, char32_t hi) {
    return cp >= lo && cp <= hi;
}

bool isHangul(char32_t cp) {
    return in(cp, 0x1100, 0x11FF) || in(cp, 0x3130, 0x318F) || in(cp, 0xA960, 0xA97F) ||
           in(cp, 0xAC00, 0xD7FF);
}
bool isKana(char32_t cp) {
    return in(cp, 0x3040, 0x30FF) || in(cp, 0x31F0, 0x31FF) || in(cp, 0xFF66, 0xFF9F);
}
bool isCjk(char32_t cp) {
    return isHangul(cp) || isKana(cp) || in(cp, 0x2E80, 0x2FDF) || in(cp, 0x3000, 0x303F) ||
           in(cp, 0x3100, 0x312F) || in(cp, 0x31A0, 0x31BF) || in(cp, 0x3200, 0x4DBF) ||
           in(cp, 0x4E00, 0x9FFF) || in(cp, 0xF900, 0xFAFF) || in(cp, 0xFE30, 0xFE4F) ||
           in(cp, 0xFF00, 0xFFEF) || in(cp, 0x20000, 0x3FFFF);
}
bool isThai(char32_t cp) {
    return in(cp, 0x0E00, 0x0E7F);
}
bool isDevanagari(char32_t cp) {
    return in(cp, 0x0900, 0x097F) || in(cp, 0xA8E0, 0xA8FF) || in(cp, 0x1CD0, 0x1CFF);
}

// Marks and joiners that belong to the character before them: never a run or line break
// between the two.
bool attachesToPrevious(char32_t cp) {
    return in(cp, 0x0300, 0x036F) || in(cp, 0x1AB0, 0x1AFF) || in(cp, 0x1DC0, 0x1DFF) ||
           in(cp, 0x20D0, 0x20FF) || in(cp, 0xFE00, 0xFE0F) || in(cp, 0xFE20, 0xFE2F) ||
           cp == 0x200C || cp == 0x200D || cp == 0x0E31 || in(cp, 0x0E34, 0x0E3A) ||
           in(cp, 0x0E47, 0x0E4E) || in(cp, 0x0900, 0x0903) || in(cp, 0x093A, 0x093C) ||
           in(cp, 0x093E, 0x094F) || in(cp, 0x0951, 0x0957) || in(cp, 0x0962, 0x0963) ||
           in(cp, 0x3099, 0x309A);
}

bool isSpace(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0xA0;
}

// Characters after which a line may end even without a space (ideographic scripts).
bool breaksAnywhere(char32_t cp) {
    return isCjk(cp) && !in(cp, 0xFF01, 0xFF5E);
}

}  // namespace

bool faceForCodePoint(char32_t cp, FontFace& face) {
    if (cp < 0x80) {
        bool letter = in(cp, 'A', 'Z') || in(cp, 'a', 'z');
        if (letter) face = FontFace::Latin;
        return letter;
    }
    // CJK is tested before the marks, so the combining kana marks U+3099 and U+309A return Cjk,
    // while other marks go on to the list below.
    if (isCjk(cp)) {
        face = FontFace::Cjk;
        return true;
    }
    if (isThai(cp) && !attachesToPrevious(cp)) {
        face = FontFace::Thai;
        return true;
    }
    if (isDevanagari(cp) && !attachesToPrevious(cp)) {
        face = FontFace::Devanagari;
        return true;
    }
    // Punctuation, symbols and marks every face has (or that go with their neighbours).
    if (in(cp, 0x00A0, 0x00BF) || cp == 0x00D7 || cp == 0x00F7 || in(cp, 0x2000, 0x206F) ||
        attachesToPrevious(cp) || cp == 0xFFFD || cp == 0x0964 || cp == 0x0965)
        return false;
    // Latin with its extensions and Vietnamese, Greek, Cyrillic, and whatever else:
    // NotoSans covers the most, and glyph fallback catches the rest.
    face = FontFace::Latin;
    return true;
}

std::vector<TextRun> splitIntoRuns(std::string_view text) {
    std::vector<TextRun> runs;
    std::string pending;  // characters of no script before the first one that has one
    for (char32_t cp : decodeUtf8(text)) {
        FontFace face;
        if (!faceForCodePoint(cp, face)) {
            if (runs.empty())
                appendUtf8(pending, cp);
            else
                appendUtf8(runs.back().utf8, cp);
            continue;
        }
        if (runs.empty() || runs.back().face != face) {
            // In "(日本)" the bracket waits in pending and opens the CJK run; the closing one is
            // appended to the same run, so the whole text is one run.
            runs.push_back(TextRun{std::move(pending), face});
            pending.clear();
        }
        appendUtf8(runs.back().utf8, cp);
    }
    // Text with no face of its own, such as "123", still needs a font, so it becomes one Latin
    // run.
    if (!pending.empty()) runs.push_back(TextRun{std::move(pending), FontFace::Latin});
    return runs;
}

// ---------------------------------------------------------------------------------------
// Fonts

namespace {

// Must equal the number of FontFace values, since the arrays of paths, names and script tags are
// indexed by int(face).
constexpr int kFaceCount = 4;
constexpr int kMaxFontSize = 512;
// Larger text than this is cut: a label never needs more, and it bounds the memory.
constexpr int kMaxTextureSide = 4096;

enum class CjkVariant : int { JP, KR, SC, TC, Count };

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string findFont(std::initializer_list<const char*> names) {
    // Fonts shipped with the assets win; then the places Debian's Noto packages use.
    std::vector<std::string> folders;
    std::string shipped = FileUtils::getInstance()->fullPathForDirectory("fonts");
    if (!shipped.empty()) folders.push_back(shipped + "/");
    for (const char* f : {"/usr/share/fonts/truetype/noto/", "/usr/share/fonts/opentype/noto/",
                          "/usr/share/fonts/noto/", "/usr/share/fonts/noto-cjk/",
                          "/usr/share/fonts/truetype/noto-cjk/", "/usr/local/share/fonts/",
                          "/usr/share/fonts/truetype/dejavu/"})
        folders.emplace_back(f);
    // Names are the outer loop, so a preferred name in a system folder beats a later name shipped
    // with the assets: a system NotoSans wins over a shipped DejaVuSans.
    for (const char* name : names)
        for (const std::string& folder : folders)
            if (fileExists(folder + name)) return folder + name;
    return {};
}

}  // namespace

// Holds the font paths, the open fonts and the language choice behind TextLayout. The map owns
// each TTF_Font, so callers of font() must not close what they get.
struct TextLayout::Impl {
    bool initialised = false;
    bool ttfReady = false;
    bool shaping = false;
    std::string paths[kFaceCount];
    // Index inside the CJK collection for each variant (-1 = not found: use index 0).
    long cjkIndex[int(CjkVariant::Count)] = {-1, -1, -1, -1};
    int preferredCjk = -1;                           // -1: guess per run from its characters
    std::map<std::pair<int, int>, TTF_Font*> fonts;  // (face key, size)

    void init() {
        if (initialised) return;
        // Set before the work, so a failed set-up is not tried again and the missing-font messages
        // appear once.
        initialised = true;
        ttfReady = TTF_WasInit() || TTF_Init() == 0;
        paths[int(FontFace::Latin)] = findFont({"NotoSans-Regular.ttf", "DejaVuSans.ttf"});
        paths[int(FontFace::Cjk)] =
            findFont({"NotoSansCJK-Regular.ttc", "NotoSansCJKkr-Regular.otf",
                      "NotoSansCJKjp-Regular.otf", "NotoSansCJKsc-Regular.otf"});
        paths[int(FontFace::Thai)] =
            findFont({"NotoSansThai-Regular.ttf", "NotoLoopedThai-Regular.ttf"});
        paths[int(FontFace::Devanagari)] = findFont({"NotoSansDevanagari-Regular.ttf"});
        // Said once, here, so a missing package explains the blank or boxed text it causes.
        static constexpr const char* kFaceNames[kFaceCount] = {"Latin", "CJK", "Thai",
                                                               "Devanagari"};
        for (int face = 0; face < kFaceCount; ++face)
            if (paths[face].empty())
                std::fprintf(stderr,
                             "text: no %s font found in the assets' fonts folder or the "
                             "system's Noto folders (Debian: fonts-noto-core, fonts-noto-cjk)\n",
                             kFaceNames[face]);
        int major = 0, minor = 0, patch = 0;
        // SDL_ttf reports version 0.0.0 when built without HarfBuzz, so a major above 0 means
        // shaping can be used.
        TTF_GetHarfBuzzVersion(&major, &minor, &patch);
        shaping = major > 0;
        if (ttfReady) findCjkFaces();
    }

    // A collection holds one face per region; their family names say which.
    void findCjkFaces() {
        const std::string& path = paths[int(FontFace::Cjk)];
        if (path.empty()) return;
        // Stops at the first index that does not open. The size 12 plays no part, as only the
        // family name is read.
        for (long index = 0; index < 16; ++index) {
            TTF_Font* f = TTF_OpenFontIndex(path.c_str(), 12, index);
            if (!f) break;
            const char* family = TTF_FontFaceFamilyName(f);
            std::string name = family ? family : "";
            TTF_CloseFont(f);
            // A monospaced face also ends in a region tag, as in "Noto Sans Mono CJK JP", and
            // could otherwise take that region's place.
            if (name.find("Mono") != std::string::npos) continue;
            // Matches the end of the family name and keeps the first hit: "Noto Sans CJK KR" at
            // index 1 sets the KR entry to 1 unless it is already set.
            auto take = [&](CjkVariant v, const char* tag) {
                std::size_t n = std::strlen(tag);
                if (name.size() >= n && name.compare(name.size() - n, n, tag) == 0 &&
                    cjkIndex[int(v)] < 0)
                    cjkIndex[int(v)] = index;
            };
            take(CjkVariant::JP, " JP");
            take(CjkVariant::KR, " KR");
            take(CjkVariant::SC, " SC");
            take(CjkVariant::TC, " TC");
        }
    }

    // Sixteen slots per face keep the keys apart: Cjk is 1 and KR is 1, giving 17, while Thai
    // starts at 32. A negative variant uses slot 0.
    static int key(FontFace face, int variant) {
        return int(face) * 16 + (variant < 0 ? 0 : variant);
    }

    // Returns the cached font or opens it; null when SDL_ttf did not start, no file was found or
    // the open failed. The pointer stays valid until closeAll().
    TTF_Font* font(FontFace face, int variant, int size) {
        init();
        if (!ttfReady) return nullptr;
        // Clamping comes before the key is built, so sizes 600 and 512 share one entry.
        size = std::clamp(size, 1, kMaxFontSize);
        if (face != FontFace::Cjk) variant = -1;
        auto k = std::make_pair(key(face, variant), size);
        auto it = fonts.find(k);
        if (it != fonts.end()) return it->second;
        const std::string& path = paths[int(face)];
        TTF_Font* f = nullptr;
        if (!path.empty()) {
            long index = variant >= 0 && cjkIndex[variant] >= 0 ? cjkIndex[variant] : 0;
            f = TTF_OpenFontIndex(path.c_str(), size, index);
        }
        if (f && shaping) {
            // Thai and Devanagari need their script set for marks and conjuncts to shape.
            static constexpr const char* kScript[kFaceCount] = {"Latn", "Hani", "Thai", "Deva"};
            TTF_SetFontScriptName(f, kScript[int(face)]);
            TTF_SetFontDirection(f, TTF_DIRECTION_LTR);
        }
        fonts[k] = f;  // a failure is remembered too, so it is not retried per glyph
        return f;
    }

    // A fixed language wins. Otherwise the first Hangul or kana character decides, so "漢字かな" scans
    // past the ideographs and gives JP. Han alone gives SC, and text with none of these, such as
    // CJK punctuation, gives KR.
    int cjkVariantFor(const std::string& utf8) const {
        if (preferredCjk >= 0) return preferredCjk;
        bool han = false;
        for (char32_t cp : decodeUtf8(utf8)) {
            if (isHangul(cp)) return int(CjkVariant::KR);
            if (isKana(cp)) return int(CjkVariant::JP);
            han = han || in(cp, 0x4E00, 0x9FFF);
        }
        return han ? int(CjkVariant::SC) : int(CjkVariant::KR);
    }

    TTF_Font* fontForRun(const TextRun& run, int size) {
        int variant = run.face == FontFace::Cjk ? cjkVariantFor(run.utf8) : -1;
        return font(run.face, variant, size);
    }

    bool provides(FontFace face, char32_t cp, int size) {
        TTF_Font* f = font(face, face == FontFace::Cjk ? int(CjkVariant::KR) : -1, size);
        return f && TTF_GlyphIsProvided32(f, cp);
    }

    // Splits runs further where the run's face lacks a glyph and another face has it.
    std::vector<TextRun> withFallback(std::vector<TextRun> runs, int size) {
        std::vector<TextRun> out;
        for (TextRun& run : runs) {
            for (char32_t cp : decodeUtf8(run.utf8)) {
                // Each character starts from the run's own face again, so one borrowed glyph does
                // not pull the rest along: Latin "a★b" becomes three runs if only the CJK face has
                // the star.
                FontFace face = run.face;
                if (attachesToPrevious(cp) && !out.empty()) {
                    // A mark goes with its base, whichever face that ended up in.
                    face = out.back().face;
                } else if (cp >= 0x20 && !provides(face, cp, size)) {
                    // Faces are tried in enum order, Latin first. When none has the glyph, face
                    // keeps the run's own value. Control characters below 0x20 never get here.
                    for (int f = 0; f < kFaceCount; ++f)
                        if (provides(FontFace(f), cp, size)) {
                            face = FontFace(f);
                            break;
                        }
                }
                if (out.empty() || out.back().face != face) out.push_back(TextRun{{}, face});
                appendUtf8(out.back().utf8, cp);
            }
        }
        return out;
    }

    // Width in pixels of the run as its font sets it, or 0 when there is no font, no text or
    // SDL_ttf fails.
    int measure(const TextRun& run, int size) {
        TTF_Font* f = fontForRun(run, size);
        int w = 0, h = 0;
        if (!f || run.utf8.empty() || TTF_SizeUTF8(f, run.utf8.c_str(), &w, &h) != 0) return 0;
        return w;
    }

    void closeAll() {
        for (auto& [k, f] : fonts)
            if (f) TTF_CloseFont(f);
        // Without this, font() would hand out pointers to closed fonts. Remembered failures go
        // too, so those opens are tried again.
        fonts.clear();
    }
};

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
    // Latin is the test because measureBlock() returns an empty block without that face.
    return d->font(FontFace::Latin, -1, 12) != nullptr;
}

bool TextLayout::isShaping() {
    return impl()->shaping;
}

// The Traditional tags are tested before the "zh" prefix, so "zh-TW" gives TC and "zh-CN" gives
// SC; an unlisted language returns to guessing per run. The choice is read whenever a run is
// measured or drawn, so a block laid out earlier needs resize() for its widths to match.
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
    return d->provides(face, cp, fontSize);
}

void TextLayout::reset() {
    // Only the open fonts go; the paths, the CJK indexes and the chosen language stay, and fonts
    // reopen on demand.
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

// Cuts a paragraph into the pieces between which a line may break; joined again they give the
// paragraph. "go to 日本" gives "go ", "to ", "日" and "本". Spaces at the start form a unit of their
// own.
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
        // With a mark coming next the unit stays open, so the base and its mark are not parted.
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
    for (char32_t cp : s) appendUtf8(out, cp);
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
    // Latin counts even when no run uses it, so empty lines still get a height. Without that face
    // the block is emptied, lines included.
    TTF_Font* latin = d->font(FontFace::Latin, -1, fontSize);
    if (!latin) {
        block = TextBlock();
        return;
    }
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
    // The largest ascent and descent may come from different faces and together exceed the line
    // skip: 20 + 8 against a skip of 27 gives 28, so three lines make a height of 84.
    block.lineHeight = std::max(skip, ascent + descent);
    block.height = block.lineHeight * int(block.lines.size());
}

// A maxWidth of 0 or less turns wrapping off, leaving only newlines to end lines. Wrapping
// measures whole candidate lines, since kerning and shaping can make a line's width differ from
// the sum of its characters.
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
    std::u32string all = decodeUtf8(text);
    std::size_t start = 0;
    // The <= lets a last empty line through: "a" followed by a newline gives two lines, and empty
    // text gives one. After the last paragraph start is past the size, which ends the loop.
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
            // Trailing spaces do not count, so a word fits even if the space after it would pass
            // the edge. An empty line takes its unit whatever its width; the loop below cuts it if
            // needed.
            if (line.empty() || widthOf(trimmed(candidate)) <= maxWidth) {
                line = std::move(candidate);
            } else {
                lines.push_back(trimmed(line));
                line = unit.text;
            }
            // A word wider than the box is cut between characters (never before a mark).
            while (widthOf(trimmed(line)) > maxWidth) {
                std::size_t cut = 0;
                // Finds the longest prefix that fits, stopping at the first that does not: with a
                // limit of 50 and prefixes 20, 40 and 60 wide, cut is 2.
                for (std::size_t i = 1; i <= line.size(); ++i) {
                    if (i < line.size() && attachesToPrevious(line[i])) continue;
                    if (widthOf(line.substr(0, i)) > maxWidth) break;
                    cut = i;
                }
                if (cut == 0) {  // not even one character fits: give it a line of its own
                    cut = 1;
                    while (cut < line.size() && attachesToPrevious(line[cut])) ++cut;
                }
                // Nothing is left to cut off, as with a single character wider than the box.
                // Leaving here keeps the loop from running forever; that line overflows.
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
    // The lines and runs stay as layout() made them; nothing is wrapped again, so lines can come
    // out wider than the maxWidth they were wrapped to.
    TextBlock out = block;
    measureBlock(impl(), out, std::clamp(fontSize, 1, kMaxFontSize));
    return out;
}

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

    // Worked out from the same fonts as in measureBlock(), so the baseline agrees with the line
    // height stored in the block.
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
        // A line wider than the buffer can give a negative x, and the bounds checks below clip it:
        // width 100 and line width 130 centre at -15.
        int x = 0;
        if (align == TextHAlignment::Center)
            x = (width - line.width) / 2;
        else if (align == TextHAlignment::Right)
            x = width - line.width;
        int top = int(li) * block.lineHeight;
        for (const TextRun& run : line.runs) {
            TTF_Font* f = d->fontForRun(run, fontSize);
            if (!f || run.utf8.empty()) continue;
            // The measured width moves x, not the surface's width, so the runs add up to the
            // line.width used for alignment.
            int advance = d->measure(run, fontSize);
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(f, run.utf8.c_str(), white);
            if (glyphs) {
                // RGBA32 fixes the byte order in memory to R, G, B, A on any platform, which puts
                // alpha at offset 3.
                SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
                SDL_FreeSurface(glyphs);
                if (argb) {
                    // Lowers a face with a smaller ascent so the baselines meet: with ascent 20
                    // and a face ascent of 16, its surface starts 4 pixels below the line's top.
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
                            // Neighbouring runs can overlap; keeping the larger alpha stops the
                            // transparent edge of one from erasing the other.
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
    // Also reached when no font was found; the buffer then stays fully transparent.
    return true;
}

}  // namespace eng
