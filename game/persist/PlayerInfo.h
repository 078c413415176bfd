// The player's progress and preferences: clear levels per mode, hint items and their
// recharge time, match record, prompts shown, sound switch and confirmed achievements.
// Loaded from the value store at launch and written back in full after every change.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "game/format/GameMode.h"

namespace tc {

class DataSaveManager;

class PlayerInfo {
public:
    static PlayerInfo* getInstance();

    // A record over another store (tests, tools). The game uses getInstance().
    explicit PlayerInfo(DataSaveManager* store);

    static constexpr int kModeCount = ::tc::kModeCount;
    static constexpr int kMaxLevel = kMostStages;
    static constexpr int kMaxHintItems = 5;
    static constexpr int kHintRechargeSeconds = 300;
    static constexpr int kAchievementFlags = 16;
    static constexpr int kFirstAchievementCode = 59;
    static constexpr int kLastAchievementCode = 76;
    // The largest match record kept (own or an opponent's): one below the largest int, so
    // adding a result to it never overflows.
    static constexpr int kMaxRecord = 2147483646;

    // --- progress --------------------------------------------------------------------
    int getCurrentLevel() const { return currentLevel_; }
    // Memory only; values above the last stage are stored as the last stage.
    void setCurrentLevel(int level);
    int getClearLevel(int mode) const;
    // Raises (never lowers) the mode's clear level, reports achievements and saves.
    void setClearLevel(int mode, int level);
    int getPlayCount() const { return playCount_; }
    void setPlayCount() { ++playCount_; }
    void resetPlayCount() { playCount_ = 0; }

    // --- hint items ------------------------------------------------------------------
    int getHintItem() const { return hintItem_; }
    // Adds `delta`, keeping the count within 0..5; the moment it falls to zero starts the
    // recharge wait. Saves.
    void setHintItem(int delta);
    std::int64_t getHintItemTime() const { return hintItemTime_; }
    void setHintItemTime() { hintItemTime_ = now(); }
    // Seconds until the recharge gives an item back (meaningful while the count is 0).
    std::int64_t getHintRechargeRemaining() const;

    // --- matches ---------------------------------------------------------------------
    int getWinCount() const { return winCount_; }
    // Kept within 0 and kMaxRecord (also what the files hold).
    void setWinCount(int count);
    int getLoseCount() const { return loseCount_; }
    // The record as the host may ask for it at any time, from any thread: before load()
    // (a host asking early) what the store holds, the record itself after.
    int storedWinCount() const;
    int storedLoseCount() const;
    void setLoseCount(int count);
    bool isAFK() const { return afk_; }
    void setAFK(bool away);

    // --- prompts, tips and settings --------------------------------------------------
    int getAttendanceDay() const { return attendanceDay_; }
    void setAttendanceDay(int day);
    bool isFacebookLikePopup() const { return facebookLikePopup_; }
    void setFacebookLikePopup(bool shown) { facebookLikePopup_ = shown; }
    bool isReviewPopup() const { return reviewPopup_; }
    void setReviewPopup(bool shown) { reviewPopup_ = shown; }
    // Modes 3, 4 and 5 count how often their tip was shown; other modes read 99.
    int getGameTipShownTime(int mode) const;
    void setGameTipShownTime(int mode);
    int getTipScreenCount() const { return tipScreenCount_; }
    void setTipScreenCount();
    bool isUseAgree() const { return useAgree_; }
    void setUseAgree();
    bool isSound() const { return sound_; }
    void setSound(bool on);
    bool isAchievementConfirmed(int flag) const;

    // --- store and host --------------------------------------------------------------
    // Reads the record from the store, then runs the host's confirmations that arrived
    // before it. False when a store file is there but could not be read (it is then never
    // written over).
    bool load();
    // Puts every stored field into the store and flushes it; false when a file could not
    // be written.
    bool save();
    // False since the last load or save that could not read or write the store: what the
    // player does now is not kept. The folder is where the store lives, to tell them.
    bool isProgressKept() const { return progressKept_; }
    std::string progressFolder() const;
    // Reports every achievement still open, with its progress, to the report below.
    void sendAchievement();
    // Where the reports go: the app points them at the host bridge; without one the record
    // reports nothing, which is all a record without a host can do.
    struct AchievementReport {
        std::function<void(int code, const char* id)> unlock;
        std::function<void(int code, const char* id, int value)> progress;
    };
    void setAchievementReport(AchievementReport report) { report_ = std::move(report); }
    // Before load() the confirmation waits for it: setting the flag now would be lost to
    // the load, and saving would write defaults over the stored progress. (The host is the
    // one caller that can come in before the launch has loaded.) A code that confirms
    // nothing new (out of range, a repeat) changes nothing and saves nothing.
    void callback_Achievement(int code);
    // The host's cloud text: read as JSON (comments allowed) and otherwise ignored. A text
    // longer than kMaxCloudTextBytes or nested deeper than kMaxCloudDepth is not read at all.
    void load_cloud(const char* text);
    static constexpr std::size_t kMaxCloudTextBytes = 256 * 1024;
    static constexpr int kMaxCloudDepth = 64;

    // While one is open, the saves the host's confirmations ask for wait, and one save is
    // made when it closes (a flood of confirmations in one frame writes the files once).
    class SaveBatch {
    public:
        explicit SaveBatch(PlayerInfo* player);
        ~SaveBatch();
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;

    private:
        PlayerInfo* player_;
    };

    // The games-service identifier of an achievement code (59..76): the build's
    // TC_ACHIEVEMENT_IDS setting unless a host replaces it.
    void setAchievementId(int code, const std::string& id);
    const std::string& getAchievementId(int code) const;

    // Wall-clock seconds since the epoch; tests put their own clock here.
    void setClock(std::function<std::int64_t()> clock);
    std::int64_t now() const;

private:
    DataSaveManager* store_;
    std::atomic<int> currentLevel_{1};
    std::array<int, kModeCount> clearLevels_{};
    bool sound_ = true;
    int hintItem_ = 2;
    int attendanceDay_ = -1;
    bool facebookLikePopup_ = false;
    bool reviewPopup_ = false;
    int tipScreenCount_ = 0;
    bool useAgree_ = false;
    int playCount_ = 0;
    // Read by the host's getters from its own thread.
    std::atomic<int> winCount_{0};
    std::atomic<int> loseCount_{0};
    bool afk_ = false;
    std::array<bool, kAchievementFlags> achievements_{};
    std::int64_t hintItemTime_ = 0;
    std::array<int, 3> tipShown_{};
    std::array<std::string, kLastAchievementCode - kFirstAchievementCode + 1> achievementIds_;
    std::function<std::int64_t()> clock_;
    AchievementReport report_;
    // Hosts may call in on their own thread before the launch has told the bridge which
    // thread is the engine's: the waiting list is the one thing they then share with it.
    std::mutex waitingMutex_;
    bool loaded_ = false;
    // What the store held when a host asked for the record before load(): {wins, losses}.
    mutable std::mutex peekMutex_;
    mutable bool peeked_ = false;
    mutable int peekedWins_ = 0, peekedLosses_ = 0;
    std::atomic<bool> recordLoaded_{false};
    void peekRecord() const;
    // Saves now, or when the open batch closes.
    void saveSoon();
    int batches_ = 0;
    bool batchSaveWanted_ = false;
    std::atomic<bool> progressKept_{true};
    bool confirmationsWaiting_ = false;
    std::array<bool, kAchievementFlags> waitingFlags_{};
};

}  // namespace tc
