// The clear test, run every second and after every drop: a covered board opens the result
// popup (single stages) or ends the round (a match), and the next button blinks while the
// board stays solved.
#include "game/puzzle/GameScene.h"

#include "engine/action/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/bridge/PopupTags.h"
#include "game/persist/PlayerInfo.h"
#include "game/popups/GameOverPopup.h"
#include "game/puzzle/GameSceneParts.h"
#include "game/sound/SoundManager.h"
#include "game/state/GameManager.h"
#include "game/ui/SpriteBatchNumber.h"

namespace tc {

using namespace scene_parts;

bool GameScene::isBoardComplete() const {
    return grid_.isComplete(models());
}

void GameScene::openResultPopup() {
    // The extra piece belongs nowhere and is done with: left lying about it would show
    // through and beside the popup's buttons.
    for (int j = 0; j < kSlots; ++j) {
        if (!pieceModel(j) || !models_[j].fake) continue;
        pieces_[j]->setVisible(false);
        shadows_[j]->setVisible(false);
    }
    if (GameOverPopup* popup = GameOverPopup::create(inMatch_))
        addChild(popup, popup_tag::kZOrder, kTagResult);
}

void GameScene::checkClearStage(float) {
    GameManager* game = GameManager::getInstance();
    if (inMatch_ && game->isGameFinish() && !getChildByTag(kTagResult) &&
        !getChildByTag(kTagVersus)) {
        removeChildByTag(kTagQuitDialog);
        openResultPopup();
    }
    if (!isBoardComplete()) {
        stopNextBlink();
        return;
    }
    if (inMatch_)
        matchClear();
    else
        singleClear();
}

void GameScene::singleClear() {
    PlayerInfo* player = PlayerInfo::getInstance();
    int level = player->getClearLevel(mode_);
    if (stage_ > level && !getChildByTag(kTagResult)) {
        if (stage_ % 10 == 8) {
            player->setHintItem(1);
            refreshHintItemCount();
        }
        if (modeTurns(mode_)) hideRingAway();
        openResultPopup();
        for (eng::Node* node :
             {static_cast<eng::Node*>(backButton_), static_cast<eng::Node*>(refreshButton_),
              static_cast<eng::Node*>(hintButton_), static_cast<eng::Node*>(rechargeMinute_),
              static_cast<eng::Node*>(rechargeColon_), static_cast<eng::Node*>(hintBadge_)})
            if (node) node->setPosition(kAway);
        if (rechargeSeconds_) rechargeSeconds_->setPositionNum(kAway);
    }
    startNextBlink();
}

void GameScene::startNextBlink() {
    if (nextBlinking_ || !nextButton_) return;
    nextBlinking_ = true;
    nextButton_->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::FadeOut::create(kFade), eng::FadeIn::create(kFade))));
}

void GameScene::stopNextBlink() {
    if (!nextBlinking_) return;
    nextBlinking_ = false;
    if (!nextButton_) return;
    nextButton_->stopAllActions();
    nextButton_->setOpacity(255);
}

void GameScene::playCheckSound(float) {
    SoundManager::Instance()->playSound(SOUND_LIST::CHECK);
}

}  // namespace tc
