#include "engine/audio/AudioEngine.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "TestSupport.h"
#include "engine/asset/FileUtils.h"

using eng::AudioEngine;
using eng::FileUtils;

namespace {

// The tests never need a sound card: the silent driver unless the caller picked one.
const bool kDummyDriver = [] { return ::setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

// A 16-bit PCM WAV in the device's own format (44.1 kHz stereo), so frame counts come
// through the mixer unchanged.
std::string makeWav(std::size_t frames) {
    auto le = [](std::string& s, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * 4);
    std::string w = "RIFF";
    le(w, 36 + dataBytes, 4);
    w += "WAVEfmt ";
    le(w, 16, 4);
    le(w, 1, 2);          // PCM
    le(w, 2, 2);          // channels
    le(w, 44100, 4);      // rate
    le(w, 44100 * 4, 4);  // bytes per second
    le(w, 4, 2);          // block align
    le(w, 16, 2);         // bits
    w += "data";
    le(w, dataBytes, 4);
    for (std::size_t i = 0; i < frames; ++i) {
        auto v = static_cast<std::int16_t>(std::lround(8000 * std::sin(i * 0.0627)));
        le(w, static_cast<std::uint16_t>(v), 2);
        le(w, static_cast<std::uint16_t>(v), 2);
    }
    return w;
}

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPaths_ = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({dir_.path()});
        ASSERT_TRUE(svc_test::writeRaw(dir_.file("tick.wav"), makeWav(44100)));
        ASSERT_TRUE(svc_test::writeRaw(dir_.file("odd.wav"), makeWav(1001)));
        if (!AudioEngine::isAvailable()) GTEST_SKIP() << "no audio device, not even the dummy";
    }
    void TearDown() override {
        AudioEngine::end();
        AudioEngine::setMusicDecodedAhead(false);
        AudioEngine::setMusicVolume(1.0f);
        FileUtils::getInstance()->setSearchPaths(savedPaths_);
    }

    // An OGG track made by sox, the format the game ships; WAV when sox is missing.
    std::string musicFile() {
        std::string ogg = dir_.file("theme.ogg");
        std::string cmd = "sox -n -r 44100 -c 2 " + ogg + " synth 3 sine 440 >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0 && svc_test::exists(ogg)) return "theme.ogg";
        return "tick.wav";
    }

    svc_test::TempDir dir_;
    std::vector<std::string> savedPaths_;
};

TEST(ResamplePcm16, LengthFollowsPitchAndSamplesInterpolate) {
    std::vector<std::int16_t> ramp;  // left rises by 10 per frame, right stays at -5
    for (int i = 0; i < 1000; ++i) {
        ramp.push_back(static_cast<std::int16_t>(i * 10));
        ramp.push_back(-5);
    }
    const std::pair<float, std::size_t> lengths[] = {
        {1.0f, 1000},
        {2.0f, 500},
        {0.5f, 2000},
        {4.0f, 250},
        {1.5f, 667},
        // Nonsense pitches play at the normal speed rather than failing.
        {0.0f, 1000},
        {-2.0f, 1000},
        {std::numeric_limits<float>::quiet_NaN(), 1000},
    };
    for (const auto& [pitch, frames] : lengths) {
        SCOPED_TRACE(pitch);
        auto out = eng::resamplePcm16(ramp.data(), 1000, 2, pitch);
        EXPECT_EQ(out.size(), frames * 2);
    }
    auto doubled = eng::resamplePcm16(ramp.data(), 1000, 2, 2.0f);
    for (std::size_t i = 0; i < 500; ++i) {
        ASSERT_EQ(doubled[2 * i], static_cast<std::int16_t>(i * 20)) << i;
        ASSERT_EQ(doubled[2 * i + 1], -5) << i;
    }
    auto halved = eng::resamplePcm16(ramp.data(), 1000, 2, 0.5f);
    EXPECT_EQ(halved[2], 5);            // half-way between the first two frames
    EXPECT_EQ(halved[3999 - 1], 9990);  // the last frame is held, never read past
    EXPECT_TRUE(eng::resamplePcm16(nullptr, 10, 2, 1.0f).empty());
    EXPECT_TRUE(eng::resamplePcm16(ramp.data(), 0, 2, 1.0f).empty());
}

