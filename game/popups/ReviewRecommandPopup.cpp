/*
 * Shows the rating prompt and changes the host's advertising while it is up. init() builds the
 * panel and records that the prompt was offered. onEnter() and onExit() send opposite pairs of
 * messages, so each entry must be matched by an exit for the banner to return.
 */
#include "game/popups/ReviewRecommandPopup.h"

#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/persist/PlayerInfo.h"
#include "game/text/StringUtil.h"
#include "game/ui/popup/PopupFrame.h"

namespace tc {

ReviewRecommandPopup* ReviewRecommandPopup::create() {
    return eng::createAutoreleased<ReviewRecommandPopup>();
}

ReviewRecommandPopup::~ReviewRecommandPopup() = default;

bool ReviewRecommandPopup::init() {
    if (!CsLayer::init()) return false;
    popup::addDimmer(this);
    eng::SpriteBatch* batch = popup::addBatch(this, 10);
    if (!batch) return false;

    if (eng::NineSliceSprite* panel =
            eng::NineSliceSprite::createWithSpriteFrameName("popup.png")) {
        panel->setContentSize(eng::Size(390, 310));
        panel->setPosition(240, 175);
        addChild(panel, 0);
    }
    if (eng::Sprite* close = popup::addFrame(batch, "close_btn.png", 438, 332, 10)) {
        close->setTag(kCloseId);
        _touchObjects[close] = kCloseId;
    }
    // A missing text does not stop the prompt: the message falls back to an empty string and the
    // buttons are still added.
    const std::string message = StringUtil::Instance()->getText("REVIEW_RECOMMAND").value_or("");
    if (eng::Label* label = eng::Label::createWithSystemFont(message, "", 24, eng::Size(370, 200),
                                                             eng::TextHAlignment::Center,
                                                             eng::TextVAlignment::Center)) {
        label->setPosition(240, 230);
        addChild(label, 10);
    }
    if (eng::Sprite* ok = popup::addConfirmButton(batch, 240, 90, 10))
        _touchObjects[ok] = kConfirmId;

    // The prompt is offered once: a player who closes it, or quits on it, is not asked again.
    PlayerInfo* player = PlayerInfo::getInstance();
    // Set only after the batch was made: an init() that failed earlier leaves the flag alone, so
    // the prompt can still be offered later.
    player->setReviewPopup(true);
    player->save();
    return true;
}

void ReviewRecommandPopup::onEnter() {
    Sheet::onEnter();
    Adapter::getInstance()->send(msg::out::kHideBanner);
    Adapter::getInstance()->send(msg::out::kShowDialogAd);
}

// Undoes onEnter() in reverse: the dialog ad is told to go before the banner is asked back.
void ReviewRecommandPopup::onExit() {
    Sheet::onExit();
    Adapter::getInstance()->send(msg::out::kHideDialogAd);
    Adapter::getInstance()->send(msg::out::kShowBanner);
}

// Confirm opens the store page first, then leaves the same way as the other ids. Removal stays
// last because it may release this popup.
void ReviewRecommandPopup::callback_btn(int id) {
    if (id == kConfirmId) Adapter::getInstance()->send(msg::out::kOpenStorePage, kApplicationId);
    removeFromParent();
}

}  // namespace tc
