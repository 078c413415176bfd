// The twelve native methods of "com/vantoro/utils/JNIManager" and the library's load hook,
// which makes the JNI host the game's host. Each entry point turns its Java arguments into
// the game's (UTF-8 texts, at most the 4 snapshot bytes) and calls the game's entry point.
#include <jni.h>

#include <string>

#include "game/bridge/HostEntryPoints.h"
#include "host/jni/JniHost.h"

namespace {

host::JniHost* loadedHost = nullptr;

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
    tc::host_entry::receive(code);
}

JNIEXPORT void JNICALL Java_com_vantoro_utils_JNIManager_receiveDataII(JNIEnv*, jclass, jint code,
                                                                       jint value) {
    tc::host_entry::receiveDataII(code, value);
}

JNIEXPORT void JNICALL Java_com_vantoro_utils_JNIManager_receiveChar(JNIEnv* env, jclass, jint code,
                                                                     jstring text) {
    std::string utf8 = host::utf8FromJava(env, text);
    tc::host_entry::receiveChar(code, utf8.c_str());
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
    tc::host_entry::receiveDataByteArray(code, reinterpret_cast<const unsigned char*>(bytes), 4);
}

JNIEXPORT void JNICALL Java_com_vantoro_utils_JNIManager_gameStart(JNIEnv*, jclass) {
    tc::host_entry::gameStart();
}

JNIEXPORT void JNICALL Java_com_vantoro_utils_JNIManager_callbackAchievement(JNIEnv*, jclass,
                                                                             jint code) {
    tc::host_entry::callbackAchievement(code);
}

JNIEXPORT jstring JNICALL Java_com_vantoro_utils_JNIManager_getStr(JNIEnv* env, jclass,
                                                                   jstring key) {
    std::string text = tc::host_entry::getStr(host::utf8FromJava(env, key).c_str());
    return host::javaFromUtf8(env, text.c_str());
}

JNIEXPORT jint JNICALL Java_com_vantoro_utils_JNIManager_getMapLevel(JNIEnv*, jclass) {
    return tc::host_entry::getMapLevel();
}

JNIEXPORT jint JNICALL Java_com_vantoro_utils_JNIManager_getMode(JNIEnv*, jclass) {
    return tc::host_entry::getMode();
}

JNIEXPORT jint JNICALL Java_com_vantoro_utils_JNIManager_getWinCount(JNIEnv*, jclass) {
    return tc::host_entry::getWinCount();
}

JNIEXPORT jint JNICALL Java_com_vantoro_utils_JNIManager_getLoseCount(JNIEnv*, jclass) {
    return tc::host_entry::getLoseCount();
}

JNIEXPORT jint JNICALL Java_com_vantoro_utils_JNIManager_getNetworkVersion(JNIEnv*, jclass) {
    return tc::host_entry::getNetworkVersion();
}

}  // extern "C"
