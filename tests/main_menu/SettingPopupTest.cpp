// The settings card: the sound switch and that it is saved, the store and page links, the
// privacy button only where the host says it applies, the version, a press that slides to
// another button, and closing by button or back key.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "engine/scene/Label.h"
#include "game/bridge/StorePackage.h"
#include "game/popups/SettingPopup.h"
#include "game/sound/SoundManager.h"

using namespace main_menu_test;
using tc::SettingPopup;

namespace {

class Settings : public MenuTest {
protected:
    SettingPopup* open() {
        tc::MainLayer* m = bootMenu();
        if (!m) return nullptr;
        harness().tap(450, 691);
        host.clear();
        return dynamic_cast<SettingPopup*>(m->getChildByTag(SettingPopup::kTag));
    }
    bool isOpen() const { return menu() && menu()->getChildByTag(SettingPopup::kTag); }
    bool storedSound() {
        tc::DataSaveManager store(harness().writablePath());
        tc::PlayerInfo reloaded(&store);
        reloaded.load();
        return reloaded.isSound();
    }
};

TEST_F(Settings, SoundSwitchIsShownSavedAndHeard) {
    SettingPopup* card = open();
    ASSERT_NE(card, nullptr);
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    tc::SoundManager* sound = tc::SoundManager::Instance();
    ASSERT_TRUE(showsFrame(card->getSoundButton(), "option_sound_on.png"));
    ASSERT_EQ(sound->getBgmType(), tc::BGM_LIST::TITLE);

    harness().tap(240, 493);
    EXPECT_FALSE(player->isSound());
    EXPECT_FALSE(storedSound());
    EXPECT_TRUE(showsFrame(card->getSoundButton(), "option_sound_off.png"));
    EXPECT_EQ(sound->getBgmType(), tc::BGM_LIST::NONE);

    harness().tap(240, 493);
    EXPECT_TRUE(player->isSound());
    EXPECT_TRUE(storedSound());
    EXPECT_TRUE(showsFrame(card->getSoundButton(), "option_sound_on.png"));
    EXPECT_EQ(sound->getBgmType(), tc::BGM_LIST::TITLE);
    EXPECT_TRUE(isOpen());
    EXPECT_TRUE(sent().empty());
}

TEST_F(Settings, CardOpensWithTheStoredSoundSwitch) {
    tc::PlayerInfo::getInstance()->setSound(false);
    SettingPopup* card = open();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(showsFrame(card->getSoundButton(), "option_sound_off.png"));
}

TEST_F(Settings, LinksGoThroughTheHost) {
    ASSERT_NE(open(), nullptr);
    harness().tap(240, 401);
    harness().tap(240, 309);
    EXPECT_EQ(sent(), (std::vector<Message>{
                          host::RecordingHost::textMessage(35, tc::appStorePackage()), code(29)}));
    EXPECT_EQ(std::string(tc::appStorePackage()), "com.vantoro.tilecrafter");
    // The page link grants nothing here.
    EXPECT_EQ(tc::PlayerInfo::getInstance()->getHintItem(), 2);
}

TEST_F(Settings, PressSlidOntoAnotherButtonDoesNothing) {
    ASSERT_NE(open(), nullptr);
    harness().touchDown(1, 240, 401);
    harness().touchMove(1, 240, 350);
    harness().touchMove(1, 240, 309);
    harness().touchUp(1, 240, 309);
    // Nor from the sound button onto the close button.
    harness().touchDown(1, 240, 493);
    harness().touchUp(1, 438, 545);
    harness().step();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(tc::PlayerInfo::getInstance()->isSound());
    EXPECT_TRUE(isOpen());
}

TEST_F(Settings, PrivacyButtonOnlyWhereTheHostSaysItApplies) {
    for (bool consentOn : {false, true}) {
        SCOPED_TRACE(consentOn);
        host.answers().consentOn = consentOn;
        int before = host.privacyOptionShows();
        ASSERT_NE(open(), nullptr);
        harness().tap(240, 217);
        EXPECT_EQ(host.privacyOptionShows() - before, consentOn ? 1 : 0);
        EXPECT_TRUE(isOpen());
    }
}

TEST_F(Settings, ShowsTheVersionTheHostReported) {
    tc::GameManager::getInstance()->setVersion("2.4.1");
    SettingPopup* card = open();
    ASSERT_NE(card, nullptr);
    eng::Node* version = harness().findNode(
        [](const eng::Node* n) {
            auto* label = dynamic_cast<const eng::Label*>(n);
            return label && label->getString() == "2.4.1";
        },
        card);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->getPosition(), eng::Vec2(240, 167));
    tc::GameManager::getInstance()->setVersion("1.0.0");
}

TEST_F(Settings, ClosesWithItsButtonOrTheBackKeyAndHoldsTheMenuMeanwhile) {
    ASSERT_NE(open(), nullptr);
    // The card swallows touches: the mode button under it does nothing.
    harness().tap(135, 485);
    harness().step();
    ASSERT_NE(menu(), nullptr);
    harness().tap(438, 545);
    EXPECT_FALSE(isOpen());
    ASSERT_NE(open(), nullptr);
    harness().pressBack();
    EXPECT_FALSE(isOpen());
    // Only the card closed: the menu did not open its quit dialog.
    EXPECT_EQ(menu()->getChildByTag(101), nullptr);
}

}  // namespace
