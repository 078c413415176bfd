#!/usr/bin/env bash
# Configures and builds one preset (default: release) after making sure the packages are in.
# Further arguments: -D settings for the configuration, then the targets to build (default:
# all of the preset's).
#   TC_BUILD_JOBS   parallel compiles (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-release}
shift || true
settings=()
while [ $# -gt 0 ] && [[ $1 == -D* ]]; do
  settings+=("$1")
  shift
done
bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset "$preset" "${settings[@]}" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build --preset "$preset" --parallel "${TC_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
