/*
 * Shows a single picture explaining how to earn hint items, with a confirm button that closes it;
 * init() gives up when the batch cannot be made.
 */
#include "game/popups/ItemGuidePopup.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/sound/SoundManager.h"
#include "game/ui/popup/PopupFrame.h"

namespace tc {

ItemGuidePopup* ItemGuidePopup::create() {
    return eng::createAutoreleased<ItemGuidePopup>();
}

ItemGuidePopup::~ItemGuidePopup() = default;

bool ItemGuidePopup::init() {
    if (!CsLayer::init()) return false;
    SoundManager::Instance()->playSound(SOUND_LIST::SHOW_POPUP);
    eng::SpriteBatch* batch = popup::addBatch(this, 5);
    if (!batch) return false;
    // The dimmer and the sheet only absorb touches: ids 0 and 1 get no feedback and no action.
    if (eng::Sprite* dim = popup::addDimmer(this)) _touchObjects[dim] = kDimmerId;
    if (eng::Sprite* sheet = popup::addFrame(batch, "getfree.png", 240, 400, 5))
        _touchObjects[sheet] = kSheetId;
    if (eng::Sprite* ok = popup::addConfirmButton(batch, 240, 225, 10))
        _touchObjects[ok] = kConfirmId;
    return true;
}

// The sheet (0) and dimmer (1) match neither id and fall through, so touching them leaves the
// guide open. init() registers no sprite under kCloseId.
void ItemGuidePopup::callback_btn(int id) {
    if (id == kCloseId || id == kConfirmId) removeFromParent();
}

}  // namespace tc
