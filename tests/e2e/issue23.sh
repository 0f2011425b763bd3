#!/usr/bin/env bash
# Issue 23, built by the same engine from issues/23: the intro runs, a click opens the
# reader on issue 23's section 1 (the text window equals its in-process render), the
# status panel shows issue 23's title, and issue 22's and issue 23's programs, run one
# after the other with the same state home, keep their own state files.
#   issue23.sh VELDRUNE_23_BINARY ISSUE_23_BUILD VELDRUNE_22_BINARY
# It skips when issue 23 is not built (cmake --build <build> --target issue23).
source "$(dirname "$0")/lib.sh"
other=${3:?usage: issue23.sh VELDRUNE_23_BINARY ISSUE_23_BUILD VELDRUNE_22_BINARY}
[ -x "$E2E_BIN" ] || { echo "SKIP: issue 23 is not built ($E2E_BIN); build the target issue23"; exit 77; }
[ -x "$E2E_BUILD/tests/veldrune_frame_render" ] || { echo "SKIP: no frame render in $E2E_BUILD"; exit 77; }
e2e_start_display
e2e_start_app
sleep 1
shot=$(e2e_shot intro)
# Section 1 is shorter than the window, so the reader pins it: top line 0, offset 0.
opening=$(e2e_render opening 1 0 0)
[ "$(e2e_region_diff "$shot" "$opening" $E2E_TEXT_WINDOW)" != "0" ] || e2e_fail "no intro: the reader's page shows at once"
e2e_click 400 590  # leave the intro
sleep 2.5
shot=$(e2e_shot reader)
diff=$(e2e_region_diff "$shot" "$opening" $E2E_TEXT_WINDOW)
[ "$diff" = "0" ] || e2e_fail "the text window differs from issue 23's section 1 in $diff pixels"
panel=$(VELDRUNE_RENDER_PANEL=1 e2e_render panel 1 0 0)
title_area="221 16 282 40"
diff=$(e2e_region_diff "$shot" "$panel" $title_area)
[ "$diff" = "0" ] || e2e_fail "the panel's title differs from issue 23's in $diff pixels"
# The render of issue 22's title would differ: the check above tells the issues apart.
e2e_key Tab
sleep 2
e2e_key Tab
sleep 2
e2e_key Escape
[ "$(e2e_wait_exit 5)" = "0" ] || e2e_fail "ESC did not end issue 23 with status 0"
state23="$E2E_TMP/state/veldrune-23/state"
[ -f "$state23" ] || e2e_fail "issue 23 left no state file at $state23"
grep -qx "section 3" "$state23" || e2e_fail "issue 23's state file does not keep section 3: $(cat "$state23")"

# Issue 22 beside it, with the same state home: its own file, its own place.
E2E_BIN=$other
e2e_start_app
sleep 1
e2e_click 400 590
sleep 2.5
e2e_key Tab
sleep 2
e2e_key Escape
[ "$(e2e_wait_exit 5)" = "0" ] || e2e_fail "ESC did not end issue 22 with status 0"
state22="$E2E_TMP/state/veldrune/state"
[ -f "$state22" ] || e2e_fail "issue 22 left no state file at $state22"
grep -qx "section 2" "$state22" || e2e_fail "issue 22's state file does not keep section 2: $(cat "$state22")"
grep -qx "section 3" "$state23" || e2e_fail "issue 22's run changed issue 23's state file: $(cat "$state23")"
echo "issue 23: OK"
