#!/usr/bin/env bash
# Builds the release program and its Debian package, checks the package (desktop entry,
# AppStream data, lintian, an unpacked install that plays a stage) and leaves it in
# ./package/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release tilecrafter tc_package_files
bash "$root/packaging/check_package.sh" "$root/build/release" "$(pwd)/package"
