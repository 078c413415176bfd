// Keyboard play on the puzzle screen: stages of every kind cleared with keys alone, and the
// keys held to the rules a drag obeys (edges, the drop test, popups, a touch taking over).
#include <string>
#include <vector>

#include "game/puzzle/KeyboardPlay.h"
#include "game/sound/SoundManager.h"
#include "tests/puzzle_screen/PuzzleSupport.h"

using namespace puzzle_test;
using eng::KeyCode;

namespace {

// What the sound manager was asked to play.
class EffectLog : public tc::SoundOutput {
public:
    void playMusic(const char*, bool) override {}
    void stopMusic() override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    void playEffect(const char* path, bool, float, float, float) override {
        effects.emplace_back(path);
    }
    void stopAllEffects() override {}
    int count(tc::SOUND_LIST::data effect) const {
        std::string name = tc::SoundManager::soundFileName(effect);
        int n = 0;
        for (const std::string& e : effects) n += e.find(name) != std::string::npos;
        return n;
    }
    std::vector<std::string> effects;
};

class KeyboardPlay : public PuzzleTest {
protected:
    void SetUp() override {
        PuzzleTest::SetUp();
        tc::SoundManager::Instance()->setOutput(&sounds);
    }
    void TearDown() override {
        tc::SoundManager::Instance()->setOutput(nullptr);
        PuzzleTest::TearDown();
    }
    void press(KeyCode key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            harness().pressKey(key);
            harness().step();
        }
    }
    // Tab until `slot` is the chosen piece (at most once round all the slots).
    bool chooseWithTab(tc::GameScene* gs, int slot) {
        for (int i = 0; i <= tc::GameScene::kSlots && gs->keyboard().chosen() != slot; ++i)
            press(KeyCode::Tab);
        return gs->keyboard().chosen() == slot;
    }
    // Arrows until the piece's pivot stands on `to`; false when the keys cannot get there.
    bool walk(tc::GameScene* gs, int slot, eng::Vec2 to) {
        const tc::BlockNode* p = gs->piece(slot);
        for (int presses = 0; presses < 60 && p->cellPos != to; ++presses) {
            eng::Vec2 at = p->cellPos;
            if (at.x != to.x) press(at.x < to.x ? KeyCode::Right : KeyCode::Left);
            if (p->cellPos == at && at.y != to.y) press(at.y < to.y ? KeyCode::Up : KeyCode::Down);
            if (p->cellPos == at) return false;
        }
        return p->cellPos == to;
    }
    EffectLog sounds;
};

}  // namespace

TEST_F(KeyboardPlay, ClearsStagesOfEveryKindWithKeysAlone) {
    struct Case {
        int mode, stage;
        bool byNumber;  // choose with the number keys, else with Tab
    };
    const Case cases[] = {{0, 1, true}, {1, 12, false}, {3, 4, true}, {4, 5, false}, {5, 6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " stage " << c.stage);
        tc::GameScene* gs = open(c.mode, c.stage);
        ASSERT_TRUE(gs);
        harness().step(5);
        sounds.effects.clear();
        int placed = 0, turns = 0;
        for (int slot = 0; slot < tc::GameScene::kSlots; ++slot) {
            const tc::BlockNode* p = gs->piece(slot);
            if (!p->isUsed() || p->fake) continue;
            if (c.byNumber && slot < 10) {
                press(slot == 9 ? KeyCode::Num0 : KeyCode(int(KeyCode::Num1) + slot));
                ASSERT_EQ(gs->keyboard().chosen(), slot);
            } else {
                ASSERT_TRUE(chooseWithTab(gs, slot));
            }
            // The chosen piece shows its outline.
            ASSERT_FALSE(p->borderList.empty());
            EXPECT_TRUE(p->borderList.at(0)->isVisible());
            for (int i = 0; i < 4 && p->rotation != 0; ++i, ++turns) press(KeyCode::R);
            ASSERT_EQ(p->rotation, 0);
            ASSERT_TRUE(walk(gs, slot, p->answerPos)) << "slot " << slot;
            EXPECT_TRUE(gs->keyboard().isHolding());
            press(slot % 2 ? KeyCode::Enter : KeyCode::Space);
            EXPECT_FALSE(gs->keyboard().isHolding());
            EXPECT_EQ(p->cellPos, p->answerPos);
            ++placed;
            if (gs->getChildByTag(tc::GameScene::kTagResult)) break;
        }
        if (tc::stage::modeTurnsPieces(c.mode)) {
            EXPECT_GT(turns, 0);
        }
        harness().step(70);  // the once-a-second clear test, for a last piece turned in place
        EXPECT_TRUE(gs->isBoardComplete());
        EXPECT_TRUE(gs->getChildByTag(tc::GameScene::kTagResult));
        EXPECT_EQ(tc::PlayerInfo::getInstance()->getClearLevel(c.mode), c.stage) << placed;
        EXPECT_EQ(sounds.count(tc::SOUND_LIST::DROP_BLOCK), placed);
        EXPECT_EQ(sounds.count(tc::SOUND_LIST::ROTATE_BLOCK), turns);
        // The extra piece of trick and fusion no longer lies about under the popup's buttons.
        int extras = 0;
        for (int slot = 0; slot < tc::GameScene::kSlots; ++slot) {
            if (!gs->piece(slot)->isUsed() || !gs->piece(slot)->fake) continue;
            ++extras;
            EXPECT_FALSE(gs->piece(slot)->isVisible());
            EXPECT_FALSE(gs->shadow(slot)->isVisible());
        }
        EXPECT_EQ(extras, tc::stage::modeHasFakePiece(c.mode) ? 1 : 0);
        // The result popup is up: the keys leave the board alone.
        eng::Vec2 before = gs->piece(0)->cellPos;
        press(KeyCode::Num1);
        press(KeyCode::Left);
        EXPECT_EQ(gs->piece(0)->cellPos, before);
    }
}

