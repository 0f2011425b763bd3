#!/usr/bin/env bash
# Builds the web edition into WEB_BUILD/site (index.html, veldrune.js, veldrune.wasm and
# the issue as a web page, veldrune-22.html),
# with Debian's Emscripten. The native build NATIVE_BUILD must have built veldrune_core and
# the program: its generated sources (content, fonts, intro art, embedded files) are
# compiled here, and its --export writes the issue's page.
#   scripts/web-build.sh NATIVE_BUILD WEB_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "$1" && pwd)
web=$2
# Debian's emcc runs its JavaScript steps on node, which finds Debian's node modules
# (acorn among them) only through this path when node itself is not Debian's.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
deps=$(bash "$here/scripts/web-deps.sh")
mkdir -p "$web"
emcmake cmake -S "$here" -B "$web" -DCMAKE_BUILD_TYPE=Release \
  -DVELDRUNE_HOST_BUILD="$native" -DVELDRUNE_WEB_DEPS="$deps" -DVELDRUNE_ISSUE="${VELDRUNE_ISSUE:-issues/22}" >"$web/configure.log" 2>&1 ||
  { tail -30 "$web/configure.log"; echo "web-build: configuring failed" >&2; exit 1; }
cmake --build "$web" -j "${JOBS:-$(nproc)}"
ls -l "$web/site"
