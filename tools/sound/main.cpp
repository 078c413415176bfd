// tc_soundsynth: turns one committed sound recipe into the game's OGG file.
//   tc_soundsynth <recipe> <out.ogg> [--wav <out.wav>]
// Prints the sound's length and levels; on any fault prints it and leaves the output untouched.
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "tools/sound/OggEncoder.h"
#include "tools/sound/Recipe.h"
#include "tools/sound/Synth.h"

namespace {

// Full scale, 1.0, is 0 dB and 0.5 is about -6 dB. Zero has no logarithm, so -200 stands in for
// silence.
double toDb(double v) {
    return v > 0 ? 20.0 * std::log10(v) : -200.0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string recipePath, outPath, wavPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--wav" && i + 1 < argc) {
            wavPath = argv[++i];
        } else if (recipePath.empty()) {
            recipePath = a;
        } else if (outPath.empty()) {
            outPath = a;
        } else {
            // A third plain argument clears the recipe path, so the check below prints the usage
            // and returns 2.
            recipePath.clear();
            break;
        }
    }
    if (recipePath.empty() || outPath.empty()) {
        std::fprintf(stderr, "usage: tc_soundsynth <recipe> <out.ogg> [--wav <out.wav>]\n");
        return 2;
    }
    try {
        const tc::sound::Recipe recipe = tc::sound::loadRecipe(recipePath);
        const tc::sound::Rendered sound = tc::sound::render(recipe);
        // Turns a failed write into an exception, so it ends in the handler below with exit code 1
        // like a parse or render error.
        auto save = [](const std::string& path, const std::vector<std::uint8_t>& bytes) {
            std::string why;
            if (!tc::file::writeAtomically(path, bytes, &why)) throw std::runtime_error(why);
        };
        // The sound is encoded in full before save runs, so a fault in parsing, rendering or
        // encoding comes before the file is touched.
        save(outPath, tc::sound::encodeOgg(sound, recipe.name, tc::sound::defaultQuality(recipe)));
        if (!wavPath.empty()) save(wavPath, tc::sound::encodeWav(sound));
        double peak = 0, sum = 0;
        for (float s : sound.samples) {
            peak = std::fmax(peak, std::fabs(s));
            sum += static_cast<double>(s) * s;
        }
        // Levels are taken from the samples before encoding, over all channels together. A
        // full-scale sine has an rms of 0.707, printed as -3.0.
        const double rms = std::sqrt(sum / static_cast<double>(sound.samples.size()));
        std::printf("%s: %.3f s, %d ch, peak %.1f dBFS, rms %.1f dBFS%s\n", recipe.name.c_str(),
                    static_cast<double>(sound.frames) / sound.rate, sound.channels, toDb(peak),
                    toDb(rms), sound.loop ? ", loops" : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tc_soundsynth: %s\n", e.what());
        return 1;
    }
    return 0;
}
