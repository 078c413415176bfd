// Real processes for the match service tests: a program started with its standard output
// read line by line (each line with when it came), signals sent to it, and the lines
// waited for; and an instance of the service on ports the system picked.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace servicetest {

using Clock = std::chrono::steady_clock;

class Process {
public:
    Process(const std::string& binary, std::vector<std::string> args) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        args.insert(args.begin(), binary);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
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
                changed_.notify_all();
            }
            ::close(fd);
        });
    }
    ~Process() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGCONT);
            ::kill(pid_, SIGKILL);
            wait(5);
        }
        if (reader_.joinable()) reader_.join();
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int sig) { ::kill(pid_, sig); }
    // The exit status, or -1 when it did not end within `seconds` (it is then killed).
    int wait(double seconds = 120) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (Clock::now() < end) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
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
    // The first line that passes `match`, waited for up to `seconds`.
    std::optional<std::string> waitFor(const std::function<bool(const std::string&)>& match,
                                       double seconds, Clock::time_point* at = nullptr) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            for (const auto& [text, when] : lines_) {
                if (!match(text)) continue;
                if (at) *at = when;
                return text;
            }
            if (Clock::now() >= end) return std::nullopt;
            changed_.wait_until(lock, end);
        }
    }
    std::optional<std::string> waitForLine(const std::string& line, double seconds,
                                           Clock::time_point* at = nullptr) {
        return waitFor([&](const std::string& l) { return l == line; }, seconds, at);
    }
    bool saw(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& l : lines_)
            if (l.first == line) return true;
        return false;
    }
    int count(const std::function<bool(const std::string&)>& match) {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& l : lines_) n += match(l.first);
        return n;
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
    std::condition_variable changed_;
    std::vector<std::pair<std::string, Clock::time_point>> lines_;
};

inline bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// One tilecrafter-matchd on ports the system picks, read back from what it prints.
class ServiceInstance {
public:
    explicit ServiceInstance(std::vector<std::string> extra = {}, int enetPort = 0) {
        std::vector<std::string> args = {"--listen", std::to_string(enetPort), "--ws-listen", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        process = std::make_unique<Process>(TC_MATCHD_BIN, args);
        enetPort_ = portFrom(": enet port ");
        wsPort_ = portFrom(": websocket port ");
    }
    bool ready() const { return enetPort_ > 0 && wsPort_ > 0; }
    int enetPort() const { return enetPort_; }
    int wsPort() const { return wsPort_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(enetPort_); }
    // Result lines of the referee ("result <match> winner side<N> <why>" or "... none ...").
    // The lines are read as they come: one the service has just printed is waited for.
    int results(const std::string& kind = "") {
        auto matches = [&](const std::string& l) {
            return startsWith(l, "result ") && l.find(kind) != std::string::npos;
        };
        process->waitFor(matches, 2);
        return process->count(matches);
    }
    std::unique_ptr<Process> process;

private:
    int portFrom(const std::string& marker) {
        auto line = process->waitFor(
            [&](const std::string& l) { return l.find(marker) != std::string::npos; }, 10);
        if (!line) return 0;
        return std::atoi(line->substr(line->find(marker) + marker.size()).c_str());
    }
    int enetPort_ = 0, wsPort_ = 0;
};

}  // namespace servicetest
