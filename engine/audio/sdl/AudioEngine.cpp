// SDL_mixer back-end of the audio player. The device is opened on the first call that needs
// it, in a fixed format (44.1 kHz, 16-bit, stereo), so decoded chunks can be resampled here
// for pitch without asking the mixer what it chose.
#include "engine/audio/AudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "core/SaidOnce.h"
#include "engine/asset/FileUtils.h"
#ifndef __EMSCRIPTEN__
#include "engine/audio/sdl/DecodedMusic.h"
#endif

namespace eng {

namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kInitialMixChannels = 32;
constexpr int kMaxMixChannels = 256;
// Outside this range a sound is either unrecognisable or grows without bound in memory.
constexpr float kMinPitch = 0.25f;
constexpr float kMaxPitch = 4.0f;

struct Sound {
    Mix_Chunk* chunk = nullptr;
    // Resampled sounds own their samples; the mixer only points at them.
    std::vector<std::int16_t> pcm;
};

struct State {
    enum class Device { Closed, Open, Missing } device = Device::Closed;
    bool sdlAudioInit = false;
    int mixChannels = 0;
    std::vector<int> channelIds;  // effect id per mixer channel, 0 when none
    int nextId = 1;
    // file -> pitch key (pitch x 1000) -> sound
    std::map<std::string, std::map<int, std::unique_ptr<Sound>>> sounds;
    std::map<std::string, Mix_Music*> music;
    float musicVolume = 1.0f;
    bool decodeMusicAhead = false;
    AudioHost* host = nullptr;
    bool hostMusic = false;  // the track that plays is the host's
#ifndef __EMSCRIPTEN__
    // The last track played decoded, and whether the mixer's music hook plays it now.
    std::unique_ptr<DecodedMusic> decoded;
    std::string decodedFile;
    bool hooked = false;
#endif
};

State& state() {
    static State s;
    return s;
}

int mixerVolume(float volume) {
    return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

void reportOnce(const std::string& what, const std::string& detail) {
    if (!tc::said::firstTime("audio", what)) return;
    std::fprintf(stderr, "audio: %s: %s\n", what.c_str(), detail.c_str());
}

// The sound libraries under SDL print their own screenful of errors when a machine has no
// sound card; the game says it once, in one line, so stderr is muted while the device is
// probed and the reason SDL gives is reported instead.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

bool openMixer() {
    QuietStderr quiet;
    return Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, kChannels, 1024, nullptr, 0) == 0;
}

bool initAudio() {
    QuietStderr quiet;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool ensureDevice() {
    State& s = state();
    if (s.device == State::Device::Open) return true;
    if (s.device == State::Device::Missing) return false;
    if (!initAudio()) {
        s.device = State::Device::Missing;
        reportOnce("no audio device", std::string(SDL_GetError()) + "; the game goes on silent");
        return false;
    }
    s.sdlAudioInit = true;
    Mix_Init(MIX_INIT_OGG);
    // allowed_changes = 0: SDL converts to the device for us, so our buffers stay S16 stereo.
    if (!openMixer()) {
        reportOnce("no audio device", std::string(Mix_GetError()) + "; the game goes on silent");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.sdlAudioInit = false;
        s.device = State::Device::Missing;
        return false;
    }
    // The mixer marks a paused channel with the SDL tick count, so a pause at tick 0 (right
    // after SDL started) would silently not happen. Opening the device takes longer than a
    // millisecond on real hardware; the dummy driver can be quicker.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    s.mixChannels = Mix_AllocateChannels(kInitialMixChannels);
    s.channelIds.assign(static_cast<std::size_t>(s.mixChannels), 0);
    Mix_VolumeMusic(mixerVolume(s.musicVolume));
    s.device = State::Device::Open;
    // A device opened for the host's music alone may go to sleep at once.
    if (s.host) s.host->mixerBusy(0);
    return true;
}

float sanePitch(float pitch) {
    if (!std::isfinite(pitch) || pitch <= 0.0f) return 1.0f;
    return std::clamp(pitch, kMinPitch, kMaxPitch);
}

int pitchKey(float pitch) {
    return static_cast<int>(std::lround(pitch * 1000.0f));
}

Sound* loadBase(const std::string& file) {
    State& s = state();
    auto& byPitch = s.sounds[file];
    auto it = byPitch.find(1000);
    if (it != byPitch.end()) return it->second.get();
    bool ok = false;
    std::vector<std::uint8_t> data = FileUtils::getInstance()->getDataFromFile(file, &ok);
    if (!ok || data.empty()) {
        if (byPitch.empty()) s.sounds.erase(file);
        // A name found nowhere has been reported by the file lookup already.
        if (FileUtils::getInstance()->isFileExist(file))
            reportOnce("unreadable sound " + file, "the file is empty or cannot be read");
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        if (byPitch.empty()) s.sounds.erase(file);
        reportOnce("unreadable sound " + file, Mix_GetError());
        return nullptr;
    }
    auto sound = std::make_unique<Sound>();
    sound->chunk = chunk;
    Sound* raw = sound.get();
    byPitch[1000] = std::move(sound);
    return raw;
}

Sound* loadSound(const std::string& file, float pitch) {
    Sound* base = loadBase(file);
    if (!base) return nullptr;
    int key = pitchKey(pitch);
    if (key == 1000) return base;
    auto& byPitch = state().sounds[file];
    auto it = byPitch.find(key);
    if (it != byPitch.end()) return it->second.get();

    std::size_t frames = base->chunk->alen / (sizeof(std::int16_t) * kChannels);
    auto sound = std::make_unique<Sound>();
    sound->pcm = resamplePcm16(reinterpret_cast<const std::int16_t*>(base->chunk->abuf), frames,
                               kChannels, pitch);
    sound->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound->pcm.data()),
                                     static_cast<Uint32>(sound->pcm.size() * sizeof(std::int16_t)));
    if (!sound->chunk) return nullptr;
    Sound* raw = sound.get();
    byPitch[key] = std::move(sound);
    return raw;
}

