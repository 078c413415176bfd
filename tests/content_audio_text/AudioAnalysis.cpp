// Measurements for the content tests; see AudioAnalysis.h.
#include "AudioAnalysis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

namespace tc::audiotest {

// Sets ok only after the whole stream has decoded. On a failure part way, error is set and the
// frames read so far remain in the result.
Decoded decodeOgg(const std::string& path) {
    Decoded d;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
        d.error = path + ": not a readable Ogg Vorbis file";
        return d;
    }
    vorbis_info* info = ov_info(&vf, -1);
    d.rate = static_cast<int>(info->rate);
    d.channels = info->channels;
    if (vorbis_comment* vc = ov_comment(&vf, -1)) {
        for (int i = 0; i < vc->comments; ++i) {
            std::string c(vc->user_comments[i], static_cast<std::size_t>(vc->comment_lengths[i]));
            // Splits at the first '=', so a value may itself contain one. A repeated key keeps its
            // last value, and an entry without '=' is dropped.
            std::size_t eq = c.find('=');
            if (eq != std::string::npos) d.comments[c.substr(0, eq)] = c.substr(eq + 1);
        }
    }
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        // Returns frames per channel, possibly fewer than 4096; 0 is the end of the stream and a
        // negative value an error.
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == 0) break;
        if (n < 0) {
            d.error = path + ": decoding failed part way";
            ov_clear(&vf);
            return d;
        }
        // The decoder hands back one array per channel, while samples holds frame after frame.
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < d.channels; ++c) d.samples.push_back(pcm[c][i]);
        d.frames += n;
    }
    ov_clear(&vf);
    d.ok = true;
    return d;
}

// Frame i of channel c sits at i * channels + c, so in stereo frame 3 of channel 1 is sample 7. A
// channel of 0 or more must be below d.channels.
std::vector<double> channelOf(const Decoded& d, int channel) {
    std::vector<double> out(static_cast<std::size_t>(d.frames));
    for (std::int64_t i = 0; i < d.frames; ++i) {
        double v = 0;
        if (channel >= 0) {
            v = d.samples[static_cast<std::size_t>(i * d.channels + channel)];
        } else {
            for (int c = 0; c < d.channels; ++c)
                v += d.samples[static_cast<std::size_t>(i * d.channels + c)];
            v /= d.channels;
        }
        out[static_cast<std::size_t>(i)] = v;
    }
    return out;
}

double peak(const std::vector<float>& samples) {
    double p = 0;
    for (float s : samples) p = std::max(p, static_cast<double>(std::fabs(s)));
    return p;
}

