// The sound synthesiser: the recipe language, its error messages, the circular rendering
// of music, and that the committed recipes rebuild the shipped files byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/sound/OggEncoder.h"
#include "tools/sound/Recipe.h"
#include "tools/sound/Synth.h"

namespace {

using namespace tc::sound;

// Pitches follow 440 * 2^(n/12), with n counted in semitones from A4: C#5 is 4 above, so 440 *
// 2^(4/12) gives about 554.365. Db5 is the same pitch under its flat name.
TEST(SoundRecipe, NoteNamesGiveEqualTemperedPitches) {
    struct Case {
        const char* name;
        double hz;
    };
    const std::vector<Case> cases = {{"A4", 440.0},     {"A0", 27.5},      {"C4", 261.6256},
                                     {"C#5", 554.3653}, {"Db5", 554.3653}, {"Bb3", 233.0819},
                                     {"E7", 2637.0205}, {"B9", 15804.266}};
    for (const Case& c : cases) EXPECT_NEAR(noteFrequency(c.name), c.hz, 0.01) << c.name;
    // A bad name is reported by a negative result, not an exception, so a caller has to test the
    // sign before using the frequency. "A10" has one octave digit too many and "Cb" has none.
    for (const char* bad : {"", "A", "H4", "a4", "C#", "A10", "C4x", "#4", "Cb"})
        EXPECT_LT(noteFrequency(bad), 0) << bad;
}

TEST(SoundRecipe, MistakesNameTheLineAndTheFault) {
    struct Case {
        std::string text;
        std::string expected;  // part of the message, after "t.recipe:"
    };
    // Lines count from 1. Faults that show only once the whole text is read, such as a missing
    // length or no sound at all, carry the number of the last line. The overrun case starts at
    // beat 2 and lasts 4, so it would end at beat 6 of a 4-beat loop.
    const std::vector<Case> cases = {
        {"", "1: empty recipe"},
        {"tone sine dur 1", "1: a recipe starts with"},
        {"effect a\nlength 0.1\nwobble 3\n", "3: unknown directive \"wobble\""},
        {"effect a\nlength 0.1\ntone sine dur 0.05 gain loud\n",
         "3: gain: \"loud\" is not a number"},
        {"effect a\nlength 0.1\ntone sine dur 0.05 gain 9\n", "3: gain 9 is outside 0 .. 4"},
        {"effect a\nlength 0.1\ntone sine dur 0.05 gain\n", "3: settings come in"},
        {"effect a\nlength 0.1\ntone sine note Q4 dur 0.05\n",
         "3: frequency: \"Q4\" is not a number"},
        {"effect a\nlength 0.1\ntone buzz dur 0.05\n", "3: unknown wave \"buzz\""},
        {"effect a\nlength 0.1\ntone sine\n", "3: a tone needs its dur"},
        {"effect a\nlength 0.1\ninstrument p sine\nseq p 0 C4:1\n", "4: seq needs a tempo first"},
        {"effect a\nlength 0.1\ntempo 120\nseq q 0 C4:1\n", "4: unknown instrument \"q\""},
        {"effect a\nlength 0.1\ntempo 120\ninstrument p sine\nseq p 0 C4\n",
         "5: \"C4\" is not <note>:<beats>"},
        {"effect a\nlength 0.1\ntempo 120\ninstrument p sine\nseq p 0 C4+Z9:1\n",
         "5: \"Z9\" is not a note name"},
        {"effect a\nlength 0.1\ninstrument p sine\ninstrument p saw\n",
         "4: instrument \"p\" is defined twice"},
        {"effect a\nlength 0.1\ntone sine at 0.5 dur 0.05\n",
         "3: a note starts after the end of the effect"},
        {"effect a\ntone sine dur 0.05\n", "2: an effect needs its length"},
        {"effect a\nlength 0.1\n", "2: the recipe makes no sound"},
        {"music m\ntempo 120\nbeats 4\ninstrument p sine\nseq p 2 C4:4\n",
         "5: this line runs past the end"},
        {"music m\ntempo 120\ninstrument p sine\nseq p 0 C4:4\n",
         "4: music needs its tempo and beats"},
        {"music m\nlength 2\n", "2: music is as long as its beats"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseRecipe(c.text, "t.recipe");
            // Reached only when parseRecipe returns without throwing; otherwise an accepted
            // mistake would pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const RecipeError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("t.recipe:" + c.expected), std::string::npos) << what;
        }
    }
}

TEST(SoundRecipe, SequencesPlaceNotesOnTheBeatGrid) {
    // The first sequence starts at beat 1 and each item moves on by its beats: C#5 fills beat 1,
    // r:2 skips beats 2 and 3, and the chord lands on beat 4. The x2 plays A4 at beats 6 and 7.
    const Recipe r = parseRecipe(
        "music m   # a comment after the header\n"
        "tempo 105\nbeats 8\n"
        "instrument lead sine gate 0.5\n"
        "instrument echo triangle\n"
        "seq lead+echo 1 C#5:1 r:2 C4+E4:0.5*0.25\n"
        "seq lead 6 x2 A4:1\n",
        "m.recipe");
    // At 44100 frames a second a beat is 44100 * 60 / 105 = 25200 frames, a whole number, so
    // starts can be compared exactly.
    EXPECT_EQ(r.framesPerBeat(), 25200);
    EXPECT_EQ(r.frames(), 8 * 25200);
    EXPECT_EQ(r.channels(), 2);
    // C#5 on both voices, the two-note chord on both, then A4 repeated twice.
    ASSERT_EQ(r.notes.size(), 8u);
    EXPECT_DOUBLE_EQ(r.notes[0].startFrame, 25200.0);
    EXPECT_NEAR(r.notes[0].freq, 554.3653, 0.01);
    EXPECT_NEAR(r.notes[0].heldSeconds, 60.0 / 105 * 0.5, 1e-9);  // lead's gate
    // Voices are numbered from 0 in order of definition, so 1 is echo. The C#5 takes indexes 0 and
    // 1, one for each voice, and the chord begins at index 2.
    EXPECT_EQ(r.notes[1].voice, 1);
    EXPECT_DOUBLE_EQ(r.notes[2].startFrame, 4 * 25200.0);  // after the two-beat rest
    EXPECT_DOUBLE_EQ(r.notes[2].velocity, 0.25);
    EXPECT_DOUBLE_EQ(r.notes[7].startFrame, 7 * 25200.0);
}

TEST(SoundSynth, MusicTailsWrapRoundToTheHead) {
    // One long note that starts near the end of a two-beat loop: its sound must continue
    // at the start, not be cut at the end.
    const Recipe r = parseRecipe(
        "music m\ntempo 120\nbeats 2\n"
        "instrument p sine attack 0.01 sustain 1 release 0.2 gate 1\n"
        "seq p 1.5 A4:0.5\n",
        "m.recipe");
    // At 120 beats a minute a beat is 22050 frames, so the note runs from frame 33075 to the
    // loop's end at 44100. Its 0.2 s release is 8820 frames long and has to land on the first 8820
    // frames.
    const Rendered out = render(r);
    ASSERT_EQ(out.frames, 2 * 22050);
    ASSERT_TRUE(out.loop);
    // The note is held to the loop end and then released over 0.2 s, which lands in the head.
    double head = 0, middle = 0;
    // Samples are interleaved left and right, so index i * 2 reads the left channel of frame i.
    for (std::int64_t i = 0; i < 2205; ++i)
        head = std::max(
            head, std::fabs(static_cast<double>(out.samples[static_cast<std::size_t>(i * 2)])));
    // These frames lie after the wrapped release and before the note's start, so nothing may be
    // mixed there and the peak must be exactly zero.
    for (std::int64_t i = 22050; i < 24255; ++i)
        middle = std::max(
            middle, std::fabs(static_cast<double>(out.samples[static_cast<std::size_t>(i * 2)])));
    EXPECT_GT(head, 0.1);
    EXPECT_EQ(middle, 0.0);
    // The join is a continuation of the same wave.
    const float last = out.samples[static_cast<std::size_t>((out.frames - 1) * 2)];
    // A 440 Hz sine at full scale moves by at most 2 * pi * 440 / 44100, about 0.063, between
    // frames, so a limit of 0.1 accepts the wave's own motion and catches a jump.
    const float first = out.samples[0];
    EXPECT_LT(std::fabs(first - last), 0.1);
}

TEST(SoundSynth, EffectsAreCutCleanlyAndNormalised) {
    // The tone asks for 1 s at gain 3 inside a 0.1 s effect, so both the cut at 4410 frames and
    // the scaling to the requested peak have work to do.
    const Recipe r = parseRecipe(
        "effect e\nlength 0.1\npeak -6\n"
        "tone square note C5 dur 1 attack 0.001 sustain 1 gain 3\n",
        "e.recipe");
    const Rendered out = render(r);
    ASSERT_EQ(out.frames, 4410);
    EXPECT_EQ(out.channels, 1);
    double p = 0;
    for (float s : out.samples) p = std::max(p, static_cast<double>(std::fabs(s)));
    // A peak of -6 dB means a largest sample of 10^(-6/20), about 0.501.
    EXPECT_NEAR(20 * std::log10(p), -6.0, 1e-3);
    // The note is still sounding at the cut, so the cut fades rather than stops.
    EXPECT_LT(std::fabs(out.samples.back()), 1e-3);
}

TEST(SoundSynth, SilentRecipesAreRefused) {
    // Gain 0 is within the accepted 0 .. 4, so parsing has to succeed here and it is render that
    // refuses the silence.
    const Recipe r = parseRecipe("effect e\nlength 0.1\ntone sine dur 0.05 gain 0\n", "e.recipe");
    EXPECT_THROW(render(r), std::runtime_error);
}

// A file that cannot be opened gives an empty vector and no error, so callers notice it only
// through their own comparison or size check.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(SoundSynth, CommittedRecipesRebuildTheShippedFilesExactly) {
    // Fixed seeds and a serial number drawn from the name: the same recipe always gives the
    // same bytes, and what was built is what the recipes say today.
    const char* names[] = {"bgm_title",   "bgm_ingame",   "attendance",    "button",
                           "drop_block",  "rotate_block", "item_use",      "button_reset",
                           "button_next", "clear",        "clear_itemget", "item_charge",
                           "show_popup",  "net_intro",    "check"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const Recipe r =
            loadRecipe(std::string(TC_TEST_SOURCE_DIR) + "/assets/sound/" + name + ".recipe");
        // The header's name is what goes into encodeOgg, and the serial number comes from it, so a
        // header that disagrees with the file name would change the bytes.
        EXPECT_EQ(r.name, name);
        const std::vector<std::uint8_t> again = encodeOgg(render(r), r.name, defaultQuality(r));
        EXPECT_EQ(again, readFile(std::string(TC_TEST_ASSET_DIR) + "/sound/ogg/" + name + ".ogg"));
    }
}

