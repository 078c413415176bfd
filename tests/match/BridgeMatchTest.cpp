// The match exchanges of the host bridge with a recording host on the headless harness:
// the invitation and the match start run on the engine's thread at the next frame, are
// kept off the terms screen, and leave the opponent of a running match alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "MatchTestSupport.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Layer.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/consent/AgreeLayer.h"
#include "game/persist/PlayerInfo.h"
#include "game/popups/ChoicePopup.h"
#include "game/puzzle/GameScene.h"

using namespace tc;

namespace {

// Calls the entry points from a thread of its own, as the phone's host does.
template <class F>
void fromHostThread(F&& calls) {
    std::thread hostThread(std::forward<F>(calls));
    hostThread.join();
}

bool isPuzzleScreen(const eng::Scene* scene) {
    if (!scene) return false;
    for (eng::Node* child : scene->getChildren())
        if (dynamic_cast<GameScene*>(child)) return true;
    return false;
}

int invitationDialogs(const eng::Scene* scene) {
    int n = 0;
    for (eng::Node* child : scene->getChildren())
        if (child->getTag() == Adapter::kInviteTag && dynamic_cast<ChoicePopup*>(child)) ++n;
    return n;
}

class HostMatchCalls : public matchtest::MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        // The invitation dialog is drawn from the atlas.
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist");
        ASSERT_TRUE(harness().bootScene(eng::Scene::create()));
        host_entry::attachEngineThread();
    }
};

TEST_F(HostMatchCalls, InvitationOpensOneDialogAtTheNextFrame) {
    eng::Scene* menu = harness().runningScene();
    fromHostThread([] { host_entry::receiveChar(18, "Ann"); });
    EXPECT_EQ(invitationDialogs(menu), 0) << "no screen work inside the host's call";
    harness().step();
    ASSERT_EQ(invitationDialogs(menu), 1);
    eng::Node* first = menu->getChildByTag(Adapter::kInviteTag);
    EXPECT_EQ(first->getLocalZOrder(), 100);
    EXPECT_STREQ(game->getInviterName(), "Ann");
    EXPECT_STREQ(game->getEnemyName(), "Ann");

    // A second invitation while the first is still asked about replaces it.
    fromHostThread([] { host_entry::receiveChar(18, "Bob"); });
    harness().step();
    EXPECT_EQ(invitationDialogs(menu), 1);
    EXPECT_NE(menu->getChildByTag(Adapter::kInviteTag), first);
    EXPECT_STREQ(game->getInviterName(), "Bob");
    EXPECT_EQ(harness().runningScene(), menu);
}

TEST_F(HostMatchCalls, InvitationDuringAMatchKeepsTheOpponentAndShowsNothing) {
    game->setNetwork(true);
    game->setEnemyName("Rival");
    fromHostThread([] { host_entry::receiveChar(18, "Stranger"); });
    harness().step(2);
    EXPECT_EQ(invitationDialogs(harness().runningScene()), 0);
    EXPECT_STREQ(game->getEnemyName(), "Rival");
    EXPECT_STREQ(game->getInviterName(), "Stranger");
}

TEST_F(HostMatchCalls, MatchStartResetsTheMatchFieldsThenOpensThePuzzleScreen) {
    eng::Scene* menu = harness().runningScene();
    game->setWin(true);
    game->setGameFinish(true);
    game->setEnemyStep(2);
    const unsigned char old[4] = {1, 2, 3, 4};
    game->setStatus(old);
    game->setGameMode(3);
    fromHostThread([] {
        host_entry::receiveChar(24, "Rival");
        host_entry::receiveChar(25, "JP");
        host_entry::receiveDataII(26, 12);
        host_entry::receiveDataII(27, 4);
        host_entry::gameStart();
    });
    EXPECT_FALSE(game->isNetwork()) << "the match starts on the engine's thread";
    EXPECT_EQ(harness().runningScene(), menu);
    harness().step(2);
    EXPECT_TRUE(isPuzzleScreen(harness().runningScene()));
    EXPECT_TRUE(game->isNetwork());
    EXPECT_EQ(game->getEnemyStep(), 0);
    const unsigned char zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(game->getStatus(), zero, 4), 0);
    EXPECT_FALSE(game->isGameFinish());
    EXPECT_FALSE(game->isWin());
    EXPECT_EQ(game->getGameMode(), 0);
    // The opponent's data came before the start, in the same queue, so it is all there.
    EXPECT_STREQ(game->getEnemyName(), "Rival");
    EXPECT_STREQ(game->getEnemyNationalCode(), "JP");
    EXPECT_EQ(game->getEnemyWinCount(), 12);
    EXPECT_EQ(game->getEnemyLoseCount(), 4);
}

