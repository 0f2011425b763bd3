#!/usr/bin/env bash
# The reader's music as it leaves the program: the real binary under Xvfb with SDL's
# disk audio driver, paced in real time. After a click ends the intro, the captured
# sound is tune 1 from its first sample, as libxmp renders the module on its own; tune 3's
# button brings tune 3 from its start, and the speaker button silences the music.
source "$(dirname "$0")/lib.sh"
xmcompose="$E2E_BUILD/tools/xmcompose/xmcompose"
[ -x "$xmcompose" ] || e2e_fail "no xmcompose in $E2E_BUILD"
tune1="$E2E_ISSUE/tunes/tune1.xm"
tune3="$E2E_ISSUE/tunes/tune3.xm"
capture="$E2E_TMP/audio.raw"

e2e_start_display
e2e_start_app
sleep 2
[ -s "$capture" ] || e2e_fail "nothing was captured from the audio device during the intro"
before=$(stat -c %s "$capture")
e2e_click 400 300
sleep 3
# The speaker button: the music stops.
e2e_press 740 68
sleep 1
muted_from=$(stat -c %s "$capture")
sleep 1.5
muted_to=$(stat -c %s "$capture")
# Tune 3's button (the third above the panel): tune 3 plays from its start, sound on again.
e2e_press 399 24
sleep 3
e2e_key Escape e2e_ended
[ "$(e2e_wait_exit 10)" = "0" ] || e2e_fail "ESC did not end the reader"
[ $((muted_from - before)) -gt $((2 * 44100 * 4)) ] || e2e_fail "less than 2 s of sound captured after the click"
"$xmcompose" --find-in "$capture" "$tune1" "$before" || e2e_fail "tune 1 is not what plays after the intro"
silent=$((muted_to - muted_from))
cmp -s -n "$silent" <(tail -c +"$((muted_from + 1))" "$capture") /dev/zero ||
  e2e_fail "the sound switch did not silence the music"
"$xmcompose" --find-in "$capture" "$tune3" "$muted_from" || e2e_fail "tune 3 does not play after its button"
echo "PASS"
