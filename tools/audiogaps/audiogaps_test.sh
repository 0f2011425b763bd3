#!/usr/bin/env bash
# audiogaps against small captures of known sound and silence: where the limit falls,
# how quiet stretches excuse silence, and that only the part of a run outside them counts.
set -u
tool=${1:?usage: audiogaps_test.sh AUDIOGAPS}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

sound() { yes $'\x01' | tr -d '\n' | head -c $(($1 * 4)); }
silence() { head -c $(($1 * 4)) /dev/zero; }

failures=0
# case: name, capture pieces, quiet file contents (bytes), expected status, expected longest
check() {
  local name=$1 status=$3 longest=$4
  printf '%b' "$2" >"$dir/quiet.txt"
  local out
  out=$("$tool" "$dir/capture.raw" "$dir/quiet.txt" ${5:-})
  local got=$?
  local reported
  reported=$(sed -n 's/^longest silence outside quiet stretches \([0-9]*\) frames.*/\1/p' <<<"$out")
  if [ "$got" != "$status" ] || [ "$reported" != "$longest" ]; then
    echo "FAIL $name: status $got (want $status), longest $reported (want $longest)"
    echo "$out"
    failures=$((failures + 1))
  fi
}

{ sound 1000; silence 441; sound 1000; } >"$dir/capture.raw"
check "10 ms of silence is allowed" "" 0 441
{ sound 1000; silence 442; sound 1000; } >"$dir/capture.raw"
check "one frame more is a dropout" "" 1 442
check "a quiet stretch over all of it excuses it" "4000 5768 sound off\n" 0 0
check "a quiet stretch ending early leaves the rest" "3000 4400 tune change\n" 0 342
check "two touching stretches act as one" "4000 4800\n4800 5768\n" 0 0
check "a stretch elsewhere changes nothing" "0 400\n9000 9600\n" 1 442
{ sound 1000; silence 1000; sound 1000; } >"$dir/capture.raw"
check "what is left outside a stretch can still be a dropout" "4000 5600 tune change\n" 1 600
check "a stretch inside the run leaves the longer side" "5000 5400\n" 1 650
{ sound 1000; silence 300; sound 1; silence 300; sound 10; silence 500; } >"$dir/capture.raw"
check "one sounding frame splits a run; silence at the end counts" "" 1 500
{ silence 600; sound 10; silence 500; sound 10; } >"$dir/capture.raw"
check "silence before the first sound counts without --lead-in" "" 1 600
check "and not with it" "" 1 500 --lead-in
silence 100 >"$dir/capture.raw"
check "a capture without any sound fails with --lead-in" "" 1 100 --lead-in

"$tool" "$dir/missing.raw" >/dev/null 2>&1
[ $? -eq 2 ] || { echo "FAIL: a missing capture is not status 2"; failures=$((failures + 1)); }
[ $failures -eq 0 ] && echo PASS
exit $((failures > 0))
