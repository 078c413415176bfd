#include "engine/audio/sdl/DecodedMusic.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace eng {

namespace {

constexpr int kChannels = 2;
constexpr std::size_t kFrameBytes = sizeof(std::int16_t) * kChannels;
// What one read asks the decoder for: small enough that the first buffer is ready at once.
constexpr int kReadBytes = 16 * 1024;

// Vorbis reads the file from memory through these.
struct Cursor {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
};

std::size_t readCursor(void* into, std::size_t size, std::size_t count, void* source) {
    auto* c = static_cast<Cursor*>(source);
    if (size == 0) return 0;
    std::size_t items = std::min(count, (c->bytes.size() - c->at) / size);
    std::memcpy(into, c->bytes.data() + c->at, items * size);
    c->at += items * size;
    return items;
}

int seekCursor(void* source, ogg_int64_t offset, int whence) {
    auto* c = static_cast<Cursor*>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? ogg_int64_t(c->at)
                       : whence == SEEK_END ? ogg_int64_t(c->bytes.size())
                                            : -1;
    if (base < 0) return -1;
    ogg_int64_t to = base + offset;
    if (to < 0 || to > ogg_int64_t(c->bytes.size())) return -1;
    c->at = std::size_t(to);
    return 0;
}

long tellCursor(void* source) {
    return long(static_cast<Cursor*>(source)->at);
}

// The loop points a track may name in its tags (LOOPSTART, LOOPLENGTH or LOOPEND, in sample
// frames), which the streaming player honours. Ours name the whole track, which is how the
// decoded player loops anyway; anything else is left to the streaming player.
bool namesOtherLoopPoints(OggVorbis_File& file, ogg_int64_t total) {
    vorbis_comment* comments = ov_comment(&file, -1);
    if (!comments) return false;
    for (int i = 0; i < comments->comments; ++i) {
        const char* tag = comments->user_comments[i];
        if (!tag || comments->comment_lengths[i] < 4 || SDL_strncasecmp(tag, "LOOP", 4) != 0)
            continue;
        const char* value = std::strchr(tag, '=');
        if (!value || !value[1]) return true;
        char* end = nullptr;
        long long frames = std::strtoll(value + 1, &end, 10);
        if (*end) return true;  // a time ("0:36.5") or garbage
        const std::size_t nameLength = std::size_t(value - tag);
        const bool start = nameLength == 9 && SDL_strncasecmp(tag, "LOOPSTART", 9) == 0;
        const bool span = (nameLength == 10 && SDL_strncasecmp(tag, "LOOPLENGTH", 10) == 0) ||
                          (nameLength == 7 && SDL_strncasecmp(tag, "LOOPEND", 7) == 0);
        if (!(start && frames == 0) && !(span && frames == total)) return true;
    }
    return false;
}

}  // namespace

struct DecodedMusic::Source {
    Cursor cursor;
    OggVorbis_File file{};
    bool open = false;
    ~Source() {
        if (open) ov_clear(&file);
    }
};

std::unique_ptr<DecodedMusic> DecodedMusic::start(std::vector<std::uint8_t> file, int rate) {
    auto source = std::make_unique<Source>();
    source->cursor.bytes = std::move(file);
    const ov_callbacks callbacks{readCursor, seekCursor, nullptr, tellCursor};
    if (ov_open_callbacks(&source->cursor, &source->file, nullptr, 0, callbacks) != 0)
        return nullptr;
    source->open = true;
    // One logical stream only: chained files may change format between links.
    if (ov_streams(&source->file) != 1 || !ov_seekable(&source->file)) return nullptr;
    vorbis_info* info = ov_info(&source->file, -1);
    if (!info || info->channels != kChannels || info->rate != rate) return nullptr;
    ogg_int64_t total = ov_pcm_total(&source->file, -1);
    if (total <= 0 || std::uint64_t(total) > kMaxBytes / kFrameBytes) return nullptr;
    if (namesOtherLoopPoints(source->file, total)) return nullptr;

    std::unique_ptr<DecodedMusic> music(new DecodedMusic());
    music->pcm_.assign(std::size_t(total) * kChannels, 0);
    music->frames_.store(std::size_t(total));
    music->source_ = std::move(source);
    music->decoder_ = std::thread([raw = music.get()] { raw->decode(); });
    return music;
}

DecodedMusic::~DecodedMusic() {
    cancel_.store(true);
    if (decoder_.joinable()) decoder_.join();
}

void DecodedMusic::decode() {
    auto* out = reinterpret_cast<char*>(pcm_.data());
    const std::size_t total = frames_.load();
    const int bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
    std::size_t at = 0;
    while (at < total && !cancel_.load()) {
        int section = 0;
        const int want = int(std::min<std::size_t>((total - at) * kFrameBytes, kReadBytes));
        long got = ov_read(&source_->file, out + at * kFrameBytes, want, bigEndian, 2, 1, &section);
        if (got == OV_HOLE) continue;  // a gap in the data: Vorbis goes on after it
        if (got <= 0) break;           // the end, or damage past which nothing decodes
        at += std::size_t(got) / kFrameBytes;
        ready_.store(at);
    }
    // A file that ended early plays (and loops) what it had.
    if (!cancel_.load()) frames_.store(at);
    source_.reset();  // the file's bytes are not needed any more
}

void DecodedMusic::rewind(bool loop) {
    position_ = 0;
    loop_ = loop;
    finished_.store(false);
    paused_.store(false);
}

void DecodedMusic::mix(void* self, std::uint8_t* stream, int bytes) {
    auto* music = static_cast<DecodedMusic*>(self);
    if (!music || !stream || music->paused_.load() || music->finished_.load()) return;
    const int volume = music->volume_.load();
    const auto* pcm = reinterpret_cast<const std::uint8_t*>(music->pcm_.data());
    std::size_t wanted = std::size_t(std::max(bytes, 0)) / kFrameBytes;
    while (wanted > 0) {
        const std::size_t ready = music->ready_.load();
        const std::size_t frames = music->frames_.load();
        const std::size_t end = std::min(ready, frames);
        if (music->position_ >= end) {
            if (ready < frames) return;  // the decoder is behind
            if (!music->loop_ || end == 0) {
                music->finished_.store(true);
                return;
            }
            music->position_ = 0;
            continue;
        }
        const std::size_t n = std::min(end - music->position_, wanted);
        SDL_MixAudioFormat(stream, pcm + music->position_ * kFrameBytes, AUDIO_S16SYS,
                           Uint32(n * kFrameBytes), volume);
        stream += n * kFrameBytes;
        wanted -= n;
        music->position_ += n;
    }
}

}  // namespace eng
