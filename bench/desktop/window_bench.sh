#!/usr/bin/env bash
# The real program in a window under Xvfb, beside one of Debian's own puzzle games run under
# the same X server in the same run: CPU over 10 s with the main menu idle, CPU and frames
# drawn per second while a finger (the mouse) drags on the stage list, resident memory, and
# launch to the first frame. CPU is read from /proc/PID/stat (user + system ticks).
#
#   bash bench/desktop/window_bench.sh [path/to/tilecrafter]
#
# Installs xvfb, xdotool and sgt-puzzles when missing (as the project's scripts do).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="${1:-$here/build/ci/apps/tilecrafter/tilecrafter}"
[ -x "$program" ] || { echo "no program at $program (build the ci preset first)" >&2; exit 2; }
for tool in Xvfb:xvfb xdotool:xdotool sgt-mines:sgt-puzzles; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || [ -x "/usr/games/${tool%%:*}" ] ||
        flock /tmp/apt.lock apt-get install -y --no-install-recommends "${tool##*:}"
done
export PATH="$PATH:/usr/games"

work="$(mktemp -d /tmp/tilecrafter-window-bench-XXXXXX)"
display=":$((60 + RANDOM % 200))"
Xvfb "$display" -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display" SDL_AUDIODRIVER=dummy
sleep 1

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# Percent of one core the process used over `seconds`, while `action` runs (or sleeps).
cpu_over() {
    local pid=$1 seconds=$2 action=${3:-}
    local a b t0 t1
    a=$(ticks "$pid"); t0=$(date +%s.%N)
    if [ -n "$action" ]; then "$action"; else sleep "$seconds"; fi
    b=$(ticks "$pid"); t1=$(date +%s.%N)
    awk -v d=$((b - a)) -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.2f", 100 * d / hz / (t1 - t0) }'
}
rss_mb() { awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
window_of() {
    local w=""
    for _ in $(seq 50); do
        w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | tail -1 || true)
        [ -n "$w" ] && break
        sleep 0.1
    done
    echo "$w"
}

# Launch to the first frame: the built-in --frames budget ends after the first frame drawn.
t0=$(date +%s.%N)
"$program" --frames 1 --data "$work/data-launch" >/dev/null 2>&1
t1=$(date +%s.%N)
launch=$(awk -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.2f", t1 - t0 }')

# The game: first start shows the daily card; it is taken, then the menu is left alone.
TILECRAFTER_FRAME_STATS=1 "$program" --data "$work/data" >"$work/game.log" 2>&1 &
game=$!; pids+=("$game")
win=$(window_of "$game")
sleep 5
xdotool mousemove --window "$win" 240 622 click 1   # the daily card's GET
sleep 3
idle=$(cpu_over "$game" 10)
idle_rss=$(rss_mb "$game")

# Dragging on the stage list for 5 s: down, then up and down the list at 100 moves a second.
xdotool mousemove --window "$win" 135 210 click 1   # CLASSIC
sleep 2
drag() {
    xdotool mousemove --window "$win" 240 400 mousedown 1
    for i in $(seq 500); do
        local y=$((400 + ((i / 25) % 2 == 0 ? (i % 25) * 8 : (25 - i % 25) * 8)))
        xdotool mousemove --window "$win" 240 "$y"
        sleep 0.01
    done
    xdotool mouseup 1
}
kill -USR1 "$game"; sleep 0.3
drag_cpu=$(cpu_over "$game" 0 drag)
kill -USR1 "$game"; sleep 0.3
drawn=$(grep -o 'drawn [0-9]*' "$work/game.log" | tail -2 | awk '{print $2}' | paste -sd' ')
read -r before after <<<"$drawn"
drag_seconds=$(grep -o 'at [0-9.]*' "$work/game.log" | tail -2 | awk '{print $2}' | paste -sd' ')
read -r s0 s1 <<<"$drag_seconds"
fps=$(awk -v a="$before" -v b="$after" -v s0="$s0" -v s1="$s1" 'BEGIN { printf "%.1f", (b - a) / (s1 - s0) }')

# The peer: Mines from Simon Tatham's collection, idle after it opened.
sgt-mines >/dev/null 2>&1 &
peer=$!; pids+=("$peer")
window_of "$peer" >/dev/null
sleep 3
peer_idle=$(cpu_over "$peer" 10)
peer_rss=$(rss_mb "$peer")

echo "tilecrafter launch to first frame: ${launch} s (--frames 1, includes quitting)"
echo "tilecrafter idle menu: ${idle} % of a core over 10 s, ${idle_rss} MB resident"
echo "tilecrafter dragging the stage list: ${drag_cpu} % of a core, ${fps} frames drawn per second"
echo "sgt-mines idle: ${peer_idle} % of a core over 10 s, ${peer_rss} MB resident"
