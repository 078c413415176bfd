/*
 * Builds the rule sheet for the current game mode and closes it on confirm or the back key. init()
 * asks GameManager for the mode and sheetFrame() for its picture, and gives up before any sound,
 * dimmer or counting when there is none.
 */
#include "game/popups/GameTipPopup.h"

#include "engine/input/KeyCode.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/persist/PlayerInfo.h"
#include "game/sound/SoundManager.h"
#include "game/state/GameManager.h"
#include "game/ui/popup/PopupFrame.h"

namespace tc {

GameTipPopup* GameTipPopup::create() {
    return eng::createAutoreleased<GameTipPopup>();
}

GameTipPopup::~GameTipPopup() = default;

// Mode 4 gives "tip_trick.png"; mode 2 falls through to null, which init() takes as nothing to
// show.
const char* GameTipPopup::sheetFrame(int mode) {
    switch (mode) {
        case 3:
            return "tip_spin.png";
        case 4:
            return "tip_trick.png";
        case 5:
            return "tip_fusion.png";
        default:
            return nullptr;
    }
}

bool GameTipPopup::init() {
    if (!CsLayer::init()) return false;
    const int mode = GameManager::getInstance()->getGameMode();
    // Both openers ask only in these modes; a stray call shows nothing and counts nothing.
    const char* sheet = sheetFrame(mode);
    if (!sheet) return false;

    SoundManager::Instance()->playSound(SOUND_LIST::SHOW_POPUP);
    popup::addDimmer(this);
    eng::SpriteBatch* batch = popup::addBatch(this, 0);
    if (!batch) return false;

    // Counted only once the batch exists, so a sheet that could not be built does not use up a
    // showing.
    PlayerInfo::getInstance()->setGameTipShownTime(mode);

    popup::addFrame(batch, sheet, 240, 400, 5);
    if (eng::Sprite* ok = popup::addConfirmButton(batch, 240, 226, 10))
        _touchObjects[ok] = kConfirmId;
    return true;
}

void GameTipPopup::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (key == eng::KeyCode::Back) removeFromParent();
}

void GameTipPopup::callback_btn(int id) {
    if (id == kConfirmId) removeFromParent();
}

}  // namespace tc
