/*
 * Carries the game's calls out to static methods of two Java classes, hostClass_ and agreeClass_.
 * A call gets the current thread's JNIEnv from env(), looks its method up afresh through a
 * StaticCall, converts its texts into references held by Local, and lets the destructors release
 * them. Whatever fails on the way is dropped: void calls do nothing, the others answer false or an
 * empty string. The two text conversions also serve the entry points that lead from Java into the
 * game. install() makes this object the current target of both links, and the destructor withdraws
 * it.
 */
#include "host/jni/JniHost.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "game/bridge/HostEntryPoints.h"
#include "host/jni/JniText.h"

namespace host {

namespace {

// One static method looked up for one call: the class reference is released when the call
// is over, and any Java exception from the lookup or the call is cleared, so a missing or
// failing host method never reaches the game.
class StaticCall {
public:
    // A null env, an unknown class or an unknown method all leave method_ null, which the bool
    // operator reports; the call methods may be used only after that test. Each failed lookup
    // clears its exception at once, because most JNI functions must not be called while one is
    // pending.
    StaticCall(JNIEnv* env, const std::string& className, const char* name, const char* signature)
        : env_(env) {
        if (!env_) return;
        cls_ = env_->FindClass(className.c_str());
        if (!cls_) {
            env_->ExceptionClear();
            return;
        }
        method_ = env_->GetStaticMethodID(cls_, name, signature);
        if (!method_) env_->ExceptionClear();
    }
    ~StaticCall() {
        if (!env_) return;
        if (env_->ExceptionCheck()) env_->ExceptionClear();
        // Local references are otherwise freed only when a native method returns to Java or the
        // thread detaches. A thread attached by env() does not return to Java, so they would pile
        // up there with every call.
        if (cls_) env_->DeleteLocalRef(cls_);
    }
    StaticCall(const StaticCall&) = delete;
    StaticCall& operator=(const StaticCall&) = delete;

    explicit operator bool() const { return method_ != nullptr; }
    JNIEnv* env() const { return env_; }

    // The arguments pass through C varargs, where nothing converts or checks them against the
    // signature. Callers therefore cast to the exact JNI types, such as jint.
    template <class... Args>
    void callVoid(Args... args) {
        env_->CallStaticVoidMethod(cls_, method_, args...);
    }
    bool callBoolean() {
        jboolean result = env_->CallStaticBooleanMethod(cls_, method_);
        // After an exception the returned value means nothing, so it counts as false; the
        // destructor clears the exception.
        if (env_->ExceptionCheck()) return false;
        return result == JNI_TRUE;
    }
    std::string callString() {
        jobject result = env_->CallStaticObjectMethod(cls_, method_);
        if (env_->ExceptionCheck() || !result) return {};
        // The cast holds only because callers look the method up with a signature that returns a
        // String.
        std::string text = utf8FromJava(env_, static_cast<jstring>(result));
        env_->DeleteLocalRef(result);
        return text;
    }

private:
    JNIEnv* env_;
    jclass cls_ = nullptr;
    jmethodID method_ = nullptr;
};

// A local reference released at the end of the scope.
class Local {
public:
    Local(JNIEnv* env, jobject ref) : env_(env), ref_(ref) {}
    // May run while an exception from the call is still pending, as a Local dies before the
    // StaticCall declared ahead of it. DeleteLocalRef is one of the few JNI functions allowed
    // then.
    ~Local() {
        if (ref_) env_->DeleteLocalRef(ref_);
    }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
    jobject get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    JNIEnv* env_;
    jobject ref_;
};

constexpr const char* kSendData = "sendData";

}  // namespace

// maxUnits counts UTF-16 units, not bytes, so the UTF-8 result can be longer than that number. A
// null or empty text and a failed copy all give an empty string.
std::string utf8FromJava(JNIEnv* env, jstring text, std::size_t maxUnits) {
    if (!env || !text) return {};
    jsize length = env->GetStringLength(text);
    if (length <= 0) return {};
    std::size_t units = std::min<std::size_t>(std::size_t(length), maxUnits);
    // Only the part the game can use is copied out of the JVM.
    std::u16string chars(units, u'\0');
    env->GetStringRegion(text, 0, jsize(units), reinterpret_cast<jchar*>(chars.data()));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return {};
    }
    return jnitext::utf8FromUtf16(chars.data(), chars.size());
}

// Goes through UTF-16 because NewStringUTF expects Java's modified UTF-8, which writes characters
// above U+FFFF differently. The result is a local reference the caller must release, or null with
// the exception already cleared.
jstring javaFromUtf8(JNIEnv* env, const char* text) {
    std::u16string units = jnitext::utf16FromUtf8(text);
    jstring out = env->NewString(reinterpret_cast<const jchar*>(units.data()), jsize(units.size()));
    if (!out) env->ExceptionClear();
    return out;
}

JniHost::JniHost(JavaVM* vm, std::string hostClass, std::string agreeClass)
    : vm_(vm), hostClass_(std::move(hostClass)), agreeClass_(std::move(agreeClass)) {}

JniHost::~JniHost() {
    // Each link is withdrawn only if it still points here, so a host installed later stays in
    // place.
    if (tc::HostLink::current() == this) tc::HostLink::install(nullptr);
    if (tc::AgreeLink::current() == this) tc::AgreeLink::install(nullptr);
}

