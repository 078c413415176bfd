// SIGTERM and SIGINT through the program: headless the run used to play on; in a window it
// ended at once without a word. Both now end at the next frame with the progress saved, and
// the status is 128 + the signal.
#include <gtest/gtest.h>

#include <thread>

#include "game/persist/DataSaveManager.h"
#include "tests/files_clock/FilesClockSupport.h"

using namespace files_clock;

namespace {

// Waits for the first line of standard output (the first clear), keeping what was read.
std::string firstLine(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1) {
        line.push_back(c);
        if (c == '\n') break;
    }
    return line;
}

}  // namespace

TEST(StopSignals, EndTheRunWithTheProgressSavedAndSaySo) {
    struct Case {
        const char* what;
        int signo;
        bool window;
    };
    const Case cases[] = {{"headless, SIGTERM", SIGTERM, false},
                          {"headless, SIGINT", SIGINT, false},
                          {"window, SIGTERM", SIGTERM, true},
                          {"window, SIGINT", SIGINT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("signals");
        const std::string data = dir.file("data");
        std::vector<std::string> args = {
            TC_TILECRAFTER_BIN, "--autoplay", "--mode",        "classic",
            "--stage",          "1",          "--stages",      "400",
            "--data",           data,         "--screenshots", dir.file("shots")};
        std::vector<std::string> env = programEnv();
        if (c.window) {
            // SDL's offscreen driver behind a display name: the window's own loop.
            env.push_back("DISPLAY=:0");
            env.push_back("ASAN_OPTIONS=detect_leaks=0");
        } else {
            args.insert(args.begin() + 1, "--headless");
        }
        Spawned child = spawn(args, env);
        ASSERT_GT(child.pid, 0);
        const std::string first = firstLine(child.out);
        ASSERT_EQ(first, "cleared classic 1\n");
        ASSERT_EQ(::kill(child.pid, c.signo), 0);
        const auto sent = std::chrono::steady_clock::now();
        ProgramRun run = finish(child, std::chrono::seconds(30));
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        ASSERT_TRUE(WIFEXITED(run.status)) << "still running or killed: " << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), 128 + c.signo) << run.err;
        EXPECT_NE(run.err.find(c.signo == SIGTERM ? "stopped by SIGTERM; progress saved"
                                                  : "stopped by SIGINT; progress saved"),
                  std::string::npos)
            << run.err;
        // Not the whole 400 stages: the run stopped, having kept every clear it printed.
        const std::string out = first + run.out;
        int cleared = 0;
        for (std::size_t at = 0; (at = out.find("cleared classic", at)) != std::string::npos; ++at)
            ++cleared;
        EXPECT_LT(cleared, 400);
        tc::DataSaveManager store(data);
        ASSERT_TRUE(store.load());
        EXPECT_EQ(store.getInt(1, -1), cleared);
        std::printf("%s: ended %.3f s after the signal, %d stages cleared\n", c.what, took,
                    cleared);
    }
}
