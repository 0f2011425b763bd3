#!/usr/bin/env bash
# Installs what building, running and testing need on a Debian machine, only
# when something is missing. Run as root (or with sudo available).
set -euo pipefail

packages=(
  g++ cmake make pkg-config ccache
  libsdl2-dev libxmp-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-apps imagemagick
  binutils-m68k-linux-gnu openmpt123 sox
  clang libclang-rt-14-dev
  desktop-file-utils appstream lintian man-db x11-utils libx11-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev wine wine64 dpkg-dev
  emscripten node-acorn chromium
  python3-html5lib
)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# The Windows and web editions build their libraries from Debian's own source packages
# (scripts/windows-deps.sh, scripts/web-deps.sh), so apt needs a deb-src entry. It is made from the entries
# the machine already has for its Debian release: the same archive, suites, components
# and key, with the type changed; nothing is added when source entries exist already.
add_source_entries() {
  local codename list=/etc/apt/sources.list.d/veldrune-deb-src.sources
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || return 1
  [ -e "$list" ] && return 1
  if grep -rqsE "^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 1
  fi
  local entries
  # Stanza-style entries (*.sources): each stanza whose suites are this release's.
  entries=$(awk -v rel="$codename" '
    function flush() {
      if (stanza != "" && types ~ /(^| )deb( |$)/ && suites ~ ("(^| )" rel "(-[a-z]+)?( |$)"))
        printf "%s\n", stanza
      stanza = ""; types = ""; suites = ""
    }
    /^[[:space:]]*$/ { flush(); next }
    /^[[:space:]]*#/ { next }
    /^Types:/ { types = $0; sub(/^Types:[[:space:]]*/, "", types); stanza = stanza "Types: deb-src\n"; next }
    /^Suites:/ { suites = $0; sub(/^Suites:[[:space:]]*/, "", suites) }
    { stanza = stanza $0 "\n" }
    END { flush() }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  # One-line entries (sources.list, *.list) for this release.
  local lines
  lines=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    sed -nE "s/^deb([[:space:]]+\[[^]]*\])?[[:space:]]+([^[:space:]]+)[[:space:]]+(${codename}(-[a-z]+)?)[[:space:]]/deb-src\1 \2 \3 /p" || true)
  [ -n "$entries$lines" ] || return 1
  if [ -n "$entries" ]; then
    printf '%b' "$entries" | $sudo tee "$list" >/dev/null
  fi
  if [ -n "$lines" ]; then
    echo "$lines" | $sudo tee /etc/apt/sources.list.d/veldrune-deb-src.list >/dev/null
  fi
  echo "Added source entries for $codename to apt's lists"
}
if add_source_entries; then
  $sudo apt-get update -qq
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The web edition's browser test installs its driver with npm (the node that comes
# with the machine may bring its own npm; Debian's npm otherwise).
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
