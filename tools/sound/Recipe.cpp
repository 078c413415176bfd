// Parser of the sound recipe format; every mistake names the file and line.
#include "tools/sound/Recipe.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace tc::sound {

namespace {

// Parses the text of a sound recipe into a Recipe of voices and timed notes, stopping with a
// RecipeError at the first fault. Parser::run cuts the text into lines and words and hands each
// line to directive, which sets a field or passes it on to instrument, tone or sequence. Times
// become frames as lines are read, so rate must precede the voices and tempo the notes, and an
// instrument must be defined before a seq line uses it. Checks that need the whole recipe wait for
// finish. Notes refer to voices by index, so voices are only ever appended.
constexpr double kMaxEffectSeconds = 10.0;
// Effects meet their limit as length, at and dur are read; the length of music follows from rate,
// tempo and beats, so finish() checks it.
constexpr double kMaxMusicSeconds = 120.0;

// Runs of spaces and tabs count as one separator, so no word is ever empty and a blank line gives
// an empty list.
std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

class Parser {
public:
    // Keeps a view of the text, not a copy, so the caller's buffer must outlive the parser.
    Parser(std::string_view text, std::string source) : text_(text), source_(std::move(source)) {}

    // Good for one call per parser, since the finished recipe is moved out at the end.
    Recipe run() {
        std::size_t pos = 0;
        while (pos < text_.size()) {
            std::size_t end = text_.find('\n', pos);
            if (end == std::string_view::npos) end = text_.size();
            std::string_view line = text_.substr(pos, end - pos);
            ++line_;
            // A comment starts at a '#' that begins a word, so sharps such as C#5 stay notes.
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                    line = line.substr(0, i);
                    break;
                }
            }
            // Drops the carriage return of a CRLF line, which would otherwise stick to the last
            // word and spoil its number or name.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            std::vector<std::string> words = splitWords(line);
            if (!words.empty()) directive(words);
            // Steps over the newline; after a last line without one, pos ends beyond the text and
            // the loop stops.
            pos = end + 1;
        }
        finish();
        return std::move(recipe_);
    }

