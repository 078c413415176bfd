// The twelve native methods of "com/vantoro/utils/JNIManager" and the library's load hook,
// which makes the JNI host the game's host. Each entry point turns its Java arguments into
// the game's (UTF-8 texts no longer than the game takes, at most the 4 snapshot bytes) and
// calls the game's entry point. A C++ exception that reached the JVM would end the whole
// app, so none leaves an entry point: whatever throws below is dropped with its call.
#include <jni.h>

#include <string>
#include <utility>

#include "game/bridge/HostEntryPoints.h"
#include "game/bridge/MessageCodes.h"
#include "game/persist/PlayerInfo.h"
#include "host/jni/JniHost.h"

namespace {

host::JniHost* loadedHost = nullptr;

// Runs one entry point's work; anything thrown ends there and the call answers `fallback`.
template <class Work, class Result = decltype(std::declval<Work>()())>
Result guarded(Work work, Result fallback = Result()) noexcept {
    try {
        return work();
    } catch (...) {
        return fallback;
    }
}
template <class Work>
void guardedVoid(Work work) noexcept {
    try {
        work();
    } catch (...) {
    }
}

// UTF-16 units worth reading of a host text: a field's text, or the cloud text, and one
// more, so that a text over the limit is still seen to be over it.
constexpr std::size_t kFieldUnits = tc::host_entry::kMaxFieldTextBytes + 1;
constexpr std::size_t kCloudUnits = tc::PlayerInfo::kMaxCloudTextBytes + 1;
constexpr int kCloudCode = tc::msg::in::kCloudText;

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    // One per process, for as long as the library stays loaded.
    static host::JniHost jniHost(vm);
    loadedHost = &jniHost;
    loadedHost->install();
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_com_vantoro_utils_JNIManager_receive(JNIEnv*, jclass, jint code) {
    guardedVoid([&] { tc::host_entry::receive(code); });
}

JNIEXPORT void JNICALL Java_com_vantoro_utils_JNIManager_receiveDataII(JNIEnv*, jclass, jint code,
                                                                       jint value) {
    guardedVoid([&] { tc::host_entry::receiveDataII(code, value); });
}

JNIEXPORT void JNICALL Java_com_vantoro_utils_JNIManager_receiveChar(JNIEnv* env, jclass, jint code,
                                                                     jstring text) {
    guardedVoid([&] {
        std::string utf8 =
            host::utf8FromJava(env, text, code == kCloudCode ? kCloudUnits : kFieldUnits);
        tc::host_entry::receiveChar(code, utf8.c_str());
    });
}

JNIEXPORT void JNICALL Java_com_vantoro_utils_JNIManager_receiveDataByteArray(JNIEnv* env, jclass,
                                                                              jint code,
                                                                              jbyteArray data) {
    if (!data) return;
    jsize length = env->GetArrayLength(data);
    if (length < 4) return;
    jbyte bytes[4];
    env->GetByteArrayRegion(data, 0, 4, bytes);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return;
    }
    guardedVoid([&] {
        tc::host_entry::receiveDataByteArray(code, reinterpret_cast<const unsigned char*>(bytes),
                                             4);
    });
}

JNIEXPORT void JNICALL Java_com_vantoro_utils_JNIManager_gameStart(JNIEnv*, jclass) {
    guardedVoid([] { tc::host_entry::gameStart(); });
}

JNIEXPORT void JNICALL Java_com_vantoro_utils_JNIManager_callbackAchievement(JNIEnv*, jclass,
                                                                             jint code) {
    guardedVoid([&] { tc::host_entry::callbackAchievement(code); });
}

JNIEXPORT jstring JNICALL Java_com_vantoro_utils_JNIManager_getStr(JNIEnv* env, jclass,
                                                                   jstring key) {
    return guarded(
        [&] {
            std::string text =
                tc::host_entry::getStr(host::utf8FromJava(env, key, kFieldUnits).c_str());
            return host::javaFromUtf8(env, text.c_str());
        },
        jstring(nullptr));
}

JNIEXPORT jint JNICALL Java_com_vantoro_utils_JNIManager_getMapLevel(JNIEnv*, jclass) {
    return guarded([] { return jint(tc::host_entry::getMapLevel()); }, jint(0));
}

JNIEXPORT jint JNICALL Java_com_vantoro_utils_JNIManager_getMode(JNIEnv*, jclass) {
    return guarded([] { return jint(tc::host_entry::getMode()); }, jint(0));
}

JNIEXPORT jint JNICALL Java_com_vantoro_utils_JNIManager_getWinCount(JNIEnv*, jclass) {
    return guarded([] { return jint(tc::host_entry::getWinCount()); }, jint(0));
}

JNIEXPORT jint JNICALL Java_com_vantoro_utils_JNIManager_getLoseCount(JNIEnv*, jclass) {
    return guarded([] { return jint(tc::host_entry::getLoseCount()); }, jint(0));
}

JNIEXPORT jint JNICALL Java_com_vantoro_utils_JNIManager_getNetworkVersion(JNIEnv*, jclass) {
    return guarded([] { return jint(tc::host_entry::getNetworkVersion()); }, jint(0));
}

}  // extern "C"
