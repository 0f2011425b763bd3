#!/usr/bin/env bash
# --preview under careless use, through the real binary. Folders that are no issue
# folder, and --preview with --export, are refused before any window opens, in one
# line on standard error with status 2. Then, with the preview open on a copy of the
# issue, a section of thousands of faults (a line of 2,498 tabs: a fault page of 5,000
# lines once each fault wraps) and a 2 MiB section of tabs are saved: the program keeps
# running, shows the fault page as the preview renders it in-process, and its memory
# stays under 100 MB; once the section is saved whole the page is back.
source "$(dirname "$0")/lib.sh"
e2e_need xdotool timeout

# run_without_display ARGS...: sets status and err.
run_without_display() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    timeout 10 "$E2E_BIN" "$@" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" </dev/null
  status=$?
  err=$(cat "$E2E_TMP/err.txt")
}

issue="$E2E_TMP/issue"
mkdir -p "$issue" "$E2E_TMP/empty"
cp -r "$E2E_ISSUE/sections" "$issue/sections"
cp "$E2E_ISSUE/ticker.txt" "$E2E_ISSUE/scroller.txt" "$E2E_ISSUE/titles.txt" "$issue/"
touch "$E2E_TMP/plain"

# Each refusal: the arguments, then what its one line must say.
while IFS='|' read -r arguments expected; do
  eval "set -- $arguments"
  run_without_display "$@"
  [ "$status" = 2 ] || e2e_fail "'$arguments' ended with status $status, not 2 (stderr: $err)"
  [ "$(wc -l <"$E2E_TMP/err.txt")" = 1 ] || e2e_fail "'$arguments' wrote not one line to standard error: $err"
  grep -qF -- "$expected" <<<"$err" || e2e_fail "'$arguments' said '$err', not '$expected'"
done <<EOF
--preview "$E2E_TMP/missing"|--preview '$E2E_TMP/missing': there is no such folder
--preview "$E2E_TMP/plain"|--preview '$E2E_TMP/plain': it is not a folder
--preview "$E2E_TMP/empty"|--preview '$E2E_TMP/empty': it holds none of an issue's texts
--preview "$issue" --export "$E2E_TMP/out"|'--preview' and '--export' cannot be given together
--export "$E2E_TMP/out" --preview "$issue"|'--preview' and '--export' cannot be given together
EOF
[ ! -e "$E2E_TMP/out" ] || e2e_fail "--preview with --export wrote $E2E_TMP/out"

section="$issue/sections/01.txt"
cp "$section" "$E2E_TMP/01.txt.good"
# Section 1 opens at its first line; a section that fits the window (33 lines) is held
# at line 0.
if [ "$(wc -l <"$section")" -gt 33 ]; then
  page=$(VELDRUNE_RENDER_PREVIEW="$issue" e2e_render page 1 1 1)
else
  page=$(VELDRUNE_RENDER_PREVIEW="$issue" e2e_render page 1 0 0)
fi
python3 -c "print(); print('\t' * 2498); print('<END>')" >"$E2E_TMP/tabs.txt"
python3 -c "print(); print('\t' * (2 * 1024 * 1024 - 8)); print('<END>')" >"$E2E_TMP/huge.txt"
[ "$(stat -c %s "$E2E_TMP/huge.txt")" -le $((2 * 1024 * 1024)) ] || e2e_fail "the 2 MiB section is over 2 MiB"
cp "$E2E_TMP/tabs.txt" "$section"
# Shown while the program runs, the fault page opens as a section does (top line 1).
faults=$(VELDRUNE_RENDER_PREVIEW="$issue" e2e_render faults 0 1 1)
cp "$E2E_TMP/huge.txt" "$section"
huge_faults=$(VELDRUNE_RENDER_PREVIEW="$issue" e2e_render huge_faults 0 1 1)
cp "$E2E_TMP/01.txt.good" "$section"

e2e_start_display
e2e_start_app --window --preview "$issue"
xdotool mousemove 400 590  # the pointer on the ticker strip, away from the text
sleep 1

# peak_kib: the program's largest resident memory so far, in KiB.
peak_kib() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$E2E_APP_PID/status"; }
before=$(peak_kib)
cp "$E2E_TMP/tabs.txt" "$section"
sleep 1.5
e2e_running || e2e_fail "the program ended (status $(cat "$E2E_TMP/app.status")) on a section of 2,498 tabs"
shot=$(e2e_shot tabs)
diff=$(e2e_region_diff "$shot" "$faults" $E2E_TEXT_WINDOW)
[ "$diff" = "0" ] || e2e_fail "the text window differs from the fault page of 2,498 tabs in $diff pixels"

cp "$E2E_TMP/huge.txt" "$section"
sleep 2
e2e_running || e2e_fail "the program ended (status $(cat "$E2E_TMP/app.status")) on a 2 MiB section of tabs"
peak=$(peak_kib)
[ "$peak" -lt 100000 ] || e2e_fail "the program took $peak KiB at its peak on a 2 MiB section of tabs ($before KiB before)"
shot=$(e2e_shot huge)
diff=$(e2e_region_diff "$shot" "$huge_faults" $E2E_TEXT_WINDOW)
[ "$diff" = "0" ] || e2e_fail "the text window differs from the fault page of 2 MiB of tabs in $diff pixels"

cp "$E2E_TMP/01.txt.good" "$section"
sleep 1.5
shot=$(e2e_shot fixed)
diff=$(e2e_region_diff "$shot" "$page" $E2E_TEXT_WINDOW)
[ "$diff" = "0" ] || e2e_fail "after the fix the text window differs from section 1 in $diff pixels"
e2e_key Escape
[ "$(e2e_wait_exit 5)" = "0" ] || e2e_fail "ESC did not end the preview with status 0"
echo "preview faults: refusals, 2,498 tabs and 2 MiB of tabs shown (peak $peak KiB, $before KiB before): OK"
