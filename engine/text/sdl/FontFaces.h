// The fonts behind the text layout: finding the Noto faces (the assets' fonts folder first,
// then the system's), opening them per size through SDL_ttf, fallback between faces for a
// missing glyph, and measuring runs. Private to engine/text.
#pragma once

#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Utf8.h"
#include "engine/text/ScriptRuns.h"
#include "engine/text/TextLayout.h"

namespace eng {

constexpr int kFaceCount = kFontFaceCount;
constexpr int kMaxFontSize = 512;
// Larger text than this is cut: a label never needs more, and it bounds the memory.
constexpr int kMaxTextureSide = 4096;

enum class CjkVariant : int { JP, KR, SC, TC, Count };

std::string findFont(std::initializer_list<const char*> names);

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
        TTF_GetHarfBuzzVersion(&major, &minor, &patch);
        shaping = major > 0;
        if (ttfReady) findCjkFaces();
    }

    // A collection holds one face per region; their family names say which.
    void findCjkFaces() {
        const std::string& path = paths[int(FontFace::Cjk)];
        if (path.empty()) return;
        for (long index = 0; index < 16; ++index) {
            TTF_Font* f = TTF_OpenFontIndex(path.c_str(), 12, index);
            if (!f) break;
            const char* family = TTF_FontFaceFamilyName(f);
            std::string name = family ? family : "";
            TTF_CloseFont(f);
            if (name.find("Mono") != std::string::npos) continue;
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

    static int key(FontFace face, int variant) {
        return int(face) * 16 + (variant < 0 ? 0 : variant);
    }

    TTF_Font* font(FontFace face, int variant, int size) {
        init();
        if (!ttfReady) return nullptr;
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

    int cjkVariantFor(const std::string& utf8) const {
        if (preferredCjk >= 0) return preferredCjk;
        bool han = false;
        for (char32_t cp : tc::utf8::decode(utf8)) {
            if (script::isHangul(cp)) return int(CjkVariant::KR);
            if (script::isKana(cp)) return int(CjkVariant::JP);
            han = han || script::in(cp, 0x4E00, 0x9FFF);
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
            for (char32_t cp : tc::utf8::decode(run.utf8)) {
                FontFace face = run.face;
                if (script::attachesToPrevious(cp) && !out.empty()) {
                    // A mark goes with its base, whichever face that ended up in.
                    face = out.back().face;
                } else if (cp >= 0x20 && !provides(face, cp, size)) {
                    for (int f = 0; f < kFaceCount; ++f)
                        if (provides(FontFace(f), cp, size)) {
                            face = FontFace(f);
                            break;
                        }
                }
                if (out.empty() || out.back().face != face) out.push_back(TextRun{{}, face});
                tc::utf8::append(out.back().utf8, cp);
            }
        }
        return out;
    }

    int measure(const TextRun& run, int size) {
        TTF_Font* f = fontForRun(run, size);
        int w = 0, h = 0;
        if (!f || run.utf8.empty() || TTF_SizeUTF8(f, run.utf8.c_str(), &w, &h) != 0) return 0;
        return w;
    }

    void closeAll() {
        for (auto& [k, f] : fonts)
            if (f) TTF_CloseFont(f);
        fonts.clear();
    }
};

}  // namespace eng