TEST_F(KeyboardPlay, KeysKeepTheDragsRules) {
    tc::GameScene* gs = open(0, 1);
    ASSERT_TRUE(gs);
    harness().step(5);
    // Two pieces: the second goes home, then the first is walked onto it and dropped there.
    std::vector<int> used;
    for (int slot = 0; slot < tc::GameScene::kSlots; ++slot)
        if (gs->piece(slot)->isUsed()) used.push_back(slot);
    ASSERT_GE(used.size(), 2u);
    const tc::BlockNode* first = gs->piece(used[0]);
    const tc::BlockNode* second = gs->piece(used[1]);
    ASSERT_TRUE(chooseWithTab(gs, used[1]));
    ASSERT_TRUE(walk(gs, used[1], second->answerPos));
    press(KeyCode::Enter);

    ASSERT_TRUE(chooseWithTab(gs, used[0]));
    // The outline moved with the choice.
    EXPECT_FALSE(second->borderList.at(0)->isVisible());
    EXPECT_TRUE(first->borderList.at(0)->isVisible());
    ASSERT_TRUE(walk(gs, used[0], second->answerPos));
    press(KeyCode::Space);
    // The drop test refused the covered cells: the piece lies where it last fitted, and no
    // cell is covered twice.
    EXPECT_NE(first->cellPos, second->answerPos);
    for (int c = 0; c < tc::GameScene::kColumns; ++c)
        for (int r = 0; r < tc::GameScene::kRows; ++r) EXPECT_LE(gs->cell(c, r).coverCount, 1);

    // The grid's edges stop the keys: every cell stays on a column, above the bottom row.
    ASSERT_TRUE(chooseWithTab(gs, used[0]));
    press(KeyCode::Left, 20);
    press(KeyCode::Down, 20);
    for (auto [column, row] : cellsOf(first)) {
        EXPECT_GE(column, 0);
        EXPECT_GE(row, 0);
    }
    EXPECT_TRUE(gs->keyboard().isHolding());

    // A touch takes over: the held piece is put down first, nothing stays lifted.
    harness().tap(centre(6, 16));
    harness().step(2);
    EXPECT_FALSE(gs->keyboard().isHolding());
    EXPECT_EQ(gs->keyboard().chosen(), tc::KeyboardPlay::kNone);
    EXPECT_FALSE(first->borderList.at(0)->isVisible());

    // R does nothing where pieces do not turn; H asks for a hint as the button does.
    int rotation = first->rotation;
    press(KeyCode::Num1);
    press(KeyCode::R);
    EXPECT_EQ(first->rotation, rotation);
    int items = tc::PlayerInfo::getInstance()->getHintItem();
    press(KeyCode::H);
    EXPECT_EQ(tc::PlayerInfo::getInstance()->getHintItem(), items - 1);
    EXPECT_FALSE(gs->hintImages().empty());
}

class KeyboardPlayUnderTip : public KeyboardPlay {
protected:
    bool tipsSeen() const override { return false; }
};

TEST_F(KeyboardPlayUnderTip, KeysWaitWhileAPopupCoversTheBoard) {
    tc::GameScene* gs = open(3, 1);
    ASSERT_TRUE(gs);
    harness().step(5);
    ASSERT_TRUE(gs->getChildByTag(tc::GameScene::kTagModeTip));
    press(KeyCode::Tab);
    press(KeyCode::Left);
    EXPECT_EQ(gs->keyboard().chosen(), tc::KeyboardPlay::kNone);
    EXPECT_FALSE(gs->keyboard().isHolding());
}
