// A match as far as the game state drives it: three generated rounds of 4, 5 and 6 pieces on
// the match board, code 9 after each, code 4 and the result after the third, and a result
// on the other side's word that closes the versus screen first; under a referee, the result
// on the host's word only.
#include <algorithm>

#include "PuzzleSupport.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/bridge/MessageCodes.h"

using namespace puzzle_test;
using tc::GameScene;

namespace {

class MatchRounds : public PuzzleTest {
protected:
    GameScene* openMatch() {
        tc::GameManager::getInstance()->setNetwork(true);
        GameScene* gs = open(0, 1);
        if (gs) {
            EXPECT_TRUE(gs->getChildByTag(GameScene::kTagVersus));
        }
        return gs;
    }
    std::vector<std::vector<int>> roundMessages() const {
        std::vector<std::vector<int>> out;
        for (const auto& m : host->messages())
            if (m.code == tc::msg::out::kRoundsCleared) out.push_back(m.numbers);
        return out;
    }
};

}  // namespace

TEST_F(MatchRounds, ThreeGeneratedRoundsThenTheWin) {
    GameScene* gs = openMatch();
    ASSERT_TRUE(gs);
    EXPECT_TRUE(gs->isMatch());
    EXPECT_EQ(gs->usedSlots(), 4);
    EXPECT_FALSE(gs->nextButton());
    EXPECT_FALSE(gs->hintButton());
    // Every board cell of the match board belongs to one generated piece.
    for (int s = 0; s < gs->usedSlots(); ++s) EXPECT_GE(cellsOf(gs->piece(s)).size(), 2u);
    gs->removeChildByTag(GameScene::kTagVersus);  // the versus screen has closed
    host->clear();

    // The built-in player solves round after round; each cleared round starts the next at once.
    EXPECT_EQ(autoplay(1, 240), 0);
    EXPECT_EQ(gs->clearedRounds(), 3);
    EXPECT_EQ(roundMessages(), (std::vector<std::vector<int>>{{1, 0}, {2, 0}, {3, 0}}));
    std::vector<int> codes = host->codes();
    // Code 4 follows the last code 9.
    auto last9 = std::find(codes.rbegin(), codes.rend(), tc::msg::out::kRoundsCleared).base();
    auto first4 = std::find(codes.begin(), codes.end(), tc::msg::out::kAllRoundsCleared);
    ASSERT_NE(first4, codes.end());
    EXPECT_LE(last9, first4);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), tc::msg::out::kAllRoundsCleared), 1);
    EXPECT_TRUE(tc::GameManager::getInstance()->isWin());
    EXPECT_TRUE(gs->getChildByTag(GameScene::kTagResult));
    EXPECT_EQ(gs->usedSlots(), 6);  // the third round had six pieces
}

TEST_F(MatchRounds, AResultFromTheOtherSideClosesTheVersusScreenAndFollows) {
    GameScene* gs = openMatch();
    ASSERT_TRUE(gs);
    tc::GameManager::getInstance()->setWin(false);
    tc::GameManager::getInstance()->setGameFinish(true);
    // The versus screen gives way to the outcome at its next check; the result comes at the
    // screen's next clear check, and takes the quit dialog away if it is open.
    harness().advance(0.15);
    EXPECT_FALSE(gs->getChildByTag(GameScene::kTagVersus));
    EXPECT_FALSE(gs->getChildByTag(GameScene::kTagResult));
    harness().pressBack();
    EXPECT_TRUE(gs->getChildByTag(GameScene::kTagQuitDialog));
    harness().advance(1.1);
    EXPECT_TRUE(gs->getChildByTag(GameScene::kTagResult));
    EXPECT_FALSE(gs->getChildByTag(GameScene::kTagQuitDialog));  // taken away for the result
}

TEST_F(MatchRounds, UnderARefereeTheLastRoundWaitsForTheHostsWord) {
    // Both sides may clear their third round within one network trip; only the referee
    // knows which came first, so the screen shows and counts what the host then says.
    struct Case {
        int code;
        bool win;
    };
    for (Case c : {Case{tc::msg::in::kMatchLost, false}, Case{tc::msg::in::kMatchWon, true}}) {
        SCOPED_TRACE(c.win ? "won" : "lost");
        host->answers().decidesMatches = true;
        tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
        const int wins = player->getWinCount(), losses = player->getLoseCount();
        GameScene* gs = openMatch();
        ASSERT_TRUE(gs);
        gs->removeChildByTag(GameScene::kTagVersus);
        host->clear();

        autoplay(1, 240, nullptr, [gs] { return gs->clearedRounds() == 3; });
        ASSERT_EQ(gs->clearedRounds(), 3);
        std::vector<int> codes = host->codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), tc::msg::out::kAllRoundsCleared), 1);
        // The frames go on, clear checks and all, with nothing shown or counted yet.
        harness().advance(2.5);
        EXPECT_FALSE(gs->getChildByTag(GameScene::kTagResult));
        EXPECT_EQ(player->getWinCount(), wins);
        EXPECT_EQ(player->getLoseCount(), losses);

        tc::host_entry::receive(c.code);
        harness().advance(1.1);
        EXPECT_TRUE(gs->getChildByTag(GameScene::kTagResult));
        EXPECT_EQ(tc::GameManager::getInstance()->isWin(), c.win);
        EXPECT_EQ(player->getWinCount(), wins + (c.win ? 1 : 0));
        EXPECT_EQ(player->getLoseCount(), losses + (c.win ? 0 : 1));
    }
}
