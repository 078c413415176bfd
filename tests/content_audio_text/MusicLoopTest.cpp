// The two music tracks loop without a click: each is a whole number of beats in frames,
// tagged with its loop length, and its last frame runs into its first as smoothly as any
// two neighbouring frames inside the track.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AudioAnalysis.h"
#include "tools/sound/Recipe.h"
#include "tools/sound/Synth.h"

namespace {

using namespace tc::audiotest;

const std::vector<std::string> kTracks = {"bgm_title", "bgm_ingame"};

std::vector<double> channelOfRendered(const tc::sound::Rendered& r, int channel) {
    std::vector<double> out(static_cast<std::size_t>(r.frames));
    for (std::int64_t i = 0; i < r.frames; ++i)
        out[static_cast<std::size_t>(i)] =
            r.samples[static_cast<std::size_t>(i * r.channels + channel)];
    return out;
}

TEST(MusicLoop, TheJoinDetectorHearsAClick) {
    // A sine that stops a quarter of the way through a cycle jumps at the join; a whole
    // number of cycles does not.
    auto sine = [](double cycles, std::size_t frames) {
        std::vector<double> v(frames);
        for (std::size_t i = 0; i < frames; ++i)
            v[i] = 0.5 * std::sin(2 * M_PI * cycles * static_cast<double>(i) /
                                  static_cast<double>(frames));
        return v;
    };
    EXPECT_GT(loopJoinRatios(sine(100.25, 44100)).step, 5.0);
    EXPECT_LT(loopJoinRatios(sine(100.0, 44100)).step, 1.05);
    EXPECT_LT(loopJoinRatios(sine(100.0, 44100)).curve, 1.05);
    // A kink: right slope, wrong curvature (a triangle-like corner at the join).
    std::vector<double> corner(2000);
    for (std::size_t i = 0; i < corner.size(); ++i)
        corner[i] =
            0.5 * std::sin(M_PI * static_cast<double>(i) / static_cast<double>(corner.size()));
    EXPECT_GT(loopJoinRatios(corner).curve, 5.0);
}

TEST(MusicLoop, TracksCarryTheirExactLoopLength) {
    for (const std::string& name : kTracks) {
        SCOPED_TRACE(name);
        const Decoded d = decodeOgg(std::string(TC_TEST_ASSET_DIR) + "/sound/ogg/" + name + ".ogg");
        ASSERT_TRUE(d.ok) << d.error;
        ASSERT_EQ(d.comments.count("LOOPLENGTH"), 1u);
        EXPECT_EQ(d.comments.at("LOOPSTART"), "0");
        EXPECT_EQ(std::stoll(d.comments.at("LOOPLENGTH")), d.frames);
        const tc::sound::Recipe recipe = tc::sound::loadRecipe(std::string(TC_TEST_SOURCE_DIR) +
                                                               "/assets/sound/" + name + ".recipe");
        EXPECT_EQ(d.frames, recipe.framesPerBeat() * static_cast<std::int64_t>(recipe.beats));
    }
}

TEST(MusicLoop, RenderedTracksAreSeamlessCircles) {
    // Before encoding, the join must be indistinguishable from the inside of the track,
    // in both the step between frames and the curve through them.
    for (const std::string& name : kTracks) {
        SCOPED_TRACE(name);
        const tc::sound::Rendered r = tc::sound::render(tc::sound::loadRecipe(
            std::string(TC_TEST_SOURCE_DIR) + "/assets/sound/" + name + ".recipe"));
        for (int c = 0; c < r.channels; ++c) {
            const JoinRatios j = loopJoinRatios(channelOfRendered(r, c));
            EXPECT_LE(j.step, 1.05) << "channel " << c;
            EXPECT_LE(j.curve, 1.05) << "channel " << c;
        }
    }
}

TEST(MusicLoop, EncodedTracksJoinWithoutAJump) {
    for (const std::string& name : kTracks) {
        SCOPED_TRACE(name);
        const Decoded d = decodeOgg(std::string(TC_TEST_ASSET_DIR) + "/sound/ogg/" + name + ".ogg");
        ASSERT_TRUE(d.ok) << d.error;
        for (int c = 0; c < d.channels; ++c) {
            // The codec adds its own faint noise everywhere, so only the step is held to the
            // neighbours' standard here; the curve is checked on the render above.
            EXPECT_LE(loopJoinRatios(channelOf(d, c)).step, 1.5) << "channel " << c;
        }
    }
}

TEST(MusicLoop, EncodingKeepsTheLoopAlignedToTheFrame) {
    // An encoder delay or padding would shift the music against its loop points; the
    // decoded head and tail must line up with the render at lag zero.
    for (const std::string& name : kTracks) {
        SCOPED_TRACE(name);
        const tc::sound::Rendered r = tc::sound::render(tc::sound::loadRecipe(
            std::string(TC_TEST_SOURCE_DIR) + "/assets/sound/" + name + ".recipe"));
        const Decoded d = decodeOgg(std::string(TC_TEST_ASSET_DIR) + "/sound/ogg/" + name + ".ogg");
        ASSERT_TRUE(d.ok) << d.error;
        ASSERT_EQ(d.frames, r.frames);
        const std::vector<double> ref = channelOfRendered(r, 0);
        const std::vector<double> got = channelOf(d, 0);
        for (std::int64_t start : {std::int64_t{0}, r.frames - 8192}) {
            SCOPED_TRACE(start);
            int bestLag = 99;
            double best = -1e300;
            for (int lag = -32; lag <= 32; ++lag) {
                double dot = 0;
                for (std::int64_t i = 64; i < 8192 - 64; ++i)
                    dot += ref[static_cast<std::size_t>(start + i)] *
                           got[static_cast<std::size_t>(start + i + lag)];
                if (dot > best) best = dot, bestLag = lag;
            }
            EXPECT_EQ(bestLag, 0);
        }
    }
}

}  // namespace
