// Decoding and measuring the game's OGG files for the content tests: levels, spectrum shape
// and how smoothly a looping track's end runs into its start.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tc::audiotest {

struct Decoded {
    bool ok = false;
    std::string error;
    int rate = 0;
    int channels = 0;
    std::int64_t frames = 0;
    std::vector<float> samples;  // interleaved
    std::map<std::string, std::string> comments;

    double seconds() const { return rate > 0 ? static_cast<double>(frames) / rate : 0.0; }
};

Decoded decodeOgg(const std::string& path);

// One channel, or the mean of all channels when channel < 0.
std::vector<double> channelOf(const Decoded& d, int channel);

double peak(const std::vector<float>& samples);
double rms(const std::vector<float>& samples);
inline double toDb(double v) {
    return v > 0 ? 20.0 * std::log10(v) : -300.0;
}

struct Spectrum {
    // Share of the energy in the strongest twentieth of the spectrum's bins: near 1 for
    // notes, about 0.2 for white noise.
    double peakShare = 0.0;
    double centroidHz = 0.0;
    double dominantHz = 0.0;
    std::vector<double> bands;  // energy share of log-spaced bands from 60 Hz to 16 kHz
};

// Energy-weighted over Hann-windowed frames of the signal.
Spectrum analyseSpectrum(const std::vector<double>& mono, int rate);

// How much larger the change at the loop join (last frame to first) is than the largest
// change within `window` frames either side of it: `step` for the jump between two frames,
// `curve` for a kink in slope. Well above 1 is a click; a signal too short to judge gives 1e9.
struct JoinRatios {
    double step = 1e9;
    double curve = 1e9;
};
JoinRatios loopJoinRatios(const std::vector<double>& mono, int window = 256);

}  // namespace tc::audiotest
