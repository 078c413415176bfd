#!/usr/bin/env bash
# Runs every test: installs what is missing, builds with warnings as errors, runs CTest.
# An optional argument picks another preset (sanitize runs the same tests under ASan/UBSan).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-ci}
bash "$root/scripts/build.sh" "$preset"
cd "$root"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --preset "$preset" --parallel "$(nproc)" --timeout 900
