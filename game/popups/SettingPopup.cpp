/*
 * Builds the options card and carries out its buttons. init() places the sprites and registers
 * them in _touchObjects; pressAt() looks for those under the touch point and hands press() the
 * sprite's tag. callback_btn(int) finds the sprite for an id and passes both to the two-argument
 * form, which does the work. Tag and registered id must therefore agree for each button.
 */
#include "game/popups/SettingPopup.h"

#include <optional>
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/bridge/StorePackage.h"
#include "game/persist/PlayerInfo.h"
#include "game/sound/SoundManager.h"
#include "game/state/GameManager.h"
#include "game/text/StringUtil.h"
#include "game/ui/Captions.h"

namespace tc {

namespace {

constexpr int kFixedKeyPriority = 1;
constexpr const char* kSoundOnFrame = "option_sound_on.png";
constexpr const char* kSoundOffFrame = "option_sound_off.png";

}  // namespace

SettingPopup* SettingPopup::create() {
    return eng::createAutoreleased<SettingPopup>();
}

bool SettingPopup::init() {
    if (!PopupLayer::init()) return false;
    addDimmer();
    eng::SpriteBatch* batch = eng::SpriteBatch::create("pack.png", 29);
    if (!batch) return false;
    addChild(batch, 10, 0);
    if (eng::NineSliceSprite* card = eng::NineSliceSprite::createWithSpriteFrameName("popup.png")) {
        card->setContentSize(eng::Size(390, 410));
        card->setPosition(240, 345);
        addChild(card, 0);
    }

    struct Entry {
        int id;
        const char* frame;
        float y;
    };
    // The order matters: soundButton_ is taken from made[1], and made[i] is paired with buttons[i]
    // when touches are registered. Another row also needs the size of made and both loop bounds
    // raised from 4.
    const Entry buttons[] = {
        {kClose, "close_btn.png", 545},
        {kSound, PlayerInfo::getInstance()->isSound() ? kSoundOnFrame : kSoundOffFrame, 493},
        {kReview, "option_review.png", 401},
        {kPage, "option_facebook.png", 309},
    };
    eng::Sprite* made[4] = {};
    // Without a page the host can open, its button is left out and the review button moves
    // down a little towards the freed place.
    bool pageShown = Adapter::getInstance()->offers(msg::out::kOpenSocialPage);
    for (int i = 0; i < 4; ++i) {
        const Entry& entry = buttons[i];
        if (entry.id == kPage && !pageShown) continue;
        made[i] = eng::Sprite::createWithSpriteFrameName(entry.frame);
        // These buttons are required, so a missing frame fails the whole popup, while the card,
        // the labels and the privacy button are simply left out.
        if (!made[i]) return false;
        // Without a page, review sits at 380 instead of 401, and made[3] stays null for the
        // registering loop to skip.
        float y = entry.id == kReview && !pageShown ? 380.0f : entry.y;
        made[i]->setPosition(entry.id == kClose ? 438 : 240, y);
        // The entry's id goes in as the tag, which pressAt() reads back.
        batch->addChild(made[i], 10, entry.id);
        captions::dress(made[i], entry.frame);
    }
    soundButton_ = made[1];

    // Where the page button is left out (a desktop), its place tells the keys that play a
    // stage, when the player's text table has them.
    if (!pageShown) {
        if (std::optional<std::string> keys = StringUtil::Instance()->getText("KEYS_HELP")) {
            if (eng::Label* help = eng::Label::createWithSystemFont(
                    *keys, "", 16, eng::Size(330, 0), eng::TextHAlignment::Center,
                    eng::TextVAlignment::Center)) {
                help->setTextColor(eng::Color4B{255, 255, 255, 255});
                help->setPosition(240, 262);
                addChild(help, 20);
            }
        }
    }
    // Built apart from the table because its picture is a file of its own, not a frame name, so it
    // hangs on the popup instead of the batch. It needs both the tag and the _touchObjects entry
    // to be pressed.
    if (Adapter::getInstance()->ump_getConsentOn()) {
        if (eng::Sprite* privacy = eng::Sprite::create("res/gdpr/bt_option_gdpr.png")) {
            privacy->setPosition(240, 217);
            captions::dress(privacy, "res/gdpr/bt_option_gdpr.png");
            addChild(privacy, 10, kPrivacy);
            _touchObjects[privacy] = kPrivacy;
        }
    }
    if (eng::Label* version = eng::Label::createWithSystemFont(
            GameManager::getInstance()->getVersion(), "", 17, eng::Size(0, 0),
            eng::TextHAlignment::Center, eng::TextVAlignment::Center)) {
        version->setTextColor(eng::Color4B{0, 0, 0, 255});
        version->setPosition(240, 167);
        addChild(version, 20);
    }
    // Registered only after the four-entry loop has finished, so an init() that fails there leaves
    // none of these sprites in the touch map.
    for (int i = 0; i < 4; ++i)
        if (made[i]) _touchObjects[made[i]] = buttons[i].id;
    return true;
}

void SettingPopup::onEnter() {
    PopupLayer::onEnter();
    addInputListeners(kFixedKeyPriority);
}

// The loop does not stop at the first hit, so where two boxes overlap both sprites can be pressed.
void SettingPopup::pressAt(eng::Vec2 point) {
    for (_scan = _touchObjects.begin(); _scan != _touchObjects.end(); ++_scan) {
        eng::Node* node = _scan->first;
        // The pressed id is the sprite's own tag, which each button carries as its id.
        if (objectBox(node).containsPoint(point)) press(node, node->getTag());
    }
    _scan = _touchObjects.end();
}

// Plays the click itself because the back key does not pass through callback_btn(), where the
// buttons get theirs.
void SettingPopup::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (key != eng::KeyCode::Back) return;
    SoundManager::Instance()->playSound(SOUND_LIST::BUTTON);
    removeFromParent();
}

