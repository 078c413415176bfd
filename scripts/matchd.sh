#!/usr/bin/env bash
# Builds the release preset and starts the match service, tilecrafter-matchd, with the given
# options (alone by default; --redis HOST:PORT joins other instances). See server/README.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release
exec "$root/build/release/server/tilecrafter-matchd" "$@"
