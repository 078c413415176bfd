// The synthesiser: oscillators, envelopes, one-pole filters, echoes, and the circular mix that
// makes music loops seamless.
#include "tools/sound/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tc::sound {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// A release shorter than this would end a note with a step, which is heard as a click.
constexpr double kMinRelease = 0.003;

// Xorshift generator: the same seed gives the same sequence, so a recipe renders to the same noise
// on each build.
class Noise {
public:
    // Zero would stay zero through the shifts and xors for good, so a zero seed is swapped for a
    // fixed non-zero one.
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Maps the 32-bit state to between -1 and 1: the state 2147483648 gives 0, and the largest
        // state lands just below 1.
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_;
};

// Removes the step of a naive square or saw at each wrap, which would otherwise alias into
// audible whistles on high notes.
double polyBlep(double t, double dt) {
    // t is the phase in turns and dt the phase step per sample, so only samples within one step of
    // the wrap are corrected. The result is -1 at t = 0 and rises to 0 at t = dt.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// The phase must already be wrapped to 0 .. 1, with 1 excluded. Noise, pluck and FM are made in
// other places and would give 0 here.
double oscillator(Wave wave, double phase, double dt) {
    switch (wave) {
        case Wave::Sine:
            return std::sin(kTwoPi * phase);
        case Wave::Triangle:
            return 1.0 - 4.0 * std::fabs(phase - 0.5);
        case Wave::Square: {
            double v = phase < 0.5 ? 1.0 : -1.0;
            v += polyBlep(phase, dt);
            // The square also steps down at half a turn. Shifting the phase by 0.5 brings that
            // step to the wrap, and the minus sign matches its opposite direction.
            v -= polyBlep(std::fmod(phase + 0.5, 1.0), dt);
            return v;
        }
        case Wave::Saw:
            return 2.0 * phase - 1.0 - polyBlep(phase, dt);
        default:
            return 0.0;
    }
}

struct Envelope {
    double attack, decay, sustain, release, held;

    double before(double t) const {
        if (t < attack) return t / attack;
        // exp(-4.6) is about 0.01, so decay is the time in which 99% of the fall is done: with
        // sustain 0.7 the level is then about 0.703. The lower bound keeps a decay of 0 from
        // dividing by zero.
        double tau = std::max(decay, 1e-4) / 4.6;
        return sustain + (1.0 - sustain) * std::exp(-(t - attack) / tau);
    }
    double at(double t) const {
        if (t < held) return before(t);
        double r = t - held;
        if (r >= release) return 0.0;
        // The release starts from the level reached at the end of the hold, even in mid-attack, so
        // a very short note does not jump. The linear factor takes the last 1% of the exponential
        // down to exactly zero.
        return before(held) * std::exp(-r / (release / 4.6)) * (1.0 - r / release);
    }
};

void lowpass(std::vector<float>& s, double cutoff, int rate) {
    // For a positive cutoff this lies between 0 and 1, so each pole moves part of the way to its
    // input and cannot overshoot. 1000 Hz at 44100 gives about 0.133.
    const double a = 1.0 - std::exp(-kTwoPi * cutoff / rate);
    // Two poles in a row: a gentle 12 dB per octave that keeps pads soft.
    double y1 = 0, y2 = 0;
    for (float& x : s) {
        y1 += a * (x - y1);
        y2 += a * (y1 - y2);
        x = static_cast<float>(y2);
    }
}

void highpass(std::vector<float>& s, double cutoff, int rate) {
    const double rc = 1.0 / (kTwoPi * cutoff);
    const double a = rc / (rc + 1.0 / rate);
    double prevIn = 0, y = 0;
    for (float& x : s) {
        // Only changes of the input feed y, so a constant offset dies away by the factor a per
        // sample.
        y = a * (y + x - prevIn);
        // The buffer is filtered in place, so the input must be kept before the next line
        // overwrites it.
        prevIn = x;
        x = static_cast<float>(y);
    }
}

// Karplus-Strong: a burst of seeded noise circulating through a damped, averaging delay line,
// read at a fractional position so high notes stay in tune.
void pluck(std::vector<double>& out, double freq, double damp, int rate, std::uint32_t seed) {
    const double period = rate / freq;
    const double delay = period - 0.5;  // the two-tap average delays by half a sample
    // 440 Hz at 44100 has a period of 100.23 frames and a burst of 102. The spare frame keeps
    // tap(p - 1.0) at or above position 0.5 on the first pass of the loop below.
    const std::size_t burst = static_cast<std::size_t>(std::ceil(period)) + 1;
    Noise noise(seed);
    double smooth = 0, mean = 0;
    for (std::size_t i = 0; i < burst && i < out.size(); ++i) {
        smooth += 0.5 * (noise.next() - smooth);
        out[i] = smooth;
        mean += smooth;
    }
    mean /= static_cast<double>(burst);
    // An offset would pass through the averaging untouched and fade only by damp, so it is taken
    // out before the burst circulates.
    for (std::size_t i = 0; i < burst && i < out.size(); ++i) out[i] -= mean;
    auto tap = [&](double pos) {
        std::size_t i0 = static_cast<std::size_t>(pos);
        double f = pos - static_cast<double>(i0);
        return out[i0] * (1.0 - f) + out[i0 + 1] * f;
    };
    for (std::size_t n = burst; n < out.size(); ++n) {
        double p = static_cast<double>(n) - delay;
        // Averaging neighbours dulls high harmonics faster than low ones, as on a real string.
        // damp is lost once per period: 0.995 at 440 Hz leaves about 11% after one second.
        out[n] = damp * 0.5 * (tap(p) + tap(p - 1.0));
    }
}

}  // namespace

