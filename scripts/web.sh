#!/usr/bin/env bash
# The game in a web browser: builds the page with Debian's Emscripten and serves it.
#
#   bash scripts/web.sh            build, then serve on http://127.0.0.1:8000/ (Ctrl-C stops)
#   bash scripts/web.sh build      build only
#   bash scripts/web.sh test       build, then the unit tests under node (as far as a page could
#                                  run them: tests/web/NodeTests.cmake) and the page tests in
#                                  headless Chromium (the match ones against a native match
#                                  service on loopback)
#
# Installs what is missing (scripts/deps.txt and scripts/deps-web.txt), builds the wasm
# libraries from Debian's source packages once (cached in build/wasm-libs, rebuilt when their
# versions change), the content with a native build (TC_WEB_CONTENT_PRESET, default
# release), then the `web` preset into build/web/site. The address's parameters are the
# program's options: http://127.0.0.1:8000/?lang=ko&mode=spin&stage=3&autoplay=1&stages=3,
# and a race through a match service: ?match-service=HOST:PORT&quick=1 (or &room=new, &room=CODE)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-serve}
port=${TC_WEB_PORT:-8000}
content_preset=${TC_WEB_CONTENT_PRESET:-release}
jobs=${TC_WEB_JOBS:-$(nproc)}  # as scripts/web-libs.sh
cd "$root"

bash scripts/setup.sh
bash scripts/setup.sh scripts/deps-web.txt
if ! command -v npm >/dev/null && [ "$what" = test ]; then
  npm_list=$(mktemp)
  echo npm >"$npm_list"
  bash scripts/setup.sh "$npm_list"
  rm -f "$npm_list"
fi
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

bash scripts/web-libs.sh "$root/build/wasm-libs"
cmake --preset "$content_preset" >/dev/null
cmake --build --preset "$content_preset" --target tc_content --parallel "$jobs"
cmake --preset web -DTC_WEB_CONTENT_DIR="$root/build/$content_preset/assets" >/dev/null
cmake --build --preset web --parallel "$jobs"
site=$root/build/web/site
echo "web: the page is in $site" >&2

case $what in
  build) ;;
  test)
    # The unit tests as wasm under node, each program whole (after a check of what runs it),
    # then the page in headless Chromium. The cases that need what a page lacks (a thread, a
    # process, a socket ...) end skipped and say why.
    node tests/web/node/run_program.test.mjs
    ctest --test-dir build/web --output-on-failure --parallel "$jobs"
    echo "web: cases skipped under node, by what they need:" >&2
    sed -n 's/^node: \(.*\) needs \(.*\), which a page does not have: skipped$/  \2: \1/p' \
      build/web/Testing/Temporary/LastTest.log | sort >&2
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    # The race through a match service: the native service and desktop program of the
    # content's build (made here when that build has not made them yet).
    cmake --build --preset "$content_preset" --target tilecrafter-matchd tilecrafter \
      --parallel "$jobs"
    # The page tests and the race's run side by side, each with a browser of its own: most of
    # their time is the built-in player's play and the service's waits, which keep no core
    # busy. Each line says whose it is.
    (node tests/web/page.test.mjs "$site" 2>&1 | sed -u 's/^/page: /') &
    page_job=$!
    (node tests/web/match.test.mjs "$site" "build/$content_preset/server/tilecrafter-matchd" \
      "build/$content_preset/apps/tilecrafter/tilecrafter" 2>&1 | sed -u 's/^/match: /') &
    match_job=$!
    page_status=0 match_status=0
    wait "$page_job" || page_status=$?
    wait "$match_job" || match_status=$?
    echo "web: page tests ended with $page_status, match page tests with $match_status" >&2
    [ "$page_status" -eq 0 ] && [ "$match_status" -eq 0 ] || exit 1
    ;;
  serve)
    exec python3 platform/web/serve.py --port "$port" "$site"
    ;;
  *)
    echo "usage: bash scripts/web.sh [serve|build|test]" >&2
    exit 2
    ;;
esac
