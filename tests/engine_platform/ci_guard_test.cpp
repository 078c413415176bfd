// Under CI=true a skipped test fails (tests/support): checked by running this executable
// again on a test that always skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

TEST(CiGuard, DISABLED_AlwaysSkips) {
    GTEST_SKIP() << "run only by the test below";
}

int runTheSkippingTest(const char* ci) {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    std::string command = std::string("CI=") + ci + " '" + self +
                          "' --gtest_also_run_disabled_tests "
                          "--gtest_filter=CiGuard.DISABLED_AlwaysSkips > /dev/null 2>&1";
    return std::system(command.c_str());
}

TEST(CiGuard, ASkippedTestFailsOnlyUnderCi) {
    EXPECT_NE(runTheSkippingTest("true"), 0);
    EXPECT_EQ(runTheSkippingTest("false"), 0);
}

}  // namespace
