#include "game/bridge/HostEntryPoints.h"

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/match/GameManager.h"
#include "game/persist/PlayerInfo.h"
#include "game/text/StringUtil.h"

namespace tc::host_entry {

namespace {

std::atomic<std::thread::id> engineThread{};

// Text fields and everything that saves or reloads tables belong to the engine's thread: run
// there at once, or queue for the start of the next frame. Before the app has attached a
// thread there is no frame loop to race with, so the call runs where it is.
void onEngineThread(std::function<void()> work) {
    std::thread::id engine = engineThread.load();
    if (engine == std::thread::id() || engine == std::this_thread::get_id()) {
        work();
        return;
    }
    eng::Director::getInstance()->getScheduler()->performFunctionInMainThread(std::move(work));
}

// Screen work always waits for the start of a frame on the engine's thread, never runs
// inside the host's call, even when the host calls on that thread.
void onNextFrame(std::function<void()> work) {
    eng::Director::getInstance()->getScheduler()->performFunctionInMainThread(std::move(work));
}

void takeInvitation(const std::string& inviter) {
    GameManager* game = GameManager::getInstance();
    game->setInviterName(inviter.c_str());
    // Outside a match the inviter is the coming opponent; during one, the opponent keeps
    // the name shown on the strip.
    if (!game->isNetwork()) game->setEnemyName(inviter.c_str());
    onNextFrame([] { Adapter::getInstance()->showInvitePopup(0); });
}

}  // namespace

void attachEngineThread() {
    engineThread = std::this_thread::get_id();
}

bool isOnEngineThread() {
    return engineThread.load() == std::this_thread::get_id();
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
            std::string inviter = text ? text : "";
            onEngineThread([inviter] { takeInvitation(inviter); });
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
            std::string cloud = text ? text : "";
            onEngineThread([cloud] { PlayerInfo::getInstance()->load_cloud(cloud.c_str()); });
            return;
        }
        default:
            return;
    }
    // The host's text lives only for this call.
    std::string copy = text ? text : "";
    onEngineThread([setter, copy] { (GameManager::getInstance()->*setter)(copy.c_str()); });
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
    onEngineThread([code] { PlayerInfo::getInstance()->callback_Achievement(code); });
}

std::string getStr(const char* key) {
    return StringUtil::Instance()->getText(key).value_or("");
}

int getMapLevel() {
    return PlayerInfo::getInstance()->getCurrentLevel();
}
int getMode() {
    return GameManager::getInstance()->getGameMode();
}
int getWinCount() {
    return PlayerInfo::getInstance()->getWinCount();
}
int getLoseCount() {
    return PlayerInfo::getInstance()->getLoseCount();
}
int getNetworkVersion() {
    return 0;
}

}  // namespace tc::host_entry
