// Music and sound effects on SDL_mixer, the engine's simple audio player. The game's sound
// manager calls it from the main thread; the platform calls end() at quit. Without an audio
// device every call quietly does nothing, so the game never has to ask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// Another player beside the mixer, set by a platform: the browser page, whose own decoder
// and player keep the music off the page's thread, and which lets the mixer's device sleep
// while it has nothing to play (its callbacks run on the page's thread many times a second).
class AudioHost {
public:
    virtual ~AudioHost() = default;
    // Plays the track at `path` (a full path); false leaves it to the mixer.
    virtual bool playMusic(const std::string& path, bool loop, float volume) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool isMusicPlaying() = 0;
    virtual void setMusicVolume(float volume) = 0;
    // The mixer has something to play for at least `seconds`: its device has to run now.
    // The host asks isMixerBusy() later to learn when it may sleep again.
    virtual void mixerBusy(double seconds) = 0;
};

class AudioEngine {
public:
    static constexpr int kInvalidEffect = -1;

    // Music: one track at a time. `file` goes through FileUtils' search path. Playing a track
    // again reuses its loaded data.
    static void playMusic(const std::string& file, bool loop = true);
    static void stopMusic();
    static void pauseMusic();
    static void resumeMusic();
    // True while a track is playing and not paused.
    static bool isMusicPlaying();
    static void setMusicVolume(float volume);  // 0..1
    static float getMusicVolume();
    // Off by default: music streams, decoded a buffer at a time. On, a track is decoded whole
    // into memory ahead of playback (some 6 MB for a half-minute track) and the audio thread
    // only mixes it in, which is what a window that idles on the menu wants; the samples are
    // the same. Only one track is kept so. (A page hands music to the browser instead.)
    static void setMusicDecodedAhead(bool on);

    // Effects overlap freely. pitch > 1 plays higher and shorter (the sound is resampled,
    // and cached per pitch); pan runs from -1 (left) to 1 (right); gain 0..1. Returns an id
    // for the calls below, or kInvalidEffect when the sound is missing or nothing plays.
    static int playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                          float pan = 0.0f, float gain = 1.0f);
    static void stopEffect(int id);
    static void pauseEffect(int id);
    static void resumeEffect(int id);
    static void pauseAllEffects();
    static void resumeAllEffects();
    static void stopAllEffects();
    // True while the effect is playing or paused.
    static bool isEffectPlaying(int id);
    static bool isEffectPaused(int id);

    // Decodes a sound ahead of its first play; false when it cannot be loaded.
    static bool preloadEffect(const std::string& file);
    // Stops every play of the sound and frees all its cached pitches.
    static void unloadEffect(const std::string& file);
    // Sample frames of the sound as played at `pitch` (decoding it if needed); 0 when it
    // cannot be loaded or there is no device.
    static std::size_t getEffectFrameCount(const std::string& file, float pitch = 1.0f);

    // Music goes to the host first, and the host hears when the mixer has work (null: the
    // mixer does everything). The host outlives its use here.
    static void setHost(AudioHost* host);
    // Whether the mixer has anything to play: an effect that is not paused, or music of its
    // own.
    static bool isMixerBusy();

    // False when no audio device could be opened (everything above is then a no-op).
    static bool isAvailable();
    // Stops everything, frees every sound and closes the device; a later call opens it again.
    static void end();
};

// Resamples interleaved 16-bit frames by linear interpolation so they play `pitch` times
// faster: the result holds about frames / pitch frames.
std::vector<std::int16_t> resamplePcm16(const std::int16_t* samples, std::size_t frames,
                                        int channels, float pitch);

}  // namespace eng
