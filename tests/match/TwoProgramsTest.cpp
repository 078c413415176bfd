// Two tilecrafter programs race each other over loopback with the built-in player: one waits
// with --match-listen, the other invites with --match-connect; one shows the win, the other
// the loss. And when the joining program is killed mid-match, the other shows the win.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/app_frame/TestSupport.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A UDP port nobody uses right now.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// One program run: its standard output read line by line, each with when it came.
class Program {
public:
    explicit Program(std::vector<std::string> args) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        args.insert(args.begin(), TC_TILECRAFTER_BIN);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, TC_TILECRAFTER_BIN, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        reader_ = std::thread([this, fd = out[0]] {
            std::string line;
            char c;
            while (::read(fd, &c, 1) == 1) {
                if (c != '\n') {
                    line += c;
                    continue;
                }
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back({line, Clock::now()});
                line.clear();
            }
            ::close(fd);
        });
    }
    ~Program() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (reader_.joinable()) reader_.join();
    }
    bool started() const { return pid_ > 0; }
    void kill() { ::kill(pid_, SIGKILL); }
    // The exit status, or -1 when it did not end within `seconds` (it is then killed).
    int wait(double seconds = 120) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (Clock::now() < end) {
            pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return -1;
    }
    // When the line came, if it has.
    bool saw(const std::string& line, Clock::time_point* at = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [text, when] : lines_) {
            if (text != line) continue;
            if (at) *at = when;
            return true;
        }
        return false;
    }
    std::string output() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        for (const auto& l : lines_) all += l.first + "\n";
        return all;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, Clock::time_point>> lines_;
};

class TwoPrograms : public ::testing::Test {
protected:
    std::vector<std::string> side(const std::string& match, const std::string& name,
                                  const std::string& folder) {
        return {"--headless",
                "--autoplay",
                match.substr(0, match.find(' ')),
                match.substr(match.find(' ') + 1),
                "--name",
                name,
                "--data",
                dir.file(folder + "-data"),
                "--screenshots",
                dir.file(folder + "-shots")};
    }
    testsupport::TempDir dir;
};

TEST_F(TwoPrograms, OneWinsAndTheOtherLoses) {
    int port = freePort();
    ASSERT_NE(port, 0);
    Program listener(side("--match-listen " + std::to_string(port), "Ann", "listener"));
    ASSERT_TRUE(listener.started());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Program joiner(side("--match-connect 127.0.0.1:" + std::to_string(port), "Bob", "joiner"));
    ASSERT_TRUE(joiner.started());
    EXPECT_EQ(joiner.wait(), 0) << joiner.output();
    EXPECT_EQ(listener.wait(), 0) << listener.output();
    bool listenerWon = listener.saw("match won"), joinerWon = joiner.saw("match won");
    bool listenerLost = listener.saw("match lost"), joinerLost = joiner.saw("match lost");
    EXPECT_TRUE((listenerWon && joinerLost) || (joinerWon && listenerLost))
        << "listener:\n"
        << listener.output() << "joiner:\n"
        << joiner.output();
}

TEST_F(TwoPrograms, KillingTheJoinerMidMatchGivesTheOtherTheWin) {
    int port = freePort();
    ASSERT_NE(port, 0);
    Program listener(side("--match-listen " + std::to_string(port), "Ann", "listener"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Program joiner(side("--match-connect 127.0.0.1:" + std::to_string(port), "Bob", "joiner"));
    ASSERT_TRUE(listener.started() && joiner.started());
    // The joiner's first picture of the match screen says the match is on; the versus
    // screen closes 4.5 s later and the rounds are played from there.
    std::string shots = dir.file("joiner-shots");
    auto shown = [&] {
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(shots, ec))
            if (f.path().filename().string().find("puzzle-classic") != std::string::npos)
                return true;
        return false;
    };
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!shown() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(shown()) << joiner.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(5500));
    ASSERT_FALSE(listener.saw("match won") || listener.saw("match lost")) << "too late to kill";
    joiner.kill();
    Clock::time_point killed = Clock::now(), won;
    EXPECT_EQ(listener.wait(30), 0) << listener.output();
    ASSERT_TRUE(listener.saw("match won", &won)) << listener.output();
    double seconds = std::chrono::duration<double>(won - killed).count();
    RecordProperty("seconds_to_win", std::to_string(seconds));
    // 2 s of silence ends the match, the screen's next clear check shows the result: under
    // 3 s. A sanitized build runs the game several times slower, which is not the game's
    // timing, so it gets a second more.
    const double budget = TC_SANITIZED_BUILD ? 4.0 : 3.0;
    EXPECT_LT(seconds, budget) << "the win came " << seconds << " s after the kill";
}

}  // namespace
