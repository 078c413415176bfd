#!/usr/bin/env bash
# Builds the Debian package from a configured and built build folder, checks its desktop
# entry, AppStream data and the package itself, then proves the install is self-contained:
# unpacked into a temporary root, and installed with `cmake --install` and moved, the
# program finds its content beside itself and its built-in player clears a stage there.
# usage: check_package.sh BUILD_DIR [OUT_DIR]   (the .deb is left in OUT_DIR when given)
set -euo pipefail
build=$(cd "$1" && pwd)
out=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/tilecrafter-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/cpack/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb"

root="$work/root"
dpkg-deb -x "$deb" "$root"
app_id=com.vantoro.tilecrafter
desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the AppStream data does not validate"
for size in 16 32 48 64 128 256; do
  [ -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" ] || fail "no ${size} px icon"
done
# Errors fail; warnings and notes are printed for whoever reads the log.
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  cat "$work/lintian.log"
  if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi
else
  fail "lintian is not installed (scripts/deps.txt lists it)"
fi

# The unpacked program, with no hint of where the build is.
play() {
  local program=$1 data=$2
  env -u TILECRAFTER_ASSETS SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$program" --headless --autoplay --mode classic --stage 1 --data "$data" \
    --screenshots "$work/shots" >"$work/play.out" 2>"$work/play.err" ||
    { cat "$work/play.err" >&2; fail "$program did not clear a stage"; }
  grep -qx 'cleared classic 1' "$work/play.out" || fail "$program printed no clear"
}
"$root/usr/games/tilecrafter" --version | grep -q '^tilecrafter ' || fail "--version printed nothing"
play "$root/usr/games/tilecrafter" "$work/data-deb"

# cmake --install to a prefix, then the whole prefix moved elsewhere.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mv "$work/prefix" "$work/moved"
[ -f "$work/moved/share/tilecrafter/pack.plist" ] || fail "no content under share/tilecrafter"
play "$work/moved/games/tilecrafter" "$work/data-moved"

if [ -n "$out" ]; then
  mkdir -p "$out"
  cp "$deb" "$out/"
  echo "package: $out/$(basename "$deb")"
fi
echo "check_package: ok ($(basename "$deb"))"
