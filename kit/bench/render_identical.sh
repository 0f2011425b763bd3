#!/usr/bin/env bash
# Renders every tune of the test data with two builds of sc68render and
# compares the WAV files byte for byte: a change meant to make the kit faster
# must leave what it plays exactly as it was.
#
#   kit/bench/render_identical.sh OLD_SC68RENDER NEW_SC68RENDER [SECONDS]
#
# Every SNDH file in the test data's sndh/ and sndh-faults/ (its first sub-tune),
# and every SC68 file in amiga/ and sc68/, SECONDS (default 10) of each. The
# test data is found through VELDRUNE_TESTDATA (default ../shared/testdata
# beside the repository). Prints each file that differs, then a count; exits 1
# when any differs. A render that fails must fail the same way with both.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if [ $# -lt 2 ]; then
  echo "usage: render_identical.sh OLD_SC68RENDER NEW_SC68RENDER [SECONDS]" >&2
  exit 2
fi
old="$(realpath "$1")"
new="$(realpath "$2")"
seconds="${3:-10}"
data="${VELDRUNE_TESTDATA:-$here/../shared/testdata}"
jobs="${JOBS:-4}"
if [ ! -d "$data/sndh" ]; then
  echo "render_identical: skipped: no test data at $data (set VELDRUNE_TESTDATA)" >&2
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One file with one renderer: the WAV's checksum and the exit status.
one() {
  local bin="$1" file="$2" out="$3"
  local status=0
  "$bin" "$file" -o "$out.wav" --seconds "$SECONDS_EACH" >/dev/null 2>&1 || status=$?
  if [ -f "$out.wav" ]; then
    echo "$(md5sum <"$out.wav" | cut -d' ' -f1) status $status"
  else
    echo "none status $status"
  fi
  rm -f "$out.wav"
}
export -f one
export SECONDS_EACH="$seconds"

files=()
for f in "$data"/sndh/*.sndh "$data"/sndh-faults/*.sndh "$data"/amiga/*.sc68 "$data"/sc68/*.sc68; do
  [ -f "$f" ] && files+=("$f")
done
n=0
for f in "${files[@]}"; do
  echo "$old $f $work/$n.old"
  echo "$new $f $work/$n.new"
  n=$((n + 1))
done | xargs -P "$jobs" -L 1 bash -c 'one "$1" "$2" "$3" > "$3.sum"' _

differ=0
n=0
for f in "${files[@]}"; do
  if ! cmp -s "$work/$n.old.sum" "$work/$n.new.sum"; then
    echo "differs: ${f#"$data"/} (old $(cat "$work/$n.old.sum"), new $(cat "$work/$n.new.sum"))"
    differ=$((differ + 1))
  fi
  n=$((n + 1))
done
echo "render_identical: ${#files[@]} files, $seconds s each: $differ differ"
[ "$differ" -eq 0 ]
