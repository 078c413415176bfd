/*
 * Offers five hint items in return for opening the game's social page. init builds the sheet and
 * stores that the offer was made; callback_btn then either grants the items and closes, or just
 * closes.
 */
#include "game/popups/FacebookPagePopup.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/persist/PlayerInfo.h"
#include "game/sound/SoundManager.h"
#include "game/ui/popup/PopupFrame.h"

namespace tc {

FacebookPagePopup* FacebookPagePopup::create() {
    return eng::createAutoreleased<FacebookPagePopup>();
}

FacebookPagePopup::~FacebookPagePopup() = default;

bool FacebookPagePopup::init() {
    if (!CsLayer::init()) return false;
    SoundManager::Instance()->playSound(SOUND_LIST::SHOW_POPUP);
    eng::SpriteBatch* batch = popup::addBatch(this, 5);
    // Returning here leaves the offer unmarked, so a sheet that could not be built does not use it
    // up.
    if (!batch) return false;
    // The dimmer and the sheet are registered too, but callback_btn has no branch for their ids,
    // so a tap on them changes nothing.
    if (eng::Sprite* dim = popup::addDimmer(this)) _touchObjects[dim] = kDimmerId;
    if (eng::Sprite* sheet = popup::addFrame(batch, "getitem.png", 240, 364, 5))
        _touchObjects[sheet] = kSheetId;
    if (eng::Sprite* ok = popup::addConfirmButton(batch, 240, 205, 10))
        _touchObjects[ok] = kConfirmId;
    if (eng::Sprite* close = popup::addFrame(batch, "close_btn.png", 407, 552, 10))
        _touchObjects[close] = kCloseId;

    // Saved at once: a player who kills the game on this sheet must not be offered the five
    // items again on the next start.
    PlayerInfo* player = PlayerInfo::getInstance();
    player->setFacebookLikePopup(true);
    player->save();
    return true;
}

void FacebookPagePopup::callback_btn(int id) {
    if (id == kConfirmId) {
        PlayerInfo::getInstance()->setHintItem(5);
        Adapter::getInstance()->send(msg::out::kOpenSocialPage);
        // Runs after the grant so that the opener reads the new stock, and before the removal,
        // which may destroy the sheet together with this callback.
        if (onHintsGiven_) onHintsGiven_();
        removeFromParent();
    } else if (id == kCloseId) {
        removeFromParent();
    }
}

}  // namespace tc
