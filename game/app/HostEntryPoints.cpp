#include "game/bridge/HostEntryPoints.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "core/Utf8.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/persist/PlayerInfo.h"
#include "game/state/GameManager.h"
#include "game/text/StringUtil.h"

namespace tc::host_entry {

namespace {

std::atomic<std::thread::id> engineThread{};

// Host work waiting for the engine's thread: everything that touches text fields, tables,
// the progress or the screen. A host may call faster than frames come, or long before the
// first one, so the list is bounded: past either limit the oldest calls go, and a call too
// big to keep is not taken at all. The first loss is told once to whoever asked.
class PendingWork {
public:
    void push(std::function<void()> work, std::size_t bytes) {
        bool post = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (bytes > kMaxQueuedBytes) {
                noteDropLocked();
            } else {
                items_.push_back({std::move(work), bytes});
                bytes_ += bytes;
                while (items_.size() > kMaxQueuedCalls || bytes_ > kMaxQueuedBytes) {
                    bytes_ -= items_.front().bytes;
                    items_.pop_front();
                    noteDropLocked();
                }
            }
            // One drain at a time is waiting in the engine's queue; none before the launch,
            // whose attach runs what came early.
            if (attached_ && !drainPosted_ && !items_.empty()) post = drainPosted_ = true;
        }
        if (post)
            eng::Director::getInstance()->getScheduler()->performFunctionInMainThread(
                [this] { drain(); });
        tellDrop();
    }
    // On the engine's thread: runs what waits, in order; saves the confirmations ask for are
    // made once for the lot.
    void drain() {
        std::deque<Item> batch;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batch.swap(items_);
            bytes_ = 0;
            drainPosted_ = false;
        }
        PlayerInfo::SaveBatch saves(PlayerInfo::getInstance());
        for (Item& item : batch) item.work();
    }
    void attach() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            attached_ = true;
            drainPosted_ = false;
        }
        drain();
    }
    void discard() {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.clear();
        bytes_ = 0;
        drainPosted_ = false;
    }
    void setNotice(std::function<void(const std::string&)> notice) {
        std::lock_guard<std::mutex> lock(mutex_);
        notice_ = std::move(notice);
        told_ = false;
    }
    std::size_t dropped() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return dropped_;
    }

private:
    struct Item {
        std::function<void()> work;
        std::size_t bytes;
    };
    void noteDropLocked() { ++dropped_; }
    void tellDrop() {
        std::function<void(const std::string&)> notice;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (told_ || dropped_ == 0 || !notice_) return;
            told_ = true;
            notice = notice_;
        }
        notice(
            "the host called faster than the game could take its calls; the oldest were "
            "dropped");
    }

    mutable std::mutex mutex_;
    std::deque<Item> items_;
    std::size_t bytes_ = 0;
    std::size_t dropped_ = 0;
    bool attached_ = false;
    bool drainPosted_ = false;
    bool told_ = false;
    std::function<void(const std::string&)> notice_;
};

PendingWork& pending() {
    static PendingWork* work = new PendingWork();
    return *work;
}

// What a queued call costs besides its text.
constexpr std::size_t kCallBytes = 64;

// Text fields and everything that saves or reloads tables belong to the engine's thread: run
// there at once, or wait for it (the start of the next frame, or the launch).
void onEngineThread(std::function<void()> work, std::size_t textBytes = 0) {
    std::thread::id engine = engineThread.load();
    if (engine != std::thread::id() && engine == std::this_thread::get_id()) {
        work();
        return;
    }
    pending().push(std::move(work), kCallBytes + textBytes);
}

// Screen work always waits for the start of a frame on the engine's thread, never runs
// inside the host's call, even when the host calls on that thread.
void onNextFrame(std::function<void()> work) {
    pending().push(std::move(work), kCallBytes);
}

void takeInvitation(const std::string& inviter) {
    GameManager* game = GameManager::getInstance();
    game->setInviterName(inviter.c_str());
    // Outside a match the inviter is the coming opponent; during one, the opponent keeps
    // the name shown on the strip.
    if (!game->isNetwork()) game->setEnemyName(inviter.c_str());
    onNextFrame([] { Adapter::getInstance()->showInvitePopup(0); });
}

// The host's text, copied, at most `limit` bytes of it (cut at a character boundary).
std::string hostText(const char* text, std::size_t limit) {
    if (!text) return {};
    std::size_t n = utf8::fitLength(text, limit);
    return std::string(text, n);
}

}  // namespace

void attachEngineThread() {
    engineThread = std::this_thread::get_id();
    pending().attach();
}

bool isOnEngineThread() {
    return engineThread.load() == std::this_thread::get_id();
}

