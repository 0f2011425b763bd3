#!/usr/bin/env bash
# sc68render --trace and --past-end: the trace of the ST probe tune and the Amiga
# tone equal the traces worked out by hand, --past-end renders on past a short
# track's end, and a trace that cannot be written fails cleanly (a message, a
# non-zero status, no WAV file, nothing left behind), while a render that fails
# keeps its trace with the error at its end.
# usage: test_sc68render_trace.sh SC68RENDER TRACE_PROBE_SNDH TONE_SC68 EXPECTED_DIR SCRATCH_DIR
set -u
render="$1" probe="$2" tone="$3" expected="$4" scratch="$5"
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }
events() { grep -v '^#' "$1"; }

"$render" "$probe" -o "$scratch/probe.wav" --trace "$scratch/probe.trace" >/dev/null || fail "tracing the probe"
diff <(events "$expected/trace_probe.expected") <(events "$scratch/probe.trace") || fail "the probe's trace differs"
head -1 "$scratch/probe.trace" | grep -q '^# ' || fail "the trace does not start with a comment"

"$render" "$tone" -o "$scratch/tone.wav" --trace "$scratch/tone.trace" >/dev/null || fail "tracing the tone"
n=$(events "$expected/tone_trace.expected" | wc -l)
diff <(events "$expected/tone_trace.expected") <(events "$scratch/tone.trace" | head -"$n") || fail "the tone's trace differs"
[ "$(grep -c '^P ' "$scratch/tone.trace")" -eq 40 ] || fail "the tone's 40 passes are not 40 play calls"
# The trace does not change the sound.
"$render" "$tone" -o "$scratch/plain.wav" >/dev/null || fail "rendering the tone"
cmp -s "$scratch/tone.wav" "$scratch/plain.wav" || fail "tracing changes the render"

# --past-end: the tone's 40 passes (0.8 s) and the probe's 3 play on for --seconds.
"$render" "$tone" -o "$scratch/long.wav" --seconds 2 --past-end --trace "$scratch/long.trace" >/dev/null ||
  fail "--past-end on the tone"
[ "$(stat -c %s "$scratch/long.wav")" -eq $((44 + 2 * 44100 * 4)) ] || fail "--past-end: the tone's WAV is not 2 s"
[ "$(grep -c '^P ' "$scratch/long.trace")" -eq 100 ] || fail "--past-end: the tone's 2 s are not 100 play calls"
"$render" "$tone" -o "$scratch/short.wav" --seconds 2 >/dev/null || fail "--seconds 2 on the tone"
[ "$(stat -c %s "$scratch/short.wav")" -eq $((44 + 40 * 882 * 4)) ] || fail "without --past-end the tone plays on"
"$render" "$probe" -o "$scratch/probe_long.wav" --seconds 1 --past-end --trace "$scratch/probe_long.trace" >/dev/null ||
  fail "--past-end on the probe"
# One second from init holds 51 passes of the 50.053 Hz blank (the first at cycle 86).
[ "$(grep -c '^P ' "$scratch/probe_long.trace")" -ge 50 ] || fail "--past-end: the probe stopped at its end"
grep -q '^Y [0-9]* 8 50$' "$scratch/probe_long.trace" || fail "--past-end: no 50th play call writing R8 = 50"

# A trace that cannot be written: the render fails at once with the reason, and
# leaves no WAV file and no temporary behind.
mkdir -p "$scratch/locked"
chmod a-w "$scratch/locked"
mkfifo "$scratch/fifo"
for where in "$scratch/missing/dir/x.trace" "$scratch/locked/x.trace" "$scratch/fifo" "$scratch"; do
  rm -f "$scratch/bad.wav"
  if "$render" "$tone" -o "$scratch/bad.wav" --trace "$where" >/dev/null 2>"$scratch/err"; then
    [ -w "$scratch/locked" ] && [ "$where" = "$scratch/locked/x.trace" ] && continue  # running as a user who writes anyway
    fail "--trace $where succeeded"
  fi
  grep -q "^sc68render: cannot write" "$scratch/err" || fail "--trace $where: message: $(cat "$scratch/err")"
  [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "--trace $where: more than one line: $(cat "$scratch/err")"
  [ ! -e "$scratch/bad.wav" ] || fail "--trace $where left a WAV file"
done
chmod u+w "$scratch/locked"
ls "$scratch" | grep -q '\.tmp' && fail "temporaries left behind: $(ls "$scratch")"
if "$render" "$tone" -o "$scratch/same" --trace "$scratch/same" >/dev/null 2>&1; then fail "the trace over the WAV"; fi
"$render" "$tone" --trace >/dev/null 2>&1 && fail "--trace without a file"

# A render that fails keeps its trace, ending with the error; no WAV file.
runaway="$(dirname "$tone")/seed_runaway_ten_tracks.sc68"
rm -f "$scratch/run.wav"
if "$render" "$runaway" -o "$scratch/run.wav" --trace "$scratch/run.trace" >/dev/null 2>"$scratch/err"; then
  fail "the runaway rendered"
fi
[ ! -e "$scratch/run.wav" ] || fail "the failed render left a WAV file"
grep -q '^I 0$' "$scratch/run.trace" && grep -q '^P 0$' "$scratch/run.trace" || fail "the failed render's trace: $(cat "$scratch/run.trace")"
tail -1 "$scratch/run.trace" | grep -q '^# error: track 1: pass 1: the replay did not return' ||
  fail "the failed render's trace does not end with its error: $(tail -1 "$scratch/run.trace")"
# The manual page beside the program renders without warnings and names every
# option --help lists.
page="$(dirname "$0")/sc68render.1"
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual page: $warnings"
fi
for option in $("$render" --help 2>&1 | grep -o -- '--[a-z-]*' | sort -u); do
  grep -qF -- "${option//-/\\-}" "$page" || fail "the manual page does not describe $option"
done
echo "sc68render --trace: all cases passed"