// The mixer channel an effect id still plays (or is paused) on, -1 when it has ended.
int channelOf(int id) {
    State& s = state();
    if (id <= 0 || s.device != State::Device::Open) return -1;
    for (std::size_t c = 0; c < s.channelIds.size(); ++c) {
        if (s.channelIds[c] == id)
            return Mix_Playing(static_cast<int>(c)) ? static_cast<int>(c) : -1;
    }
    return -1;
}

int freeChannel() {
    State& s = state();
    int channel = Mix_GroupAvailable(-1);
    while (channel < 0 && s.mixChannels < kMaxMixChannels) {
        s.mixChannels = Mix_AllocateChannels(std::min(s.mixChannels * 2, kMaxMixChannels));
        s.channelIds.resize(static_cast<std::size_t>(s.mixChannels), 0);
        channel = Mix_GroupAvailable(-1);
    }
    return channel;
}

void freeSounds(std::map<int, std::unique_ptr<Sound>>& byPitch) {
    State& s = state();
    for (auto& [key, sound] : byPitch) {
        // A chunk must not be freed while a channel still reads from it.
        for (int c = 0; c < s.mixChannels; ++c) {
            if (Mix_GetChunk(c) == sound->chunk) Mix_HaltChannel(c);
        }
        Mix_FreeChunk(sound->chunk);
    }
    byPitch.clear();
}

}  // namespace

std::vector<std::int16_t> resamplePcm16(const std::int16_t* samples, std::size_t frames,
                                        int channels, float pitch) {
    std::vector<std::int16_t> out;
    if (!samples || frames == 0 || channels <= 0) return out;
    pitch = sanePitch(pitch);
    auto outFrames =
        static_cast<std::size_t>(std::floor(static_cast<double>(frames) / pitch + 0.5));
    outFrames = std::max<std::size_t>(outFrames, 1);
    auto ch = static_cast<std::size_t>(channels);
    out.resize(outFrames * ch);
    for (std::size_t i = 0; i < outFrames; ++i) {
        double pos = static_cast<double>(i) * pitch;
        auto index = std::min(static_cast<std::size_t>(pos), frames - 1);
        std::size_t next = std::min(index + 1, frames - 1);
        double frac = std::clamp(pos - static_cast<double>(index), 0.0, 1.0);
        for (std::size_t c = 0; c < ch; ++c) {
            double a = samples[index * ch + c];
            double b = samples[next * ch + c];
            out[i * ch + c] = static_cast<std::int16_t>(std::lround(a + (b - a) * frac));
        }
    }
    return out;
}

