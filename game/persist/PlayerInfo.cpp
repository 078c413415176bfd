/*
 * Keeps the player's record in memory between a load of the value store and the saves that follow.
 * load() has to run before the saving setters, because save() puts the whole record into the
 * store, defaults included. Clear levels and wins also pass through sendAchievement(), and the
 * host's confirmations come back through callback_Achievement(). Two things may happen ahead of
 * load(): confirmations wait in a list that load() merges, and the match record is read through a
 * separate peek. Each has its own mutex; the other plain fields have no lock.
 */
#include "game/persist/PlayerInfo.h"

#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "core/ProcessSingleton.h"
#include "game/persist/DataSaveManager.h"

namespace tc {

#ifndef TC_ACHIEVEMENT_IDS
#define TC_ACHIEVEMENT_IDS ""
#endif

namespace {

// Store ids (the files' meaning; they must never change).
constexpr int kIdHintItems = 0;
// Ids 1 to 6 are free for modes: 7 is the win count in the same int map, so a seventh mode would
// overwrite it.
constexpr int kIdFirstClearLevel = 1;  // mode m under m + 1
constexpr int kIdWinCount = 7;
constexpr int kIdLoseCount = 8;
constexpr int kIdFirstAchievement = 101;  // flag k under 100 + k
constexpr int kIdAttendanceDay = 201;
constexpr int kIdFacebookLikePopup = 203;
constexpr int kIdReviewPopup = 204;
constexpr int kIdSound = 205;
constexpr int kIdTipScreenCount = 206;
constexpr int kIdUseAgree = 207;
constexpr int kIdFirstTipShown = 208;  // modes 3, 4, 5
constexpr int kIdHintItemTime = 211;
constexpr int kIdAFK = 212;

constexpr int kFirstTipMode = 3;
constexpr int kNoTipCount = 99;
constexpr int kUnlockLevel = 10;
constexpr int kManyWins = 100;

// Codes 59..74 carry the confirmation flags 1..16.
bool isFlagCode(int code) {
    // The upper bound is exclusive: 59 + 16 = 75, so codes 75 and 76 have an identifier but no
    // flag.
    return code >= PlayerInfo::kFirstAchievementCode &&
           code < PlayerInfo::kFirstAchievementCode + PlayerInfo::kAchievementFlags;
}

}  // namespace

PlayerInfo* PlayerInfo::getInstance() {
    return singleton::Slot<PlayerInfo>::get(
        [] { return new PlayerInfo(DataSaveManager::Instance()); });
}

PlayerInfo::PlayerInfo(DataSaveManager* store) : store_(store) {
    // The deployment's list, in code order; a code the list leaves out has an empty id.
    std::string_view ids = TC_ACHIEVEMENT_IDS;
    // Each pass cuts one entry off the front: "a,,b" gives 59 "a", 60 an empty id and 61 "b". Once
    // the text is used up the remaining codes get empty ids, and entries past code 76 are ignored.
    for (std::string& id : achievementIds_) {
        std::size_t comma = ids.find(',');
        std::string_view one = ids.substr(0, comma);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
        id.assign(one);
        ids = comma == std::string_view::npos ? std::string_view() : ids.substr(comma + 1);
    }
}

void PlayerInfo::setClock(std::function<std::int64_t()> clock) {
    clock_ = std::move(clock);
}

std::int64_t PlayerInfo::now() const {
    return clock_ ? clock_() : static_cast<std::int64_t>(std::time(nullptr));
}

void PlayerInfo::setCurrentLevel(int level) {
    // There is no lower bound here: zero and negative levels are stored as given.
    currentLevel_ = std::min(level, kMaxLevel);
}

int PlayerInfo::getClearLevel(int mode) const {
    return mode >= 0 && mode < kModeCount ? clearLevels_[mode] : 0;
}

void PlayerInfo::setClearLevel(int mode, int level) {
    if (mode >= 0 && mode < kModeCount && level > clearLevels_[mode]) clearLevels_[mode] = level;
    // Runs even when the level was not raised or the mode is out of range, so each call repeats
    // the open reports and writes the files.
    sendAchievement();
    save();
}

void PlayerInfo::setHintItem(int delta) {
    // Summed in 64 bits so that a large delta cannot overflow before the clamp.
    std::int64_t wanted = std::int64_t{hintItem_} + delta;
    // Tests the unclamped sum: with 2 items and a delta of -3 it is -1, so the wait starts and 0
    // is stored. Taking from a count already at 0 starts the wait afresh.
    if (std::min<std::int64_t>(wanted, kMaxHintItems) <= 0) hintItemTime_ = now();
    hintItem_ = static_cast<int>(std::clamp<std::int64_t>(wanted, 0, kMaxHintItems));
    save();
}

std::int64_t PlayerInfo::getHintRechargeRemaining() const {
    // Emptied at second 1000, this gives 200 at second 1100 and -100 at 1400; callers must expect
    // negative values once the wait is over.
    return hintItemTime_ + kHintRechargeSeconds - now();
}

void PlayerInfo::setWinCount(int count) {
    winCount_ = std::clamp(count, 0, kMaxRecord);
    save();
    sendAchievement();
}

void PlayerInfo::setLoseCount(int count) {
    loseCount_ = std::clamp(count, 0, kMaxRecord);
    save();
}

void PlayerInfo::setAFK(bool away) {
    afk_ = away;
    save();
}

void PlayerInfo::setAttendanceDay(int day) {
    attendanceDay_ = day;
    save();
}

int PlayerInfo::getGameTipShownTime(int mode) const {
    // Mode 4 becomes slot 1; mode 2 becomes -1 and fails the range check below.
    int slot = mode - kFirstTipMode;
    return slot >= 0 && slot < static_cast<int>(tipShown_.size()) ? tipShown_[slot] : kNoTipCount;
}

void PlayerInfo::setGameTipShownTime(int mode) {
    int slot = mode - kFirstTipMode;
    if (slot >= 0 && slot < static_cast<int>(tipShown_.size())) ++tipShown_[slot];
    save();
}

void PlayerInfo::setTipScreenCount() {
    ++tipScreenCount_;
    save();
}

void PlayerInfo::setUseAgree() {
    useAgree_ = true;
    save();
}

void PlayerInfo::setSound(bool on) {
    sound_ = on;
    save();
}

bool PlayerInfo::isAchievementConfirmed(int flag) const {
    return flag >= 1 && flag <= kAchievementFlags && achievements_[flag - 1];
}

int PlayerInfo::storedWinCount() const {
    if (!recordLoaded_) {
        peekRecord();
        std::lock_guard<std::mutex> lock(peekMutex_);
        // load() may have finished since the first check, and peekRecord() then returns without
        // reading anything. Without this second check the caller could get the initial 0 instead
        // of the loaded count.
        if (!recordLoaded_) return peekedWins_;
    }
    return winCount_;
}

int PlayerInfo::storedLoseCount() const {
    if (!recordLoaded_) {
        peekRecord();
        std::lock_guard<std::mutex> lock(peekMutex_);
        if (!recordLoaded_) return peekedLosses_;
    }
    return loseCount_;
}

void PlayerInfo::peekRecord() const {
    std::lock_guard<std::mutex> lock(peekMutex_);
    if (peeked_ || recordLoaded_) return;
    // Set before reading, so the peek happens once: a failed read is not retried and leaves both
    // counts at 0.
    peeked_ = true;
    // A store of its own over the same folder: the record's own store belongs to the
    // engine's thread. The load below waits for this (the same lock), so the two never
    // settle the folder at once.
    std::string intPath = store_->pathOf(DataSaveManager::kIntFile);
    DataSaveManager peek(
        intPath.substr(0, intPath.size() - std::strlen(DataSaveManager::kIntFile)));
    peek.load();
    peekedWins_ = std::clamp(peek.getInt(kIdWinCount, 0), 0, kMaxRecord);
    peekedLosses_ = std::clamp(peek.getInt(kIdLoseCount, 0), 0, kMaxRecord);
}

bool PlayerInfo::load() {
    bool ok;
    {
        // Held for the store's read alone; a peek that already has the lock finishes first.
        std::lock_guard<std::mutex> lock(peekMutex_);
        ok = store_->load();
    }
    // The fallbacks below repeat the initial values of the members (2 hint items, day -1, sound
    // on), so a new player's record is the same before and after loading. Keep the two in step.
    const DataSaveManager& s = *store_;
    hintItemTime_ = s.getLong(kIdHintItemTime, 0);
    hintItem_ = s.getInt(kIdHintItems, 2);
    for (int m = 0; m < kModeCount; ++m) clearLevels_[m] = s.getInt(kIdFirstClearLevel + m, 0);
    for (std::size_t i = 0; i < tipShown_.size(); ++i)
        tipShown_[i] = s.getInt(kIdFirstTipShown + static_cast<int>(i), 0);
    attendanceDay_ = s.getInt(kIdAttendanceDay, -1);
    tipScreenCount_ = s.getInt(kIdTipScreenCount, 0);
    // Clamped because the file may hold any int, and adding a result to the record relies on the
    // kMaxRecord bound.
    winCount_ = std::clamp(s.getInt(kIdWinCount, 0), 0, kMaxRecord);
    loseCount_ = std::clamp(s.getInt(kIdLoseCount, 0), 0, kMaxRecord);
    facebookLikePopup_ = s.getBool(kIdFacebookLikePopup, false);
    reviewPopup_ = s.getBool(kIdReviewPopup, false);
    sound_ = s.getBool(kIdSound, true);
    useAgree_ = s.getBool(kIdUseAgree, false);
    afk_ = s.getBool(kIdAFK, false);
    for (int k = 0; k < kAchievementFlags; ++k)
        achievements_[k] = s.getBool(kIdFirstAchievement + k, false);

    bool waiting = false;
    {
        // Setting loaded_ and taking the waiting flags under one lock leaves no gap: a
        // confirmation either reaches the list before this block or sees loaded_ and sets its flag
        // itself. recordLoaded_ is set after the counts, so a reader that sees it true gets loaded
        // values.
        std::lock_guard<std::mutex> lock(waitingMutex_);
        loaded_ = true;
        recordLoaded_ = true;
        waiting = std::exchange(confirmationsWaiting_, false);
        for (int k = 0; k < kAchievementFlags; ++k)
            achievements_[k] = achievements_[k] || std::exchange(waitingFlags_[k], false);
    }
    progressKept_ = ok;
    // Done after the lock is released. The save replaces progressKept_ with its own result, while
    // the caller still gets the result of the load.
    if (waiting) save();
    return ok;
}

std::string PlayerInfo::progressFolder() const {
    return store_->folder();
}

bool PlayerInfo::save() {
    // Current level and play count are left out, so they start afresh with each launch. Calling
    // this before load() would do lasting harm: ids already in the store's memory win over what
    // the files hold.
    DataSaveManager& s = *store_;
    s.saveLong(kIdHintItemTime, hintItemTime_);
    s.saveInt(kIdHintItems, hintItem_);
    for (int m = 0; m < kModeCount; ++m) s.saveInt(kIdFirstClearLevel + m, clearLevels_[m]);
    for (std::size_t i = 0; i < tipShown_.size(); ++i)
        s.saveInt(kIdFirstTipShown + static_cast<int>(i), tipShown_[i]);
    s.saveInt(kIdAttendanceDay, attendanceDay_);
    s.saveInt(kIdTipScreenCount, tipScreenCount_);
    s.saveInt(kIdWinCount, winCount_);
    s.saveInt(kIdLoseCount, loseCount_);
    s.saveBool(kIdFacebookLikePopup, facebookLikePopup_);
    s.saveBool(kIdReviewPopup, reviewPopup_);
    s.saveBool(kIdSound, sound_);
    s.saveBool(kIdUseAgree, useAgree_);
    s.saveBool(kIdAFK, afk_);
    for (int k = 0; k < kAchievementFlags; ++k)
        s.saveBool(kIdFirstAchievement + k, achievements_[k]);
    bool ok = s.flush();
    progressKept_ = ok;
    return ok;
}

void PlayerInfo::setAchievementId(int code, const std::string& id) {
    if (code >= kFirstAchievementCode && code <= kLastAchievementCode)
        achievementIds_[code - kFirstAchievementCode] = id;
}

const std::string& PlayerInfo::getAchievementId(int code) const {
    static const std::string kNone;
    if (code < kFirstAchievementCode || code > kLastAchievementCode) return kNone;
    return achievementIds_[code - kFirstAchievementCode];
}

void PlayerInfo::sendAchievement() {
    // Both callbacks are required; with one of them missing nothing is reported.
    if (!report_.unlock || !report_.progress) return;
    auto unlock = [&](int code) { report_.unlock(code, getAchievementId(code).c_str()); };
    auto progress = [&](int code, int value) {
        report_.progress(code, getAchievementId(code).c_str(), value);
    };
    // Codes 59..74 carry confirmation flags 1..16 and stop once the host confirms them.
    auto open = [&](int code) { return !achievements_[code - kFirstAchievementCode]; };

    std::int64_t sum = 0;
    for (int m = 0; m < kModeCount; ++m) {
        // Each mode owns two codes: mode 2 has 63 (unlocked at level 10) and 64 (progress). At
        // clear level 12 it unlocks 63 and reports 12 for 64.
        int unlockCode = kFirstAchievementCode + 2 * m;
        if (clearLevels_[m] >= kUnlockLevel && open(unlockCode)) unlock(unlockCode);
        if (open(unlockCode + 1)) progress(unlockCode + 1, clearLevels_[m]);
        sum += clearLevels_[m];
    }
    // Loaded clear levels are not range checked, so the sum is kept in 64 bits and clamped to what
    // the report's int can carry.
    const int total = static_cast<int>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // One read of the atomic, so the thresholds and both progress reports use the same number.
    const int wins = winCount_;
    if (open(71)) progress(71, total);
    if (wins >= 1) {
        if (open(72)) unlock(72);
        if (wins >= kManyWins && open(73)) unlock(73);
    }
    if (open(74)) progress(74, wins);
    // Codes 75 and 76 have no flag, and open() would index past the 16 entries for them, so they
    // are sent on every call.
    progress(76, total);
    progress(75, wins);
}

void PlayerInfo::callback_Achievement(int code) {
    if (!isFlagCode(code)) return;
    const std::size_t flag = static_cast<std::size_t>(code - kFirstAchievementCode);
    {
        std::lock_guard<std::mutex> lock(waitingMutex_);
        // Checked under the lock load() uses to set loaded_, so a flag cannot be added to the list
        // after load() has emptied it.
        if (!loaded_) {
            waitingFlags_[flag] = true;
            confirmationsWaiting_ = true;
            return;
        }
    }
    if (achievements_[flag]) return;
    achievements_[flag] = true;
    saveSoon();
}

void PlayerInfo::saveSoon() {
    // Batches hold back just the saves asked for here; setters that call save() directly still
    // write at once.
    if (batches_ > 0) {
        batchSaveWanted_ = true;
        return;
    }
    save();
}

PlayerInfo::SaveBatch::SaveBatch(PlayerInfo* player) : player_(player) {
    if (player_) ++player_->batches_;
}

PlayerInfo::SaveBatch::~SaveBatch() {
    // Batches nest by count: closing the inner of two takes it from 2 to 1 and returns, and the
    // outer one reaches 0 and saves. The player must outlive the batch.
    if (!player_ || --player_->batches_ > 0) return;
    if (std::exchange(player_->batchSaveWanted_, false)) player_->save();
}

namespace {

// How deep the JSON text nests, counting brackets outside strings (and, conservatively, in
// comments), stopping as soon as `limit` is passed.
int nestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string. A backslash at the very
            // end moves past the text and ends the loop.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Stray closing brackets at depth 0 are ignored; a negative depth would hide later
            // nesting.
            --depth;
        }
    }
    return deepest;
}

}  // namespace

void PlayerInfo::load_cloud(const char* text) {
    // Cloud saves are not restored: the text is only checked to be readable. The reader
    // throws past its own nesting limit, and the game must never throw, so a text too big or
    // too deep is turned away before it is read.
    if (!text) return;
    // Looks at one byte more than allowed, so an endless text costs a bounded scan: 262144 bytes
    // pass, 262145 are refused.
    std::size_t length = strnlen(text, kMaxCloudTextBytes + 1);
    if (length > kMaxCloudTextBytes) return;
    std::string_view json(text, length);
    if (nestingDepth(json, kMaxCloudDepth) > kMaxCloudDepth) return;
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    // 128 against a checked depth of 64, so an accepted text stays below the limit at which the
    // reader throws.
    builder["stackLimit"] = kMaxCloudDepth * 2;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    reader->parse(json.data(), json.data() + json.size(), &root, &errors);
}

}  // namespace tc
