// Test-only native methods of com.vantoro.tilecrafter.JvmEngine, linked into a copy of the
// core library for the JVM test: the game on the headless platform, its clock kept to wall
// time, on the Java thread that calls run(); a probe that makes the game send every message
// form and ask the consent and terms questions; and a dump of the game state, read on the
// engine's thread. (Source named .cc so the folder's test glob leaves it out.)
#include <jni.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "engine/asset/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"
#include "game/app/AppDelegate.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/AgreeLink.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/match/GameManager.h"
#include "game/persist/DataSaveManager.h"
#include "game/persist/PlayerInfo.h"
#include "host/jni/JniHost.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<bool> running{false};

std::mutex answerMutex;
std::condition_variable answerReady;
std::string answer;
std::uint64_t questionsAsked = 0;  // each question's number
std::uint64_t lastAnswered = 0;    // the number of the question `answer` answers

// Runs `work` on the engine's thread and waits (up to 60 s: a loaded machine may be slow,
// and the engine may be working through a flood of host calls) for the text it produces.
// An answer that comes after its asker gave up is never taken for a later question's.
template <class Work>
std::string askEngine(Work work) {
    std::uint64_t question;
    {
        std::lock_guard<std::mutex> lock(answerMutex);
        question = ++questionsAsked;
    }
    eng::Director::getInstance()->getScheduler()->performFunctionInMainThread([work, question] {
        std::string text = work();
        std::lock_guard<std::mutex> lock(answerMutex);
        answer = text;
        lastAnswered = question;
        answerReady.notify_all();
    });
    std::unique_lock<std::mutex> lock(answerMutex);
    if (!answerReady.wait_for(lock, std::chrono::seconds(60),
                              [question] { return lastAnswered == question; }))
        return "timeout";
    return answer;
}

std::string hex(const unsigned char* bytes) {
    char out[9];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3]);
    return out;
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_vantoro_tilecrafter_JvmEngine_run(JNIEnv* env, jclass,
                                                                   jstring assets, jstring writable,
                                                                   jdouble seconds) {
    plat::HeadlessOptions options;
    options.assetDir = host::utf8FromJava(env, assets);
    options.writableDir = host::utf8FromJava(env, writable);
    plat::HeadlessPlatform platform(options);
    tc::AppDelegate delegate;
    if (!platform.isReady() || !platform.launch(delegate)) return -1;
    running = true;
    auto start = std::chrono::steady_clock::now();
    while (!stopRequested && !eng::Director::getInstance()->isEnding()) {
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (wall > seconds) break;
        while (platform.now() < wall) platform.step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    running = false;
    return static_cast<jlong>(platform.framesStepped());
}

JNIEXPORT void JNICALL Java_com_vantoro_tilecrafter_JvmEngine_storeRecord(JNIEnv* env, jclass,
                                                                          jstring writable,
                                                                          jint wins, jint losses) {
    // What an earlier run left in the data folder, which the engine knows before the game
    // has launched.
    std::string folder = host::utf8FromJava(env, writable) + "/";
    eng::FileUtils::getInstance()->setWritablePath(folder);
    tc::DataSaveManager store(folder);
    store.saveInt(7, wins);
    store.saveInt(8, losses);
    store.flush();
}

JNIEXPORT jlong JNICALL Java_com_vantoro_tilecrafter_JvmEngine_droppedCalls(JNIEnv*, jclass) {
    return static_cast<jlong>(tc::host_entry::droppedCalls());
}

JNIEXPORT jboolean JNICALL Java_com_vantoro_tilecrafter_JvmEngine_isRunning(JNIEnv*, jclass) {
    return running ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_vantoro_tilecrafter_JvmEngine_stop(JNIEnv*, jclass) {
    stopRequested = true;
}

JNIEXPORT jstring JNICALL Java_com_vantoro_tilecrafter_JvmEngine_state(JNIEnv* env, jclass) {
    std::string text = askEngine([] {
        tc::GameManager* g = tc::GameManager::getInstance();
        tc::PlayerInfo* p = tc::PlayerInfo::getInstance();
        return std::string("network=") + (g->isNetwork() ? "1" : "0") +
               " win=" + (g->isWin() ? "1" : "0") + " finished=" + (g->isGameFinish() ? "1" : "0") +
               " ready=" + (g->isReadyForStart() ? "1" : "0") +
               " mode=" + std::to_string(g->getGameMode()) +
               " step=" + std::to_string(g->getEnemyStep()) +
               " wins=" + std::to_string(g->getEnemyWinCount()) +
               " losses=" + std::to_string(g->getEnemyLoseCount()) +
               " status=" + hex(g->getStatus()) + " country=" + g->getMyNationalCode() +
               " enemyCountry=" + g->getEnemyNationalCode() +
               " language=" + g->getMyLanguageCode() + " version=" + g->getVersion() +
               " confirmed61=" + (p->isAchievementConfirmed(3) ? "1" : "0") +
               " level=" + std::to_string(p->getCurrentLevel()) + " enemy=" + g->getEnemyName() +
               "|inviter=" + g->getInviterName();
    });
    return host::javaFromUtf8(env, text.c_str());
}

JNIEXPORT jstring JNICALL Java_com_vantoro_tilecrafter_JvmEngine_sendEveryForm(JNIEnv* env,
                                                                               jclass) {
    std::string text = askEngine([] {
        tc::Adapter* a = tc::Adapter::getInstance();
        const unsigned char snapshot[5] = {0x80, 0x00, 0x00, 0x04, 0x77};
        a->send(7);
        a->send(9, 1, 0);
        a->send(33, "com.vantoro.tilecrafter");
        a->send(51, "SCREEN_MULTI");
        a->send(24, "Name \xF0\x9F\x8E\xB2 \xE2\x9C\xA8");
        a->send(60, "achievement_60", 3);
        a->send(50, "MAINMENU", "SELECT", "MODE_CLASSIC");
        a->send(6, snapshot);
        bool on = a->ump_getConsentOn();
        bool ended = a->ump_getConsentProcessEnd();
        a->ump_showPrivacyOptions();
        std::string language = tc::AgreeLink::deviceLanguage();
        std::string package = tc::AgreeLink::packageName();
        tc::AgreeLink::openUrl("https://policy.example/terms?game=com.vantoro.tilecrafter");
        return std::string("consentOn=") + (on ? "true" : "false") +
               " consentEnded=" + (ended ? "true" : "false") + " language=" + language +
               " package=" + package;
    });
    return host::javaFromUtf8(env, text.c_str());
}

}  // extern "C"
