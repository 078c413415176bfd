/*
 * Draws both players' progress through a match's rounds and keeps it up to date. build comes
 * first: it creates the cursors and the two sets of live cells that the other methods then show,
 * hide or move, and it stores plain pointers to them, so the nodes must still exist when those
 * methods run. showOwn and showOpponent change only which live cells are visible, while moveOwnTo
 * and takeOverOpponent shift cursor and cells to another round. A sprite that could not be created
 * stays null and is skipped everywhere.
 */
#include "game/match/MatchStrip.h"

#include <algorithm>
#include <cstdio>

#include "engine/action/ActionEase.h"
#include "engine/action/ActionInterval.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/match/MatchSnapshot.h"
#include "game/sound/SoundManager.h"
#include "game/state/GameManager.h"

namespace tc {

namespace {

constexpr int kFrameZ = 3;
constexpr int kLiveZ = 5;
constexpr float kNameFontSize = 20;
constexpr float kCellStep = 10;
constexpr float kCellBottom = 624;

// Rounds are 75 apart and the cells are centred on the round's frame: in round 1 the columns run
// from x = 87 to 137, around ownRoundX(1) = 112, and the rows from 624 to 664, around kRoundY.
eng::Vec2 ownCell(int round, int c, int r) {
    return {75.0f * round + kCellStep * c + 12, kCellBottom + kCellStep * r};
}

// The opponent's rounds run leftwards from the right edge, but columns inside a board still run
// left to right, so the picture is not mirrored.
eng::Vec2 opponentCell(int round, int c, int r) {
    return {418 + kCellStep * c - 75.0f * round, kCellBottom + kCellStep * r};
}

// Three slow blinks over the round being played.
void blink(eng::Sprite* cursor) {
    if (!cursor) return;
    // An earlier blink may have been cut off in mid-fade, so the cursor is made fully opaque
    // before the new one starts. Each of the three passes takes 1.5 seconds and ends with the
    // cursor visible.
    cursor->stopAllActions();
    cursor->setOpacity(255);
    cursor->runAction(eng::Repeat::create(
        eng::Sequence::create(eng::FadeOut::create(0.5f), eng::FadeIn::create(0.5f),
                              eng::DelayTime::create(0.5f)),
        3));
}

// Returns null when the batch or the frame is missing; callers that keep the result must check it.
eng::Sprite* batchFrame(eng::SpriteBatch* batch, const char* frame, eng::Vec2 at, int z) {
    if (!batch) return nullptr;
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(frame);
    if (!sprite) return nullptr;
    sprite->setPosition(at);
    batch->addChild(sprite, z);
    return sprite;
}

// A flag is named by a country code from outside; one without a picture is left out.
void addFlag(eng::Node* screen, const char* country, eng::Vec2 at) {
    // The country code must not be null, since it is formatted with %s; an overlong one is cut to
    // fit the buffer.
    char path[32];
    std::snprintf(path, sizeof path, "flag/%s.png", country);
    if (eng::Sprite* flag = eng::Sprite::create(path)) {
        flag->setPosition(at);
        screen->addChild(flag, kFrameZ);
    }
}

}  // namespace

void MatchStrip::build(eng::Node* screen, eng::SpriteBatch* batch) {
    screen_ = screen;
    batch_ = batch;
    shownOpponentRounds_ = 0;
    GameManager* game = GameManager::getInstance();

    batchFrame(batch, "multi_box.png", {240, 700}, kFrameZ);
    for (int g = 0; g < kRounds; ++g) {
        char number[16];
        std::snprintf(number, sizeof number, "multi_%d.png", g + 1);
        for (float x : {ownRoundX(g), opponentRoundX(g)}) {
            batchFrame(batch, "multi_mini_bg.png", {x, kRoundY}, kFrameZ);
            batchFrame(batch, number, {x, kRoundY}, kFrameZ);
        }
    }
    if (screen) {
        if (eng::Label* me = eng::Label::createWithSystemFont("Me", "", kNameFontSize)) {
            me->setPosition(78, 692);
            screen->addChild(me, kFrameZ);
        }
        if (eng::Label* name =
                eng::Label::createWithSystemFont(game->getEnemyName(), "", kNameFontSize)) {
            name->setPosition(393, 692);
            screen->addChild(name, kFrameZ);
        }
        addFlag(screen, game->getMyNationalCode(), {196, 694});
        addFlag(screen, game->getEnemyNationalCode(), {279, 694});
    }
    for (int c = 0; c < snapshot::kMiniColumns; ++c) {
        for (int r = 0; r < snapshot::kMiniRows; ++r) {
            // The same column-first index, 5c + r, is used wherever these arrays are read. Live
            // cells start at round 0 and stay hidden until a board is shown.
            int i = snapshot::kMiniRows * c + r;
            ownMiniCells_[i] = batchFrame(batch, "multi_block.png", ownCell(0, c, r), kLiveZ);
            opponentMiniCells_[i] =
                batchFrame(batch, "multi_block.png", opponentCell(0, c, r), kLiveZ);
            for (eng::Sprite* cell : {ownMiniCells_[i], opponentMiniCells_[i]})
                if (cell) cell->setVisible(false);
        }
    }
    ownCursor_ = batchFrame(batch, "multi_cursor.png", {ownRoundX(0), kRoundY}, kLiveZ);
    opponentCursor_ = batchFrame(batch, "multi_cursor.png", {opponentRoundX(0), kRoundY}, kLiveZ);
    blink(ownCursor_);
    blink(opponentCursor_);
    SoundManager::Instance()->playSound(SOUND_LIST::NET_INTRO);
}

// Mini cell (0, 0) stands for grid cell (3, 10). The function passed in must not be empty, as
// calling an empty one throws.
void MatchStrip::showOwn(const std::function<bool(int column, int row)>& covered) {
    for (int c = 0; c < snapshot::kMiniColumns; ++c)
        for (int r = 0; r < snapshot::kMiniRows; ++r)
            if (eng::Sprite* cell = ownMiniCells_[snapshot::kMiniRows * c + r])
                cell->setVisible(covered(snapshot::kFirstColumn + c, snapshot::kFirstRow + r));
}

// Null bytes hide every cell, because miniCellCovered answers false for them.
void MatchStrip::showOpponent(const unsigned char* bytes) {
    for (int c = 0; c < snapshot::kMiniColumns; ++c)
        for (int r = 0; r < snapshot::kMiniRows; ++r)
            if (eng::Sprite* cell = opponentMiniCells_[snapshot::kMiniRows * c + r])
                cell->setVisible(snapshot::miniCellCovered(bytes, c, r));
}

// Only positions change here; which cells are visible stays as the last showOwn left it.
void MatchStrip::moveOwnTo(int clearedRounds) {
    int n = std::clamp(clearedRounds, 0, kRounds);
    if (ownCursor_) {
        ownCursor_->setPosition(ownRoundX(n), kRoundY);
        blink(ownCursor_);
    }
    for (int c = 0; c < snapshot::kMiniColumns; ++c)
        for (int r = 0; r < snapshot::kMiniRows; ++r)
            if (eng::Sprite* cell = ownMiniCells_[snapshot::kMiniRows * c + r])
                cell->setPosition(ownCell(n, c, r));
}

void MatchStrip::stampRound(int round, bool own) {
    eng::Vec2 at{own ? ownRoundX(round) : opponentRoundX(round), kRoundY};
    if (screen_) {
        if (eng::Sprite* mark = eng::Sprite::createWithSpriteFrameName("multi_clear.png")) {
            // The stamp starts large and transparent, then shrinks and fades in together over 0.4
            // seconds, slowly at first and fast at the end.
            mark->setPosition(at);
            mark->setScale(2.5f);
            mark->setOpacity(0);
            screen_->addChild(mark, kLiveZ);
            mark->runAction(eng::EaseIn::create(eng::Spawn::create(eng::ScaleTo::create(0.4f, 1.0f),
                                                                   eng::FadeTo::create(0.4f, 255)),
                                                5.0f));
            // The delay equals the animation's length, so the sound falls as the stamp lands. The
            // callback captures nothing and so does not depend on the strip.
            screen_->scheduleOnce(
                [](float) { SoundManager::Instance()->playSound(SOUND_LIST::CHECK); }, 0.4f,
                "opponentCheckSound");
        }
    }
    // These are new sprites that stay on the finished round, separate from the live cells, which
    // move on. All 30 are filled whatever the last snapshot showed.
    for (int c = 0; c < snapshot::kMiniColumns; ++c)
        for (int r = 0; r < snapshot::kMiniRows; ++r)
            batchFrame(batch_, "multi_block.png",
                       own ? ownCell(round, c, r) : opponentCell(round, c, r), kLiveZ);
}

bool MatchStrip::takeOverOpponent(int reportedRounds) {
    // The host passes the number on as it comes: a broken or hostile value must neither
    // draw outside the strip nor take back a round already stamped.
    int reported = std::clamp(reportedRounds, 0, kRounds);
    int s = shownOpponentRounds_;
    // A repeated or lower report ends here, so no round is stamped twice.
    if (s >= kRounds || reported <= s) return false;
    // Stamping must come before the count is updated, since s still names the round just finished.
    // With 1 shown and 2 reported, round 1 is stamped and the cursor goes to x = 443 - 150 = 293.
    stampRound(s, false);
    shownOpponentRounds_ = s = reported;
    // After the third round there is no next frame, so the cursor and live cells stay where they
    // are and the result is false.
    if (s < kRounds) {
        if (opponentCursor_) {
            opponentCursor_->setPosition(opponentRoundX(s), kRoundY);
            blink(opponentCursor_);
        }
        for (int c = 0; c < snapshot::kMiniColumns; ++c) {
            for (int r = 0; r < snapshot::kMiniRows; ++r) {
                if (eng::Sprite* cell = opponentMiniCells_[snapshot::kMiniRows * c + r]) {
                    cell->setPosition(opponentCell(s, c, r));
                    // The cells still show the finished round's cover, so they are hidden until
                    // the next showOpponent.
                    cell->setVisible(false);
                }
            }
        }
    }
    return s < kRounds;
}

}  // namespace tc