namespace {

// Stops whichever player has the music: the host, the streaming one or the hook.
void haltMusic() {
    State& s = state();
    if (s.hostMusic) {
        s.host->stopMusic();
        s.hostMusic = false;
    }
    Mix_HaltMusic();
#ifndef __EMSCRIPTEN__
    if (s.hooked) {
        // Once this returns the audio thread is out of the hook and never enters it again.
        Mix_HookMusic(nullptr, nullptr);
        s.hooked = false;
    }
#endif
}

#ifndef __EMSCRIPTEN__
// Plays `file` through the decoded player; false when it is to stream instead.
bool playDecoded(const std::string& file, bool loop) {
    State& s = state();
    if (s.decodedFile != file) {
        // One track is kept decoded: the one that plays.
        s.decoded.reset();
        s.decodedFile.clear();
        bool ok = false;
        std::vector<std::uint8_t> bytes = FileUtils::getInstance()->getDataFromFile(file, &ok);
        if (!ok) return false;
        s.decoded = DecodedMusic::start(std::move(bytes), kFrequency);
        if (!s.decoded) return false;
        s.decodedFile = file;
    }
    s.decoded->rewind(loop);
    s.decoded->setVolume(mixerVolume(s.musicVolume));
    Mix_HookMusic(&DecodedMusic::mix, s.decoded.get());
    s.hooked = true;
    return true;
}
#endif

}  // namespace

void AudioEngine::setMusicDecodedAhead(bool on) {
    State& s = state();
    s.decodeMusicAhead = on;
#ifndef __EMSCRIPTEN__
    if (!on && !s.hooked) {
        s.decoded.reset();
        s.decodedFile.clear();
    }
#endif
}

void AudioEngine::playMusic(const std::string& file, bool loop) {
    if (!ensureDevice()) return;
    State& s = state();
    haltMusic();
    if (file.empty()) return;
    if (s.host) {
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        if (!path.empty() && s.host->playMusic(path, loop, s.musicVolume)) {
            s.hostMusic = true;
            return;
        }
    }
#ifndef __EMSCRIPTEN__
    if (s.decodeMusicAhead && playDecoded(file, loop)) return;
    // A track that streams frees the decoded one.
    s.decoded.reset();
    s.decodedFile.clear();
#endif
    Mix_Music* track = nullptr;
    auto it = s.music.find(file);
    if (it != s.music.end()) {
        track = it->second;
    } else {
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        if (path.empty()) {
            reportOnce("missing music " + file, "not found on the search path");
            return;
        }
        track = Mix_LoadMUS(path.c_str());
        if (!track) {
            reportOnce("unreadable music " + file, Mix_GetError());
            return;
        }
        s.music[file] = track;
    }
    if (Mix_PlayMusic(track, loop ? -1 : 1) != 0) {
        reportOnce("cannot play music " + file, Mix_GetError());
    } else if (s.host) {
        s.host->mixerBusy(0);
    }
}

void AudioEngine::stopMusic() {
    if (state().device == State::Device::Open) haltMusic();
}

void AudioEngine::pauseMusic() {
    State& s = state();
    if (s.device != State::Device::Open) return;
    if (s.hostMusic) {
        s.host->pauseMusic();
        return;
    }
    Mix_PauseMusic();
#ifndef __EMSCRIPTEN__
    if (s.hooked) s.decoded->setPaused(true);
#endif
}

void AudioEngine::resumeMusic() {
    State& s = state();
    if (s.device != State::Device::Open) return;
    if (s.hostMusic) {
        s.host->resumeMusic();
        return;
    }
    Mix_ResumeMusic();
    if (s.host && Mix_PlayingMusic()) s.host->mixerBusy(0);
#ifndef __EMSCRIPTEN__
    if (s.hooked) s.decoded->setPaused(false);
#endif
}

bool AudioEngine::isMusicPlaying() {
    State& s = state();
    if (s.device != State::Device::Open) return false;
    if (s.hostMusic) return s.host->isMusicPlaying();
#ifndef __EMSCRIPTEN__
    if (s.hooked) return s.decoded->isPlaying();
#endif
    return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

void AudioEngine::setMusicVolume(float volume) {
    if (!std::isfinite(volume)) return;
    State& s = state();
    s.musicVolume = std::clamp(volume, 0.0f, 1.0f);
    if (s.device == State::Device::Open) Mix_VolumeMusic(mixerVolume(s.musicVolume));
    if (s.hostMusic) s.host->setMusicVolume(s.musicVolume);
#ifndef __EMSCRIPTEN__
    if (s.decoded) s.decoded->setVolume(mixerVolume(s.musicVolume));
#endif
}

float AudioEngine::getMusicVolume() {
    return state().musicVolume;
}

int AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan,
                            float gain) {
    if (!ensureDevice()) return kInvalidEffect;
    Sound* sound = loadSound(file, sanePitch(pitch));
    if (!sound) return kInvalidEffect;
    int channel = freeChannel();
    if (channel < 0) return kInvalidEffect;

    if (!std::isfinite(gain)) gain = 1.0f;
    if (!std::isfinite(pan)) pan = 0.0f;
    gain = std::clamp(gain, 0.0f, 1.0f);
    pan = std::clamp(pan, -1.0f, 1.0f);
    Mix_Volume(channel, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
    // Full volume on the near side, the far side fading out; centre is no effect at all.
    auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - pan)));
    auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + pan)));
    Mix_SetPanning(channel, left, right);

    if (Mix_PlayChannel(channel, sound->chunk, loop ? -1 : 0) < 0) return kInvalidEffect;
    State& s = state();
    if (s.host) {
        const double seconds = static_cast<double>(sound->chunk->alen) /
                               (sizeof(std::int16_t) * kChannels * kFrequency);
        s.host->mixerBusy(loop ? 0.0 : seconds);
    }
    int id = s.nextId++;
    if (s.nextId <= 0) s.nextId = 1;
    s.channelIds[static_cast<std::size_t>(channel)] = id;
    return id;
}