// Builds the raw wave at full level, then applies envelope and gain, then the filters, whose state
// starts from zero for each note.
std::vector<float> renderNote(const Voice& v, const Note& note, int rate, std::uint32_t noiseSeed) {
    const double release = std::max(v.release, kMinRelease);
    const double total = note.heldSeconds + release;
    // The extra sample lets the envelope reach its end: 0.5 s held plus 0.25 s release at 44100
    // gives 33076 samples, the last at 0.75 s.
    const std::size_t n = static_cast<std::size_t>(std::ceil(total * rate)) + 1;
    Envelope env{v.attack, v.decay, v.sustain, release, note.heldSeconds};

    std::vector<double> raw(n, 0.0);
    if (v.wave == Wave::Pluck) {
        pluck(raw, note.freq, v.pluckDamp, rate, noiseSeed);
    } else if (v.wave == Wave::Noise) {
        Noise noise(noiseSeed);
        for (double& x : raw) x = noise.next();
    } else {
        // Unison: the note plus a pair detuned either side, for chorus-like width.
        std::vector<double> detune = {0.0};
        if (v.unisonCents > 0) detune = {0.0, v.unisonCents, -v.unisonCents};
        for (std::size_t u = 0; u < detune.size(); ++u) {
            const double ratio = std::pow(2.0, detune[u] / 1200.0);
            double phase = 0.13 * static_cast<double>(u);  // unison voices start apart
            double modPhase = 0.0;
            const double weight = 1.0 / static_cast<double>(detune.size());
            for (std::size_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(i) / rate;
                double f = note.freq * ratio;
                // The glide moves by ratio, so 220 to 880 Hz passes 440 halfway through the hold.
                // The release tail stays at endFreq.
                if (note.endFreq > 0 && note.heldSeconds > 0)
                    f *= std::pow(note.endFreq / note.freq, std::min(t / note.heldSeconds, 1.0));
                // The exponent falls from 1 towards 0: a ratio of 4 starts at four times the pitch
                // and is down to about 1.67 times after sweepTime.
                if (v.sweepRatio != 1.0) f *= std::pow(v.sweepRatio, std::exp(-t / v.sweepTime));
                if (v.vibCents > 0) {
                    const double depth = v.vibCents * std::min(t / 0.2, 1.0);  // eases in
                    f *= std::pow(2.0, depth / 1200.0 * std::sin(kTwoPi * v.vibRate * t));
                }
                // Half a turn per sample is the highest pitch the rate can carry. The cap also
                // keeps the two correction zones of polyBlep from overlapping.
                const double dt = std::min(f / rate, 0.5);
                double s;
                if (v.wave == Wave::Fm) {
                    double index = v.fmIndex;
                    if (v.fmDecay > 0) index *= std::exp(-t / v.fmDecay);
                    s = std::sin(kTwoPi * phase + index * std::sin(kTwoPi * modPhase));
                    modPhase += dt * v.fmRatio;
                    modPhase -= std::floor(modPhase);
                } else {
                    s = oscillator(v.wave, phase, dt);
                }
                raw[i] += weight * s;
                phase += dt;
                phase -= std::floor(phase);
            }
        }
    }

    std::vector<float> out(n);
    const double amp = v.gain * note.velocity;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(raw[i] * env.at(static_cast<double>(i) / rate) * amp);
    if (v.highpass > 0) highpass(out, v.highpass, rate);
    if (v.lowpass > 0) lowpass(out, v.lowpass, rate);
    return out;
}