private:
    // Being noreturn lets callers that must return a value end in a call to it.
    [[noreturn]] void fail(const std::string& what) const {
        std::ostringstream out;
        out << source_ << ":" << line_ << ": " << what;
        throw RecipeError(out.str());
    }

    // Accepts a word only if strtod consumes all of it, so "1.5x" fails. Both bounds are
    // inclusive.
    double number(const std::string& word, double lo, double hi, const char* what) const {
        // strtod sets errno on overflow but never clears it, so a stale ERANGE would reject a good
        // number.
        errno = 0;
        char* end = nullptr;
        double v = std::strtod(word.c_str(), &end);
        if (word.empty() || end != word.c_str() + word.size() || errno == ERANGE ||
            !std::isfinite(v))
            fail(std::string(what) + ": \"" + word + "\" is not a number");
        // NaN would slip through these comparisons, which is why the finite check comes first.
        if (v < lo || v > hi) {
            std::ostringstream out;
            out << what << " " << word << " is outside " << lo << " .. " << hi;
            fail(out.str());
        }
        return v;
    }

    // Tries a note name first, then a frequency in hertz: "A4" and "440" both give 440. The two
    // cannot be confused, as a note name begins with a capital A to G and a second character that
    // no number has there.
    double pitch(const std::string& word) const {
        double f = noteFrequency(word);
        if (f > 0) return f;
        f = number(word, 10.0, 20000.0, "frequency");
        return f;
    }

    // Needs at least one word. The first directive must name the recipe and its kind; a second
    // "effect" or "music" line falls through to the unknown directive error.
    void directive(const std::vector<std::string>& w) {
        const std::string& d = w[0];
        if (!started_) {
            if ((d != "effect" && d != "music") || w.size() != 2)
                fail("a recipe starts with \"effect <name>\" or \"music <name>\"");
            recipe_.kind = d == "music" ? Kind::Music : Kind::Effect;
            recipe_.name = w[1];
            started_ = true;
            return;
        }
        // Returns a reference into w, which stays valid for the whole of this call.
        auto single = [&](const char* what) -> const std::string& {
            if (w.size() != 2) fail(std::string(what) + " takes exactly one value");
            return w[1];
        };
        if (d == "rate") {
            // Times and filter limits are worked out in frames as the lines are read.
            if (!recipe_.voices.empty()) fail("rate must come before the first sound");
            recipe_.rate = static_cast<int>(number(single("rate"), 8000, 96000, "rate"));
        } else if (d == "peak") {
            recipe_.peakDb = number(single("peak"), -40.0, -0.1, "peak");
        } else if (d == "length") {
            if (recipe_.kind != Kind::Effect) fail("music is as long as its beats, not a length");
            recipe_.lengthSeconds = number(single("length"), 0.01, kMaxEffectSeconds, "length");
        } else if (d == "tempo") {
            // Notes already read hold start frames and durations worked out from the old tempo, so
            // changing it later would leave them out of step.
            if (!recipe_.notes.empty()) fail("tempo must come before the first note");
            recipe_.tempo = number(single("tempo"), 20, 1200, "tempo");
        } else if (d == "beats") {
            if (recipe_.kind != Kind::Music) fail("only music has a loop length in beats");
            recipe_.beats = number(single("beats"), 1, 1000, "beats");
        } else if (d == "instrument") {
            instrument(w);
        } else if (d == "tone") {
            tone(w);
        } else if (d == "seq") {
            sequence(w);
        } else {
            fail("unknown directive \"" + d + "\"");
        }
    }

    // Leaves *wave untouched when the name is unknown.
    static bool waveFromName(const std::string& s, Wave* wave) {
        static const std::map<std::string, Wave> names = {
            {"sine", Wave::Sine}, {"triangle", Wave::Triangle}, {"square", Wave::Square},
            {"saw", Wave::Saw},   {"noise", Wave::Noise},       {"pluck", Wave::Pluck},
            {"fm", Wave::Fm}};
        auto it = names.find(s);
        if (it == names.end()) return false;
        *wave = it->second;
        return true;
    }

    // Ties a recipe key to the Voice member it fills and to its inclusive range, so a further
    // setting of type double needs just a table row.
    struct Setting {
        const char* key;
        double Voice::*field;
        double lo;
        double hi;  // a negative bound means "up to the Nyquist frequency"
    };

    // Reads "key value" pairs into the voice; keys it does not know go to `extra`, which
    // answers whether it took them.
    void voiceSettings(Voice& v, const std::vector<std::string>& w, std::size_t from,
                       const std::function<bool(const std::string&, const std::string&)>& extra) {
        static const Setting settings[] = {
            {"attack", &Voice::attack, 0, 30},
            {"decay", &Voice::decay, 0, 30},
            {"sustain", &Voice::sustain, 0, 1},
            {"release", &Voice::release, 0, 30},
            {"gain", &Voice::gain, 0, 4},
            {"lowpass", &Voice::lowpass, 20, -1},
            {"highpass", &Voice::highpass, 20, -1},
            {"pan", &Voice::pan, -1, 1},
            {"vib_rate", &Voice::vibRate, 0, 40},
            {"vib_cents", &Voice::vibCents, 0, 200},
            {"sweep", &Voice::sweepRatio, 0.05, 20},
            {"sweep_time", &Voice::sweepTime, 0.001, 10},
            {"fm_ratio", &Voice::fmRatio, 0.01, 32},
            {"fm_index", &Voice::fmIndex, 0, 50},
            {"fm_decay", &Voice::fmDecay, 0, 30},
            {"unison", &Voice::unisonCents, 0, 100},
            {"damp", &Voice::pluckDamp, 0.5, 1.0},
            {"echo", &Voice::echo, 0.001, 5},
            {"echo_feedback", &Voice::echoFeedback, 0, 0.95},
            {"gate", &Voice::gate, 0.01, 1},
        };
        // from must not exceed w.size(), or the unsigned subtraction would wrap; instrument and
        // tone check their word counts before calling.
        if ((w.size() - from) % 2 != 0) fail("settings come in \"key value\" pairs");
        for (std::size_t i = from; i < w.size(); i += 2) {
            const std::string& k = w[i];
            const std::string& val = w[i + 1];
            bool done = false;
            for (const Setting& s : settings) {
                if (k != s.key) continue;
                // At a rate of 44100 the filter limit becomes 22050. This reads the rate now,
                // which is why it may not change once a voice exists. A repeated key overwrites
                // the earlier value.
                v.*s.field = number(val, s.lo, s.hi < 0 ? recipe_.rate / 2.0 : s.hi, s.key);
                done = true;
                break;
            }
            if (done) continue;
            // These keys stay out of the table because their fields are integers or, for freq,
            // because the value may be a note name. Fractions are cut off, so an echo_count of 2.9
            // means 2.
            if (k == "echo_count") {
                v.echoCount = static_cast<int>(number(val, 0, 16, "echo_count"));
            } else if (k == "seed") {
                v.seed = static_cast<std::uint32_t>(number(val, 1, 4294967295.0, "seed"));
            } else if (k == "freq") {
                // The caller's extra keys are asked last, so they cannot take over a key handled
                // above.
                v.freq = pitch(val);
            } else if (!extra(k, val)) {
                fail("unknown setting \"" + k + "\"");
            }
        }
    }

    // Adds a named voice but no notes. It is stored after all its settings have passed, and since
    // the extra handler refuses every key, any unknown one is an error.
    void instrument(const std::vector<std::string>& w) {
        if (w.size() < 3) fail("instrument <name> <wave> [key value]...");
        Voice v;
        v.name = w[1];
        if (findVoice(v.name) >= 0) fail("instrument \"" + v.name + "\" is defined twice");
        if (!waveFromName(w[2], &v.wave)) fail("unknown wave \"" + w[2] + "\"");
        voiceSettings(v, w, 3, [](const std::string&, const std::string&) { return false; });
        recipe_.voices.push_back(v);
    }

    // Makes one voice and one note together, so a tone line needs no instrument. The handler
    // passed to voiceSettings fills the note while the shared keys go to the voice.
    void tone(const std::vector<std::string>& w) {
        if (recipe_.kind != Kind::Effect) fail("music is written with seq lines");
        if (w.size() < 2) fail("tone <wave> [key value]...");
        Voice v;
        // A line holds at most one tone, so the line number keeps generated names distinct from
        // each other.
        v.name = "tone@" + std::to_string(line_);
        if (!waveFromName(w[1], &v.wave)) fail("unknown wave \"" + w[1] + "\"");
        Note n;
        bool hasDur = false;
        bool hasNote = false;
        voiceSettings(v, w, 2, [&](const std::string& k, const std::string& val) {
            if (k == "at") {
                // Seconds to frames: at 0.25 with a rate of 44100 starts at frame 11025.
                n.startFrame = number(val, 0, kMaxEffectSeconds, "at") * recipe_.rate;
            } else if (k == "dur") {
                n.heldSeconds = number(val, 0.001, kMaxEffectSeconds, "dur");
                hasDur = true;
            } else if (k == "note") {
                n.freq = pitch(val);
                hasNote = true;
            } else if (k == "to") {
                n.endFreq = pitch(val);
            } else if (k == "vel") {
                n.velocity = number(val, 0, 4, "vel");
            } else {
                return false;
            }
            return true;
        });
        if (!hasDur) fail("a tone needs its dur");
        // Decided after all pairs are read, so freq may stand anywhere on the line. Without a note
        // the voice's own frequency is played.
        if (!hasNote) n.freq = v.freq;
        // The index the voice is about to get, so it must be taken before the push.
        n.voice = static_cast<int>(recipe_.voices.size());
        recipe_.voices.push_back(v);
        recipe_.notes.push_back(n);
    }

    // Returns the index of the first voice with that name, or -1.
    int findVoice(const std::string& name) const {
        for (std::size_t i = 0; i < recipe_.voices.size(); ++i)
            if (recipe_.voices[i].name == name) return static_cast<int>(i);
        return -1;
    }

    // seq <instrument>[+<instrument>...] <beat> [x<repeats>] <note:beats>...
    void sequence(const std::vector<std::string>& w) {
        if (recipe_.tempo <= 0) fail("seq needs a tempo first");
        if (w.size() < 4) fail("seq <instrument> <beat> [x<repeats>] <note:beats>...");
        std::vector<int> voices;
        // The <= lets a trailing '+' yield one more, empty name, which is then refused as unknown.
        // For "lead+bass" p goes 0, 5, 10 and the loop ends past the size of 9.
        for (std::size_t p = 0; p <= w[1].size();) {
            std::size_t plus = w[1].find('+', p);
            if (plus == std::string::npos) plus = w[1].size();
            const std::string name = w[1].substr(p, plus - p);
            const int voice = findVoice(name);
            if (voice < 0) fail("unknown instrument \"" + name + "\"");
            voices.push_back(voice);
            p = plus + 1;
        }
        double beat = number(w[2], 0, 1000, "start beat");
        std::size_t first = 3;
        int repeats = 1;
        // "x4" is a repeat count, while "x:1" has a colon and is a note played at the voice's own
        // pitch.
        if (w[3].size() > 1 && w[3][0] == 'x' && w[3].find(':') == std::string::npos) {
            repeats = static_cast<int>(number(w[3].substr(1), 1, 1000, "repeats"));
            first = 4;
            if (first >= w.size()) fail("nothing to repeat");
        }
        const double secondsPerBeat = 60.0 / recipe_.tempo;
        // Whole frames per beat, the same figure frames() uses, so note starts stay aligned with
        // the loop's end. Held times use the unrounded seconds above.
        const double fpb = static_cast<double>(recipe_.framesPerBeat());
        // beat is not reset between passes, so each repeat follows straight on from the one
        // before.
        for (int rep = 0; rep < repeats; ++rep) {
            for (std::size_t i = first; i < w.size(); ++i) {
                const std::string& tok = w[i];
                std::size_t colon = tok.find(':');
                if (colon == std::string::npos) fail("\"" + tok + "\" is not <note>:<beats>");
                // Splits "C4:0.5*0.8" into pitch C4, length 0.5 beats and velocity 0.8; without a
                // '*' the velocity is 1.
                std::string lenText = tok.substr(colon + 1);
                double vel = 1.0;
                if (std::size_t star = lenText.find('*'); star != std::string::npos) {
                    vel = number(lenText.substr(star + 1), 0, 4, "velocity");
                    lenText = lenText.substr(0, star);
                }
                const double len = number(lenText, 0.0625, 64, "note length");
                const std::string pitches = tok.substr(0, colon);
                // A rest makes no notes but still moves the beat on below, and its length is
                // checked like any other.
                if (pitches != "r") {
                    for (std::size_t p = 0; p <= pitches.size();) {
                        std::size_t plus = pitches.find('+', p);
                        if (plus == std::string::npos) plus = pitches.size();
                        const std::string one = pitches.substr(p, plus - p);
                        // Every pitch of a chord goes to every listed instrument: "C4+E4" on two
                        // instruments adds four notes with the same start.
                        for (int voice : voices) {
                            const Voice& v = recipe_.voices[static_cast<std::size_t>(voice)];
                            Note n;
                            n.voice = voice;
                            n.startFrame = beat * fpb;
                            // The gate shortens the sounding part, not the step to the next note.
                            // At tempo 120, one beat with gate 0.5 is held 0.25 s and the next
                            // starts after 0.5 s.
                            n.heldSeconds = len * secondsPerBeat * v.gate;
                            n.velocity = vel;
                            // noteFrequency gives -1 for anything but a note name, so frequencies
                            // in hertz are refused here, unlike in tone lines.
                            n.freq = one == "x" ? v.freq : noteFrequency(one);
                            if (n.freq <= 0) fail("\"" + one + "\" is not a note name");
                            recipe_.notes.push_back(n);
                        }
                        p = plus + 1;
                    }
                }
                beat += len;
            }
        }
        // Runs if beats was given before this line; otherwise finish() still catches notes that
        // start too late. The small margin absorbs rounding in summed lengths: three times 0.1
        // adds up to slightly more than 0.3.
        if (recipe_.kind == Kind::Music && recipe_.beats > 0 && beat > recipe_.beats + 1e-9)
            fail("this line runs past the end of the loop");
    }

    // Faults of the whole recipe are reported at its last line.
    void finish() {
        line_ = std::max(line_, 1);
        if (!started_) fail("empty recipe");
        if (recipe_.notes.empty()) fail("the recipe makes no sound");
        if (recipe_.kind == Kind::Effect) {
            if (recipe_.lengthSeconds <= 0) fail("an effect needs its length");
            // Only starts are checked: a note may be held past the end, but one starting exactly
            // at the end is refused.
            for (const Note& n : recipe_.notes)
                if (n.startFrame >= recipe_.lengthSeconds * recipe_.rate)
                    fail("a note starts after the end of the effect");
        } else {
            if (recipe_.tempo <= 0 || recipe_.beats <= 0) fail("music needs its tempo and beats");
            // frames() cuts beats to an integer, so a fraction would silently shorten the loop.
            if (std::floor(recipe_.beats) != recipe_.beats) fail("the loop must be whole beats");
            // Exactly two minutes passes: 240 beats at tempo 120 and rate 44100 are 5292000
            // frames, or 120 s.
            if (static_cast<double>(recipe_.frames()) / recipe_.rate > kMaxMusicSeconds)
                fail("the loop is longer than two minutes");
            for (const Note& n : recipe_.notes)
                if (n.startFrame >= static_cast<double>(recipe_.frames()))
                    fail("a note starts after the end of the loop");
        }
    }

    std::string_view text_;
    std::string source_;
    // Counts from 1 once reading starts; used in error messages and in the names of tone voices.
    int line_ = 0;
    bool started_ = false;
    Recipe recipe_;
};

}  // namespace

