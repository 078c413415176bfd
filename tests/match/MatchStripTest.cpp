// The match strip: the snapshot layout and its examples, and the strip on a puzzle screen in
// a match (its set-up, the half-second exchange, the opponent's rounds and snapshots).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "MatchTestSupport.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/match/MatchSnapshot.h"
#include "game/puzzle/GameScene.h"

using namespace tc;

namespace {

using Bytes = std::array<std::uint8_t, 4>;
using Cells = std::set<std::pair<int, int>>;

// Membership in the set stands in for the board's covered test, so a case lists board coordinates,
// column first, and any cell not listed counts as uncovered.
Bytes snapshotOf(const Cells& covered) {
    return snapshot::encode([&](int c, int r) { return covered.count({c, r}) > 0; });
}

// The expected bytes follow bit = 6 * (r - 10) + (c - 3), counted from the top bit of the first
// byte. Cell (8, 14) gives 6 * 4 + 5 = 29, which is 0x04 in the fourth byte.
TEST(MatchSnapshot, LayoutOfTheFourBytes) {
    Cells row10, mini, outside;
    for (int c = 3; c <= 8; ++c) row10.insert({c, 10});
    for (int c = 3; c <= 8; ++c)
        for (int r = 10; r <= 14; ++r) mini.insert({c, r});
    // Everything on the 12 by 17 board that has no bit. In row 15 only columns 3 and 4 are left
    // out, as they take bits 30 and 31; columns 5 to 8 would need bits past the 32 there are.
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 17; ++r)
            if (c < 3 || c > 8 || r < 10 || r > 15 || (r == 15 && c > 4)) outside.insert({c, r});
    struct Case {
        const char* what;
        Cells covered;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty board", {}, {0x00, 0x00, 0x00, 0x00}},
        {"only (3, 10)", {{3, 10}}, {0x80, 0x00, 0x00, 0x00}},
        {"row 10", row10, {0xFC, 0x00, 0x00, 0x00}},
        {"the 30 mini cells", mini, {0xFF, 0xFF, 0xFF, 0xFC}},
        {"only (8, 14): bit 29", {{8, 14}}, {0x00, 0x00, 0x00, 0x04}},
        {"(3, 15): bit 30, sent", {{3, 15}}, {0x00, 0x00, 0x00, 0x02}},
        {"(4, 15): bit 31, sent", {{4, 15}}, {0x00, 0x00, 0x00, 0x01}},
        {"(5, 11): bit 8, the top of the second byte", {{5, 11}}, {0x00, 0x80, 0x00, 0x00}},
        {"every cell outside", outside, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(snapshotOf(c.covered), c.bytes);
    }
}

TEST(MatchSnapshot, ReceivedBitsShowTheThirtyCellsOnly) {
    struct Case {
        Bytes bytes;
        int shown;
    };
    const Case cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF}, 30}, {{0xFF, 0xFF, 0xFF, 0xFC}, 30},
        {{0x00, 0x00, 0x00, 0x03}, 0},  // bits 30 and 31 change nothing
        {{0x80, 0x00, 0x00, 0x00}, 1},  {{0xFC, 0x00, 0x00, 0x00}, 6},
    };
    for (const Case& c : cases) {
        int shown = 0;
        // Six columns by five rows are asked for, so a full 32-bit snapshot still counts 30. Each
        // true answer adds one.
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 5; ++y) shown += snapshot::miniCellCovered(c.bytes.data(), x, y);
        EXPECT_EQ(shown, c.shown);
    }
    const Bytes one = {0x80, 0, 0, 0};
    EXPECT_TRUE(snapshot::miniCellCovered(one.data(), 0, 0));
    // x runs from 0 to 5 and y from 0 to 4. One past either end, or a null pointer, must read as
    // uncovered.
    EXPECT_FALSE(snapshot::miniCellCovered(one.data(), 6, 0));
    EXPECT_FALSE(snapshot::miniCellCovered(one.data(), 0, 5));
    EXPECT_FALSE(snapshot::miniCellCovered(nullptr, 0, 0));
    // The far corner: x = 5, y = 4 is bit 6 * 4 + 5 = 29, the last one that is shown.
    const Bytes last = {0, 0, 0, 0x04};
    EXPECT_TRUE(snapshot::miniCellCovered(last.data(), 5, 4));
}

class StripOnTheScreen : public matchtest::MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        // The match state has to be in place before the scene boots, since the screen is expected
        // to come up as a match with the rival's name. A failed ASSERT in here keeps the test body
        // from running.
        joinMatchWithRival();
        ASSERT_TRUE(harness().bootScene(GameScene::scene()));
        // A null result passes through the cast unchanged and is caught by the next check. The
        // pointer is borrowed from the running scene, not owned by the fixture.
        screen = static_cast<GameScene*>(harness().findNode(
            [](const eng::Node* n) { return dynamic_cast<const GameScene*>(n) != nullptr; }));
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->isMatch());
    }
    const MatchStrip& strip() const { return screen->matchStrip(); }
    int shownOpponentCells() const {
        int n = 0;
        // A missing sprite counts as hidden instead of being dereferenced.
        for (eng::Sprite* cell : strip().opponentMiniCells()) n += cell && cell->isVisible();
        return n;
    }
    // The last snapshot the screen sent.
    Bytes lastSent() const {
        // The loop runs on past earlier matches, so the latest message wins. With none sent the
        // result is four zero bytes, the same as for an empty board, so check the count as well.
        Bytes out{};
        for (const auto& m : host.messages())
            if (m.form == host::RecordingHost::Form::Bytes && m.code == 6)
                std::memcpy(out.data(), m.bytes.data(), 4);
        return out;
    }
    int snapshotsSent() const {
        int n = 0;
        for (int code : host.codes()) n += code == 6;
        return n;
    }
    GameScene* screen = nullptr;
};

