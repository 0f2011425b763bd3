#!/usr/bin/env bash
# Presses shorter than a frame, as a touchpad's tap-to-click, a remote desktop or any
# scripted input sends them (xdotool's click and key send the release right after the
# press): an instant click leaves the intro and opens a section from its button; an
# instant ESC leaves the intro, and in the reader ends the program with status 0.
source "$(dirname "$0")/lib.sh"
e2e_start_display

# e2e_within SECONDS CHECK...: true once CHECK succeeds, polled every tenth of a second.
e2e_within() {
  local seconds=$1 i
  shift
  for i in $(seq 1 $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# An instant click leaves the intro.
e2e_start_app
sleep 1
xdotool mousemove 400 590 sleep 0.3 click 1
e2e_within 5 e2e_in_reader || e2e_fail "an instant click did not leave the intro"
e2e_running || e2e_fail "an instant click in the intro ended the program"

# An instant click on section 2's button opens section 2: its text fills the window.
sleep 2.5  # the hotspots' start-up glow has faded
shot=$(e2e_shot section1)
want=$(e2e_render section1 1 1 1)
[ "$(e2e_region_diff "$shot" "$want" $E2E_TEXT_WINDOW)" = "0" ] || e2e_fail "the reader did not open on section 1"
xdotool mousemove 156 85 sleep 0.3 click 1 sleep 0.3 mousemove 400 590
want=$(e2e_render section2 2 1 1)
shows_section2() {
  [ "$(e2e_region_diff "$(e2e_shot after_click)" "$want" $E2E_TEXT_WINDOW)" = "0" ]
}
e2e_within 8 shows_section2 || e2e_fail "an instant click on section 2's button did not open section 2"
e2e_kill_app

# An instant ESC leaves the intro and does not also end the reader; the next ends it.
# xdotool's own ESC lets 6 ms pass between press and release (half its 12 ms delay);
# with no delay the two come together, as its click's do. Both count.
for delay in 12 0; do
  e2e_start_app
  sleep 1
  xdotool key --delay $delay Escape
  e2e_within 5 e2e_in_reader || e2e_fail "an instant ESC ($delay ms delay) did not leave the intro"
  sleep 0.5
  e2e_running || e2e_fail "the instant ESC ($delay ms delay) that left the intro also ended the program"
  xdotool key --delay $delay Escape
  [ "$(e2e_wait_exit 5)" = "0" ] || e2e_fail "an instant ESC ($delay ms delay) did not end the reader with status 0"
done
echo "PASS"
