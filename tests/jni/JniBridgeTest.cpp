// The JNI bridge seen from inside: the phone library's exported symbols, the texts across the
// boundary, and the host's calls into a JVM this test starts with the test's host classes,
// also with the classes missing (every message dropped, every question answered no).
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/bridge/AgreeLink.h"
#include "host/jni/JniHost.h"
#include "host/jni/JniText.h"

// The JVM keeps what it allocates until the process ends; in sanitizer builds that is not
// a leak of ours.
extern "C" const char* __asan_default_options() {
    // The sanitizer runtime calls this function by its plain C name while the process starts,
    // before main, so it needs C linkage and cannot depend on anything the tests set up.
    return "detect_leaks=0";
}

namespace {

// The JVM of this process, made once with the test's host classes on its class path.
JavaVM* testVm() {
    // The lambda runs on the first call; later calls return the same pointer, null included. A
    // failed start is therefore not tried again, and each test of the fixture stops in SetUp. The
    // tests have to share one JVM, since a process cannot hold two.
    static JavaVM* vm = [] {
        // The option holds a bare pointer into this text, so the text must outlive the call that
        // starts the JVM; as a static it does.
        static std::string classPath = std::string("-Djava.class.path=") + TC_JNI_CLASSES;
        JavaVMOption options[2];
        options[0].optionString = classPath.data();
        // Makes the JVM check how JNI is used, such as calls made with an exception pending, where
        // misuse would otherwise be undefined behaviour.
        options[1].optionString = const_cast<char*>("-Xcheck:jni");
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        // An option the JVM does not know fails the start instead of being skipped.
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* made = nullptr;
        JNIEnv* env = nullptr;
        // The cast gives both returns the same type; with a bare nullptr the lambda's return type
        // could not be deduced.
        if (JNI_CreateJavaVM(&made, reinterpret_cast<void**>(&env), &args) != JNI_OK)
            return static_cast<JavaVM*>(nullptr);
        return made;
    }();
    return vm;
}

// What the Java host class recorded, as one text per call.
std::vector<std::string> recordedCalls(JNIEnv* env) {
    // Copies the Java class's static list into C++ strings and then empties it, so a result holds
    // what was recorded since the previous call.
    std::vector<std::string> out;
    jclass cls = env->FindClass("com/vantoro/utils/JNIManager");
    jmethodID calls = env->GetStaticMethodID(cls, "calls", "()Ljava/util/List;");
    jobject list = env->CallStaticObjectMethod(cls, calls);
    // Few JNI functions may be called while an exception is pending, so it is cleared before the
    // lookups that follow.
    if (env->ExceptionCheck()) env->ExceptionClear();
    jclass listClass = env->FindClass("java/util/List");
    jmethodID size = env->GetMethodID(listClass, "size", "()I");
    jmethodID get = env->GetMethodID(listClass, "get", "(I)Ljava/lang/Object;");
    jint n = env->CallIntMethod(list, size);
    if (env->ExceptionCheck()) n = 0;
    for (jint i = 0; i < n; ++i) {
        jobject item = env->CallObjectMethod(list, get, i);
        if (env->ExceptionCheck()) break;
        out.push_back(host::utf8FromJava(env, static_cast<jstring>(item)));
        // The test thread does not return to Java, so no ending native frame frees its local
        // references; 1200 items would pile up here.
        env->DeleteLocalRef(item);
    }
    jmethodID clear = env->GetStaticMethodID(cls, "clear", "()V");
    env->CallStaticVoidMethod(cls, clear);
    if (env->ExceptionCheck()) env->ExceptionClear();
    env->DeleteLocalRef(listClass);
    env->DeleteLocalRef(list);
    env->DeleteLocalRef(cls);
    return out;
}

class JniBridge : public ::testing::Test {
protected:
    void SetUp() override {
        vm = testVm();
        ASSERT_NE(vm, nullptr) << "no JVM could be started";
        // GetEnv succeeds for an attached thread, which the one that started the JVM is. The env
        // belongs to this thread and must not be used from another.
        ASSERT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6), JNI_OK);
        // The JVM and its host class outlive each test, so what an earlier test recorded is read
        // and thrown away here.
        recordedCalls(env);
    }
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
};

TEST_F(JniBridge, EveryFormReachesTheHostClassAndNothingIsKept) {
    host::JniHost jni(vm);
    // Bytes above 0x7F show that the values arrive unsigned, and the zero in second place that it
    // does not end the data: the record reads "fc 00 01 ff", four bytes.
    const unsigned char bytes[4] = {0xFC, 0x00, 0x01, 0xFF};
    for (int i = 0; i < 200; ++i) {
        jni.sendData(7);
        jni.sendData(9, 3, 0);
        jni.sendData(35, "com.vantoro.tilecrafter");
        jni.sendData(64, "achievement_64", 12);
        jni.sendData(50, "MAINMENU", "SELECT", "SHARED");
        jni.sendData(6, bytes);
    }
    EXPECT_FALSE(env->ExceptionCheck());
    std::vector<std::string> calls = recordedCalls(env);
    // Six messages in each of 200 rounds make 1200. The text comparison covers the first round;
    // this count catches a message lost or doubled in a later one.
    ASSERT_EQ(calls.size(), 1200u);
    EXPECT_EQ(
        std::vector<std::string>(calls.begin(), calls.begin() + 6),
        (std::vector<std::string>{"code 7", "numbers 9 3 0", "text 35 com.vantoro.tilecrafter",
                                  "textnumber 64 achievement_64 12",
                                  "event 50 MAINMENU/SELECT/SHARED", "bytes 6 4: fc 00 01 ff"}));
}