TEST_F(HostMatchCalls, TheTermsScreenIsNeverCoveredNorReplaced) {
    eng::Scene* terms = AgreeLayer::scene();
    ASSERT_NE(terms, nullptr);
    eng::Director::getInstance()->replaceScene(terms);
    harness().step();
    ASSERT_EQ(harness().runningScene(), terms);
    host_entry::receiveChar(18, "Ann");
    host_entry::gameStart();
    harness().step(3);
    EXPECT_EQ(harness().runningScene(), terms);
    EXPECT_EQ(invitationDialogs(terms), 0);
    EXPECT_FALSE(game->isNetwork());
}

TEST_F(HostMatchCalls, LeavingAMatchForgetsTheHostsReady) {
    host_entry::receive(7);
    EXPECT_TRUE(game->isReadyForStart());
    game->leaveMatch();
    EXPECT_FALSE(game->isReadyForStart());
    // Any screen that sends 22 (leaving) or 3 (asking for a rematch) has left.
    for (int code : {22, 3}) {
        SCOPED_TRACE(code);
        host_entry::receive(7);
        Adapter::getInstance()->send(code);
        EXPECT_FALSE(game->isReadyForStart());
    }
    Adapter::getInstance()->send(7);
    host_entry::receive(7);
    EXPECT_TRUE(game->isReadyForStart());
}

class NoSceneYet : public matchtest::MatchTest {};

TEST_F(NoSceneYet, HostScreenWorkIsDropped) {
    ASSERT_EQ(harness().runningScene(), nullptr);
    Adapter::getInstance()->gameStart(0);
    Adapter::getInstance()->showInvitePopup(0);
    EXPECT_EQ(harness().runningScene(), nullptr);
    EXPECT_FALSE(game->isNetwork());
    // A start that was dropped is not remembered for the first scene.
    ASSERT_TRUE(harness().bootScene(eng::Scene::create()));
    harness().step(2);
    EXPECT_FALSE(isPuzzleScreen(harness().runningScene()));
}

}  // namespace

namespace {

class InvitationAnswers : public matchtest::MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist");
        ASSERT_TRUE(harness().bootScene(eng::Scene::create()));
    }
    bool acceptSent() const {
        for (int code : host.codes())
            if (code == 19) return true;
        return false;
    }
};

TEST_F(InvitationAnswers, NoOnlyClosesTheDialogAndYesAccepts) {
    eng::Scene* menu = harness().runningScene();
    host_entry::receiveChar(18, "Ann");
    harness().step();
    ASSERT_EQ(invitationDialogs(menu), 1);
    harness().tap(160, 80);  // no
    harness().step();
    EXPECT_EQ(invitationDialogs(menu), 0);
    EXPECT_FALSE(acceptSent());
    EXPECT_FALSE(game->isNetwork());

    host_entry::receiveChar(18, "Ann");
    harness().step();
    harness().tap(320, 80);  // yes
    harness().step();
    EXPECT_TRUE(acceptSent());
    EXPECT_TRUE(game->isNetwork());
    EXPECT_EQ(host_entry::getMapLevel(), 500);
    EXPECT_EQ(invitationDialogs(menu), 0);
    // Being joined, a match takes no further invitation.
    host_entry::receiveChar(18, "Bob");
    harness().step(2);
    EXPECT_EQ(invitationDialogs(menu), 0);
}

}  // namespace