TEST_F(AudioEngineTest, PitchResamplesTheDecodedSound) {
    EXPECT_EQ(AudioEngine::getEffectFrameCount("tick.wav"), 44100u);
    EXPECT_EQ(AudioEngine::getEffectFrameCount("tick.wav", 2.0f), 22050u);
    EXPECT_EQ(AudioEngine::getEffectFrameCount("tick.wav", 0.5f), 88200u);
    EXPECT_EQ(AudioEngine::getEffectFrameCount("odd.wav", 2.0f), 501u);
    // The original stays as it was after a pitched copy was made from it.
    EXPECT_EQ(AudioEngine::getEffectFrameCount("tick.wav"), 44100u);
    int id = AudioEngine::playEffect("tick.wav", true, 2.0f, -1.0f, 0.5f);
    EXPECT_NE(id, AudioEngine::kInvalidEffect);
    EXPECT_TRUE(AudioEngine::isEffectPlaying(id));
}

TEST_F(AudioEngineTest, EffectsPauseResumeAndStopOneByOneOrAll) {
    // Looping, so nothing ends on its own while the test runs.
    int a = AudioEngine::playEffect("tick.wav", true);
    int b = AudioEngine::playEffect("tick.wav", true, 1.0f, 0.7f, 0.3f);
    ASSERT_NE(a, AudioEngine::kInvalidEffect);
    ASSERT_NE(b, AudioEngine::kInvalidEffect);
    EXPECT_NE(a, b);
    EXPECT_TRUE(AudioEngine::isEffectPlaying(a));
    EXPECT_TRUE(AudioEngine::isEffectPlaying(b));

    AudioEngine::pauseEffect(a);
    EXPECT_TRUE(AudioEngine::isEffectPaused(a));
    EXPECT_FALSE(AudioEngine::isEffectPaused(b));
    AudioEngine::resumeEffect(a);
    EXPECT_FALSE(AudioEngine::isEffectPaused(a));

    AudioEngine::pauseAllEffects();
    EXPECT_TRUE(AudioEngine::isEffectPaused(a));
    EXPECT_TRUE(AudioEngine::isEffectPaused(b));
    AudioEngine::resumeAllEffects();
    EXPECT_FALSE(AudioEngine::isEffectPaused(a));
    EXPECT_FALSE(AudioEngine::isEffectPaused(b));

    AudioEngine::stopEffect(a);
    EXPECT_FALSE(AudioEngine::isEffectPlaying(a));
    EXPECT_TRUE(AudioEngine::isEffectPlaying(b));

    // A new effect may take the stopped one's channel; the old id must not reach it.
    int c = AudioEngine::playEffect("tick.wav", true);
    ASSERT_NE(c, AudioEngine::kInvalidEffect);
    AudioEngine::stopEffect(a);
    AudioEngine::pauseEffect(a);
    EXPECT_TRUE(AudioEngine::isEffectPlaying(c));
    EXPECT_FALSE(AudioEngine::isEffectPaused(c));

    AudioEngine::stopAllEffects();
    EXPECT_FALSE(AudioEngine::isEffectPlaying(b));
    EXPECT_FALSE(AudioEngine::isEffectPlaying(c));
}

TEST_F(AudioEngineTest, ManyOverlappingEffectsAllGetChannels) {
    std::vector<int> ids;
    for (int i = 0; i < 40; ++i) ids.push_back(AudioEngine::playEffect("tick.wav", true));
    for (int id : ids) EXPECT_TRUE(AudioEngine::isEffectPlaying(id)) << id;
}

TEST_F(AudioEngineTest, UnloadStopsItsPlaysAndTheSoundLoadsAgain) {
    int id = AudioEngine::playEffect("tick.wav", true, 1.5f);
    ASSERT_TRUE(AudioEngine::isEffectPlaying(id));
    AudioEngine::unloadEffect("tick.wav");
    EXPECT_FALSE(AudioEngine::isEffectPlaying(id));
    EXPECT_TRUE(AudioEngine::preloadEffect("tick.wav"));
    EXPECT_TRUE(AudioEngine::isEffectPlaying(AudioEngine::playEffect("tick.wav", true)));
}