Rendered render(const Recipe& recipe) {
    Rendered r;
    r.rate = recipe.rate;
    r.channels = recipe.channels();
    r.loop = recipe.kind == Kind::Music;
    r.frames = recipe.frames();
    const std::int64_t frames = r.frames;
    std::vector<double> mix(static_cast<std::size_t>(frames * r.channels), 0.0);

    for (std::size_t idx = 0; idx < recipe.notes.size(); ++idx) {
        const Note& note = recipe.notes[idx];
        const Voice& v = recipe.voices[static_cast<std::size_t>(note.voice)];
        // The note's index goes into the seed, so repeated hits of one drum differ while each
        // build still gives the same result. The unsigned arithmetic wraps by design.
        const std::uint32_t seed = v.seed * 2654435761u + static_cast<std::uint32_t>(idx) * 40503u;
        const std::vector<float> mono = renderNote(v, note, recipe.rate, seed);
        // Round 0 is the note itself. An echo of 0.25 with feedback 0.35 and count 2 sounds at 0,
        // 0.25 and 0.5 s with levels 1, 0.35 and 0.1225.
        for (int k = 0; k <= (v.echo > 0 ? v.echoCount : 0); ++k) {
            const double level = std::pow(v.echoFeedback, k);
            // Echoes bounce from side to side.
            const double pan = (k % 2 == 0) ? v.pan : -v.pan;
            // Equal-power panning: -1 .. 1 becomes 0 .. a quarter circle. The centre gives both
            // sides a gain of 1, hard left gives 1.414 and 0.
            const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
            const double gains[2] = {std::cos(angle) * std::numbers::sqrt2,
                                     std::sin(angle) * std::numbers::sqrt2};
            const std::int64_t start = std::llround(note.startFrame + k * v.echo * recipe.rate);
            for (std::size_t i = 0; i < mono.size(); ++i) {
                std::int64_t f = start + static_cast<std::int64_t>(i);
                if (r.loop) {
                    f %= frames;  // the tail of the loop sounds again over its head
                } else if (f >= frames) {
                    break;
                }
                for (int c = 0; c < r.channels; ++c) {
                    // Stereo is the most there is; the index says so to the optimiser too.
                    const double g = r.channels == 1 ? 1.0 : gains[c == 0 ? 0 : 1];
                    mix[static_cast<std::size_t>(f * r.channels + c)] += mono[i] * level * g;
                }
            }
        }
    }

    if (!r.loop) {
        // Effects are cut at their length; a short fade keeps the cut silent.
        const std::int64_t fade = std::min<std::int64_t>(frames, recipe.rate / 200);
        // Counts back from the end, so the last frame is multiplied by 0. At 44100 the fade is 220
        // frames, or the whole effect if that is shorter.
        for (std::int64_t i = 0; i < fade; ++i) {
            const double g = static_cast<double>(i) / static_cast<double>(fade);
            for (int c = 0; c < r.channels; ++c)
                mix[static_cast<std::size_t>((frames - 1 - i) * r.channels + c)] *= g;
        }
    }

    double peak = 0.0;
    for (double s : mix) peak = std::max(peak, std::fabs(s));
    // Must come before the division by peak, which would otherwise blow rounding noise up to full
    // level or divide by zero.
    if (peak < 1e-9) throw std::runtime_error(recipe.name + ": renders to silence");
    // One scale for both channels keeps the stereo balance. With peakDb -1 the target is 0.891, so
    // a mix peaking at 2.0 is scaled by 0.446.
    const double scale = std::pow(10.0, recipe.peakDb / 20.0) / peak;
    r.samples.resize(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) r.samples[i] = static_cast<float>(mix[i] * scale);
    return r;
}

}  // namespace tc::sound