namespace {

// A whole match as the host sees it, the host's side scripted: invitation, set-up, start,
// ready, play, the opponent's last round, and a rematch.
class WholeMatch : public matchtest::MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist");
        ASSERT_TRUE(harness().bootScene(eng::Scene::create()));
        host_entry::attachEngineThread();
    }
    GameScene* matchScreen() {
        return static_cast<GameScene*>(harness().findNode([](const eng::Node* n) {
            auto* gs = dynamic_cast<const GameScene*>(n);
            return gs && gs->isMatch();
        }));
    }
    std::vector<int> codesSince(std::size_t from) const {
        std::vector<int> all = host.codes();
        return {all.begin() + std::ptrdiff_t(std::min(from, all.size())), all.end()};
    }
    static bool has(const std::vector<int>& codes, int code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
};

TEST_F(WholeMatch, FromTheInvitationToTheRematch) {
    host_entry::receiveChar(18, "Rival");
    harness().step();
    harness().tap(320, 80);  // yes
    harness().step();
    ASSERT_TRUE(has(host.codes(), 19));

    fromHostThread([] {
        host_entry::receiveChar(24, "Rival");
        host_entry::receiveChar(25, "JP");
        host_entry::receiveDataII(26, 4);
        host_entry::receiveDataII(27, 2);
        host_entry::gameStart();
    });
    harness().step(2);
    GameScene* gs = matchScreen();
    ASSERT_NE(gs, nullptr);
    ASSERT_NE(gs->getChildByTag(GameScene::kTagVersus), nullptr);
    std::size_t mark = host.codes().size();

    // The host's ready comes early; the screen still says its own at 4.5 s, then closes.
    host_entry::receive(7);
    harness().advance(4.0);
    EXPECT_FALSE(has(codesSince(mark), 7));
    EXPECT_NE(gs->getChildByTag(GameScene::kTagVersus), nullptr);
    harness().advance(0.6);
    EXPECT_TRUE(has(codesSince(mark), 7));
    EXPECT_EQ(gs->getChildByTag(GameScene::kTagVersus), nullptr);
    EXPECT_TRUE(has(codesSince(mark), 6)) << "snapshots went out from the start";

    // The opponent's progress and its last round: a loss on the result popup within a second.
    for (int rounds = 1; rounds <= 3; ++rounds) {
        host_entry::receiveDataII(9, rounds);
        harness().advance(0.5);
        EXPECT_EQ(gs->matchStrip().shownOpponentRounds(), rounds);
    }
    host_entry::receive(4);
    harness().advance(1.05);
    ASSERT_NE(gs->getChildByTag(GameScene::kTagResult), nullptr);
    EXPECT_FALSE(game->isWin());
    // A late host word changes nothing on the popup.
    host_entry::receive(2);
    harness().advance(1.0);

    // Rematch: asked with 3, started by the host with gameStart; the new versus screen waits
    // for a new ready, whatever the last match left.
    mark = host.codes().size();
    harness().advance(1.5);  // the result's buttons come in
    harness().tap(340, 145);
    harness().step();
    ASSERT_TRUE(has(codesSince(mark), 3));
    host_entry::receive(7);  // a stray ready of the match just played
    host_entry::gameStart();
    harness().step(2);
    GameScene* again = matchScreen();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, gs);
    EXPECT_FALSE(game->isGameFinish());
    EXPECT_EQ(game->getEnemyStep(), 0);
    harness().advance(4.6);
    EXPECT_NE(again->getChildByTag(GameScene::kTagVersus), nullptr)
        << "the stray ready must not start the rematch";
}

