#!/usr/bin/env bash
# Reads every reader tune with a second XM reader (openmpt123): it must load the
# module with no warning or error, see an FT2 1.04 module with the right channel
# count, and play at least two minutes before the song loops.
set -u
dir="$1"
if ! command -v openmpt123 >/dev/null; then
  echo "SKIPPED: openmpt123 is not installed"
  exit 77
fi
status=0
channels=(0 4 4 8 4)
for n in 1 2 3 4; do
  file="$dir/tune$n.xm"
  out=$(openmpt123 --info --verbose "$file" 2>&1)
  if grep -qiE 'warn|error' <<<"$out"; then
    echo "tune$n: the second reader complains:"; grep -iE 'warn|error' <<<"$out"; status=1
  fi
  grep -q 'Type.......: xm (FastTracker 2 v1.04)' <<<"$out" || { echo "tune$n: not read as an FT2 1.04 module"; status=1; }
  grep -qx "Channels...: ${channels[$n]}" <<<"$out" || { echo "tune$n: expected ${channels[$n]} channels"; status=1; }
  duration=$(sed -n 's/^Duration...: \([0-9]*\):\([0-9]*\).*/\1 \2/p' <<<"$out")
  if [ -z "$duration" ] || [ $(( ${duration% *} * 60 + 10#${duration#* } )) -lt 120 ]; then
    echo "tune$n: shorter than two minutes (${duration:-unknown})"; status=1
  fi
done
[ $status -eq 0 ] && echo "all tunes read cleanly"
exit $status
