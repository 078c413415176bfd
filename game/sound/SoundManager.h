// The game's music and sound effects, named by two small lists and played through the
// engine's audio player. Every request first asks the player's sound switch, so screens
// call it freely and a muted game stays silent.
#pragma once

namespace tc {

// Both lists keep an int underneath, so a value from outside them (a stored number, a host)
// is a value like any other and simply plays nothing.
struct BGM_LIST {
    enum data : int { NONE = 0, TITLE = 1, TITLE_UNUSED = 2, INGAME = 3 };
};

struct SOUND_LIST {
    enum data : int {
        ATTENDANCE = 0,
        BUTTON = 1,
        DROP_BLOCK = 2,
        ROTATE_BLOCK = 3,
        ITEM_USE = 4,
        BUTTON_RESET = 5,
        BUTTON_NEXT = 6,
        CLEAR = 7,
        CLEAR_ITEMGET = 8,
        ITEM_CHARGE = 9,
        SHOW_POPUP = 10,
        NET_INTRO = 11,
        CHECK = 12,
    };
};

// Where the manager's requests go: the engine's audio player, unless a test or a tool puts
// another output in its place to see what was asked for.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void playMusic(const char* path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void playEffect(const char* path, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopAllEffects() = 0;
};

class SoundManager {
public:
    static SoundManager* Instance();

    // Looping music; asking for the music already playing changes nothing, so screens that
    // share a track do not restart it.
    void playBgm(BGM_LIST::data music);
    void stopBgm();
    void pauseBgm();
    void resumeBgm();
    // One effect, overlapping whatever else plays.
    void playSound(SOUND_LIST::data effect);
    // Music and every effect; the next playBgm starts its track again.
    void stopAllSound();
    BGM_LIST::data getBgmType() const { return currentBgm_; }

    // The file name of a track or effect, empty for none or for a value outside the lists;
    // buildPath makes its asset path ("sound/ogg/<name>.ogg"), false when there is none or
    // it does not fit.
    static const char* bgmFileName(int music);
    static const char* soundFileName(int effect);
    static bool buildPath(const char* name, char* out, int size);

    // Sends every request to `output` instead of the engine (null: back to the engine). The
    // caller keeps it alive while installed.
    void setOutput(SoundOutput* output);

private:
    SoundManager();
    SoundOutput* output_;
    BGM_LIST::data currentBgm_ = BGM_LIST::NONE;
};

}  // namespace tc
