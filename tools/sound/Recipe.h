// The sound recipe format: a small line-based text from which every effect and music track
// of the game is synthesised at build time. Parsed by tc_soundsynth and by the content tests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tc::sound {

enum class Kind { Effect, Music };
enum class Wave { Sine, Triangle, Square, Saw, Noise, Pluck, Fm };

// One instrument: an oscillator with its envelope, filters and ornaments. All times are in
// seconds, frequencies in Hz, gains linear.
struct Voice {
    std::string name;
    Wave wave = Wave::Sine;
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 0.7;
    double release = 0.08;
    double gain = 0.5;
    double lowpass = 0.0;   // 0: no low-pass
    double highpass = 0.0;  // 0: no high-pass
    double pan = 0.0;       // -1 left .. 1 right, music only
    double vibRate = 0.0;
    double vibCents = 0.0;
    double sweepRatio = 1.0;  // the pitch starts this many times higher and settles on the note
    double sweepTime = 0.03;
    double fmRatio = 2.0;
    double fmIndex = 0.0;
    double fmDecay = 0.0;  // 0: the modulation index stays constant
    double unisonCents = 0.0;
    double pluckDamp = 0.995;
    double echo = 0.0;  // delay between repeats; 0: none
    double echoFeedback = 0.35;
    int echoCount = 2;
    double gate = 0.9;    // share of a sequenced note's length that is held
    double freq = 440.0;  // pitch of the "x" token, for drums
    std::uint32_t seed = 1;
};

// One sounding event, placed in frames so that music stays on an exact sample grid.
struct Note {
    int voice = 0;
    double startFrame = 0.0;
    double heldSeconds = 0.0;
    double freq = 440.0;
    double endFreq = 0.0;  // 0: no glide
    double velocity = 1.0;
};

struct Recipe {
    std::string name;
    Kind kind = Kind::Effect;
    int rate = 44100;
    double peakDb = -1.0;
    double lengthSeconds = 0.0;  // effects
    double tempo = 0.0;          // beats per minute, needed by sequences
    double beats = 0.0;          // music: the loop length in beats
    std::vector<Voice> voices;
    std::vector<Note> notes;

    int channels() const { return kind == Kind::Music ? 2 : 1; }
    // Whole frames per beat, so a loop of whole beats is a whole number of frames.
    std::int64_t framesPerBeat() const;
    std::int64_t frames() const;
};

// Thrown with "<source>:<line>: <what is wrong>".
class RecipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Note names such as "A4", "C#5" or "Bb3" in equal temperament with A4 = 440 Hz; a negative
// result means the text is not a note name.
double noteFrequency(std::string_view name);

Recipe parseRecipe(std::string_view text, const std::string& sourceName);
Recipe loadRecipe(const std::string& path);

}  // namespace tc::sound
