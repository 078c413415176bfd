// Shared by the files-and-clock tests: whole-file reads and writes,
// sparse files of any size, an asset folder made of links to the built one with some names
// replaced, and the program run as a child with its output collected.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace files_clock {

namespace fs = std::filesystem;

using tc::test::TempDir;

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A file of `size` bytes that takes no disk space (as `truncate -s` makes one).
inline bool makeSparse(const std::string& path, std::uint64_t size) {
    fs::create_directories(fs::path(path).parent_path());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return ok;
}

inline constexpr std::uint64_t k64GiB = std::uint64_t{64} << 30;

// The built assets seen through links, one level deep, so a test can put its own file in
// place of any shipped one without copying the rest.
inline void linkAssets(const std::string& from, const std::string& to) {
    fs::create_directories(to);
    for (const auto& top : fs::directory_iterator(from)) {
        const fs::path target = fs::path(to) / top.path().filename();
        if (top.is_directory()) {
            fs::create_directories(target);
            for (const auto& entry : fs::directory_iterator(top.path()))
                fs::create_symlink(entry.path(), target / entry.path().filename());
        } else {
            fs::create_symlink(top.path(), target);
        }
    }
}

// Replaces a name inside a linked asset folder (removing the link first).
inline void replaceAsset(const std::string& assets, const std::string& name) {
    std::error_code ignored;
    fs::remove(fs::path(assets) / name, ignored);
}

struct ProgramRun {
    int status = -1;  // as waitpid gives it
    std::string out, err;
    bool exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

struct Spawned {
    pid_t pid = -1;
    int out = -1, err = -1;
};

inline Spawned spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    return {pid, outPipe[0], errPipe[0]};
}

// Reads both outputs until the child closes them or `limit` passes (then it is killed), and
// reaps it.
inline ProgramRun finish(const Spawned& child,
                         std::chrono::seconds limit = std::chrono::seconds(120)) {
    ProgramRun run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(child.pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? run.out : run.err).append(buf, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) ::close(p.fd);
    ::waitpid(child.pid, &run.status, 0);
    return run;
}

// The program, headless, with its own data folder and (when given) its own assets.
inline std::vector<std::string> programEnv(const std::string& assets = TC_TEST_ASSET_DIR) {
    return {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "TILECRAFTER_ASSETS=" + assets};
}

inline ProgramRun runProgram(std::vector<std::string> args, const std::vector<std::string>& env) {
    args.insert(args.begin(), TC_TILECRAFTER_BIN);
    return finish(spawn(args, env));
}

}  // namespace files_clock