// The notice's lambda captures nothing, so unlike the two links it does not depend on this
// object's lifetime.
void JniHost::install() {
    tc::HostLink::install(this);
    tc::AgreeLink::install(this);
    // The game writes no log; the host says it once when a flood of calls had to be cut.
    tc::host_entry::setDroppedCallsNotice(
        [](const std::string& text) { std::fprintf(stderr, "tilecrafter: %s\n", text.c_str()); });
}

// A JNIEnv belongs to one thread, so it is asked for on each call and must not be stored.
JNIEnv* JniHost::env() const {
    if (!vm_) return nullptr;
    void* env = nullptr;
    jint state = vm_->GetEnv(&env, JNI_VERSION_1_6);
    if (state == JNI_EDETACHED) {
        // Attached as a daemon, so the JVM does not wait for this thread when it shuts down. The
        // attachment stays, and later calls on the thread find it through GetEnv.
        if (vm_->AttachCurrentThreadAsDaemon(&env, nullptr) != JNI_OK) return nullptr;
    } else if (state != JNI_OK) {
        return nullptr;
    }
    return static_cast<JNIEnv*>(env);
}

void JniHost::sendData(int code) {
    // The signature string selects the Java overload of sendData and has to match both the Java
    // declaration and the arguments passed.
    if (StaticCall call(env(), hostClass_, kSendData, "(I)V"); call) call.callVoid(jint(code));
}

void JniHost::sendData(int code, int first, int second) {
    if (StaticCall call(env(), hostClass_, kSendData, "(III)V"); call)
        call.callVoid(jint(code), jint(first), jint(second));
}

void JniHost::sendData(int code, const char* text) {
    StaticCall call(env(), hostClass_, kSendData, "(ILjava/lang/String;)V");
    if (!call) return;
    Local string(call.env(), javaFromUtf8(call.env(), text));
    // A text that could not be converted drops the whole call; Java is not handed a null in its
    // place.
    if (string) call.callVoid(jint(code), string.get());
}

void JniHost::sendData(int code, const char* text, int value) {
    StaticCall call(env(), hostClass_, kSendData, "(ILjava/lang/String;I)V");
    if (!call) return;
    Local string(call.env(), javaFromUtf8(call.env(), text));
    if (string) call.callVoid(jint(code), string.get(), jint(value));
}

void JniHost::sendData(int code, const char* category, const char* action, const char* label) {
    StaticCall call(env(), hostClass_, kSendData,
                    "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    if (!call) return;
    Local first(call.env(), javaFromUtf8(call.env(), category));
    Local second(call.env(), javaFromUtf8(call.env(), action));
    Local third(call.env(), javaFromUtf8(call.env(), label));
    // All three texts are needed: if one conversion fails, nothing is sent.
    if (first && second && third) call.callVoid(jint(code), first.get(), second.get(), third.get());
}

void JniHost::sendData(int code, const unsigned char (&bytes)[4]) {
    StaticCall call(env(), hostClass_, kSendData, "(I[B)V");
    if (!call) return;
    JNIEnv* e = call.env();
    Local array(e, e->NewByteArray(4));
    // The exception of a failed allocation is left for the StaticCall's destructor to clear.
    if (!array) return;
    // Copies the four bytes into the Java array, so the caller's buffer need not outlive the call.
    e->SetByteArrayRegion(static_cast<jbyteArray>(array.get()), 0, 4,
                          reinterpret_cast<const jbyte*>(bytes));
    call.callVoid(jint(code), array.get());
}

void JniHost::ump_consentRequest() {
    if (StaticCall call(env(), hostClass_, "ump_consentRequest", "()V"); call) call.callVoid();
}

void JniHost::ump_showPrivacyOptions() {
    if (StaticCall call(env(), hostClass_, "ump_showPrivacyOptions", "()V"); call) call.callVoid();
}

bool JniHost::ump_getConsentOn() {
    StaticCall call(env(), hostClass_, "ump_getConsentOn", "()Z");
    // False also stands for a missing or throwing method, which the game cannot tell from a real
    // no.
    return call && call.callBoolean();
}

bool JniHost::ump_getConsentProcessEnd() {
    StaticCall call(env(), hostClass_, "ump_getConsentProcessEnd", "()Z");
    return call && call.callBoolean();
}

std::string JniHost::agm_getDeviceLanguage() {
    // The Java method is named differently from the C++ one, here and in agm_getPackageName, so
    // renaming one side must not be carried over to the string blindly.
    StaticCall call(env(), agreeClass_, "agm_getLanguage", "()Ljava/lang/String;");
    return call ? call.callString() : std::string();
}

std::string JniHost::agm_getPackageName() {
    StaticCall call(env(), agreeClass_, "agm_getPackage", "()Ljava/lang/String;");
    return call ? call.callString() : std::string();
}

void JniHost::agm_openUrl(const char* url) {
    StaticCall call(env(), agreeClass_, "agm_openUrl", "(Ljava/lang/String;)V");
    if (!call) return;
    Local string(call.env(), javaFromUtf8(call.env(), url));
    if (string) call.callVoid(string.get());
}

}  // namespace host
