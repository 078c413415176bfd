#include "platform/web/WebSound.h"

#include <emscripten.h>

#include <set>
#include <string>

#include "engine/audio/AudioEngine.h"

namespace plat {

namespace {

EM_JS(int, tc_web_music_play, (const char* path, int loop, float volume),
      { return Module.tcSound.play(UTF8ToString(path), loop != 0, volume) ? 1 : 0; });
EM_JS(void, tc_web_music_stop, (), { Module.tcSound.stop(); });
EM_JS(void, tc_web_music_pause, (), { Module.tcSound.pause(); });
EM_JS(void, tc_web_music_resume, (), { Module.tcSound.resume(); });
EM_JS(int, tc_web_music_playing, (), { return Module.tcSound.playing() ? 1 : 0; });
EM_JS(void, tc_web_music_volume, (float volume), { Module.tcSound.volume(volume); });
EM_JS(void, tc_web_mixer_wake, (double seconds), { Module.tcSound.mixerBusy(seconds); });

class WebSound : public eng::AudioHost {
public:
    bool playMusic(const std::string& path, bool loop, float volume) override {
        // A track this browser could not decode streams through the mixer instead.
        if (refused_.count(path)) return false;
        if (!tc_web_music_play(path.c_str(), loop ? 1 : 0, volume)) return false;
        path_ = path;
        loop_ = loop;
        return true;
    }
    void stopMusic() override { tc_web_music_stop(); }
    void pauseMusic() override { tc_web_music_pause(); }
    void resumeMusic() override { tc_web_music_resume(); }
    bool isMusicPlaying() override { return tc_web_music_playing() != 0; }
    void setMusicVolume(float volume) override { tc_web_music_volume(volume); }
    void mixerBusy(double seconds) override { tc_web_mixer_wake(seconds); }

    // The browser could not decode the track asked for last: the mixer plays it, now and
    // whenever it is asked for again, paused if the game had paused it meanwhile.
    void refused(bool paused) {
        refused_.insert(path_);
        eng::AudioEngine::playMusic(path_, loop_);
        if (paused) eng::AudioEngine::pauseMusic();
    }

private:
    std::set<std::string> refused_;
    std::string path_;
    bool loop_ = true;
};

WebSound* gSound = nullptr;

}  // namespace

void useWebSound() {
    if (!gSound) gSound = new WebSound();  // lives as long as the page
    eng::AudioEngine::setHost(gSound);
}

}  // namespace plat

// Called by the page (sound.js).
extern "C" {

EMSCRIPTEN_KEEPALIVE int tc_web_mixer_busy() {
    return eng::AudioEngine::isMixerBusy() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void tc_web_music_unplayable(int paused) {
    if (plat::gSound) plat::gSound->refused(paused != 0);
}

}  // extern "C"
