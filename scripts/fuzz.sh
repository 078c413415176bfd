#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer (the fuzz preset) and fuzzes each for a
# short, bounded time, as many at once as there are cores. The targets come from the list the
# build writes, so a new one is fuzzed here without being named. A finding fails the run and
# its input is replayed so the sanitizer's report is printed.
#   TC_FUZZ_SECONDS   seconds per target (default 20)
#   TC_FUZZ_JOBS      targets fuzzed at once (default: the number of cores)
#   TC_BUILD_JOBS     parallel compiles (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${TC_FUZZ_SECONDS:-20}
jobs=${TC_FUZZ_JOBS:-$(nproc)}
bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_targets --parallel "${TC_BUILD_JOBS:-$(nproc)}"

list="$root/build/fuzz/fuzz_targets.txt"
work=$(mktemp -d "${TMPDIR:-/tmp}/tc-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One target: a fresh folder for what it finds, the committed corpus read but never written.
fuzz_one() {
  local name=$1 exe=$2 corpus=$3 dir="$work/$1"
  mkdir -p "$dir/found"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024
              -close_fd_mask=3 -artifact_prefix="$dir/" -print_final_stats=1 "$dir/found")
  [ -n "$corpus" ] && args+=("$corpus")
  if "$exe" "${args[@]}" >"$dir/log" 2>&1; then
    echo "fuzz: $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$') inputs, nothing found"
    return 0
  fi
  echo "fuzz: $name FAILED" >&2
  tail -n 20 "$dir/log" >&2
  # The target's own output was closed during the run; replay the finding with it open.
  local artifact
  for artifact in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do
    [ -e "$artifact" ] || continue
    echo "fuzz: $name: replaying $(basename "$artifact") ($(od -An -tx1 -v "$artifact" | head -c 600 | tr -s ' \n' ' '))" >&2
    "$exe" -timeout=10 "$artifact" 2>&1 | grep -v "^ *0x\|^Shadow\|^  [A-Z][a-z].*: *[0-9a-f ]*$" | head -n 60 >&2 || true
  done
  return 1
}
export -f fuzz_one
export work seconds

count=$(grep -c . "$list" || true)
[ "$count" -gt 0 ] || { echo "fuzz: no targets in $list" >&2; exit 1; }
echo "fuzz: $count targets, ${seconds}s each, $jobs at a time"
# Tab-separated lines: name, executable, corpus.
while IFS=$'\t' read -r name exe corpus; do
  [ -n "$name" ] && printf '%s\0%s\0%s\0' "$name" "$exe" "$corpus"
done <"$list" |
  xargs -0 -n 3 -P "$jobs" bash -c 'fuzz_one "$@"' _
