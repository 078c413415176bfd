// The built music and effects: every file the sound player names exists, decodes, has the
// length its use calls for, sits at a normalised level without clipping, and is made of
// notes rather than noise.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AudioAnalysis.h"

namespace {

using namespace tc::audiotest;

struct SoundCase {
    const char* name;
    bool music;
    double minSeconds;
    double maxSeconds;
};

// Taps, drops and clicks stay well under half a second; fanfares run one to two seconds.
const std::vector<SoundCase> kSounds = {
    {"bgm_title", true, 20.0, 40.0},    {"bgm_ingame", true, 20.0, 40.0},
    {"attendance", false, 0.6, 1.6},    {"button", false, 0.03, 0.12},
    {"drop_block", false, 0.05, 0.25},  {"rotate_block", false, 0.05, 0.25},
    {"item_use", false, 0.3, 1.0},      {"button_reset", false, 0.15, 0.45},
    {"button_next", false, 0.15, 0.45}, {"clear", false, 1.0, 2.0},
    {"clear_itemget", false, 1.0, 2.0}, {"item_charge", false, 0.3, 1.0},
    {"show_popup", false, 0.1, 0.35},   {"net_intro", false, 0.8, 2.0},
    {"check", false, 0.2, 0.7},
};

std::string pathOf(const std::string& name) {
    return std::string(TC_TEST_ASSET_DIR) + "/sound/ogg/" + name + ".ogg";
}

TEST(SoundFiles, EveryFileDecodesWithItsLengthAndLayout) {
    for (const SoundCase& s : kSounds) {
        SCOPED_TRACE(s.name);
        const Decoded d = decodeOgg(pathOf(s.name));
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.rate, 44100);
        EXPECT_EQ(d.channels, s.music ? 2 : 1);
        EXPECT_GE(d.seconds(), s.minSeconds);
        EXPECT_LE(d.seconds(), s.maxSeconds);
    }
}

TEST(SoundFiles, LevelsAreNormalisedAndNeverClip) {
    for (const SoundCase& s : kSounds) {
        SCOPED_TRACE(s.name);
        const Decoded d = decodeOgg(pathOf(s.name));
        ASSERT_TRUE(d.ok) << d.error;
        const double peakDb = toDb(peak(d.samples));
        EXPECT_LT(peakDb, -0.5) << "no headroom left above the decoded peak";
        EXPECT_GT(peakDb, -6.0) << "not brought up to the common level";
        EXPECT_GT(toDb(rms(d.samples)), -30.0);
    }
}

TEST(SoundFiles, EffectsStartAndEndInSilence) {
    for (const SoundCase& s : kSounds) {
        if (s.music) continue;
        SCOPED_TRACE(s.name);
        const Decoded d = decodeOgg(pathOf(s.name));
        ASSERT_TRUE(d.ok) << d.error;
        ASSERT_GT(d.frames, 256);
        // A sound cut off while still ringing clicks when it stops: the last 10 ms must
        // already have died away.
        double tail = 0;
        for (std::int64_t i = d.frames - d.rate / 100; i < d.frames; ++i)
            tail = std::max(tail,
                            static_cast<double>(std::fabs(d.samples[static_cast<std::size_t>(i)])));
        EXPECT_LT(tail, 0.02);
        EXPECT_LT(std::fabs(d.samples[0]), 0.02);
    }
}

TEST(SoundFiles, SoundsAreTonalAndInTheAudibleBand) {
    for (const SoundCase& s : kSounds) {
        SCOPED_TRACE(s.name);
        const Decoded d = decodeOgg(pathOf(s.name));
        ASSERT_TRUE(d.ok) << d.error;
        const Spectrum sp = analyseSpectrum(channelOf(d, -1), d.rate);
        EXPECT_GT(sp.peakShare, 0.8) << "spread like noise rather than notes";
        EXPECT_GT(sp.centroidHz, 200.0);
        EXPECT_LT(sp.centroidHz, 6000.0);
    }
}

TEST(SoundFiles, TheMeasureTellsNoiseFromNotes) {
    // The tonal check above relies on this measure separating the two.
    std::vector<double> noise(22050), chord(22050);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < noise.size(); ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        noise[i] = static_cast<double>(x) / 4294967296.0 - 0.5;
        const double t = static_cast<double>(i) / 44100.0;
        chord[i] = std::sin(2 * M_PI * 523.25 * t) + std::sin(2 * M_PI * 659.25 * t) +
                   std::sin(2 * M_PI * 783.99 * t);
    }
    EXPECT_LT(analyseSpectrum(noise, 44100).peakShare, 0.4);
    EXPECT_GT(analyseSpectrum(chord, 44100).peakShare, 0.9);
}

TEST(SoundFiles, NoTwoEffectsSoundAlike) {
    struct Shape {
        const char* name;
        double seconds;
        Spectrum spectrum;
    };
    std::vector<Shape> shapes;
    for (const SoundCase& s : kSounds) {
        if (s.music) continue;
        const Decoded d = decodeOgg(pathOf(s.name));
        ASSERT_TRUE(d.ok) << d.error;
        shapes.push_back({s.name, d.seconds(), analyseSpectrum(channelOf(d, -1), d.rate)});
    }
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        for (std::size_t j = i + 1; j < shapes.size(); ++j) {
            const Shape& a = shapes[i];
            const Shape& b = shapes[j];
            // Different spread of energy over the bands, or a clearly different length.
            double bandDistance = 0;
            for (std::size_t k = 0; k < a.spectrum.bands.size(); ++k)
                bandDistance += std::fabs(a.spectrum.bands[k] - b.spectrum.bands[k]);
            const double lengthRatio =
                std::max(a.seconds, b.seconds) / std::min(a.seconds, b.seconds);
            EXPECT_TRUE(bandDistance > 0.3 || lengthRatio > 1.4)
                << a.name << " and " << b.name << ": band distance " << bandDistance
                << ", length ratio " << lengthRatio;
        }
    }
}

// The game plays effects as mixer chunks and music as streamed music: both loaders must
// take every file.
TEST(SoundFiles, TheMixerLoadsEveryFile) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card is needed to load
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_NE(Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG, 0) << Mix_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
    const double bytesPerSecond = rate * channels * (SDL_AUDIO_BITSIZE(format) / 8.0);
    for (const SoundCase& s : kSounds) {
        SCOPED_TRACE(s.name);
        if (s.music) {
            Mix_Music* m = Mix_LoadMUS(pathOf(s.name).c_str());
            EXPECT_NE(m, nullptr) << Mix_GetError();
            if (m) {
                EXPECT_EQ(Mix_GetMusicType(m), MUS_OGG);
                Mix_FreeMusic(m);
            }
        } else {
            Mix_Chunk* c = Mix_LoadWAV(pathOf(s.name).c_str());
            ASSERT_NE(c, nullptr) << Mix_GetError();
            // Chunks are converted to the device's format whole, so their size tells the length.
            const double seconds = static_cast<double>(c->alen) / bytesPerSecond;
            EXPECT_NEAR(seconds, decodeOgg(pathOf(s.name)).seconds(), 0.01);
            Mix_FreeChunk(c);
        }
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
