#!/usr/bin/env bash
# A hidden window still paces the intro at 60 frames a second: the program thread
# waits out each frame instead of spinning, so it does not burn a whole core.
source "$(dirname "$0")/lib.sh"

# waits_in SECONDS: how many times the program thread blocked (voluntary context
# switches) in that many seconds.
waits_in() {
  local status="/proc/$E2E_APP_PID/task/$E2E_APP_PID/status" before after
  before=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$status")
  sleep "$1"
  after=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$status")
  echo $((after - before))
}

e2e_start_display
e2e_start_app
window=$(xdotool search --name '^THE VELDRUNE$' | head -1)
xdotool windowunmap "$window"
sleep 0.5
waits=$(waits_in 2)
# Paced, two seconds are 120 frames and as many waits; unpaced there are none.
[ "$waits" -ge 40 ] || e2e_fail "the hidden intro waited only $waits times in 2 s: it runs unpaced"
e2e_running || e2e_fail "the program ended while its window was hidden"
echo "PASS"
