// The stand-ins of WithoutProcesses.h. Compiled without that header, so the names below are
// the C library's own.
#include <pthread.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <emscripten.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#define TC_NODE_SKIP_STATUS 77

namespace testing::internal {

void TcNodeCaptureStderr() {
    std::fflush(stderr);
    EM_ASM({ Module.tcCapturedStderr = ""; });
}

std::string TcNodeGetCapturedStderr() {
    std::fflush(stderr);
    const int length = EM_ASM_INT({ return lengthBytesUTF8(Module.tcCapturedStderr || ""); });
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    EM_ASM(
        {
            stringToUTF8(Module.tcCapturedStderr || "", $0, $1);
            Module.tcCapturedStderr = null;
        },
        text.data(), length + 1);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

}  // namespace testing::internal

extern "C" {

[[noreturn]] void tc_node_skip_case(const char* needs) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "node: %s.%s needs %s, which a page does not have: skipped\n",
                 info ? info->test_suite_name() : "?", info ? info->name() : "?", needs);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(TC_NODE_SKIP_STATUS);
}

pid_t tc_node_fork(void) {
    tc_node_skip_case("another process (fork)");
}

int tc_node_posix_spawn(pid_t*, const char* path, const posix_spawn_file_actions_t*,
                        const posix_spawnattr_t*, char* const[], char* const[]) {
    tc_node_skip_case("another process (posix_spawn)");
}

int tc_node_execv(const char*, char* const[]) {
    tc_node_skip_case("another program (exec)");
}

int tc_node_system(const char* command) {
    // system(nullptr) only asks whether there is a shell: there is none.
    if (!command) return 0;
    tc_node_skip_case("another process (system)");
}

FILE* tc_node_popen(const char*, const char*) {
    tc_node_skip_case("another process (popen)");
}

int tc_node_socket(int, int, int) {
    tc_node_skip_case("a socket");
}

int tc_node_mount(const char*, const char*, const char*, unsigned long, const void*) {
    tc_node_skip_case("a file system mount");
}

int tc_node_umount(const char*) {
    tc_node_skip_case("a file system mount");
}

int tc_node_prctl(int, ...) {
    tc_node_skip_case("another process (prctl)");
}

int tc_node_mkfifo(const char*, mode_t) {
    tc_node_skip_case("a FIFO");
}

int tc_node_setrlimit(int resource, const struct rlimit* limit) {
    if (resource == RLIMIT_FSIZE) tc_node_skip_case("a file-size limit");
    return setrlimit(resource, limit);
}

int tc_node_ftruncate(int fd, off_t size) {
    if (static_cast<unsigned long long>(size) > 0xffffffffull)
        tc_node_skip_case("a file past 4 GiB");
    return ftruncate(fd, size);
}

time_t tc_node_timegm(struct tm* date) {
    // The C library counts in 64 bits and cuts the result to time_t without a word: a date
    // that does not come back from its seconds was out of reach.
    const time_t seconds = timegm(date);
    struct tm back {};
    if (!gmtime_r(&seconds, &back) || back.tm_year != date->tm_year ||
        back.tm_yday != date->tm_yday)
        tc_node_skip_case("a date outside a 32-bit time_t");
    return seconds;
}

// The C library's own is a weak stand-in that fails, which a std::thread turns into an abort:
// this one is taken instead everywhere, the game's libraries included.
int pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    tc_node_skip_case("a second thread");
}

}  // extern "C"
