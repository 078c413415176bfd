// The phone's host: every message of the game goes to the static methods of the app's Java
// class "com/vantoro/utils/JNIManager", and the terms screen's three calls to
// "com/vantoro/util/AgreeManager". Class and method are looked up on every call and every
// local reference is released before it returns, so nothing is held between calls; a
// lookup that fails drops the message (a query answers false or an empty text).
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/bridge/AgreeLink.h"
#include "game/bridge/HostLink.h"

namespace host {

class JniHost : public tc::HostLink, public tc::AgreeLink {
public:
    static constexpr const char* kHostClass = "com/vantoro/utils/JNIManager";
    static constexpr const char* kAgreeClass = "com/vantoro/util/AgreeManager";

    // The class paths may be changed for tests (a missing class, for instance).
    explicit JniHost(JavaVM* vm, std::string hostClass = kHostClass,
                     std::string agreeClass = kAgreeClass);
    ~JniHost() override;

    // Makes this the game's host and the terms screen's link.
    void install();

    void sendData(int code) override;
    void sendData(int code, int first, int second) override;
    void sendData(int code, const char* text) override;
    void sendData(int code, const char* text, int value) override;
    void sendData(int code, const char* category, const char* action, const char* label) override;
    void sendData(int code, const unsigned char (&bytes)[4]) override;

    void ump_consentRequest() override;
    void ump_showPrivacyOptions() override;
    bool ump_getConsentOn() override;
    bool ump_getConsentProcessEnd() override;

    std::string agm_getDeviceLanguage() override;
    std::string agm_getPackageName() override;
    void agm_openUrl(const char* url) override;

    // The calling thread's JNI environment, attaching the thread (as a daemon) when the
    // engine runs on one the JVM has not seen; null without a JVM.
    JNIEnv* env() const;

private:
    JavaVM* vm_;
    std::string hostClass_;
    std::string agreeClass_;
};

// Java strings to and from the game's UTF-8; a null Java string is an empty text. New
// strings are local references the caller releases.
// At most `maxUnits` UTF-16 units of the text are read (a pair cut in two at the end is
// a replacement character).
std::string utf8FromJava(JNIEnv* env, jstring text, std::size_t maxUnits = SIZE_MAX);
jstring javaFromUtf8(JNIEnv* env, const char* text);

}  // namespace host
