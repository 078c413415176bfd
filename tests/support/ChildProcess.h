// A program the test starts as a real process: its standard output and error are read line
// by line as they come (each line with when it came), it can be sent signals, and its lines
// and its end are waited for on a condition, never for a fixed time, so a slow machine only
// makes a test take longer. The process is killed, if it still runs, when this goes.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tc::test {

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;
    using Match = std::function<bool(const std::string&)>;

    // `binary` is looked up on PATH when it names no folder; `extraEnv` ("NAME=value")
    // is added to the test's environment, in place of an entry of the same name.
    ChildProcess(const std::string& binary, std::vector<std::string> args,
                 const std::vector<std::string>& extraEnv = {}) {
        int out[2], err[2];
        if (::pipe(out) != 0) return;
        if (::pipe(err) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        args.insert(args.begin(), binary);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool replaced = false;
            for (const std::string& x : extraEnv)
                replaced = replaced || entry.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
            if (!replaced) env.push_back(std::move(entry));
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawnp(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        readers_[0] = std::thread([this, fd = out[0]] { read(fd, out_); });
        readers_[1] = std::thread([this, fd = err[0]] { read(fd, err_); });
    }
    ~ChildProcess() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGCONT);
            ::kill(pid_, SIGKILL);
            wait(30);
        }
        for (std::thread& r : readers_)
            if (r.joinable()) r.join();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number) {
        if (pid_ > 0 && !reaped_) ::kill(pid_, number);
    }
    void kill() { signal(SIGKILL); }

    // The exit status (128 + the signal for one that ended it), or -1 when it did not end
    // within `seconds`; it is then killed.
    int wait(double seconds = 120) {
        if (pid_ <= 0) return -1;
        if (reaped_) return status_;
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        for (;;) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_;
            }
            if (Clock::now() >= end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        status_ = -1;
        return -1;
    }
    // True once the process has ended (it is reaped then).
    bool ended() {
        if (reaped_) return true;
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        reaped_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    // The first standard output line that passes `match`, waited for up to `seconds` (it
    // comes through a pipe, a moment after the fact), and when it came.
    std::optional<std::string> waitFor(const Match& match, double seconds,
                                       Clock::time_point* at = nullptr) {
        return waitIn(out_, match, seconds, at);
    }
    std::optional<std::string> waitForLine(const std::string& line, double seconds,
                                           Clock::time_point* at = nullptr) {
        return waitFor([&](const std::string& l) { return l == line; }, seconds, at);
    }
    // Whether (and when) that exact line has come on standard output.
    bool saw(const std::string& line, Clock::time_point* at = nullptr) {
        return waitIn(
                   out_, [&](const std::string& l) { return l == line; }, 0, at)
            .has_value();
    }
    // Whether (and when) a line holding `part` has come on standard error.
    bool said(const std::string& part, Clock::time_point* at = nullptr) {
        return saysWithin(part, 0, at);
    }
    bool saysWithin(const std::string& part, double seconds, Clock::time_point* at = nullptr) {
        auto holds = [&](const std::string& l) { return l.find(part) != std::string::npos; };
        return waitIn(err_, holds, seconds, at).has_value();
    }
    int count(const Match& match) {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& l : out_.lines) n += match(l.first);
        return n;
    }
    // Everything it printed so far, for a failure message.
    std::string output() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        for (const auto& l : out_.lines) all += l.first + "\n";
        all += "-- stderr:\n";
        for (const auto& l : err_.lines) all += l.first + "\n";
        return all;
    }

private:
    struct Stream {
        std::vector<std::pair<std::string, Clock::time_point>> lines;
        bool closed = false;
    };
    void read(int fd, Stream& into) {
        std::string line;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            std::lock_guard<std::mutex> lock(mutex_);
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != '\n') {
                    line += buffer[i];
                    continue;
                }
                into.lines.push_back({line, Clock::now()});
                line.clear();
            }
            changed_.notify_all();
        }
        ::close(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!line.empty()) into.lines.push_back({line, Clock::now()});
        into.closed = true;
        changed_.notify_all();
    }
    std::optional<std::string> waitIn(const Stream& in, const Match& match, double seconds,
                                      Clock::time_point* at) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (std::size_t seen = 0;;) {
            for (; seen < in.lines.size(); ++seen) {
                if (!match(in.lines[seen].first)) continue;
                if (at) *at = in.lines[seen].second;
                return in.lines[seen].first;
            }
            // A stream that has closed brings no more lines.
            if (in.closed || Clock::now() >= end) return std::nullopt;
            changed_.wait_until(lock, end);
        }
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
    std::thread readers_[2];
    std::mutex mutex_;
    std::condition_variable changed_;
    Stream out_, err_;
};

}  // namespace tc::test
