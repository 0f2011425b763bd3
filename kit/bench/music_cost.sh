#!/usr/bin/env bash
# Host instructions per second of music, tune by tune, counted by valgrind:
# a 25 s render less a 5 s render, over 20 s, so that loading, init and the
# program's start drop out. The tunes span the classes of music the kit
# plays: plain YM replays, timer effects, the STE's DMA sound, ICE-packed
# files, and ProTracker replays on the Amiga.
#
#   kit/bench/music_cost.sh [SC68RENDER]     (default: build/kit/tools/sc68render)
#
# The tunes come from the test data, found through VELDRUNE_TESTDATA (default
# ../shared/testdata beside the repository). JOBS (default 4) valgrind runs go
# at once. The table ends with the set's sum.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
render="${1:-$here/build/kit/tools/sc68render}"
data="${VELDRUNE_TESTDATA:-$here/../shared/testdata}"
jobs="${JOBS:-4}"

if ! command -v valgrind >/dev/null; then
  echo "music_cost: skipped: valgrind is not installed" >&2
  exit 0
fi
if [ ! -x "$render" ]; then
  echo "music_cost: no sc68render at $render (build the target sc68render)" >&2
  exit 1
fi
if [ ! -d "$data/sndh" ] || [ ! -d "$data/amiga" ]; then
  echo "music_cost: skipped: no test data at $data (set VELDRUNE_TESTDATA)" >&2
  exit 0
fi

# class, file (relative to the test data)
tunes=(
  "plain   sndh/Bogas_Ed__Echo_Rock.sndh"
  "plain   sndh/Crawdaddy__Plazma.sndh"
  "timer   sndh/505__Base_Case.sndh"
  "timer   sndh/Deneb__Puppet_Show_Menu.sndh"
  "timer   sndh/Lotek_Style__Centauri.sndh"
  "timer   sndh/X_The_Beermat__Next.sndh"
  "dma     sndh/Tao__TSD_STe__Lost.sndh"
  "dma     sndh/Junosix__DMA__TC303.sndh"
  "ice     sndh/examples__sndh__Tao__Nostalgic_O__3D_Cube.sndh"
  "ice     sndh/examples__sndh__Mad_Max__Demos__Arpy_Rmx.sndh"
  "amiga   amiga/alf.sc68"
  "amiga   amiga/catmouse.sc68"
)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The instructions valgrind counted for one render of `seconds`.
count() {
  local file="$1" seconds="$2" out="$3"
  valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
    "$render" "$file" -o "$out.wav" --seconds "$seconds" >/dev/null 2>"$out.log" || true
  rm -f "$out.wav"
  sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' "$out.log" | tr -d ,
}
export -f count
export render

n=0
for entry in "${tunes[@]}"; do
  read -r class file <<<"$entry"
  for seconds in 5 25; do
    echo "$seconds $data/$file $work/$n-$seconds"
  done
  n=$((n + 1))
done | xargs -P "$jobs" -L 1 bash -c 'count "$2" "$1" "$3" > "$3.count"' _

printf '%-7s %-52s %12s\n' class tune "M/s music"
total=0
n=0
for entry in "${tunes[@]}"; do
  read -r class file <<<"$entry"
  short="$(cat "$work/$n-5.count")"
  long="$(cat "$work/$n-25.count")"
  if [ ! -f "$data/$file" ]; then
    printf '%-7s %-52s %12s\n' "$class" "$(basename "$file")" "absent"
  elif [ -z "$short" ] || [ -z "$long" ]; then
    printf '%-7s %-52s %12s\n' "$class" "$(basename "$file")" "failed"
  else
    per=$(( (long - short) / 20 ))
    total=$((total + per))
    printf '%-7s %-52s %12.1f\n' "$class" "$(basename "$file")" "$(echo "$per / 1000000" | bc -l)"
  fi
  n=$((n + 1))
done
printf '%-7s %-52s %12.1f\n' sum "" "$(echo "$total / 1000000" | bc -l)"
