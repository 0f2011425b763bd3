#!/usr/bin/env bash
# Builds the libraries the web edition links (libxmp for XM only, zlib) from Debian's own source
# packages, of the versions the Linux build links, with Emscripten, as static libraries
# in a cache folder outside the build tree. A second run with the same versions,
# compiler and script finds them there and returns at once.
#
#   scripts/web-deps.sh         builds what is missing; prints the prefix's path
#
# The cache: $VELDRUNE_WEB_CACHE, else $XDG_CACHE_HOME/veldrune-web, else
# ~/.cache/veldrune-web. Its prefix/ holds include/ and lib/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${VELDRUNE_WEB_CACHE:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/veldrune-web}
prefix="$cache/prefix"
jobs=${JOBS:-$(nproc)}
# Debian's emcc runs its JavaScript steps on node, which finds Debian's node modules
# (acorn among them) only through this path when node itself is not Debian's.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

log() { echo "web-deps: $*" >&2; }
die() { log "$*"; exit 1; }

for tool in emcc emar emconfigure emmake apt-get dpkg-source; do
  command -v "$tool" >/dev/null || die "$tool is missing (bash scripts/setup.sh installs it)"
done

packages=(zlib libxmp)
declare -A dev_package=([zlib]=zlib1g-dev [libxmp]=libxmp-dev)
source_version() {
  dpkg-query -W -f='${source:Package} ${source:Version}\n' "${dev_package[$1]}" 2>/dev/null |
    awk -v p="$1" '$1 == p { print $2 }'
}
key="script $(cat "$0" "$here/scripts/debian-source.sh" | sha256sum | cut -c1-16)"
key+=" emcc $(emcc -dumpversion 2>/dev/null)"
for p in "${packages[@]}"; do
  v=$(source_version "$p")
  [ -n "$v" ] || die "${dev_package[$p]} is not installed (bash scripts/setup.sh installs it)"
  key+=" $p $v"
done

if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$key" ]; then
  echo "$prefix"
  exit 0
fi

log "building into $cache: $key"
work="$cache/work"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"
start=$SECONDS
for p in "${packages[@]}"; do
  bash "$here/scripts/debian-source.sh" "$p" "$(source_version "$p")" "$cache/sources" "$work/$p"
done

# zlib: the static library alone, compiled file by file.
(
  cd "$work/zlib"
  objects=()
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    emcc -O2 -DZ_HAVE_UNISTD_H -c "$c.c" -o "$c.o"
    objects+=("$c.o")
  done
  emar rcs libz.a "${objects[@]}"
) >"$work/zlib.log" 2>&1 || { tail -40 "$work/zlib.log"; die "building zlib failed"; }
cp "$work/zlib/zlib.h" "$work/zlib/zconf.h" "$prefix/include/"
cp "$work/zlib/libz.a" "$prefix/lib/"

# libxmp: the static library alone (no tests, no documentation), optimised like the program,
# with only what XM playback needs: the program plays nothing else, so the other format
# loaders, the ProWizard converters and the depackers stay out of the web edition.
(
  cd "$work/libxmp"
  sed -i '/^[[:space:]]*&libxmp_loader_/{/&libxmp_loader_xm,/!d}' src/format.c
  [ "$(grep -c '^[[:space:]]*&libxmp_loader_' src/format.c)" = 1 ] || { echo "format.c: the loader table has changed shape"; exit 1; }
  CFLAGS="-O2 -DXMP_SYM_VISIBILITY" emconfigure ./configure --host=wasm32-unknown-emscripten \
    --enable-static --disable-shared --disable-depackers --disable-prowizard
  emmake make -j "$jobs" static LOADERS=xm_load.o
  cp include/xmp.h "$prefix/include/"
  cp lib/libxmp.a "$prefix/lib/"
) >"$work/libxmp.log" 2>&1 || { tail -40 "$work/libxmp.log"; die "building libxmp failed"; }

rm -rf "$work"
echo "$key" >"$prefix/.built"
log "built in $((SECONDS - start)) s"
echo "$prefix"