// An id without a registered sprite does nothing, as with kPage when its button was left out.
void SettingPopup::callback_btn(int id) {
    for (const auto& [node, objectId] : _touchObjects) {
        if (objectId == id) {
            callback_btn(static_cast<eng::Sprite*>(node), id);
            // Leaves the loop straight after the call: the close button removes the popup, and the
            // map being walked may go with it.
            return;
        }
    }
}

// Id 0 returns before the click, so it gives neither sound nor action.
void SettingPopup::callback_btn(eng::Sprite*, int id) {
    if (id == 0) return;
    SoundManager* sound = SoundManager::Instance();
    // Asked for while the sound is still on: switching off starts the click, then silences it.
    sound->playSound(SOUND_LIST::BUTTON);
    Adapter* host = Adapter::getInstance();
    switch (id) {
        case kClose:
            removeFromParent();
            break;
        case kSound: {
            PlayerInfo* player = PlayerInfo::getInstance();
            // Flipped first, so the test below reads the new state: from on, the setting becomes
            // off, the off frame is shown and all sound stops. From off, the on frame returns and
            // the title music starts.
            player->setSound(!player->isSound());
            if (player->isSound()) {
                soundButton_->setSpriteFrame(kSoundOnFrame);
                // The caption is dressed again under the new frame's name, as init() did for the
                // first one.
                captions::dress(soundButton_, kSoundOnFrame);
                sound->playBgm(BGM_LIST::TITLE);
            } else {
                soundButton_->setSpriteFrame(kSoundOffFrame);
                captions::dress(soundButton_, kSoundOffFrame);
                sound->stopAllSound();
            }
            break;
        }
        case kReview:
            host->send(msg::out::kOpenStorePage, appStorePackage());
            break;
        case kPage:
            // Only a link here: the five hint items are the page prompt's reward.
            host->send(msg::out::kOpenSocialPage);
            break;
        case kPrivacy:
            host->ump_showPrivacyOptions();
            break;
        default:
            break;
    }
}

}  // namespace tc
