#!/usr/bin/env bash
# Installs what building, running and testing need on a Debian machine, only
# when something is missing. Run as root (or with sudo available).
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libsdl2-dev libxmp-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-apps imagemagick
  binutils-m68k-linux-gnu openmpt123 sox
  clang libclang-rt-14-dev
  desktop-file-utils appstream lintian man-db x11-utils libx11-dev
  python3-html5lib
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
