// A program the benchmarks start and stop: its standard output comes back through a pipe
// (read line by line, or drained by the caller), its standard error may go to a file, and
// extra environment variables may be set for it. Ended with SIGTERM and reaped when the
// object goes, unless it has ended by itself before.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

class ChildProcess {
public:
    ChildProcess(const std::string& binary, std::vector<std::string> args,
                 const std::string& stderrFile = {}, const std::vector<std::string>& env = {}) {
        int p[2];
        if (::pipe(p) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, p[1], 1);
        posix_spawn_file_actions_addclose(&actions, p[0]);
        if (!stderrFile.empty())
            posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        args.insert(args.begin(), binary);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = env;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(p[1]);
        out = p[0];
    }
    ~ChildProcess() {
        if (pid > 0 && !reaped_) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its standard output (empty at its end).
    std::string line() {
        std::string l;
        char c;
        while (::read(out, &c, 1) == 1 && c != '\n') l += c;
        return l;
    }
    // The exit status once it has ended, or -1 when it did not within `seconds` (then killed).
    int wait(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        reaped_ = true;
        return -1;
    }

    pid_t pid = -1;
    int out = -1;

private:
    bool reaped_ = false;
};

}  // namespace bench