TEST_F(WholeMatch, AReadyRightAfterTheStartIsKeptForTheVersusScreen) {
    // The host may give the start and its ready back to back, before the next frame has
    // built the match screen: the versus screen still closes at 4.5 s.
    fromHostThread([] {
        host_entry::receiveChar(24, "Rival");
        host_entry::gameStart();
        host_entry::receive(7);
    });
    harness().step(2);
    GameScene* gs = matchScreen();
    ASSERT_NE(gs, nullptr);
    ASSERT_NE(gs->getChildByTag(GameScene::kTagVersus), nullptr);
    harness().advance(4.6);
    EXPECT_EQ(gs->getChildByTag(GameScene::kTagVersus), nullptr);
}

TEST_F(WholeMatch, AnOutcomeWhileTheVersusScreenIsUpShowsAtOnce) {
    // The host ends the match before the race began (the other side vanished): the one who
    // stays sees the result without waiting for a ready that will never come.
    struct Case {
        int code;
        bool win;
    };
    for (Case c : {Case{2, true}, Case{4, false}}) {
        SCOPED_TRACE(c.code);
        host_entry::gameStart();
        harness().step(2);
        GameScene* gs = matchScreen();
        ASSERT_NE(gs, nullptr);
        harness().advance(1.0);
        host_entry::receive(c.code);
        harness().advance(0.15);
        EXPECT_EQ(gs->getChildByTag(GameScene::kTagVersus), nullptr);
        harness().advance(1.0);
        ASSERT_NE(gs->getChildByTag(GameScene::kTagResult), nullptr);
        EXPECT_EQ(game->isWin(), c.win);
        // A ready that comes after the outcome is forgotten with the match.
        host_entry::receive(7);
        Adapter::getInstance()->send(22);
        EXPECT_FALSE(game->isReadyForStart());
    }
}

TEST_F(WholeMatch, RecordsAndRoundsFromTheHostAreKeptInRange) {
    struct Case {
        int code, value, kept;
    };
    const int most = PlayerInfo::kMaxRecord;
    const Case cases[] = {
        {26, 2147483647, most},
        {27, 2147483647, most},
        {26, -5, 0},
        {27, -2147483647 - 1, 0},
        {26, 12, 12},
        {9, 99, 3},
        {9, -1, 0},
        {9, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.value);
        host_entry::receiveDataII(c.code, c.value);
        int now = c.code == 26   ? game->getEnemyWinCount()
                  : c.code == 27 ? game->getEnemyLoseCount()
                                 : game->getEnemyStep();
        EXPECT_EQ(now, c.kept);
    }
    // The largest records win and lose once more without overflowing (the sanitized build
    // stops on an overflow).
    PlayerInfo* player = PlayerInfo::getInstance();
    player->load();  // as the launch does
    int wins = player->getWinCount();
    player->setWinCount(2147483647);
    EXPECT_EQ(player->getWinCount(), most);
    host_entry::receiveDataII(26, 2147483647);
    host_entry::receiveDataII(27, 2147483647);
    host_entry::gameStart();
    harness().step(2);
    GameScene* gs = matchScreen();
    ASSERT_NE(gs, nullptr);
    host_entry::receive(7);
    harness().advance(4.6);
    host_entry::receive(2);
    harness().advance(1.1);
    ASSERT_NE(gs->getChildByTag(GameScene::kTagResult), nullptr);
    EXPECT_EQ(player->getWinCount(), most);
    EXPECT_EQ(game->getEnemyLoseCount(), most);
    player->setWinCount(wins);
}

TEST_F(WholeMatch, EndCodesOutsideAMatchBringNoResult) {
    for (int code : {2, 4, 5, 23}) host_entry::receive(code);
    harness().advance(1.5);
    EXPECT_EQ(
        harness().findNode([](const eng::Node* n) { return n->getTag() == GameScene::kTagResult; }),
        nullptr);
    EXPECT_TRUE(game->isWin());
    EXPECT_FALSE(game->isGameFinish());
}

}  // namespace
