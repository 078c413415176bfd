#!/usr/bin/env bash
# Soak: the built-in player walks from the menu and clears all 1,000 classic stages in one
# headless run on a fresh data folder, while the resident memory of the process is sampled
# every second. Prints the samples (seconds, kB) and the cleared count; exits with the
# program's status.
#
#   bash bench/stage_list/soak.sh [build folder, default build/ci] [stages, default 1000]
set -u
build="${1:-build/ci}"
stages="${2:-1000}"
program="$build/apps/tilecrafter/tilecrafter"
if [[ ! -x "$program" ]]; then
  echo "soak: $program is not built" >&2
  exit 2
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/tilecrafter-soak-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$program" --headless --autoplay --mode classic --stages "$stages" \
  --data "$work/data" --screenshots "$work/shots" > "$work/out.txt" 2> "$work/err.txt" &
pid=$!
start=$SECONDS
echo "seconds rss_kB cleared"
while kill -0 "$pid" 2> /dev/null; do
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2> /dev/null)
  cleared=$(grep -c '^cleared ' "$work/out.txt" 2> /dev/null)
  [[ -n "$rss" ]] && echo "$((SECONDS - start)) $rss ${cleared:-0}"
  sleep 1
done
wait "$pid"
status=$?
echo "status $status, $(grep -c '^cleared classic ' "$work/out.txt") stages cleared in $((SECONDS - start)) s"
grep -v '^screenshot\|^cleared ' "$work/out.txt" "$work/err.txt" | tail -5
exit $status
