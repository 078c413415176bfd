#!/usr/bin/env bash
# Runs every test: installs what is missing, builds with warnings as errors, runs CTest.
# An optional argument picks another preset (sanitize runs the same tests under ASan/UBSan).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-ci}
settings=()
# The benchmarks are built (warnings as errors) by the ci preset; under the sanitizers they
# would only be compiled a second time, never run.
[ "$preset" = sanitize ] && settings=(-DTC_BUILD_BENCH=OFF)
bash "$root/scripts/build.sh" "$preset" "${settings[@]}"
cd "$root"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --preset "$preset" --parallel "$(nproc)" --timeout 900
