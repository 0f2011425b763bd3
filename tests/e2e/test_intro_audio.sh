#!/usr/bin/env bash
# The intro tune as it leaves the program: SDL's disk audio driver captures the device
# while the intro runs; from its first sound the capture equals sc68render's one-frame
# render of the built-in tune, sample for sample, for as long as the intro ran: nothing
# lost, nothing repeated, no gap where the two wave buffers take turns.
source "$(dirname "$0")/lib.sh"
render="$E2E_BUILD/kit/tools/sc68render"
match="$E2E_BUILD/tests/veldrune_audio_match"
[ -x "$render" ] || e2e_fail "no sc68render in $E2E_BUILD"
"$render" "$E2E_ISSUE/intro/tune.sc68" -o "$E2E_TMP/reference.wav" --seconds 30 >/dev/null ||
  e2e_fail "sc68render could not render the intro tune"

e2e_start_display
e2e_start_app
sleep 7
e2e_click 400 590
sleep 1
e2e_key Escape e2e_ended
[ "$(e2e_wait_exit 10)" = "0" ] || e2e_fail "ESC did not end the reader"
# The intro sounded for about seven seconds; allow for the start-up before the window.
"$match" "$E2E_TMP/audio.raw" "$E2E_TMP/reference.wav" 5 || e2e_fail "the intro's sound is not the tune as the kit renders it"
echo "PASS"
