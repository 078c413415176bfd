#!/usr/bin/env bash
# Runs every test: installs what is missing, builds with warnings as errors, runs CTest.
# An optional argument picks another preset (sanitize runs the same tests under ASan/UBSan).
#   TC_TEST_JOBS   tests run at once (default: three per core this process may use)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-ci}
settings=()
# The benchmarks are built (warnings as errors) by the ci preset; under the sanitizers they
# would only be compiled a second time, never run.
[ "$preset" = sanitize ] && settings=(-DTC_BUILD_BENCH=OFF)
bash "$root/scripts/build.sh" "$preset" "${settings[@]}"
cd "$root"
# CTest starts the longest tests first by the build folder's last times. A sanitize folder
# that has none yet takes the ci build's: the sanitizers slow most cases alike, so the order
# holds (the few they slow far more carry their own seconds, tests/CMakeLists.txt). The ci
# run's failures are left behind.
costs=Testing/Temporary/CTestCostData.txt
if [ "$preset" != ci ] && [ ! -e "build/$preset/$costs" ] && [ -e "build/ci/$costs" ]; then
  mkdir -p "build/$preset/Testing/Temporary"
  sed '/^---$/,$d' "build/ci/$costs" >"build/$preset/$costs"
fi
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Three tests per core: the long ones spend most of their time waiting on the programs they
# start and on timers, so one per core leaves the cores idle (on two cores the ci suite took
# 316 s at two at once and 178 s at six). nproc counts the cores taskset allows.
ctest --preset "$preset" --parallel "${TC_TEST_JOBS:-$((3 * $(nproc)))}" --timeout 900
