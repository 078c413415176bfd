#!/usr/bin/env bash
# Builds the C and C++ libraries the web build links, as wasm, with Debian's Emscripten, from
# Debian's own source packages: SDL2, SDL2_image (PNG, WebP), SDL2_ttf (HarfBuzz, FreeType),
# SDL2_mixer (Ogg Vorbis), JsonCpp, pugixml, zlib and GoogleTest.
#
#   bash scripts/web-libs.sh [CACHE_DIR]     (default: build/wasm-libs)
#
# Everything lands in CACHE_DIR/prefix (headers, static libraries, pkg-config files). The
# folder is reused as long as CACHE_DIR/versions.txt matches: the source versions, the
# compiler's, this script's and its check records' digests (scripts/wasm-checks, see
# cmake_lib); any change rebuilds it from scratch. Needs the emscripten package
# (scripts/web.sh installs it) and deb-src entries, which it adds.
#   TC_WEB_JOBS            parallel compiles (default: the number of cores, at most 4)
#   TC_WEB_RECORD_CHECKS=1 run every configure check and write scripts/wasm-checks anew
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${1:-$root/build/wasm-libs}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
prefix=$cache/prefix
checks_dir=$root/scripts/wasm-checks  # what the libraries' configure checks found (cmake_lib)
jobs=${TC_WEB_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
# Debian's Emscripten runs its JavaScript passes with the node on PATH; Debian's acorn lives
# where a node from elsewhere does not look by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Source package -> the folder name apt-get source unpacks it into (glob).
packages=(zlib libpng1.6 libwebp freetype harfbuzz libogg libvorbis libsdl2 libsdl2-image
          libsdl2-ttf libsdl2-mixer libjsoncpp pugixml googletest)

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

ensure_deb_src() {
  if apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; then return; fi
  echo "web-libs: adding deb-src entries beside the system's deb entries" >&2
  local list=/etc/apt/sources.list.d/tilecrafter-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee "$list" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | sed 's/^deb /deb-src /' |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/tilecrafter-deb-src.list >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update -qq
}

# The newest version of a source package the archive can actually deliver; the security
# mirror is not always reachable, so older versions are tried in turn.
fetch_source() {
  local pkg=$1
  local versions
  mapfile -t versions < <(apt-cache showsrc "$pkg" | awk '/^Version:/{print $2}' | sort -rV -u)
  for v in "${versions[@]}"; do
    if (cd "$cache/src" && apt-get source -qq "$pkg=$v" >/dev/null 2>&1); then
      echo "$pkg $v"
      return 0
    fi
  done
  echo "web-libs: no version of the source package $pkg could be fetched" >&2
  return 1
}

source_dir() {  # the unpacked tree of a source package
  local pkg=$1 d
  case $pkg in
    zlib) d=$(ls -d "$cache"/src/zlib-*/ | head -1) ;;
    *) d=$(ls -d "$cache/src/$pkg"-[0-9]*/ | head -1) ;;
  esac
  echo "${d%/}"
}

command -v emcc >/dev/null || { echo "web-libs: emcc not found (apt-get install emscripten)" >&2; exit 1; }
ensure_deb_src