// Rounds to the nearest frame, or gives 0 while no tempo is set. Rate 44100 at tempo 128 is
// 20671.875, so 20672.
std::int64_t Recipe::framesPerBeat() const {
    if (tempo <= 0) return 0;
    return static_cast<std::int64_t>(std::llround(rate * 60.0 / tempo));
}

// Music is a whole number of rounded beats, so 16 beats of 20672 frames make 330752, not the
// 330750 that rounding the total would give. Effects round their length in seconds once.
std::int64_t Recipe::frames() const {
    if (kind == Kind::Music) return framesPerBeat() * static_cast<std::int64_t>(beats);
    return static_cast<std::int64_t>(std::llround(lengthSeconds * rate));
}

// Equal temperament from A4 = 440 Hz. Takes a capital letter, an optional # or b and an octave 0
// to 9; returns -1 for anything else, which callers use to tell names from other words.
double noteFrequency(std::string_view name) {
    if (name.size() < 2 || name.size() > 4) return -1;
    static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    char letter = name[0];
    if (letter < 'A' || letter > 'G') return -1;
    int s = semitone[letter - 'A'];
    std::size_t i = 1;
    // The semitone may leave 0 to 11 and carry into the next octave: "Cb4" gives -1 and equals B3,
    // "B#4" gives 12 and equals C5.
    if (name[i] == '#')
        ++s, ++i;
    else if (name[i] == 'b')
        --s, ++i;
    // Catches a name that ends after its accidental, such as "C#".
    if (i >= name.size()) return -1;
    int octave = 0;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        octave = octave * 10 + (name[i] - '0');
    }
    if (octave > 9) return -1;
    // C4 is 60 and A4 is 12 * 5 + 9 = 69; C#5 is 73, four semitones above A4, or about 554.4 Hz.
    int midi = 12 * (octave + 1) + s;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// The text is needed only during the call, as the recipe keeps no view of it.
Recipe parseRecipe(std::string_view text, const std::string& sourceName) {
    return Parser(text, sourceName).run();
}

// The path doubles as the source name in parse errors. Binary mode leaves line endings as they
// are, and the parser strips any carriage returns.
Recipe loadRecipe(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RecipeError(path + ": cannot be read");
    std::ostringstream all;
    all << in.rdbuf();
    return parseRecipe(all.str(), path);
}

}  // namespace tc::sound