TEST_F(StripOnTheScreen, BuildsBothSidesAndSendsSnapshotsFromTheStart) {
    EXPECT_EQ(strip().ownCursor()->getPosition(), eng::Vec2(37, 644));
    EXPECT_EQ(strip().opponentCursor()->getPosition(), eng::Vec2(443, 644));
    for (int c = 0; c < 6; ++c) {
        for (int r = 0; r < 5; ++r) {
            // The sprites are stored column by column, five to a column: c = 2, r = 3 is index 13,
            // expected at (32, 654) on the own side and (438, 654) on the opponent's.
            eng::Sprite* own = strip().ownMiniCells()[5 * c + r];
            eng::Sprite* other = strip().opponentMiniCells()[5 * c + r];
            ASSERT_NE(own, nullptr);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(own->getPosition(), eng::Vec2(10.0f * c + 12, 624.0f + 10 * r));
            EXPECT_EQ(other->getPosition(), eng::Vec2(418.0f + 10 * c, 624.0f + 10 * r));
            EXPECT_FALSE(other->isVisible());
        }
    }
    auto hasLabel = [this](const char* text) {
        return harness().findNode([text](const eng::Node* n) {
            auto* l = dynamic_cast<const eng::Label*>(n);
            return l && l->getString() == text;
        }) != nullptr;
    };
    EXPECT_TRUE(hasLabel("Me"));
    EXPECT_TRUE(hasLabel("Rival"));
    // The versus screen is up, and snapshots already go out every half second.
    EXPECT_NE(screen->getChildByTag(GameScene::kTagVersus), nullptr);
    // Drops what was sent during boot, so the count covers just the next 2.0 s: four ticks of 0.5
    // s.
    host.clear();
    harness().advance(2.0);
    EXPECT_EQ(snapshotsSent(), 4);
    // Built from the live board after the advance, so it matches the last snapshot sent only while
    // the covers have not changed since that tick.
    Bytes own = snapshotOf([this] {
        Cells covered;
        for (int c = 0; c < 12; ++c)
            for (int r = 0; r < 17; ++r)
                if (screen->cell(c, r).coverCount > 0) covered.insert({c, r});
        return covered;
    }());
    EXPECT_EQ(lastSent(), own);
    ASSERT_TRUE(harness().screenshot(harness().outputPath("match_strip.png")));
}

TEST_F(StripOnTheScreen, TheOpponentsSnapshotShowsAtTheNextTick) {
    const unsigned char all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    host_entry::receiveDataByteArray(42, all, 4);  // the code makes no difference
    harness().advance(0.5);
    EXPECT_EQ(shownOpponentCells(), 30);
    // Only the two spare bits are set. The new snapshot must replace the full one, taking the
    // shown cells from 30 to 0.
    const unsigned char spare[4] = {0x00, 0x00, 0x00, 0x03};
    host_entry::receiveDataByteArray(6, spare, 4);
    harness().advance(0.5);
    EXPECT_EQ(shownOpponentCells(), 0);
}

TEST_F(StripOnTheScreen, OpponentRoundsMoveTheStripForwardOnly) {
    // Row 10 alone would show six cells. It arrives before the round report and within the same
    // tick, so the zero count below proves that the report discards it.
    const unsigned char some[4] = {0xFC, 0, 0, 0};
    host_entry::receiveDataByteArray(6, some, 4);
    host_entry::receiveDataII(9, 1);
    harness().advance(0.5);
    EXPECT_EQ(strip().shownOpponentRounds(), 1);
    // One round moves the opponent's side 75 to the left: the cursor from 443 to 368, the first
    // cell from 418 to 343.
    EXPECT_EQ(strip().opponentCursor()->getPosition(), eng::Vec2(368, 644));
    EXPECT_EQ(strip().opponentMiniCells()[0]->getPosition(), eng::Vec2(343, 624));
    EXPECT_EQ(shownOpponentCells(), 0) << "the old round's snapshot is forgotten";
    const unsigned char zero[4] = {0, 0, 0, 0};
    // The stored status bytes must be cleared too; otherwise the old cells could come back at a
    // later tick.
    EXPECT_EQ(std::memcmp(game->getStatus(), zero, 4), 0);

    struct Step {
        int reported;
        int shown;
    };
    // Backwards and nonsense values change nothing; a jump stamps only the round shown; past
    // three is three.
    const Step steps[] = {{0, 1}, {-4, 1}, {1, 1}, {2, 2}, {1, 2}, {99, 3}, {2, 3}, {3, 3}};
    // The steps share one strip and their order matters: the first expects 1 because of the report
    // above, and each later one starts from the round the previous step left.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.reported);
        host_entry::receiveDataII(9, s.reported);
        harness().advance(0.5);
        EXPECT_EQ(strip().shownOpponentRounds(), s.shown);
    }
    // The strip never drew outside its three rounds.
    for (eng::Node* n : harness().findAll([](const eng::Node* n) {
             // This band of heights takes in the mini cells, at 624 to 664, and the cursors at
             // 644.
             return dynamic_cast<const eng::Sprite*>(n) && n->getPosition().y > 600 &&
                    n->getPosition().y < 680;
         }))
        EXPECT_GE(n->getPosition().x, 0) << "at " << n->getPosition().x;
}

}  // namespace
