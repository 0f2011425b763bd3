#!/usr/bin/env bash
# The X server goes away under the running program, in the intro and in the reader:
# the program ends at once with a non-zero status, without an abort (no thread-owning
# object is torn down while its thread runs).
source "$(dirname "$0")/lib.sh"

# lose_display PLACE: ends the display, then checks how the program ended.
lose_display() {
  kill "$E2E_XVFB_PID"
  wait "$E2E_XVFB_PID" 2>/dev/null
  E2E_XVFB_PID=""
  local status
  status=$(e2e_wait_exit 5)
  [ "$status" != "timeout" ] || e2e_fail "in the $1 the program still ran 5 s after its display went away"
  [ "$status" != "0" ] || e2e_fail "in the $1 the program ended with status 0 after losing its display"
  [ "$status" -lt 128 ] || e2e_fail "in the $1 the program was ended by signal $((status - 128)) ($(tail -c 300 "$E2E_TMP/stderr.txt"))"
  if grep -q "terminate called" "$E2E_TMP/stderr.txt"; then
    e2e_fail "in the $1 the program aborted: $(tail -c 300 "$E2E_TMP/stderr.txt")"
  fi
  E2E_APP_PID=""
}

e2e_start_display
e2e_start_app
sleep 1
lose_display intro

e2e_start_display
e2e_start_app
sleep 1
e2e_click 400 590
sleep 1.5
shot=$(e2e_shot reader)
want=$(e2e_render reader 1 1 1)
# The reader is up: its text window is drawn (not the intro's black and blue).
[ "$(e2e_region_diff "$shot" "$want" 729 30 24 169)" = "0" ] || e2e_fail "the reader did not open"
lose_display reader
echo "PASS"
