#!/usr/bin/env bash
# Builds and starts the game: in a window where there is a display, otherwise as a headless
# demo that plays through the screens and writes screenshots (see the README).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release
exec "$root/build/release/apps/tilecrafter/tilecrafter" "$@"
