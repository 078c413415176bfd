/*
 * Sorts code points into scripts by fixed Unicode ranges and cuts UTF-8 text into runs that one
 * face can set. splitIntoRuns decodes the text and asks faceForCodePoint about each character;
 * that relies on the range tests, whose order decides where ranges overlap. Characters without a
 * face of their own stick to the run before them, or wait for the first run when the text starts
 * with them. Nothing is kept between calls.
 */
#include "engine/text/ScriptRuns.h"

#include "core/Utf8.h"

namespace eng {

namespace script {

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

// The fullwidth forms U+FF01 to U+FF5E take the CJK face but allow no break after them, so a
// fullwidth word holds together as a Latin one does.
bool breaksAnywhere(char32_t cp) {
    // Korean puts spaces between its words and breaks lines there, as Latin does.
    return isCjk(cp) && !isHangul(cp) && !in(cp, 0xFF01, 0xFF5E);
}

}  // namespace script

using namespace script;

bool faceForCodePoint(char32_t cp, FontFace& face) {
    if (cp < 0x80) {
        bool letter = in(cp, 'A', 'Z') || in(cp, 'a', 'z');
        if (letter) face = FontFace::Latin;
        return letter;
    }
    if (isCjk(cp)) {
        face = FontFace::Cjk;
        return true;
    }
    // A Thai vowel sign such as U+0E31 fails this test, falls through to the list below and
    // returns false, so it stays in the run of its base letter.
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
    for (char32_t cp : tc::utf8::decode(text)) {
        FontFace face;
        // face is set only when the call returns true, so it must not be read in this branch.
        if (!faceForCodePoint(cp, face)) {
            if (runs.empty())
                tc::utf8::append(pending, cp);
            else
                tc::utf8::append(runs.back().utf8, cp);
            continue;
        }
        if (runs.empty() || runs.back().face != face) {
            // For "12 ab", pending holds "12 " here and the first run becomes "12 a" once the
            // letter is appended. The clear() is needed because a moved-from string has no
            // guaranteed content.
            runs.push_back(TextRun{std::move(pending), face});
            pending.clear();
        }
        tc::utf8::append(runs.back().utf8, cp);
    }
    if (!pending.empty()) runs.push_back(TextRun{std::move(pending), FontFace::Latin});
    return runs;
}

}  // namespace eng
