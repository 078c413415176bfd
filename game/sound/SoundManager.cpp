/*
 * Turns list values into asset paths and passes requests on to one SoundOutput. The sound switch
 * is read only when music or an effect is to start; stop, pause and resume go straight through, so
 * switching sound off does not by itself end a running track. currentBgm_ links the music calls:
 * playBgm compares with it, both stops reset it, and pausing leaves it alone.
 */
#include "game/sound/SoundManager.h"

#include <cstdio>
#include <iterator>

#include "core/ProcessSingleton.h"
#include "engine/audio/AudioEngine.h"
#include "game/persist/PlayerInfo.h"

namespace tc {

namespace {

// The position is the BGM_LIST value. Values 1 and 2 share a file, yet going from one to the other
// restarts it, since playBgm compares values and not names.
constexpr const char* kBgmFiles[] = {"", "bgm_title", "bgm_title", "bgm_ingame"};
// The position is the SOUND_LIST value, 0 to 12, so a name put in the middle would shift every
// effect after it.
constexpr const char* kSoundFiles[] = {
    "attendance",   "button",      "drop_block", "rotate_block",  "item_use",
    "button_reset", "button_next", "clear",      "clear_itemget", "item_charge",
    "show_popup",   "net_intro",   "check"};
// The longest path a sound name may make, as the asset folder is laid out.
constexpr int kPathBytes = 50;

bool soundOn() {
    return PlayerInfo::getInstance()->isSound();
}

// The game's own output: the engine's audio player.
class EngineOutput : public SoundOutput {
public:
    void playMusic(const char* path, bool loop) override {
        eng::AudioEngine::playMusic(path, loop);
    }
    void stopMusic() override { eng::AudioEngine::stopMusic(); }
    void pauseMusic() override { eng::AudioEngine::pauseMusic(); }
    void resumeMusic() override { eng::AudioEngine::resumeMusic(); }
    void playEffect(const char* path, bool loop, float pitch, float pan, float gain) override {
        eng::AudioEngine::playEffect(path, loop, pitch, pan, gain);
    }
    void stopAllEffects() override { eng::AudioEngine::stopAllEffects(); }
};

SoundOutput* engineOutput() {
    // Made on first use and never deleted, so a pointer held in output_ stays valid until the
    // process ends.
    static EngineOutput* output = new EngineOutput();
    return output;
}

}  // namespace

SoundManager::SoundManager() : output_(engineOutput()) {}

SoundManager* SoundManager::Instance() {
    return singleton::Slot<SoundManager>::get([] { return new SoundManager(); });
}

void SoundManager::setOutput(SoundOutput* output) {
    // currentBgm_ is kept, so a track already asked for is not started again on the new output.
    output_ = output ? output : engineOutput();
}

const char* SoundManager::bgmFileName(int music) {
    if (music < 0 || music >= static_cast<int>(std::size(kBgmFiles))) return "";
    return kBgmFiles[music];
}

const char* SoundManager::soundFileName(int effect) {
    if (effect < 0 || effect >= static_cast<int>(std::size(kSoundFiles))) return "";
    return kSoundFiles[effect];
}

bool SoundManager::buildPath(const char* name, char* out, int size) {
    if (!name || !*name || size <= 0) return false;
    // snprintf returns the full length without the closing zero, so n == size is already a cut
    // path. The fixed parts take 14 characters, which leaves 35 for a name in a 50-byte buffer.
    int n =
        std::snprintf(out, static_cast<std::size_t>(size), "sound/%s/%s%s", "ogg", name, ".ogg");
    // A cut path would name another file; play nothing instead.
    return n > 0 && n < size;
}

void SoundManager::playBgm(BGM_LIST::data music) {
    if (music == currentBgm_) return;
    // Leaves before currentBgm_ changes, so the same request works once sound is back on.
    if (!soundOn()) return;
    output_->stopMusic();
    currentBgm_ = music;
    char path[kPathBytes];
    if (buildPath(bgmFileName(music), path, sizeof path)) output_->playMusic(path, true);
}

void SoundManager::stopBgm() {
    output_->stopMusic();
    // Without this reset, asking for the same track again would return at playBgm's first test.
    currentBgm_ = BGM_LIST::NONE;
}

void SoundManager::pauseBgm() {
    output_->pauseMusic();
}

void SoundManager::resumeBgm() {
    output_->resumeMusic();
}

void SoundManager::playSound(SOUND_LIST::data effect) {
    if (!soundOn()) return;
    char path[kPathBytes];
    if (buildPath(soundFileName(effect), path, sizeof path))
        output_->playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

void SoundManager::stopAllSound() {
    output_->stopMusic();
    output_->stopAllEffects();
    currentBgm_ = BGM_LIST::NONE;
}

}  // namespace tc
