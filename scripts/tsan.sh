#!/usr/bin/env bash
# The tests of everything that runs on more than one thread, under ThreadSanitizer (the tsan
# preset): the host entry points called from host threads, the scheduler's hand-over to the
# main thread, the HTTP worker, the process-wide services, the match link's network thread,
# two real programs racing, the match service, and the replay of the bridge's thread fuzz
# target. Only those test programs and what they start are built. A race report fails the
# test that made it. The JVM tests (tests/jni) are left out: inside a JVM, ThreadSanitizer
# reports the JVM's own locking (libjvm's Mutex), which it cannot see.
#   TC_BUILD_JOBS   parallel compiles (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TC_BUILD_JOBS:-$(nproc)}
folders=(core engine_core engine_platform engine_services app_frame match match_service)
targets=(tc_content bridge_threads_fuzz)
for f in "${folders[@]}"; do targets+=("${f}_tests"); done
bash "$root/scripts/build.sh" tsan "${targets[@]}"
cd "$root"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# halt_on_error: the first race ends the program, with its report, as a failure.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
status=0
for f in "${folders[@]}"; do
  ctest --test-dir "build/tsan/tests/$f" --output-on-failure --parallel "$jobs" --timeout 900 || status=1
done
ctest --test-dir build/tsan/fuzz --output-on-failure --tests-regex '^fuzz\.bridge_threads_fuzz$' \
  --no-tests=error || status=1
exit $status