TEST_F(JniBridge, ConsentAndTermsCallsAnswerFromTheHost) {
    host::JniHost jni(vm);
    // AgreeLink's static functions are not handed a host, so this one is installed before they are
    // called.
    jni.install();
    EXPECT_TRUE(jni.ump_getConsentOn());
    EXPECT_FALSE(jni.ump_getConsentProcessEnd());
    jni.ump_consentRequest();
    jni.ump_showPrivacyOptions();
    EXPECT_EQ(tc::AgreeLink::deviceLanguage(), "en");
    EXPECT_EQ(tc::AgreeLink::packageName(), "com.vantoro.tilecrafter");
    tc::AgreeLink::openUrl(nullptr);  // nothing to open: no call
    EXPECT_EQ(recordedCalls(env),
              (std::vector<std::string>{"ump_getConsentOn", "ump_getConsentProcessEnd",
                                        "ump_consentRequest", "ump_showPrivacyOptions"}));
}

TEST_F(JniBridge, WithoutTheHostClassesEverythingIsDroppedQuietly) {
    host::JniHost jni(vm, "com/vantoro/nothere/JNIManager", "com/vantoro/nothere/AgreeManager");
    const unsigned char bytes[4] = {1, 2, 3, 4};
    jni.sendData(7);
    jni.sendData(9, 1, 0);
    jni.sendData(35, "x");
    jni.sendData(60, "y", 1);
    jni.sendData(50, "a", "b", "c");
    jni.sendData(6, bytes);
    jni.ump_consentRequest();
    EXPECT_FALSE(jni.ump_getConsentOn());
    EXPECT_FALSE(jni.ump_getConsentProcessEnd());
    EXPECT_EQ(jni.agm_getDeviceLanguage(), "");
    EXPECT_EQ(jni.agm_getPackageName(), "");
    jni.agm_openUrl("https://example.com");
    // Looking up a missing class raises a Java exception. Left pending, it would spoil the JNI
    // calls of recordedCalls on the next line.
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(recordedCalls(env).empty());

    // A host class without one of the methods: only that message goes missing.
    host::JniHost partial(vm, "java/lang/Object", "java/lang/Object");
    // java/lang/Object exists but lacks the host's methods, so here the class is found and the
    // method lookup fails, a different path from the one above.
    partial.sendData(7);
    EXPECT_FALSE(partial.ump_getConsentOn());
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(JniBridge, ATextFromAnotherThreadAttachesIt) {
    host::JniHost jni(vm);
    // A new C++ thread has no JNIEnv, so sendData has to attach it to the JVM before it can call
    // Java.
    std::thread engine([&] { jni.sendData(51, "SCREEN_MULTI"); });
    engine.join();
    EXPECT_EQ(recordedCalls(env), std::vector<std::string>{"text 51 SCREEN_MULTI"});
}

TEST(JniText, Utf8AndUtf16BothWays) {
    struct Case {
        const char* utf8;
        std::u16string utf16;
        const char* back;  // what comes back after the round trip
    };
    // Malformed input gives one U+FFFD for each bad byte, so the two bytes of a cut sequence
    // become two marks. U+1F3B2 lies above U+FFFF and takes the surrogate pair D83C DFB2, which
    // must join again on the way back.
    const Case cases[] = {
        {"Rival", u"Rival", "Rival"},
        {"\xEC\xB9\x9C\xEA\xB5\xAC", u"\uCE5C\uAD6C", "\xEC\xB9\x9C\xEA\xB5\xAC"},
        {"\xF0\x9F\x8E\xB2!", u"\U0001F3B2!", "\xF0\x9F\x8E\xB2!"},
        {"a\xFF"
         "b",
         u"a\uFFFDb",
         "a\xEF\xBF\xBD"
         "b"},                                                      // a byte that starts nothing
        {"\xC0\x80", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // an overlong zero
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xE2\x9C", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short at the end
        {"", u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::u16string units = host::jnitext::utf16FromUtf8(c.utf8);
        EXPECT_EQ(units, c.utf16);
        EXPECT_EQ(host::jnitext::utf8FromUtf16(units.data(), units.size()), c.back);
    }
    // Each half surrogate without its partner becomes U+FFFD. The zero unit is left out but does
    // not end the text: the mark for 0xDC00 still follows the y.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0, 0xDC00};
    EXPECT_EQ(host::jnitext::utf8FromUtf16(lone, 5), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
    EXPECT_EQ(host::jnitext::utf16FromUtf8(nullptr), u"");
}

TEST(JniLibrary, ExportsOnlyTheLoadHookAndTheTwelveNativeMethods) {
    std::string command = std::string("nm -D --defined-only '") + TC_JNI_LIBRARY + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char type = 0;
        char name[400] = {};
        unsigned long long address = 0;
        // nm prints address, type and name. Type T is a global function in the code section, so
        // weak and data symbols are not counted. The width 399 leaves room for the end mark in
        // name.
        if (std::sscanf(line, "%llx %c %399s", &address, &type, name) == 3 && type == 'T')
            exported.insert(name);
    }
    // A non-zero status means nm itself failed, which is reported here rather than as a list of
    // missing exports.
    ASSERT_EQ(::pclose(pipe), 0);
    std::set<std::string> expected = {"JNI_OnLoad"};
    for (const char* method : {"receive", "receiveDataII", "receiveChar", "receiveDataByteArray",
                               "gameStart", "callbackAchievement", "getStr", "getMapLevel",
                               "getMode", "getWinCount", "getLoseCount", "getNetworkVersion"})
        expected.insert(std::string("Java_com_vantoro_utils_JNIManager_") + method);
    // Comparing whole sets fails on an extra export as well as on a missing one.
    EXPECT_EQ(exported, expected);
}

}  // namespace
