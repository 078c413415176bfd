// Renders a parsed sound recipe into floating-point samples, normalised to the recipe's peak.
// Music is rendered on a circular buffer so that its last sample leads into its first.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/sound/Recipe.h"

namespace tc::sound {

struct Rendered {
    int rate = 44100;
    int channels = 1;
    bool loop = false;
    std::int64_t frames = 0;
    std::vector<float> samples;  // interleaved, frames * channels
};

// One note of a voice, mono and unscaled by pan: held part plus release tail.
std::vector<float> renderNote(const Voice& voice, const Note& note, int rate,
                              std::uint32_t noiseSeed);

// Throws std::runtime_error when the recipe renders to silence.
Rendered render(const Recipe& recipe);

}  // namespace tc::sound