# What the cache was built from: the candidate versions, the compiler and this script.
want=$( {
  for p in "${packages[@]}"; do
    echo "$p $(apt-cache showsrc "$p" | awk '/^Version:/{print $2}' | sort -rV -u | tr '\n' ' ')"
  done
  # sed reads to the end: emcc, written in Python, fails on a pipe closed under it, which
  # head leaves it at times (and pipefail ends the script there).
  emcc --version | sed -n 1p
  sha256sum "$0" | cut -d' ' -f1
  for f in "$checks_dir"/*.cmake; do [ ! -f "$f" ] || sha256sum "$f" | cut -d' ' -f1; done
} )
if [ -f "$cache/versions.txt" ] && [ "$(cat "$cache/versions.txt")" = "$want" ] &&
   [ -f "$prefix/lib/libSDL2.a" ]; then
  echo "web-libs: up to date in $cache" >&2
  exit 0
fi
echo "web-libs: building the wasm libraries in $cache" >&2
rm -rf "$cache/work" "$prefix" "$cache/versions.txt"
# The unpacked sources are kept while the archive offers the same versions.
sources_want=$(printf '%s\n' "$want" | head -${#packages[@]})
if [ "$(cat "$cache/src/wanted.txt" 2>/dev/null)" != "$sources_want" ]; then
  rm -rf "$cache/src"
  mkdir -p "$cache/src"
  for p in "${packages[@]}"; do fetch_source "$p" >>"$cache/src/fetched.txt"; done
  printf '%s\n' "$sources_want" >"$cache/src/wanted.txt"
fi
mkdir -p "$cache/work" "$prefix/lib/pkgconfig" "$prefix/include"

cflags="-O2"
export CFLAGS="$cflags" CXXFLAGS="$cflags"
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig

# Each configure check (a header, a function, a compiler flag) costs a second or more under
# Emscripten, as CMake sets up a scratch project for it: SDL2's 159 checks took five minutes,
# on a single core. Their results, for one compiler and one source version, are recorded in
# scripts/wasm-checks/NAME.cmake and given to CMake as its initial cache, so it skips the
# checks; a record made for another compiler or source is left out and the checks run.
# TC_WEB_RECORD_CHECKS=1 runs every check and writes the records anew.
emcc_id=$(emcc --version | sed -n 1p)
# Keyed by the upstream version: a Debian revision (a security fix) does not move what a
# header or a compiler flag check finds, and a check it adds runs as it is not recorded.
checks_key() {
  local v
  v=$(awk -v p="$1" '$1 == p {print $2}' "$cache/src/fetched.txt")
  echo "$emcc_id; $1 ${v%-*}"
}

record_checks() {  # build name, key: the check results in its cache, as CMake set() lines
  local name=$1 key=$2 lines
  # CMake notes above each cache entry what set it; a check's note starts with one of these.
  lines=$(awk '
    /^\/\// { if (note == "") note = $0; next }
    /^[A-Za-z][^:]*:INTERNAL=/ && note ~ /^\/\/(Have (include|includes|symbol|function|library) |Test |Result of TRY_COMPILE|CHECK_TYPE_SIZE)/ {
      split($0, kv, ":INTERNAL=")
      gsub(/[\\"$]/, "\\\\&", kv[2])
      printf "set(%s \"%s\" CACHE INTERNAL \"\")\n", kv[1], kv[2]
    }
    { note = "" }' "$cache/work/$name/CMakeCache.txt")
  [ -n "$lines" ] || return 0
  mkdir -p "$checks_dir"
  printf '# key: %s\n# What the configure checks of %s found for that compiler and source\n# (written by TC_WEB_RECORD_CHECKS=1 bash scripts/web-libs.sh).\n%s\n' \
    "$key" "$name" "$lines" >"$checks_dir/$name.cmake"
  echo "web-libs: $name: check results recorded in $checks_dir/$name.cmake" >&2
}

# cmake_lib builds and installs the whole project; with lib_target=TARGET set for the call it
# builds that target alone and installs nothing (the caller copies what it needs).
cmake_lib() {  # source package, build name, extra cmake options...
  local pkg=$1 name=$2 started=$SECONDS only=()
  [ -z "${lib_target:-}" ] || only=(--target "$lib_target")
  shift 2
  local key record=$checks_dir/$name.cmake seed=()
  key=$(checks_key "$pkg")
  if [ "${TC_WEB_RECORD_CHECKS:-}" != 1 ] && [ -f "$record" ]; then
    if [ "$(sed -n '1s/^# key: //p' "$record")" = "$key" ]; then
      seed=(-C "$record")
    else
      echo "web-libs: $name: $record was recorded for another compiler or source; running the checks" >&2
    fi
  fi
  emcmake cmake "${seed[@]}" -S "$(source_dir "$pkg")" -B "$cache/work/$name" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$cache/work/$name.log" 2>&1 ||
    { tail -30 "$cache/work/$name.log"; return 1; }
  if [ "${TC_WEB_RECORD_CHECKS:-}" = 1 ]; then record_checks "$name" "$key"; fi
  cmake --build "$cache/work/$name" --parallel "$jobs" "${only[@]}" >>"$cache/work/$name.log" 2>&1 &&
    { [ -n "${lib_target:-}" ] || cmake --install "$cache/work/$name" >>"$cache/work/$name.log" 2>&1; } ||
    { tail -30 "$cache/work/$name.log"; return 1; }
  echo "web-libs: $name done ($((SECONDS - started)) s)" >&2
}

# Compiles a list of C or C++ files into one static library (for the libraries whose own
# build would need a configure step for what is a handful of files here).
plain_lib() {  # library name, then compiler flags and sources (sources end in .c/.cc/.cpp)
  local lib=$1 started=$SECONDS
  shift
  local out=$cache/work/$lib
  mkdir -p "$out"
  local flags=() srcs=()
  for a in "$@"; do
    case $a in *.c|*.cc|*.cpp) srcs+=("$a") ;; *) flags+=("$a") ;; esac
  done
  # Its own compiles only are waited for, oldest first: another library may be building in
  # the background meanwhile.
  local objs=() pending=() failed=0 p
  for s in "${srcs[@]}"; do
    local o=$out/$(basename "$s").o
    case $s in *.c) emcc $cflags "${flags[@]}" -c "$s" -o "$o" ;; *) em++ $cflags "${flags[@]}" -c "$s" -o "$o" ;; esac &
    objs+=("$o")
    pending+=($!)
    if [ "${#pending[@]}" -ge "$jobs" ]; then
      wait "${pending[0]}" || failed=1
      pending=("${pending[@]:1}")
    fi
  done
  for p in "${pending[@]}"; do wait "$p" || failed=1; done
  [ "$failed" -eq 0 ] || { echo "web-libs: $lib: a compile failed" >&2; return 1; }
  rm -f "$prefix/lib/lib$lib.a"
  emar rcs "$prefix/lib/lib$lib.a" "${objs[@]}"
  echo "web-libs: $lib done ($((SECONDS - started)) s)" >&2
}

# Static libraries: each file names every library it needs itself (pkg-config's private
# lists are not read by CMake's imported targets).
pc_file() {  # name, version, libs, requires
  cat >"$prefix/lib/pkgconfig/$1.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: $1
Description: $1 (wasm)
Version: $2
Requires: $4
Libs: -L\${libdir} $3
Cflags: -I\${includedir} -I\${includedir}/SDL2
EOF
}

# zlib's own CMake list wants the Windows resource file the Debian tarball leaves out.
z=$(source_dir zlib)
cp "$z/zlib.h" "$prefix/include/"
[ -f "$z/zconf.h" ] && cp "$z/zconf.h" "$prefix/include/" || cp "$z/zconf.h.included" "$prefix/include/zconf.h"
plain_lib z -DHAVE_UNISTD_H "$z/adler32.c" "$z/compress.c" "$z/crc32.c" "$z/deflate.c" \
  "$z/gzclose.c" "$z/gzlib.c" "$z/gzread.c" "$z/gzwrite.c" "$z/infback.c" "$z/inffast.c" \
  "$z/inflate.c" "$z/inftrees.c" "$z/trees.c" "$z/uncompr.c" "$z/zutil.c"
pc_file zlib 1.2.13 "-lz" ""
cmake_lib libpng1.6 libpng -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
sed -i 's/^Libs: \(.*\)$/Libs: \1 -lz/' "$prefix/lib/pkgconfig/libpng16.pc"
# SDL2_image only decodes WebP: the decoder alone is a third of libwebp's files (no encoder,
# no mux or demux), and it goes in under libwebp's name, which SDL2_image links.
lib_target=webpdecoder cmake_lib libwebp libwebp -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
  -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
  -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
  -DWEBP_BUILD_EXTRAS=OFF -DWEBP_ENABLE_SIMD=OFF -DWEBP_USE_THREAD=OFF
mkdir -p "$prefix/include/webp"
cp "$(source_dir libwebp)"/src/webp/decode.h "$(source_dir libwebp)"/src/webp/types.h \
  "$prefix/include/webp/"
cp "$cache/work/libwebp/libwebpdecoder.a" "$prefix/lib/libwebp.a"
cmake_lib freetype freetype -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
hb=$(source_dir harfbuzz)
mkdir -p "$prefix/include/harfbuzz"
cp "$hb"/src/hb*.h "$prefix/include/harfbuzz/"
# HarfBuzz is one large file, which keeps a single core busy for a long while: the libraries
# after it build meanwhile, up to SDL2_ttf, which waits for it.
plain_lib harfbuzz -DHAVE_FREETYPE=1 -DHB_NO_MT -I"$prefix/include/freetype2" "$hb/src/harfbuzz.cc" &
harfbuzz_job=$!
pc_file harfbuzz 6.0.0 "-lharfbuzz" "freetype2"
sed -i 's|-I${includedir}/SDL2|-I${includedir}/harfbuzz|' "$prefix/lib/pkgconfig/harfbuzz.pc"
# Ogg's and Vorbis's CMake checks for integer sizes fail under Emscripten; the types are
# the standard ones, and the decoder is a fixed list of files.
ogg=$(source_dir libogg)
mkdir -p "$prefix/include/ogg" "$prefix/include/vorbis"
cp "$ogg"/include/ogg/ogg.h "$ogg"/include/ogg/os_types.h "$prefix/include/ogg/"
cat >"$prefix/include/ogg/config_types.h" <<'EOF2'
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
EOF2
plain_lib ogg -I"$prefix/include" "$ogg/src/bitwise.c" "$ogg/src/framing.c"
pc_file ogg 1.3.5 "-logg" ""
vb=$(source_dir libvorbis)
cp "$vb"/include/vorbis/*.h "$prefix/include/vorbis/"
vsrc=()
for f in mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 \
         res0 mapping0 registry codebook sharedbook lookup bitrate; do
  vsrc+=("$vb/lib/$f.c")
done
plain_lib vorbis -I"$prefix/include" -I"$vb/lib" "${vsrc[@]}"
plain_lib vorbisfile -I"$prefix/include" -I"$vb/lib" "$vb/lib/vorbisfile.c"
# One thread only: the page runs without SharedArrayBuffer (no cross-origin isolation).
cmake_lib libsdl2 sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
sdl_inc=$prefix/include/SDL2
img=$(source_dir libsdl2-image)
cp "$img/SDL_image.h" "$sdl_inc/"
plain_lib SDL2_image -I"$sdl_inc" -I"$prefix/include" -DLOAD_PNG -DLOAD_WEBP -DLOAD_BMP \
  "$img/IMG.c" "$img/IMG_png.c" "$img/IMG_webp.c" "$img/IMG_bmp.c" "$img/IMG_stb.c" \
  "$img/IMG_gif.c" "$img/IMG_jpg.c" "$img/IMG_tga.c" "$img/IMG_pnm.c" "$img/IMG_xcf.c" \
  "$img/IMG_xpm.c" "$img/IMG_xv.c" "$img/IMG_lbm.c" "$img/IMG_pcx.c" "$img/IMG_qoi.c" \
  "$img/IMG_svg.c" "$img/IMG_tif.c" "$img/IMG_avif.c" "$img/IMG_jxl.c" "$img/IMG_WIC.c"
pc_file SDL2_image 2.6.3 "-lSDL2_image -lwebp -lpng16 -lz" "sdl2"
ttf=$(source_dir libsdl2-ttf)
cp "$ttf/SDL_ttf.h" "$sdl_inc/"
wait "$harfbuzz_job"
plain_lib SDL2_ttf -I"$sdl_inc" -I"$prefix/include/freetype2" -I"$prefix/include/harfbuzz" \
  -DTTF_USE_HARFBUZZ=1 "$ttf/SDL_ttf.c"
pc_file SDL2_ttf 2.20.1 "-lSDL2_ttf -lharfbuzz -lfreetype -lz" "sdl2"
mix=$(source_dir libsdl2-mixer)
cp "$mix/include/SDL_mixer.h" "$sdl_inc/"
plain_lib SDL2_mixer -I"$sdl_inc" -I"$prefix/include" -I"$mix/include" -I"$mix/src" \
  -I"$mix/src/codecs" -DMUSIC_OGG -DMUSIC_WAV \
  "$mix/src/effect_position.c" "$mix/src/effect_stereoreverse.c" "$mix/src/effects_internal.c" \
  "$mix/src/mixer.c" "$mix/src/music.c" "$mix/src/utils.c" "$mix/src/codecs/load_aiff.c" \
  "$mix/src/codecs/load_voc.c" "$mix/src/codecs/music_ogg.c" "$mix/src/codecs/music_wav.c" \
  "$mix/src/codecs/mp3utils.c"
pc_file SDL2_mixer 2.6.2 "-lSDL2_mixer -lvorbisfile -lvorbis -logg" "sdl2"
cmake_lib libjsoncpp jsoncpp -DJSONCPP_WITH_TESTS=OFF \
  -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF
cmake_lib pugixml pugixml -DPUGIXML_BUILD_TESTS=OFF
cmake_lib googletest googletest -Dgtest_disable_pthreads=ON -DBUILD_GMOCK=ON

printf '%s\n' "$want" >"$cache/versions.txt"
rm -rf "$cache/work"
echo "web-libs: done, in $prefix" >&2