void AudioEngine::stopEffect(int id) {
    int channel = channelOf(id);
    if (channel >= 0) Mix_HaltChannel(channel);
}

void AudioEngine::pauseEffect(int id) {
    int channel = channelOf(id);
    if (channel >= 0) Mix_Pause(channel);
}

void AudioEngine::resumeEffect(int id) {
    int channel = channelOf(id);
    if (channel < 0) return;
    Mix_Resume(channel);
    if (state().host) state().host->mixerBusy(0);
}

void AudioEngine::pauseAllEffects() {
    if (state().device == State::Device::Open) Mix_Pause(-1);
}

void AudioEngine::resumeAllEffects() {
    State& s = state();
    if (s.device != State::Device::Open) return;
    Mix_Resume(-1);
    if (s.host) s.host->mixerBusy(0);
}

void AudioEngine::stopAllEffects() {
    if (state().device == State::Device::Open) Mix_HaltChannel(-1);
}

bool AudioEngine::isEffectPlaying(int id) {
    return channelOf(id) >= 0;
}

bool AudioEngine::isEffectPaused(int id) {
    int channel = channelOf(id);
    return channel >= 0 && Mix_Paused(channel) != 0;
}

bool AudioEngine::preloadEffect(const std::string& file) {
    return ensureDevice() && loadBase(file) != nullptr;
}

void AudioEngine::unloadEffect(const std::string& file) {
    State& s = state();
    auto it = s.sounds.find(file);
    if (it == s.sounds.end()) return;
    freeSounds(it->second);
    s.sounds.erase(it);
}

std::size_t AudioEngine::getEffectFrameCount(const std::string& file, float pitch) {
    if (!ensureDevice()) return 0;
    Sound* sound = loadSound(file, sanePitch(pitch));
    if (!sound) return 0;
    return sound->chunk->alen / (sizeof(std::int16_t) * kChannels);
}

void AudioEngine::setHost(AudioHost* host) {
    State& s = state();
    if (s.host == host) return;
    if (s.hostMusic) {
        s.host->stopMusic();
        s.hostMusic = false;
    }
    s.host = host;
}

bool AudioEngine::isMixerBusy() {
    State& s = state();
    if (s.device != State::Device::Open) return false;
    if (Mix_PlayingMusic() && !Mix_PausedMusic()) return true;
#ifndef __EMSCRIPTEN__
    if (s.hooked && s.decoded->isPlaying()) return true;
#endif
    for (int c = 0; c < s.mixChannels; ++c) {
        if (Mix_Playing(c) && !Mix_Paused(c)) return true;
    }
    return false;
}

bool AudioEngine::isAvailable() {
    return ensureDevice();
}

void AudioEngine::end() {
    State& s = state();
    if (s.device == State::Device::Open) {
        haltMusic();
        Mix_HaltChannel(-1);
        for (auto& [file, byPitch] : s.sounds) freeSounds(byPitch);
        for (auto& [file, track] : s.music) Mix_FreeMusic(track);
        Mix_CloseAudio();
        Mix_Quit();
    }
    s.sounds.clear();
    s.music.clear();
#ifndef __EMSCRIPTEN__
    s.decoded.reset();
    s.decodedFile.clear();
    s.hooked = false;
#endif
    if (s.sdlAudioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.sdlAudioInit = false;
    s.mixChannels = 0;
    s.channelIds.clear();
    s.device = State::Device::Closed;
}

}  // namespace eng
