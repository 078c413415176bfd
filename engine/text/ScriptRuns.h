// The scripts text is written in, and the faces that set them: which face a character
// belongs in, and text split into runs of one face. Pure code over code points; the font
// lookup and the layout build on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// The faces text is set in. Common characters (digits, spaces, punctuation) join the run
// around them.
enum class FontFace : std::uint8_t { Latin, Cjk, Thai, Devanagari };
inline constexpr int kFontFaceCount = 4;

struct TextRun {
    std::string utf8;
    FontFace face = FontFace::Latin;
};

// The face a code point belongs in, or nothing for characters every face has.
bool faceForCodePoint(char32_t cp, FontFace& face);
// Consecutive characters of one face, in order; their concatenation is the input (with
// malformed bytes replaced).
std::vector<TextRun> splitIntoRuns(std::string_view text);

// Character classes the faces and the line breaking need.
namespace script {
bool in(char32_t cp, char32_t lo, char32_t hi);
bool isHangul(char32_t cp);
bool isKana(char32_t cp);
bool isCjk(char32_t cp);
bool isThai(char32_t cp);
bool isDevanagari(char32_t cp);
// Marks and joiners that belong to the character before them: never a run or line break
// between the two.
bool attachesToPrevious(char32_t cp);
bool isSpace(char32_t cp);
// Characters after which a line may end even without a space (ideographic scripts).
bool breaksAnywhere(char32_t cp);
}  // namespace script

}  // namespace eng
