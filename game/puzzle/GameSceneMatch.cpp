// What the puzzle screen does only in a match: the rounds on the match board, the marks of a
// cleared round, the end of the match, and the hooks through which the match strip (the mini
// boards, their cursors and the half-second snapshot exchange) follows the own board.
#include <cstdlib>

#include "engine/action/ActionEase.h"
#include "engine/action/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/bridge/PopupTags.h"
#include "game/format/StageFormat.h"
#include "game/match/MatchSnapshot.h"
#include "game/popups/GameStartPopup.h"
#include "game/puzzle/GameScene.h"
#include "game/rules/GameRules.h"
#include "game/rules/StageLoader.h"
#include "game/sound/SoundManager.h"
#include "game/state/GameManager.h"

namespace tc {

namespace {
constexpr int kRounds = 3;
constexpr int kMarkZ = 5;
}  // namespace

void GameScene::createMultiUI(eng::SpriteBatch* batch) {
    clearedRounds_ = 0;
    if (GameStartPopup* versus = GameStartPopup::create())
        addChild(versus, popup_tag::kZOrder, kTagVersus);
    Adapter::getInstance()->send(msg::out::kAnalyticsScreen, "SCREEN_MULTI");
    strip_.build(this, batch);
}

void GameScene::createLevel() {
    rules::CLibraryRand rand;
    std::vector<rules::GamePiece> built;
    // A board no level can be grown on leaves the round empty rather than hanging the screen.
    if (!rules::buildMatchRound(grid_, built, clearedRounds_, rand)) return;
    grid_.clearCover();  // the pieces count again as the screen puts them down
    createBlock(built);
    drawBoarder();
    setBlockList();
}

void GameScene::matchClear() {
    if (clearedRounds_ >= kRounds) return;
    int k = clearedRounds_;
    if (eng::Sprite* mark = eng::Sprite::createWithSpriteFrameName("multi_clear.png")) {
        mark->setPosition(75.0f * k + 37, 644);
        mark->setScale(2.5f);
        mark->setOpacity(0);
        addChild(mark, kMarkZ);
        mark->runAction(eng::EaseIn::create(
            eng::Spawn::create(eng::ScaleTo::create(0.4f, 1.0f), eng::FadeTo::create(0.4f, 255)),
            5.0f));
        scheduleOnce([this](float dt) { playCheckSound(dt); }, 0.4f, "checkSound");
    }
    if (batch_) {
        for (int e = 0; e < 6; ++e) {
            for (int j = 0; j < 5; ++j) {
                if (eng::Sprite* fill = eng::Sprite::createWithSpriteFrameName("multi_block.png")) {
                    fill->setPosition(75.0f * k + 12 + 10.0f * e, 624 + 10.0f * j);
                    batch_->addChild(fill, kMarkZ);
                }
            }
        }
    }
    ++clearedRounds_;
    Adapter::getInstance()->send(msg::out::kRoundsCleared, clearedRounds_, 0);
    if (clearedRounds_ < kRounds) {
        setMyStep(0);
        resetBoard();
        createLevel();
        return;
    }
    if (getChildByTag(kTagResult) || getChildByTag(kTagVersus)) return;
    GameManager* game = GameManager::getInstance();
    game->setWin(true);
    Adapter::getInstance()->send(msg::out::kAllRoundsCleared);
    // A refereed match is decided by the host's word, which may say the other side was
    // first: the clear check opens the popup once it has come.
    if (Adapter::getInstance()->hostDecidesMatches() && !game->isGameFinish()) return;
    removeChildByTag(kTagQuitDialog);
    openResultPopup();
}

void GameScene::refreshSnapshotMine() {
    strip_.showOwn([this](int c, int r) { return coverAt(c, r) > 0; });
}

void GameScene::setMyStep(int) {
    strip_.moveOwnTo(clearedRounds_);
}

void GameScene::setEnemyStep() {
    if (strip_.takeOverOpponent(GameManager::getInstance()->getEnemyStep()))
        GameManager::getInstance()->resetStatus();
}

void GameScene::refreshSnapshotEnemy(const unsigned char* bytes) {
    strip_.showOpponent(bytes);
}

void GameScene::refreshSnapshot(float) {
    std::array<std::uint8_t, 4> own = snapshot::encode([this](int c, int r) {
        return c >= 0 && c < kColumns && r >= 0 && r < kRows && coverAt(c, r) > 0;
    });
    Adapter::getInstance()->send(msg::out::kSnapshot, own.data());
    GameManager* game = GameManager::getInstance();
    if (strip_.shownOpponentRounds() != game->getEnemyStep()) setEnemyStep();
    refreshSnapshotEnemy(game->getStatus());
}

}  // namespace tc
