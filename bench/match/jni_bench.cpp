// One outgoing message through JNI into a JVM: the class and method lookup, the Java
// arguments made and released, and the call into the test's host class (recording off).
#include <benchmark/benchmark.h>
#include <jni.h>

#include <string>

#include "host/jni/JniHost.h"

namespace {

// The static initialiser runs once, on first use, and all the benchmarks share its result. A null
// from a failed start is kept as well, so the start is not tried again. JNI does not support
// creating several VMs in one process, so the VM is left running.
JavaVM* benchVm() {
    static JavaVM* vm = [] {
        // Static because the option below stores a pointer into this string rather than a copy.
        static std::string classPath = std::string("-Djava.class.path=") + TC_JNI_CLASSES;
        JavaVMOption option;
        option.optionString = classPath.data();
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 1;
        args.options = &option;
        JavaVM* made = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&made, reinterpret_cast<void**>(&env), &args) != JNI_OK)
            return static_cast<JavaVM*>(nullptr);
        // `env` belongs to the thread that created the VM, and this code still runs on it.
        jclass cls = env->FindClass("com/vantoro/utils/JNIManager");
        if (cls) {
            jfieldID keep = env->GetStaticFieldID(cls, "keep", "Z");
            // Switched off before any message is sent, so recording does not add to the cost of
            // each call.
            env->SetStaticBooleanField(cls, keep, JNI_FALSE);
            env->DeleteLocalRef(cls);
        }
        return made;
    }();
    return vm;
}

// Shared frame of the three benchmarks: they differ only in the sendData overload they pass in.
// The JniHost is built before the loop, so its construction is not timed.
template <class Send>
void runSends(benchmark::State& state, Send send) {
    JavaVM* vm = benchVm();
    if (!vm) {
        state.SkipWithError("no JVM");
        return;
    }
    host::JniHost jni(vm);
    for (auto _ : state) send(jni);
}

void BM_SendCode(benchmark::State& state) {
    runSends(state, [](host::JniHost& jni) { jni.sendData(7); });
}
BENCHMARK(BM_SendCode);

void BM_SendSnapshot(benchmark::State& state) {
    const unsigned char bytes[4] = {0xFF, 0x00, 0x80, 0x04};
    // Capturing by reference works because runSends finishes before `bytes` goes out of scope.
    runSends(state, [&](host::JniHost& jni) { jni.sendData(6, bytes); });
}
BENCHMARK(BM_SendSnapshot);

void BM_SendText(benchmark::State& state) {
    runSends(state, [](host::JniHost& jni) { jni.sendData(51, "SCREEN_MULTI"); });
}
BENCHMARK(BM_SendText);

}  // namespace

BENCHMARK_MAIN();
