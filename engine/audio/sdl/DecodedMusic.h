// A music track decoded whole into memory by a thread of its own, which runs far ahead of
// playback, for the mixer's music hook. Streamed, a Vorbis track is decoded again in every
// buffer for as long as it plays, which is most of what an idle menu costs; held decoded, the
// audio thread only mixes samples in. The samples are the streaming decoder's, so the player
// hears the same music. Back-end only (the audio thread calls mix under the mixer's lock).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace eng {

class DecodedMusic {
public:
    // The most a track may take decoded (16-bit stereo at 44.1 kHz: some 3 minutes); a longer
    // one streams.
    static constexpr std::size_t kMaxBytes = 32u << 20;

    // Starts decoding Ogg Vorbis `file`; null (the caller streams it instead) when it is not
    // Vorbis at `rate` Hz in stereo, would take more than kMaxBytes, or names loop points of
    // its own other than the whole track, which the streaming player honours.
    static std::unique_ptr<DecodedMusic> start(std::vector<std::uint8_t> file, int rate);
    ~DecodedMusic();  // stops the decoder
    DecodedMusic(const DecodedMusic&) = delete;
    DecodedMusic& operator=(const DecodedMusic&) = delete;

    // From the start again; only while the mixer does not call mix.
    void rewind(bool loop);
    // The mixer's music hook: adds the next samples to `stream` at the volume set. A decoder
    // that has not got that far yet (only right after the start) leaves the rest silent and
    // the place is kept, so nothing is skipped.
    static void mix(void* self, std::uint8_t* stream, int bytes);

    void setPaused(bool paused) { paused_.store(paused); }
    void setVolume(int volume) { volume_.store(volume); }  // 0..MIX_MAX_VOLUME
    // Played, not paused, not at the end of a track that does not loop.
    bool isPlaying() const { return !paused_.load() && !finished_.load(); }
    // Sample frames the whole track has (fewer when the file turns out shorter or damaged,
    // once the decoder gets there) and how many are decoded so far.
    std::size_t frames() const { return frames_.load(); }
    std::size_t decodedFrames() const { return ready_.load(); }

private:
    struct Source;
    DecodedMusic() = default;
    void decode();

    std::unique_ptr<Source> source_;  // the file and its decoder state; the thread's own
    std::vector<std::int16_t> pcm_;   // the whole track, sized before decoding starts
    std::atomic<std::size_t> frames_{0};
    std::atomic<std::size_t> ready_{0};
    std::atomic<bool> cancel_{false};
    std::thread decoder_;

    // The audio thread's, while hooked.
    std::size_t position_ = 0;
    bool loop_ = true;
    std::atomic<bool> finished_{false};
    std::atomic<bool> paused_{false};
    std::atomic<int> volume_{128};
};

}  // namespace eng
