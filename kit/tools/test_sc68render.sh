#!/usr/bin/env bash
# sc68render against a small file of ours: the WAV holds exactly the track's
# 40 passes, and bad arguments or files fail with a message.
# usage: test_sc68render.sh SC68RENDER TONE_FILE SCRATCH_DIR
set -u
render="$1" tone="$2" scratch="$3"
mkdir -p "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }

out="$scratch/tone.wav"
rm -f "$out"
log="$("$render" "$tone" -o "$out")" || fail "rendering $tone"
grep -q "^track 1 of 1: Tone$" <<<"$log" || fail "no title in: $log"
grep -q "^hardware: Paula$" <<<"$log" || fail "no hardware in: $log"
grep -q "40 passes at 50 Hz" <<<"$log" || fail "no length in: $log"
# 40 passes of 882 frames (1/50 s each at 44,100 Hz) of 4 bytes, after a 44-byte header.
size=$(stat -c %s "$out")
[ "$size" -eq $((44 + 40 * 882 * 4)) ] || fail "WAV of $size bytes"
[ "$(head -c 4 "$out")" = "RIFF" ] || fail "not a RIFF file"

"$render" "$tone" -o "$scratch/low.wav" --seconds 5 --rate 8000 >/dev/null || fail "--seconds 5 --rate 8000"
# The track ends before the five seconds: 40 passes at 8 kHz are 6,400 frames.
[ "$(stat -c %s "$scratch/low.wav")" -eq $((44 + 6400 * 4)) ] || fail "the track at 8 kHz"

"$render" --info "$tone" >"$scratch/info" || fail "--info"
grep -qx "track 1: Tone | Amiga: Paula | 0:00.800 (40 passes at 50 Hz)" "$scratch/info" || fail "--info printed: $(cat "$scratch/info")"

for args in "" "--seconds" "$tone --seconds 0" "$tone --rate 100" "$tone --track 100" "$tone --bogus" \
            "$tone --track 2" "$scratch/missing.sc68"; do
  # shellcheck disable=SC2086
  if "$render" $args -o "$scratch/bad.wav" >/dev/null 2>"$scratch/err"; then fail "accepted: $args"; fi
  [ -s "$scratch/err" ] || fail "no message for: $args"
done
echo "sc68render: all cases passed"
