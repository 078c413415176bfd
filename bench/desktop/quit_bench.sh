#!/usr/bin/env bash
# How long quitting through the dialog takes in a real window under Xvfb, with the sound
# played through a PulseAudio server of its own (a null sink) and, for comparison, through
# SDL's dummy driver: from the click on the quit dialog's yes button to the process's end.
#
#   bash bench/desktop/quit_bench.sh [path/to/tilecrafter] [runs]
#
# Installs xvfb, xdotool and pulseaudio when missing (as the project's scripts do).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="${1:-$here/build/ci/apps/tilecrafter/tilecrafter}"
runs="${2:-5}"
[ -x "$program" ] || { echo "no program at $program (build the ci preset first)" >&2; exit 2; }
for tool in Xvfb:xvfb xdotool:xdotool pulseaudio:pulseaudio; do
    command -v "${tool%%:*}" >/dev/null 2>&1 ||
        flock /tmp/apt.lock apt-get install -y --no-install-recommends "${tool##*:}"
done

work="$(mktemp -d /tmp/tilecrafter-quit-bench-XXXXXX)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
# A server of the bench's own, whoever else plays sound on this machine.
mkdir -p "$work/run"
export XDG_RUNTIME_DIR="$work/run"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --load=module-null-sink \
    --load=module-native-protocol-unix >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/run/pulse/native" ] && break; sleep 0.1; done

# Seconds from the yes button's click to the end of the process, for one start.
quit_once() {
    local driver=$1 data=$2 game win t0 t1
    SDL_AUDIODRIVER="$driver" "$program" --data "$data" >>"$work/game.log" 2>&1 &
    game=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game" | head -1)
    sleep 4                                             # the logo, then the menu
    if [ ! -e "$data/.daily-taken" ]; then
        xdotool mousemove --window "$win" 240 622 click 1   # the daily card's GET
        touch "$data/.daily-taken"
        sleep 2
    fi
    xdotool windowfocus "$win" key Escape                # the quit dialog
    sleep 1.5
    t0=$(date +%s.%N)
    xdotool mousemove --window "$win" 380 720 click 1   # its yes button
    while kill -0 "$game" 2>/dev/null; do sleep 0.005; done
    t1=$(date +%s.%N)
    wait "$game" || true
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}

for driver in pulseaudio dummy; do
    times=()
    for _ in $(seq "$runs"); do times+=("$(quit_once "$driver" "$work/data-$driver")"); done
    echo "quit through the dialog, sound through $driver: ${times[*]} s"
done
