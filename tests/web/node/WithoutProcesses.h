// Forced into every test source of the node build. A wasm program has one thread and no
// processes, sockets or mounts of its own: the C library's stand-ins fail, and a std::thread
// that cannot start aborts. The calls that would start one end the case here instead, naming
// what it needed, with the status CTest counts as skipped; the rest of the suite runs.
#pragma once

#include <pthread.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#ifdef __cplusplus
extern "C" {
#endif

// The status a case ends with when it needs a thread, a process or a socket.
#define TC_NODE_SKIP_STATUS 77

// Ends the running case as skipped, saying what it needed.
_Noreturn void tc_node_skip_case(const char* needs);
pid_t tc_node_fork(void);
int tc_node_posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                        const posix_spawnattr_t* attrs, char* const argv[], char* const envp[]);
int tc_node_execv(const char* path, char* const argv[]);
int tc_node_system(const char* command);
FILE* tc_node_popen(const char* command, const char* mode);
int tc_node_socket(int domain, int type, int protocol);
int tc_node_mount(const char* source, const char* target, const char* type, unsigned long flags,
                  const void* data);
int tc_node_umount(const char* target);
int tc_node_prctl(int option, ...);
// node's file layer keeps no FIFOs, no file-size limit and no size past 4 GiB, and the C
// library's time_t is 32 bits wide (1901 to 2038): these end the case only past that reach.
int tc_node_mkfifo(const char* path, mode_t mode);
int tc_node_setrlimit(int resource, const struct rlimit* limit);
int tc_node_ftruncate(int fd, off_t size);
time_t tc_node_timegm(struct tm* date);

#ifdef __cplusplus
}
namespace std {
using ::tc_node_system;
}
#endif

#define fork() tc_node_fork()
#define vfork() tc_node_fork()
#define posix_spawn(...) tc_node_posix_spawn(__VA_ARGS__)
#define posix_spawnp(...) tc_node_posix_spawn(__VA_ARGS__)
#define execv(...) tc_node_execv(__VA_ARGS__)
#define execvp(...) tc_node_execv(__VA_ARGS__)
#define system(command) tc_node_system(command)
#define popen(...) tc_node_popen(__VA_ARGS__)
#define socket(...) tc_node_socket(__VA_ARGS__)
#define mount(...) tc_node_mount(__VA_ARGS__)
#define umount(...) tc_node_umount(__VA_ARGS__)
#define prctl(...) tc_node_prctl(__VA_ARGS__)
#define mkfifo(...) tc_node_mkfifo(__VA_ARGS__)
#define setrlimit(...) tc_node_setrlimit(__VA_ARGS__)
#define ftruncate(...) tc_node_ftruncate(__VA_ARGS__)
#define timegm(...) tc_node_timegm(__VA_ARGS__)

#ifdef __cplusplus
#include <gtest/gtest.h>
#endif

#ifdef __cplusplus
// GoogleTest's capture swaps file descriptor 2, which a wasm program's stderr does not follow
// (its lines go straight to node's own descriptor): the capture is taken where they leave.
namespace testing::internal {
void TcNodeCaptureStderr();
std::string TcNodeGetCapturedStderr();
}  // namespace testing::internal
#define CaptureStderr TcNodeCaptureStderr
#define GetCapturedStderr TcNodeGetCapturedStderr
#endif

// GoogleTest runs a death test in a child process, and so has none here.
#if defined(__cplusplus) && !GTEST_HAS_DEATH_TEST
#define TC_NODE_DEATH_TEST(...) tc_node_skip_case("another process (a death test)")
#define EXPECT_EXIT(...) TC_NODE_DEATH_TEST()
#define ASSERT_EXIT(...) TC_NODE_DEATH_TEST()
#define EXPECT_DEATH(...) TC_NODE_DEATH_TEST()
#define ASSERT_DEATH(...) TC_NODE_DEATH_TEST()
#endif
