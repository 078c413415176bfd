#!/usr/bin/env bash
# Builds and starts the game: in a window where there is a display, otherwise as a headless
# demo that plays through the screens and writes screenshots (see the README).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release
args=("$@")
# With no display (or only --headless): the headless demo. The built-in player starts at the
# menu on a fresh data folder and walks the road through touches: the attendance card, the
# settings card, the classic stage list, two stages, back to the menu, the quit dialog; a
# screenshot of every screen and popup it meets goes to ./screenshots.
if { [[ $# -eq 0 && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; } || [[ "$*" == "--headless" ]]; then
  data=$(mktemp -d "${TMPDIR:-/tmp}/tilecrafter-demo-XXXXXX")
  args=(--headless --autoplay --mode classic --stages 2 --data "$data" --screenshots screenshots)
fi
exec "$root/build/release/apps/tilecrafter/tilecrafter" "${args[@]}"
