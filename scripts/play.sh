#!/usr/bin/env bash
# Builds and starts the game: in a window where there is a display, otherwise as a headless
# demo that plays through the screens and writes screenshots (see the README).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release tilecrafter
args=("$@")
# With no display (or only --headless): the headless demo. The built-in player starts at the
# menu on a fresh data folder and walks the road through touches, three times over on the
# same progress: classic (the attendance card, the settings card, the stage list, two
# stages, back to the menu, the quit dialog), then one stage of spin and one of trick. A
# screenshot of every screen and popup it meets goes to ./screenshots/<run>-<mode>/.
if { [[ $# -eq 0 && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; } || [[ "$*" == "--headless" ]]; then
  data=$(mktemp -d "${TMPDIR:-/tmp}/tilecrafter-demo-XXXXXX")
  game="$root/build/release/apps/tilecrafter/tilecrafter"
  run=0
  for leg in "classic 2" "spin 1" "trick 1"; do
    read -r mode stages <<<"$leg"
    run=$((run + 1))
    "$game" --headless --autoplay --mode "$mode" --stages "$stages" --data "$data" \
      --screenshots "screenshots/$run-$mode"
  done
  echo "demo: progress in $data, screenshots in $(pwd)/screenshots"
  exit 0
fi
exec "$root/build/release/apps/tilecrafter/tilecrafter" "${args[@]}"
