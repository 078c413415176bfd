// Hints: the hint button spends an item on showing one piece's solved place, the badge shows
// the items left, and an empty stock recharges on the player's clock.
#include "game/puzzle/GameScene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/scene/Sprite.h"
#include "game/bridge/PopupTags.h"
#include "game/persist/PlayerInfo.h"
#include "game/popups/FacebookPagePopup.h"
#include "game/popups/ItemGuidePopup.h"
#include "game/puzzle/GameSceneParts.h"
#include "game/sound/SoundManager.h"
#include "game/ui/Captions.h"
#include "game/ui/SpriteBatchNumber.h"

namespace tc {

using namespace scene_parts;

// Spends, shows and refills the player's stock of hints. With stock left, a press asks itemHint to
// show a piece's place and pays only if it did; with none left it opens one of two popups instead.
// setHintItem takes a change, not a new total, so -1 pays and 1 refills, and both are followed by
// refreshHintItemCount to bring the badge up to date.
void GameScene::pressHint() {
    SoundManager* sound = SoundManager::Instance();
    PlayerInfo* player = PlayerInfo::getInstance();
    sound->playSound(SOUND_LIST::BUTTON);
    if (player->getHintItem() > 0) {
        // The item is spent only for a hint actually shown.
        if (itemHint()) {
            sound->playSound(SOUND_LIST::ITEM_USE);
            player->setHintItem(-1);
            refreshHintItemCount();
        }
        return;
    }
    if (player->isFacebookLikePopup()) {
        if (ItemGuidePopup* guide = ItemGuidePopup::create())
            addChild(guide, popup_tag::kZOrder, kTagItemGuide);
    } else if (FacebookPagePopup* prompt = FacebookPagePopup::create()) {
        prompt->setOnHintsGiven([this] { refreshHintItemCount(); });
        addChild(prompt, popup_tag::kZOrder, kTagPagePrompt);
    }
}

// Returns false, with nothing drawn, when no piece can take a hint. Fake pieces count as used in
// the first test, so the draws below can still come back empty.
bool GameScene::itemHint() {
    int used = 0, hinted = 0;
    for (const auto& p : pieces_) {
        if (!p->isUsed()) continue;
        ++used;
        if (p->hinted) ++hinted;
    }
    if (used <= hinted) return false;

    int order[kSlots];
    for (int i = 0; i < kSlots; ++i) order[i] = i;
    // Tries the slots in random order, each at most once. A refused slot is swapped to the end of
    // the range, which then shrinks: with i = 3 the pick is from places 0 to 3, after a refusal
    // from 0 to 2.
    auto draw = [&](bool needsMisplaced) -> int {
        for (int i = kSlots - 1; i >= 0; --i) {
            int p = std::rand() % (i + 1);
            const rules::GamePiece* m = pieceModel(order[p]);
            bool ok = m && !pieces_[order[p]]->hinted && !m->fake &&
                      (!needsMisplaced || m->cellPos != m->answerPos);
            if (ok) return order[p];
            std::swap(order[p], order[i]);
        }
        return kNone;
    };
    int chosen = draw(true);
    // The second draw also accepts a piece already on its answer cell. It can reuse the order
    // array, since the first draw only swapped entries.
    if (chosen == kNone) chosen = draw(false);
    if (chosen == kNone) return false;

    // The solved place is drawn in the level file's orientation, so the piece is turned
    // upright for the pictures and back again.
    const rules::GamePiece& m = models_[chosen];
    // Saved first, because m refers to the live model, which turning changes. A rotation of 1
    // needs 3 more clockwise turns to come upright and 1 to return; 0 gives 0, which turnSlot
    // ignores.
    int turns = m.rotation;
    turnSlot(chosen, true, (4 - turns) % 4);
    char frame[32];
    std::snprintf(frame, sizeof frame, "block%02d.png", pictureNumber(chosen));
    eng::Vec2 answer = getPosition(toVec(m.answerPos));
    for (const rules::Cell& o : m.offsets) {
        eng::Sprite* image = eng::Sprite::createWithSpriteFrameName(frame);
        if (!image) continue;
        image->setOpacity(kHintOpacity);
        image->setPosition(answer + toVec(o) * kCellSize);
        addChild(image, kHintZ);
        hintImages_.pushBack(image);
    }
    pieces_[chosen]->hinted = true;
    // The grid's counts are left alone throughout, so the piece must end with the offsets it began
    // with.
    turnSlot(chosen, true, turns);
    return true;
}

void GameScene::refreshHintItemCount() {
    if (inMatch_ || !hintBadge_) return;
    int count = PlayerInfo::getInstance()->getHintItem();
    char frame[32];
    if (count >= 0 && count <= 4)
        std::snprintf(frame, sizeof frame, "tip_%d.png", count);
    else if (count == 5)
        std::snprintf(frame, sizeof frame, "tip_full.png");
    else
        std::snprintf(frame, sizeof frame, "tip_0.png");
    hintBadge_->setSpriteFrame(frame);
    captions::dress(hintBadge_, frame);
}

void GameScene::updateRecharge() {
    PlayerInfo* player = PlayerInfo::getInstance();
    auto show = [&](bool shown) {
        if (rechargeMinute_) rechargeMinute_->setVisible(shown);
        if (rechargeColon_) rechargeColon_->setVisible(shown);
        if (rechargeSeconds_) rechargeSeconds_->setVisibleNum(shown);
    };
    if (player->getHintItem() != 0) {
        show(false);
        return;
    }
    std::int64_t now = player->now();
    // A time stamp from the future (the clock was set back) counts from now, so the wait is
    // never longer than the recharge time.
    std::int64_t since = std::min(player->getHintItemTime(), now);
    std::int64_t remaining = since - now + PlayerInfo::kHintRechargeSeconds;
    if (remaining > 0) {
        char text[32];
        if (rechargeMinute_) {
            // The minutes are capped at 9 to stay a single digit: 125 seconds left show as 2 and
            // 05, 640 as 9 and 40.
            std::snprintf(text, sizeof text, "time_%d.png",
                          static_cast<int>(std::min<std::int64_t>(remaining / 60, 9)));
            rechargeMinute_->setSpriteFrame(text);
        }
        if (rechargeSeconds_) {
            std::snprintf(text, sizeof text, "%02d", static_cast<int>(remaining % 60));
            if (std::string(text) != rechargeSeconds_->getText()) rechargeSeconds_->setNum(text);
        }
        show(true);
        return;
    }
    SoundManager::Instance()->playSound(SOUND_LIST::ITEM_CHARGE);
    // With an item in stock again, the next call leaves by the first branch and does not charge a
    // second time.
    player->setHintItem(1);
    refreshHintItemCount();
    show(false);
}

}  // namespace tc
