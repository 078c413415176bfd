// Ogg Vorbis encoding of rendered sounds, with loop tags on music, and the atomic file write
// the sound tool uses so a failed build never leaves half a file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sound/Synth.h"

namespace tc::sound {

// Deterministic: the stream serial comes from the title, so the same input gives the same
// bytes. Music carries LOOPSTART=0 and LOOPLENGTH=<frames> comments. Throws on failure.
std::vector<std::uint8_t> encodeOgg(const Rendered& sound, const std::string& title, float quality);

// The encoder quality the game's files are built with. Music is long and sits under the
// effects, so it takes a little less room.
inline float defaultQuality(const Recipe& recipe) {
    return recipe.kind == Kind::Music ? 0.4f : 0.5f;
}

// 16-bit PCM WAV, for listening to a sound outside the game.
std::vector<std::uint8_t> encodeWav(const Rendered& sound);

}  // namespace tc::sound
