#!/usr/bin/env bash
# Configures and builds one preset (default: release) after making sure the packages are in.
# Further arguments name the targets to build (default: all of the preset's).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-release}
shift || true
bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset "$preset" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build --preset "$preset" --parallel "$(nproc)" "${targets[@]}"
