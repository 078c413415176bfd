// Linked into every test executable: makes SDL pick its offscreen video and dummy audio
// drivers unless the caller chose others, so a test never opens a window or a sound device,
// however it is started (through CTest, by hand, or under a debugger). Every test starts
// on a fresh process state: the game's services are thrown away and the warnings said
// once are forgotten, so a binary passes run whole and shuffled as it does one test per
// process. Under CI=true a
// skipped test fails: on the CI machine everything a test needs is installed, so a skip
// there means a check silently stopped running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/ProcessSingleton.h"
#include "core/SaidOnce.h"

namespace {

struct HeadlessEnvironment {
    HeadlessEnvironment() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
};
const HeadlessEnvironment headlessEnvironment;

class SkipsFailUnderCi : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (info.result() && info.result()->Skipped())
            ADD_FAILURE() << "skipped under CI=true: whatever the test needs must be installed "
                             "by scripts/setup.sh";
    }
};

class FreshProcessState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        tc::singleton::resetAll();
        tc::said::forgetAll();
    }
};

struct RegisterCiListener {
    RegisterCiListener() {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
        const char* ci = std::getenv("CI");
        if (ci && std::strcmp(ci, "true") == 0)
            ::testing::UnitTest::GetInstance()->listeners().Append(new SkipsFailUnderCi);
    }
};
const RegisterCiListener registerCiListener;

}  // namespace
