// The sound player: which file each track and effect asks for, that music is not restarted,
// that the sound switch drops requests, and that it really plays on the engine's player.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "game/persist/PlayerInfo.h"
#include "game/sound/SoundManager.h"
#include "tests/popups_and_sound/ExtrasSupport.h"

namespace {

using tc::BGM_LIST;
using tc::SOUND_LIST;
using tc::SoundManager;
using Calls = std::vector<std::string>;

class Sound : public eng::test::HarnessTest {
protected:
    void SetUp() override {
        HarnessTest::SetUp();
        tc::PlayerInfo::getInstance()->setSound(true);
        output_ = std::make_unique<extras_test::RecordingSound>();
        sounds()->stopAllSound();
        output_->calls.clear();
    }
    void TearDown() override {
        output_.reset();
        HarnessTest::TearDown();
    }
    static SoundManager* sounds() { return SoundManager::Instance(); }
    Calls take() {
        Calls calls = output_->calls;
        output_->calls.clear();
        return calls;
    }
    std::unique_ptr<extras_test::RecordingSound> output_;
};

TEST_F(Sound, MusicStartsOnceAndChangesTrackOnRequest) {
    sounds()->playBgm(BGM_LIST::TITLE);
    EXPECT_EQ(take(), (Calls{"stop music", "music sound/ogg/bgm_title.ogg loop"}));
    sounds()->playBgm(BGM_LIST::TITLE);
    EXPECT_EQ(take(), Calls{});
    EXPECT_EQ(sounds()->getBgmType(), BGM_LIST::TITLE);

    sounds()->playBgm(BGM_LIST::INGAME);
    EXPECT_EQ(take(), (Calls{"stop music", "music sound/ogg/bgm_ingame.ogg loop"}));
    EXPECT_EQ(sounds()->getBgmType(), BGM_LIST::INGAME);

    // The unused value names the title track too, and is a change of value all the same.
    sounds()->playBgm(BGM_LIST::TITLE_UNUSED);
    EXPECT_EQ(take(), (Calls{"stop music", "music sound/ogg/bgm_title.ogg loop"}));

    sounds()->pauseBgm();
    sounds()->resumeBgm();
    EXPECT_EQ(take(), (Calls{"pause music", "resume music"}));

    // No music: the track stops and nothing takes its place.
    sounds()->playBgm(BGM_LIST::NONE);
    EXPECT_EQ(take(), Calls{"stop music"});
    EXPECT_EQ(sounds()->getBgmType(), BGM_LIST::NONE);

    sounds()->playBgm(BGM_LIST::INGAME);
    sounds()->stopBgm();
    EXPECT_EQ(sounds()->getBgmType(), BGM_LIST::NONE);
    take();
    sounds()->playBgm(BGM_LIST::INGAME);  // stopped, so the same value starts it again
    EXPECT_EQ(take(), (Calls{"stop music", "music sound/ogg/bgm_ingame.ogg loop"}));
}

TEST_F(Sound, SoundSwitchDropsRequestsAndStopAllLetsMusicStartAgain) {
    sounds()->playBgm(BGM_LIST::TITLE);
    // What the settings popup does when sound is switched off.
    tc::PlayerInfo::getInstance()->setSound(false);
    sounds()->stopAllSound();
    EXPECT_EQ(sounds()->getBgmType(), BGM_LIST::NONE);
    take();

    sounds()->playBgm(BGM_LIST::INGAME);
    sounds()->playSound(SOUND_LIST::BUTTON);
    EXPECT_EQ(take(), Calls{});
    EXPECT_EQ(sounds()->getBgmType(), BGM_LIST::NONE);  // not remembered either

    tc::PlayerInfo::getInstance()->setSound(true);
    sounds()->playBgm(BGM_LIST::TITLE);
    sounds()->playSound(SOUND_LIST::BUTTON);
    EXPECT_EQ(take(), (Calls{"stop music", "music sound/ogg/bgm_title.ogg loop",
                             "effect sound/ogg/button.ogg"}));
    sounds()->stopAllSound();
    EXPECT_EQ(take(), (Calls{"stop music", "stop effects"}));
}

TEST_F(Sound, EveryEffectPlaysItsFileOnceAtCentreAndFullGain) {
    const char* const files[] = {"attendance",    "button",       "drop_block",  "rotate_block",
                                 "item_use",      "button_reset", "button_next", "clear",
                                 "clear_itemget", "item_charge",  "show_popup",  "net_intro",
                                 "check"};
    for (int effect = 0; effect < 13; ++effect) {
        sounds()->playSound(static_cast<SOUND_LIST::data>(effect));
        EXPECT_EQ(take(), Calls{"effect sound/ogg/" + std::string(files[effect]) + ".ogg"})
            << effect;
    }
    for (int outside : {-1, 13, 99}) {
        sounds()->playSound(static_cast<SOUND_LIST::data>(outside));
        sounds()->playBgm(static_cast<BGM_LIST::data>(outside));
        EXPECT_EQ(take(), Calls{"stop music"}) << outside;  // the old track goes, none comes
    }
}

TEST_F(Sound, PathsStayInsideTheirBuffer) {
    char path[50];
    EXPECT_TRUE(SoundManager::buildPath("check", path, sizeof path));
    EXPECT_STREQ(path, "sound/ogg/check.ogg");
    EXPECT_FALSE(SoundManager::buildPath("", path, sizeof path));
    EXPECT_FALSE(SoundManager::buildPath(nullptr, path, sizeof path));
    // 10 + 35 + 4 = 49 characters fit; one more would be cut, and a cut name is refused.
    const std::string fits(35, 'a'), tooLong(36, 'a');
    EXPECT_TRUE(SoundManager::buildPath(fits.c_str(), path, sizeof path));
    EXPECT_EQ(std::strlen(path), 49u);
    char guarded[60];
    std::memset(guarded, 'x', sizeof guarded);
    EXPECT_FALSE(SoundManager::buildPath(tooLong.c_str(), guarded, 50));
    EXPECT_EQ(guarded[50], 'x');
}

TEST_F(Sound, PlaysOnTheEnginesPlayer) {
    if (!extras_test::contentBuilt()) GTEST_SKIP() << "content not built";
    output_.reset();  // back to the engine
    if (!eng::AudioEngine::isAvailable()) GTEST_SKIP() << "no audio device, not even dummy";
    sounds()->playBgm(BGM_LIST::INGAME);
    EXPECT_TRUE(eng::AudioEngine::isMusicPlaying());
    EXPECT_GT(eng::AudioEngine::getEffectFrameCount("sound/ogg/check.ogg"), 0u);
    sounds()->pauseBgm();
    EXPECT_FALSE(eng::AudioEngine::isMusicPlaying());
    sounds()->resumeBgm();
    EXPECT_TRUE(eng::AudioEngine::isMusicPlaying());
    sounds()->stopAllSound();
    EXPECT_FALSE(eng::AudioEngine::isMusicPlaying());
}

}  // namespace
