// The words on the game's pictures. Buttons, plates and rule sheets are drawn without words;
// each has boxes where the game writes texts from the tables in the player's language, in
// the face that shapes the script. Screens call `dress` on the sprite that shows a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/text/TextLayout.h"

namespace eng {
class Label;
class Node;
}  // namespace eng

namespace tc::captions {

struct Caption {
    const char* picture;  // the frame or file name the screen shows, e.g. "clear_menu.png"
    const char* key;      // the text-table key
    // The box in the picture's pixels from its top left, as the art draws it.
    float x, y, width, height;
    float fontSize;  // the largest size; longer texts are set smaller until they fit
    eng::Color4B color;
    bool shadow;  // a dark copy under light text, standing in for the art's outline
    eng::TextHAlignment align;
};

// Every caption of every picture.
const std::vector<Caption>& all();
// The captions of one picture (none for a picture with no words of the game's own).
std::vector<const Caption*> of(const std::string& picture);

// Writes the captions of `picture` over `node`, the sprite showing it (its content size is
// the picture's size), replacing the ones written before; a screen calls it again after
// showing another picture in the sprite. Opacity then cascades to the words, so fades and
// press feedback dim them with their picture. False when the picture has no captions.
bool dress(eng::Node* node, const std::string& picture);

// The names the caption labels carry: kLabelPrefix + key.
inline constexpr const char* kLabelPrefix = "caption:";

// The smallest size a caption is set in, for a caption of largest size `fontSize`.
float smallestSize(float fontSize);
// Whether `text` at `fontSize` fits a box: lines wrapped at the width, the lines' height
// within the height, and no word of a spaced script broken across lines.
bool fits(const std::string& text, int fontSize, float width, float height);
// The largest whole size from `fontSize` down to smallestSize at which the text fits, or
// the smallest size when none does.
int fittingSize(const std::string& text, float fontSize, float width, float height);

}  // namespace tc::captions