TEST(SoundTool, AFaultyRecipeLeavesTheOutputUntouched) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(TC_TEST_BINARY_DIR) / "audio_text_tests_tmp";
    fs::create_directories(dir);
    const fs::path recipe = dir / "broken.recipe";
    const fs::path out = dir / "broken.ogg";
    // Each temporary stream closes at the end of its statement, so both files are on disk before
    // the tool starts.
    std::ofstream(recipe) << "effect broken\nlength 0.1\ntone sine dur 0.05 gain 9\n";
    std::ofstream(out) << "previous build";
    const std::string tool = std::string(TC_TEST_BINARY_DIR) + "/tools/sound/tc_soundsynth";
    const std::string cmd =
        "'" + tool + "' '" + recipe.string() + "' '" + out.string() + "' 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    EXPECT_NE(rc, 0);
    std::ifstream in(out);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "previous build");
    EXPECT_FALSE(fs::exists(dir / "broken.ogg.part"));

    // The same command must succeed with a good recipe, which shows that the earlier failure came
    // from the recipe and not from a tool that could not start.
    std::ofstream(recipe) << "effect fine\nlength 0.1\ntone sine note A4 dur 0.05\n";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::vector<std::uint8_t> ogg = readFile(out.string());
    ASSERT_GE(ogg.size(), 4u);
    // An Ogg stream opens with these four bytes, so this also shows that the old text was
    // replaced.
    EXPECT_EQ(std::string(ogg.begin(), ogg.begin() + 4), "OggS");
    fs::remove_all(dir);
}

}  // namespace