// Takes all channels together; the empty case returns early to avoid dividing by zero.
double rms(const std::vector<float>& samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

namespace {

// Forward transform in place, without scaling. The size must be a power of two, because each pass
// joins blocks of half the length.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // Reorders the input by reversed index bits, with j counting in reverse: for n = 8, i = 1, 2,
    // 3 gives j = 4, 2, 6. The i < j test swaps each pair once; a second swap would undo the
    // first.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

}  // namespace

// Collects two things over overlapping frames: each frame's share of energy in its strongest bins,
// and the total power per bin, from which the centroid, dominant frequency and bands follow.
Spectrum analyseSpectrum(const std::vector<double>& mono, int rate) {
    constexpr std::size_t kFrame = 2048;
    constexpr std::size_t kHop = 512;
    constexpr int kBands = 16;
    const double lo = 60.0, hi = 16000.0;
    Spectrum result;
    result.bands.assign(kBands, 0.0);
    std::vector<double> total(kFrame / 2, 0.0);
    double flatSum = 0, weightSum = 0;
    std::vector<std::complex<double>> buf(kFrame);
    for (std::size_t start = 0; start < mono.size(); start += kHop) {
        for (std::size_t i = 0; i < kFrame; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (kFrame - 1));
            const std::size_t at = start + i;
            // Frames that start near the end are filled up with zeros, so the tail and signals
            // shorter than one frame are still measured.
            buf[i] = at < mono.size() ? mono[at] * w : 0.0;
        }
        fft(buf);
        std::vector<double> powers;
        powers.reserve(kFrame / 2);
        // Bin 0 is skipped, so a constant offset is not counted. At 44100 Hz bins are about 21.5
        // Hz apart, and bins 3 to 743 fall within the limits.
        for (std::size_t k = 1; k < kFrame / 2; ++k) {
            const double hz = static_cast<double>(k) * rate / kFrame;
            const double p = std::norm(buf[k]);
            total[k] += p;
            if (hz >= lo && hz <= hi) powers.push_back(p);
        }
        double energy = 0;
        for (double p : powers) energy += p;
        // Near-silent frames have no meaningful share and would bring a division by almost zero.
        if (powers.empty() || energy <= 1e-12) continue;
        // Share of the frame's energy held by its strongest twentieth of bins.
        const std::size_t top = std::max<std::size_t>(1, powers.size() / 20);
        // Moves the largest values to the front without a full sort; 741 bins give a top of 37.
        std::nth_element(powers.begin(), powers.begin() + static_cast<std::ptrdiff_t>(top),
                         powers.end(), std::greater<double>());
        double topEnergy = 0;
        for (std::size_t i = 0; i < top; ++i) topEnergy += powers[i];
        flatSum += topEnergy / energy * energy;
        weightSum += energy;
    }
    // Loud frames weigh more: energy 9 with share 1 and energy 1 with share 0.5 give 0.95.
    result.peakShare = weightSum > 0 ? flatSum / weightSum : 0.0;
    double sum = 0, weighted = 0, best = -1;
    for (std::size_t k = 1; k < kFrame / 2; ++k) {
        const double hz = static_cast<double>(k) * rate / kFrame;
        if (hz < lo || hz > hi) continue;
        sum += total[k];
        weighted += total[k] * hz;
        if (total[k] > best) best = total[k], result.dominantHz = hz;
        // Equal steps in log frequency, each about 1.42 times the last: 440 Hz gives 5.7, so band
        // 5. Exactly 16000 Hz would give 16, which the clamp puts in band 15.
        const int band = static_cast<int>(std::log(hz / lo) / std::log(hi / lo) * kBands);
        result.bands[static_cast<std::size_t>(std::clamp(band, 0, kBands - 1))] += total[k];
    }
    result.centroidHz = sum > 0 ? weighted / sum : 0;
    if (sum > 0)
        for (double& b : result.bands) b /= sum;
    return result;
}

// Compares the change across the join with the largest change nearby, treating the signal as a
// circle. With the default window, fewer than 516 frames returns the 1e9 defaults.
JoinRatios loopJoinRatios(const std::vector<double>& x, int window) {
    const std::size_t n = x.size();
    const std::int64_t w = window;
    JoinRatios r;
    if (n < static_cast<std::size_t>(2 * w + 4)) return r;
    const std::int64_t end = static_cast<std::int64_t>(n);
    auto at = [&](std::int64_t i) {  // the signal as it sounds when looped
        return x[static_cast<std::size_t>(((i % end) + end) % end)];
    };
    auto step = [&](std::int64_t i) { return std::fabs(at(i + 1) - at(i)); };
    // The second difference is zero on a straight line and grows where the slope changes.
    auto curve = [&](std::int64_t i) { return std::fabs(at(i + 1) - 2 * at(i) + at(i - 1)); };
    // The step from the last frame to the first, and the curvature on either side of it.
    const double joinStep = step(end - 1);
    // Both the last frame and the first have a neighbour across the join, so either can show a
    // kink.
    const double joinCurve = std::max(curve(end - 1), curve(end));
    double localStep = 0, localCurve = 0;
    for (std::int64_t i = end - w; i < end + w; ++i) {
        // Leaves the join's own positions out, since a click would otherwise raise the level it is
        // measured against.
        if (i == end - 1 || i == end) continue;
        localStep = std::max(localStep, step(i));
        localCurve = std::max(localCurve, curve(i));
    }
    const double floor = 1e-4;  // below this a step is inaudible whatever its neighbours do
    // Adding the floor to both sides avoids dividing by zero in silence: a join step of 0.00005
    // among still neighbours gives 1.5, and no step at all gives 1.
    r.step = (joinStep + floor) / (localStep + floor);
    r.curve = (joinCurve + floor) / (localCurve + floor);
    return r;
}

}  // namespace tc::audiotest
