#include "game/match/HostEntryPoints.h"

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"
#include "game/match/GameManager.h"
#include "game/persist/PlayerInfo.h"
#include "game/text/StringUtil.h"

namespace host_entry {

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
        case 2:
        case 5:
        case 23:
            // A late end-of-match message must not bring up a result on another screen.
            if (!game->isNetwork()) return;
            game->setWin(true);
            game->setGameFinish(true);
            break;
        case 4:
            if (!game->isNetwork()) return;
            game->setWin(false);
            game->setGameFinish(true);
            break;
        case 7:
            game->setReadyForStart(true);
            break;
        case 10:
            game->setGoogleSignIn(true);
            break;
        case 11:
            game->setGoogleSignIn(false);
            break;
        case 58:
            game->setNeedTouchRestore(true);
            break;
        default:
            break;
    }
}

void receiveDataII(int code, int value) {
    GameManager* game = GameManager::getInstance();
    switch (code) {
        case 9:
            game->setEnemyStep(value);
            break;
        case 26:
            game->setEnemyWinCount(value);
            break;
        case 27:
            game->setEnemyLoseCount(value);
            break;
        default:
            break;
    }
}

void receiveChar(int code, const char* text) {
    void (GameManager::*setter)(const char*) = nullptr;
    switch (code) {
        case 18:  // the invitation dialog itself comes with the match screens
        case 24:
            setter = &GameManager::setEnemyName;
            break;
        case 25:
            setter = &GameManager::setEnemyNationalCode;
            break;
        case 52:
            setter = &GameManager::setMyNationalCode;
            break;
        case 53:
            setter = &GameManager::setMyLanguage;
            break;
        case 57:
            setter = &GameManager::setVersion;
            break;
        case 56: {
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

}  // namespace host_entry
