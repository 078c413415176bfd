// Ogg Vorbis and WAV writers for the sound tool.
#include "tools/sound/OggEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tc::sound {

namespace {

// Turns rendered float samples into complete Ogg Vorbis or 16-bit WAV files held in memory as byte
// vectors. For Ogg, encodeOgg sets up a VorbisState, queues the three header packets, then feeds
// the samples in chunks and calls drain after each one, so finished packets become pages that land
// in the output. A zero-length write ends the stream, and a last drain and flush collect what the
// encoder still held. The WAV path shares none of that state: it writes a fixed header and the
// samples through the little put helpers.
void appendPage(std::vector<std::uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Hashes the title with 32-bit wraparound; the mask clears the top bit, so the serial is never
// negative.
int serialFor(const std::string& title) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : title) h = (h ^ c) * 16777619u;
    return static_cast<int>(h & 0x7fffffff);
}

// Owns the libvorbis state so every exit path releases it.
struct VorbisState {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // One flag covers both dsp and block, which are initialised together. Both flags stay false
    // when encodeOgg throws early, so the destructor skips state that was never set up.
    bool dspReady = false;
    bool streamReady = false;

    VorbisState() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~VorbisState() {
        // Teardown runs in reverse of setup: the block goes before the dsp state it belongs to,
        // and info goes last because the dsp state points to it.
        if (streamReady) ogg_stream_clear(&stream);
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

void drain(VorbisState& s, std::vector<std::uint8_t>& out) {
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&s.dsp, &s.block) == 1) {
        // The packet argument is null because packets come from the bitrate manager, which takes
        // the analysed block next.
        vorbis_analysis(&s.block, nullptr);
        vorbis_bitrate_addblock(&s.block);
        while (vorbis_bitrate_flushpacket(&s.dsp, &packet)) {
            // Pageout gives up a page once enough data has gathered; the rest waits in the stream
            // for later packets or the final flush.
            ogg_stream_packetin(&s.stream, &packet);
            while (ogg_stream_pageout(&s.stream, &page)) appendPage(out, page);
        }
    }
}

// Low byte first, as WAV requires; bits above the sixteenth are dropped. 0x1234 becomes 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
// A four- or eight-letter chunk tag, byte by byte (GCC 12 misreads the range insert).
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (; *tag; ++tag) out.push_back(static_cast<std::uint8_t>(*tag));
}

}  // namespace

// Expects sound.samples to be interleaved, with frames times channels values.
std::vector<std::uint8_t> encodeOgg(const Rendered& sound, const std::string& title,
                                    float quality) {
    VorbisState s;
    if (vorbis_encode_init_vbr(&s.info, sound.channels, sound.rate, quality) != 0)
        throw std::runtime_error("the Vorbis encoder refused " + std::to_string(sound.channels) +
                                 " channels at " + std::to_string(sound.rate) + " Hz");
    // Tags must be in place before vorbis_analysis_headerout, which serialises them into the
    // comment header.
    vorbis_comment_add_tag(&s.comment, "TITLE", title.c_str());
    if (sound.loop) {
        // Players that honour these loop exactly the whole file, sample for sample.
        vorbis_comment_add_tag(&s.comment, "LOOPSTART", "0");
        vorbis_comment_add_tag(&s.comment, "LOOPLENGTH", std::to_string(sound.frames).c_str());
    }
    vorbis_analysis_init(&s.dsp, &s.info);
    vorbis_block_init(&s.dsp, &s.block);
    s.dspReady = true;
    ogg_stream_init(&s.stream, serialFor(title));
    s.streamReady = true;

    std::vector<std::uint8_t> out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&s.dsp, &s.comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&s.stream, &header);
    ogg_stream_packetin(&s.stream, &commentHeader);
    ogg_stream_packetin(&s.stream, &codeHeader);
    // Flush rather than pageout: Vorbis in Ogg needs the audio to begin on a fresh page, so the
    // headers are forced out even if their page is not full.
    ogg_page page;
    while (ogg_stream_flush(&s.stream, &page)) appendPage(out, page);

    constexpr std::int64_t kChunk = 1024;
    for (std::int64_t at = 0; at < sound.frames; at += kChunk) {
        // 2500 frames go in as 1024, 1024 and 452. The count is never zero here, which matters
        // because a zero write means end of stream.
        const std::int64_t count = std::min(kChunk, sound.frames - at);
        float** buffer = vorbis_analysis_buffer(&s.dsp, static_cast<int>(count));
        for (std::int64_t i = 0; i < count; ++i)
            for (int c = 0; c < sound.channels; ++c)
                buffer[c][i] =
                    sound.samples[static_cast<std::size_t>((at + i) * sound.channels + c)];
        vorbis_analysis_wrote(&s.dsp, static_cast<int>(count));
        drain(s, out);
    }
    // Marks the end of input, letting the encoder finish its last blocks for the drain below.
    vorbis_analysis_wrote(&s.dsp, 0);
    drain(s, out);
    while (ogg_stream_flush(&s.stream, &page)) appendPage(out, page);
    return out;
}

std::vector<std::uint8_t> encodeWav(const Rendered& sound) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out the tag and the size field itself: 44 header bytes less 8 is 36.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVEfmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(sound.channels));
    put32(out, static_cast<std::uint32_t>(sound.rate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    put32(out, static_cast<std::uint32_t>(sound.rate * sound.channels * 2));
    put16(out, static_cast<std::uint32_t>(sound.channels * 2));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (float f : sound.samples) {
        // Clamping first keeps loud samples from wrapping round to the opposite sign. Scaling by
        // 32767 makes the range symmetric: 1.0 gives 32767 and -1.0 gives -32767, stored as 01 80.
        const long v = std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f);
        put16(out,
              static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))));
    }
    return out;
}

}  // namespace tc::sound
