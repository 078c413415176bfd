// Starting the store's second process (store_child.cc) from the progress tests, and reading
// what it prints.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace testsupport::storechild {

struct Child {
    pid_t pid = -1;
    int out = -1;
};

// How a child is started: its arguments after the mode and folder, and optionally a working
// folder and an environment of its own.
struct ChildSetup {
    std::vector<std::string> extra;
    std::string cwd;
    bool withoutHome = false;
    std::vector<std::string> moreEnv;  // "NAME=value", replacing any NAME already set
};

// Any program, its output on a pipe.
inline Child spawnProgram(const std::string& exe, std::vector<std::string> args,
                          const ChildSetup& setup) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    if (!setup.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.cwd.c_str());
    args.insert(args.begin(), exe);
    args.insert(args.end(), setup.extra.begin(), setup.extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto replaced = [&](std::string_view entry) {
        for (const std::string& more : setup.moreEnv)
            if (entry.substr(0, entry.find('=') + 1) == more.substr(0, more.find('=') + 1))
                return true;
        return false;
    };
    // withoutHome: a bare service account, neither HOME nor XDG_DATA_HOME.
    std::vector<std::string> envText = setup.moreEnv;
    for (char** e = environ; *e; ++e) {
        std::string_view entry = *e;
        if (setup.withoutHome &&
            (entry.starts_with("HOME=") || entry.starts_with("XDG_DATA_HOME=")))
            continue;
        if (!replaced(entry)) envText.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    Child child;
    if (posix_spawn(&child.pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    child.out = pipeFds[0];
    return child;
}

inline Child spawnStoreChild(const std::string& mode, const std::string& folder,
                             const ChildSetup& setup = {}) {
    return spawnProgram(TC_STORE_CHILD, {mode, folder}, setup);
}

inline std::string readLine(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
}

// Runs a child to its end. The wait status, so a test can tell an exit from a signal.
inline int runStoreChildStatus(const std::string& mode, const std::string& folder,
                               std::string* output, const ChildSetup& setup = {}) {
    Child child = spawnStoreChild(mode, folder, setup);
    if (child.pid < 0) return -1;
    std::string line = readLine(child.out);
    ::close(child.out);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    if (output) *output = line;
    return status;
}

inline int runStoreChild(const std::string& mode, const std::string& folder, std::string* output,
                         const ChildSetup& setup = {}) {
    int status = runStoreChildStatus(mode, folder, output, setup);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What "load" prints for the progress "save" stores.
inline const char* const kSavedState =
    "clear=37,0,0,12,0,0 hint=0 time=1700000000 win=3 lose=4 day=19723 sound=0 "
    "tips=0,1,0 afk=1 ach1=1 ach2=0 fb=1 review=0";

}  // namespace testsupport::storechild
