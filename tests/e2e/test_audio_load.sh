#!/usr/bin/env bash
# The music on a busy machine: four CPU-bound loops run beside the program at normal
# priority for 40 s of intro and 40 s of reader (`make soak` holds it for half an hour).
# The capture of the audio device still equals the kit's render of the intro tune and
# then libxmp's render of tune 1, sample for sample: no refill fell behind, no gap of
# silence, nothing late.
source "$(dirname "$0")/lib.sh"
render="$E2E_BUILD/kit/tools/sc68render"
xmcompose="$E2E_BUILD/tools/xmcompose/xmcompose"
match="$E2E_BUILD/tests/veldrune_audio_match"
[ -x "$render" ] || e2e_fail "no sc68render in $E2E_BUILD"
[ -x "$xmcompose" ] || e2e_fail "no xmcompose in $E2E_BUILD"
"$render" "$E2E_ISSUE/intro/tune.sc68" -o "$E2E_TMP/intro.wav" --seconds 75 >/dev/null ||
  e2e_fail "sc68render could not render the intro tune"
"$xmcompose" --wav "$E2E_ISSUE/tunes/tune1.song" "$E2E_TMP/tune1.wav" 75 ||
  e2e_fail "xmcompose could not render tune 1"

BUSY_PIDS=()
stop_busy() {
  local pid
  for pid in "${BUSY_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  BUSY_PIDS=()
}
trap 'stop_busy; e2e_cleanup' EXIT
for i in 1 2 3 4; do
  bash -c 'while :; do :; done' &
  BUSY_PIDS+=($!)
done

e2e_start_display
e2e_start_app
sleep 40
reader_from=$(stat -c %s "$E2E_TMP/audio.raw")
e2e_key Escape e2e_in_reader || e2e_fail "ESC did not leave the intro"
sleep 40
stop_busy
e2e_key Escape e2e_ended
status=$(e2e_wait_exit 10)
[ "$status" = "0" ] || e2e_fail "ESC did not end the reader (status $status)"

reader_to=$(stat -c %s "$E2E_TMP/audio.raw")

# The disk driver writes at its own pace, which falls behind the clock on a busy
# machine, so the capture is held against the renders for as long as it lasts: the
# intro up to the click (less a second for the click to be seen), at most the kit's
# render, which ends with the tune's final pass 52 s in where the replay starts it again
# (that seam is held sample for sample by the unit tests); then the reader's tune up to
# ESC, less two seconds for the switch.
bytes_per_second=$((44100 * 4))
intro_seconds=$((reader_from / bytes_per_second - 1))
[ "$intro_seconds" -le 51 ] || intro_seconds=51
reader_seconds=$(((reader_to - reader_from) / bytes_per_second - 2))
[ "$intro_seconds" -ge 30 ] && [ "$reader_seconds" -ge 30 ] ||
  e2e_fail "the capture is too short to judge: ${intro_seconds} s of intro, ${reader_seconds} s of reader"
"$match" "$E2E_TMP/audio.raw" "$E2E_TMP/intro.wav" "$intro_seconds" ||
  e2e_fail "under load the intro's sound is not the tune as the kit renders it"
"$match" "$E2E_TMP/audio.raw" "$E2E_TMP/tune1.wav" "$reader_seconds" "$reader_from" ||
  e2e_fail "under load the reader's sound is not tune 1 as libxmp renders it"
echo "held ${intro_seconds} s of intro and ${reader_seconds} s of reader against their renders"
echo "PASS"
