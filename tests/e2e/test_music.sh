#!/usr/bin/env bash
# The reader's music as it leaves the program: the real binary under Xvfb with SDL's
# disk audio driver, paced in real time. After a click ends the intro, the captured
# sound is tune 1 from its first sample, as libxmp renders the module on its own.
source "$(dirname "$0")/lib.sh"
xmcompose="$E2E_BUILD/tools/xmcompose/xmcompose"
[ -x "$xmcompose" ] || e2e_fail "no xmcompose in $E2E_BUILD"
tune1="$(dirname "$0")/../../assets/tunes/tune1.xm"
capture="$E2E_TMP/audio.raw"

e2e_start_display
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$capture" \
  "$E2E_BIN" >"$E2E_TMP/stdout.txt" 2>"$E2E_TMP/stderr.txt" &
E2E_APP_PID=$!
e2e_wait_window
sleep 2
[ -s "$capture" ] || e2e_fail "nothing was captured from the audio device during the intro"
before=$(stat -c %s "$capture")
e2e_click 400 300
sleep 4
# Held for a while, so the reader's poll sees the key down (a tap between two polls
# is no press).
xdotool keydown Escape sleep 0.3 keyup Escape
[ "$(e2e_wait_exit 10)" = "0" ] || e2e_fail "ESC did not end the reader"
after=$(stat -c %s "$capture")
[ $((after - before)) -gt $((3 * 44100 * 4)) ] || e2e_fail "less than 3 s of sound captured after the click"
"$xmcompose" --find-in "$capture" "$tune1" "$before" || e2e_fail "tune 1 is not what plays after the intro"
echo "PASS"