TEST_F(AudioEngineTest, MusicPlaysPausesResumesAndStops) {
    std::string track = musicFile();
    AudioEngine::playMusic(track, true);
    EXPECT_TRUE(AudioEngine::isMusicPlaying());
    AudioEngine::pauseMusic();
    EXPECT_FALSE(AudioEngine::isMusicPlaying());
    AudioEngine::resumeMusic();
    EXPECT_TRUE(AudioEngine::isMusicPlaying());
    AudioEngine::stopMusic();
    EXPECT_FALSE(AudioEngine::isMusicPlaying());
    // Started again from its loaded data.
    AudioEngine::playMusic(track, true);
    EXPECT_TRUE(AudioEngine::isMusicPlaying());
    AudioEngine::playMusic("", true);
    EXPECT_FALSE(AudioEngine::isMusicPlaying());

    const std::pair<float, float> volumes[] = {{0.25f, 0.25f}, {2.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const auto& [in, expected] : volumes) {
        AudioEngine::setMusicVolume(in);
        EXPECT_FLOAT_EQ(AudioEngine::getMusicVolume(), expected);
    }
    AudioEngine::setMusicVolume(1.0f);
}

TEST_F(AudioEngineTest, OggEffectsDecodeToTheirFullLength) {
    if (musicFile() != "theme.ogg") GTEST_SKIP() << "sox cannot write OGG here";
    ASSERT_TRUE(AudioEngine::preloadEffect("theme.ogg"));
    // Three seconds at 44.1 kHz; the codec may pad the last block a little.
    std::size_t frames = AudioEngine::getEffectFrameCount("theme.ogg");
    EXPECT_NEAR(static_cast<double>(frames), 132300.0, 1324.0);
    EXPECT_NEAR(static_cast<double>(AudioEngine::getEffectFrameCount("theme.ogg", 2.0f)),
                frames / 2.0, 1.0);
    EXPECT_NE(AudioEngine::playEffect("theme.ogg"), AudioEngine::kInvalidEffect);
}

TEST_F(AudioEngineTest, MissingSoundsAreReportedOnceAndPlayNothing) {
    ASSERT_TRUE(svc_test::writeRaw(dir_.file("garbage.ogg"), "not a sound at all"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(AudioEngine::playEffect("sound/ogg/nope.ogg"), AudioEngine::kInvalidEffect);
    EXPECT_EQ(AudioEngine::playEffect("sound/ogg/nope.ogg"), AudioEngine::kInvalidEffect);
    EXPECT_FALSE(AudioEngine::preloadEffect("sound/ogg/nope.ogg"));
    EXPECT_EQ(AudioEngine::playEffect("garbage.ogg"), AudioEngine::kInvalidEffect);
    EXPECT_EQ(AudioEngine::getEffectFrameCount("../tick.wav"), 0u);
    AudioEngine::playMusic("sound/ogg/nothing.ogg");
    EXPECT_FALSE(AudioEngine::isMusicPlaying());
    std::string err = testing::internal::GetCapturedStderr();

    auto count = [&](const std::string& what) {
        int n = 0;
        for (std::size_t at = err.find(what); at != std::string::npos;
             at = err.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("sound/ogg/nope.ogg"), 1) << err;
    EXPECT_EQ(count("garbage.ogg"), 1) << err;
    EXPECT_EQ(count("sound/ogg/nothing.ogg"), 1) << err;
    // Stopping or pausing ids that never played is harmless.
    AudioEngine::stopEffect(AudioEngine::kInvalidEffect);
    AudioEngine::pauseEffect(12345);
    EXPECT_FALSE(AudioEngine::isEffectPlaying(12345));
}

// What the mixer hands the device, buffer by buffer, from the first one that is not silent,
// until `want` bytes have come.
class MixerOutput {
public:
    explicit MixerOutput(std::size_t want) : want_(want) {
        Mix_SetPostMix(&MixerOutput::take, this);
    }
    ~MixerOutput() { Mix_SetPostMix(nullptr, nullptr); }
    // A wait, not a measure: the silent driver plays in real time on a machine that may be busy.
    std::vector<std::uint8_t> bytes() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (bytes_.size() >= want_ || std::chrono::steady_clock::now() > until) {
                    bytes_.resize(std::min(bytes_.size(), want_));
                    return bytes_;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    static void take(void* self, Uint8* stream, int len) {
        auto* out = static_cast<MixerOutput*>(self);
        std::lock_guard<std::mutex> lock(out->mutex_);
        if (out->bytes_.empty() &&
            std::all_of(stream, stream + len, [](Uint8 b) { return b == 0; }))
            return;
        out->bytes_.insert(out->bytes_.end(), stream, stream + len);
    }
    std::mutex mutex_;
    std::vector<std::uint8_t> bytes_;
    std::size_t want_;
};

// Held decoded or streamed, a track reaches the device as the same samples, through its loop
// joins and at the volume set; a file the decoded player does not take streams as before.
TEST_F(AudioEngineTest, MusicDecodedAheadSoundsAsStreamedAndEndsAsStreamed) {
    // A quarter of a second, a different tone in each channel: three loops in a short capture.
    // Its tags name the whole track as the loop, as the game's own music does.
    const std::string ogg = dir_.file("loop.ogg");
    const std::string cmd =
        "sox -n --comment LOOPSTART=0 --add-comment LOOPLENGTH=11025 -r 44100 "
        "-c 2 " +
        ogg + " synth 0.25 sine 440 sine 660 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 || !svc_test::exists(ogg))
        GTEST_SKIP() << "sox cannot write OGG here";
    const std::size_t kWant = 44100 * 4 * 8 / 10;  // 0.8 s of stereo 16-bit samples
    std::vector<std::uint8_t> heard[2];
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "decoded ahead" : "streamed");
        AudioEngine::end();
        AudioEngine::setMusicDecodedAhead(ahead);
        AudioEngine::setMusicVolume(0.5f);
        ASSERT_TRUE(AudioEngine::isAvailable());
        MixerOutput output(kWant);
        AudioEngine::playMusic("loop.ogg", true);
        EXPECT_TRUE(AudioEngine::isMusicPlaying());
        heard[ahead] = output.bytes();
        ASSERT_EQ(heard[ahead].size(), kWant);
        AudioEngine::stopMusic();
        EXPECT_FALSE(AudioEngine::isMusicPlaying());
    }
    EXPECT_TRUE(heard[0] == heard[1]) << "the decoded track differs from the streamed one";

    // Once through without a loop: it ends by itself, as a streamed track does.
    AudioEngine::playMusic("loop.ogg", false);
    EXPECT_TRUE(AudioEngine::isMusicPlaying());
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (AudioEngine::isMusicPlaying() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(AudioEngine::isMusicPlaying());

    // Paused and resumed like the streamed one; a WAV, which the decoded player does not take,
    // streams; a cut-off file plays what it has.
    AudioEngine::playMusic("loop.ogg", true);
    AudioEngine::pauseMusic();
    EXPECT_FALSE(AudioEngine::isMusicPlaying());
    AudioEngine::resumeMusic();
    EXPECT_TRUE(AudioEngine::isMusicPlaying());
    AudioEngine::playMusic("tick.wav", true);
    EXPECT_TRUE(AudioEngine::isMusicPlaying());
    const std::string longer = dir_.file("longer.ogg");
    ASSERT_EQ(
        std::system(("sox -n -r 44100 -c 2 " + longer + " synth 3 sine 440 sine 660").c_str()), 0);
    std::string whole = svc_test::readRaw(longer);
    ASSERT_TRUE(svc_test::writeRaw(dir_.file("cut.ogg"), whole.substr(0, whole.size() * 3 / 5)));
    AudioEngine::playMusic("cut.ogg", true);
    EXPECT_TRUE(AudioEngine::isMusicPlaying());
}

// A host that records what reaches it; `takes` says whether it plays the music itself.
class RecordingHost : public eng::AudioHost {
public:
    bool takes = true;
    std::vector<std::string> calls;
    std::vector<double> busy;  // the seconds of every mixerBusy
    bool playing = false;
    float volume = -1.0f;

    bool playMusic(const std::string& path, bool loop, float v) override {
        calls.push_back("play " + path.substr(path.rfind('/') + 1) + (loop ? " loop" : " once"));
        volume = v;
        playing = takes;
        return takes;
    }
    void stopMusic() override { record("stop", false); }
    void pauseMusic() override { record("pause", false); }
    void resumeMusic() override { record("resume", true); }
    bool isMusicPlaying() override { return playing; }
    void setMusicVolume(float v) override { volume = v; }
    void mixerBusy(double seconds) override { busy.push_back(seconds); }

private:
    void record(const char* what, bool nowPlaying) {
        calls.emplace_back(what);
        playing = nowPlaying;
    }
};

// The host is set for one scope and gone from the engine before it is destroyed.
struct HostFor {
    explicit HostFor(eng::AudioHost* host) { AudioEngine::setHost(host); }
    ~HostFor() { AudioEngine::setHost(nullptr); }
    HostFor(const HostFor&) = delete;
    HostFor& operator=(const HostFor&) = delete;
};

TEST_F(AudioEngineTest, AHostThatTakesTheMusicGetsEveryMusicCallAndTheMixerStaysIdle) {
    RecordingHost host;
    HostFor set(&host);
    AudioEngine::setMusicVolume(0.5f);
    AudioEngine::playMusic("tick.wav", true);
    EXPECT_TRUE(AudioEngine::isMusicPlaying());
    EXPECT_FLOAT_EQ(host.volume, 0.5f);
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_FALSE(AudioEngine::isMixerBusy());
    AudioEngine::pauseMusic();
    EXPECT_FALSE(AudioEngine::isMusicPlaying());
    AudioEngine::resumeMusic();
    AudioEngine::setMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(host.volume, 0.25f);
    // Another track stops the first one; the last track is dropped with the host.
    AudioEngine::playMusic("odd.wav", false);
    AudioEngine::setHost(nullptr);
    EXPECT_FALSE(AudioEngine::isMusicPlaying());
    const std::vector<std::string> expected = {"play tick.wav loop", "pause", "resume", "stop",
                                               "play odd.wav once",  "stop"};
    EXPECT_EQ(host.calls, expected);
    // Without a host the mixer plays music again.
    AudioEngine::playMusic("tick.wav", true);
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(host.calls.size(), expected.size());
}

TEST_F(AudioEngineTest, TheHostHearsWheneverTheMixerHasWorkAndTheMixerSaysWhenItIsDone) {
    RecordingHost host;
    host.takes = false;
    HostFor set(&host);
    // A track the host leaves to the mixer keeps the mixer's device awake.
    AudioEngine::playMusic("tick.wav", true);
    ASSERT_EQ(host.busy.size(), 1u);
    EXPECT_TRUE(AudioEngine::isMusicPlaying());
    EXPECT_TRUE(AudioEngine::isMixerBusy());
    AudioEngine::pauseMusic();
    EXPECT_FALSE(AudioEngine::isMixerBusy());
    AudioEngine::resumeMusic();
    EXPECT_EQ(host.busy.size(), 2u);
    AudioEngine::stopMusic();
    EXPECT_FALSE(AudioEngine::isMixerBusy());

    // An effect says how long it plays (a looping one only that it starts).
    AudioEngine::playEffect("tick.wav");
    AudioEngine::playEffect("tick.wav", false, 2.0f);
    int looping = AudioEngine::playEffect("tick.wav", true);
    ASSERT_EQ(host.busy.size(), 5u);
    EXPECT_DOUBLE_EQ(host.busy[2], 1.0);
    EXPECT_DOUBLE_EQ(host.busy[3], 0.5);
    EXPECT_DOUBLE_EQ(host.busy[4], 0.0);
    EXPECT_TRUE(AudioEngine::isMixerBusy());
    // Paused effects keep nothing to play; effects resumed wake the device again.
    AudioEngine::pauseAllEffects();
    EXPECT_FALSE(AudioEngine::isMixerBusy());
    AudioEngine::resumeAllEffects();
    EXPECT_EQ(host.busy.size(), 6u);
    EXPECT_TRUE(AudioEngine::isMixerBusy());
    AudioEngine::stopAllEffects();
    EXPECT_FALSE(AudioEngine::isMixerBusy());
    AudioEngine::playEffect("tick.wav", true);
    AudioEngine::pauseEffect(looping);  // ended already: nothing changes
    EXPECT_TRUE(AudioEngine::isMixerBusy());
}

TEST(AudioEngineNoDevice, EveryCallIsAQuietNoOp) {
    AudioEngine::end();
    std::optional<std::string> saved;
    if (const char* v = std::getenv("SDL_AUDIODRIVER")) saved = v;
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);

    EXPECT_FALSE(AudioEngine::isAvailable());
    EXPECT_FALSE(AudioEngine::isMixerBusy());
    EXPECT_EQ(AudioEngine::playEffect("tick.wav"), AudioEngine::kInvalidEffect);
    EXPECT_FALSE(AudioEngine::preloadEffect("tick.wav"));
    AudioEngine::playMusic("tick.wav");
    EXPECT_FALSE(AudioEngine::isMusicPlaying());
    AudioEngine::pauseAllEffects();
    AudioEngine::stopAllEffects();
    AudioEngine::setMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(AudioEngine::getMusicVolume(), 0.5f);
    AudioEngine::setMusicVolume(1.0f);
    AudioEngine::end();

    if (saved) {
        ::setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
    } else {
        ::unsetenv("SDL_AUDIODRIVER");
    }
    // After end() the device is tried again.
    if (saved) {
        EXPECT_TRUE(AudioEngine::isAvailable());
    }
    AudioEngine::end();
}

}  // namespace