void discardQueuedWork() {
    pending().discard();
}

void setDroppedCallsNotice(std::function<void(const std::string&)> notice) {
    pending().setNotice(std::move(notice));
}

std::size_t droppedCalls() {
    return pending().dropped();
}

void receive(int code) {
    GameManager* game = GameManager::getInstance();
    switch (code) {
        case msg::in::kMatchWon:
        case msg::in::kMatchWonToo:
        case msg::in::kMatchWonAlso:
            // A late end-of-match message must not bring up a result on another screen.
            if (!game->isNetwork()) return;
            game->setWin(true);
            game->setGameFinish(true);
            break;
        case msg::in::kMatchLost:
            if (!game->isNetwork()) return;
            game->setWin(false);
            game->setGameFinish(true);
            break;
        case msg::in::kReadyForStart:
            game->setReadyForStart(true);
            break;
        case msg::in::kSignedIn:
            game->setGoogleSignIn(true);
            break;
        case msg::in::kSignedOut:
            game->setGoogleSignIn(false);
            break;
        case msg::in::kTouchRestore:
            game->setNeedTouchRestore(true);
            break;
        default:
            break;
    }
}

void receiveDataII(int code, int value) {
    GameManager* game = GameManager::getInstance();
    switch (code) {
        case msg::in::kEnemyRounds:
            game->setEnemyStep(value);
            break;
        case msg::in::kEnemyWinCount:
            game->setEnemyWinCount(value);
            break;
        case msg::in::kEnemyLoseCount:
            game->setEnemyLoseCount(value);
            break;
        default:
            break;
    }
}

void receiveChar(int code, const char* text) {
    void (GameManager::*setter)(const char*) = nullptr;
    switch (code) {
        case msg::in::kInvitation: {
            std::string inviter = hostText(text, kMaxFieldTextBytes);
            onEngineThread([inviter] { takeInvitation(inviter); }, inviter.size());
            return;
        }
        case msg::in::kEnemyName:
            setter = &GameManager::setEnemyName;
            break;
        case msg::in::kEnemyCountry:
            setter = &GameManager::setEnemyNationalCode;
            break;
        case msg::in::kMyCountry:
            setter = &GameManager::setMyNationalCode;
            break;
        case msg::in::kLanguage:
            setter = &GameManager::setMyLanguage;
            break;
        case msg::in::kVersion:
            setter = &GameManager::setVersion;
            break;
        case msg::in::kCloudText: {
            // Too long to be a saved record: not kept, not read.
            if (!text ||
                strnlen(text, PlayerInfo::kMaxCloudTextBytes + 1) > PlayerInfo::kMaxCloudTextBytes)
                return;
            std::string cloud = text;
            std::size_t bytes = cloud.size();
            onEngineThread([cloud] { PlayerInfo::getInstance()->load_cloud(cloud.c_str()); },
                           bytes);
            return;
        }
        default:
            return;
    }
    // The host's text lives only for this call; no field holds more than this of it.
    std::string copy = hostText(text, kMaxFieldTextBytes);
    std::size_t bytes = copy.size();
    onEngineThread([setter, copy] { (GameManager::getInstance()->*setter)(copy.c_str()); }, bytes);
}

void receiveDataByteArray(int code, const unsigned char* data, std::size_t length) {
    if (!data || length < 4) return;
    GameManager::getInstance()->setStatus(data);
}

void gameStart() {
    // A ready the host gave before this call belongs to a match that is over; one it gives
    // from now on is the new match's and must survive until the versus screen looks, even
    // when it comes before the screen is built.
    GameManager::getInstance()->leaveMatch();
    onNextFrame([] { Adapter::getInstance()->gameStart(0); });
}

void callbackAchievement(int code) {
    // A code that names no achievement changes nothing: not even a place in the queue.
    if (code < msg::out::kFirstAchievement || code > msg::out::kLastAchievement) return;
    onEngineThread([code] { PlayerInfo::getInstance()->callback_Achievement(code); });
}

std::string getStr(const char* key) {
    if (!key || strnlen(key, kMaxKeyBytes + 1) > kMaxKeyBytes) return {};
    return StringUtil::Instance()->getText(key).value_or("");
}

int getMapLevel() {
    return PlayerInfo::getInstance()->getCurrentLevel();
}
int getMode() {
    return GameManager::getInstance()->getGameMode();
}
int getWinCount() {
    return PlayerInfo::getInstance()->storedWinCount();
}
int getLoseCount() {
    return PlayerInfo::getInstance()->storedLoseCount();
}
int getNetworkVersion() {
    return 0;
}

}  // namespace tc::host_entry
