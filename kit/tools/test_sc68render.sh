#!/usr/bin/env bash
# sc68render against a small file of ours: the WAV holds exactly the track's
# 40 passes, and bad arguments or files fail with a message.
# usage: test_sc68render.sh SC68RENDER TONE_FILE SCRATCH_DIR
set -u
render="$1" tone="$2" scratch="$3"
mkdir -p "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }

out="$scratch/tone.wav"
rm -f "$out"
log="$("$render" "$tone" -o "$out")" || fail "rendering $tone"
grep -q "^track 1 of 1: Tone$" <<<"$log" || fail "no title in: $log"
grep -q "^hardware: Paula$" <<<"$log" || fail "no hardware in: $log"
grep -q "40 passes at 50 Hz" <<<"$log" || fail "no length in: $log"
# 40 passes of 882 frames (1/50 s each at 44,100 Hz) of 4 bytes, after a 44-byte header.
size=$(stat -c %s "$out")
[ "$size" -eq $((44 + 40 * 882 * 4)) ] || fail "WAV of $size bytes"
[ "$(head -c 4 "$out")" = "RIFF" ] || fail "not a RIFF file"

"$render" "$tone" -o "$scratch/low.wav" --seconds 5 --rate 8000 >/dev/null || fail "--seconds 5 --rate 8000"
# The track ends before the five seconds: 40 passes at 8 kHz are 6,400 frames.
[ "$(stat -c %s "$scratch/low.wav")" -eq $((44 + 6400 * 4)) ] || fail "the track at 8 kHz"

"$render" --info "$tone" >"$scratch/info" || fail "--info"
grep -qx "track 1: Tone | Amiga: Paula | 0:00.800 (40 passes at 50 Hz)" "$scratch/info" || fail "--info printed: $(cat "$scratch/info")"

for args in "" "--seconds" "$tone --seconds 0" "$tone --rate 100" "$tone --track 100" "$tone --bogus" \
            "$tone --track 2" "$scratch/missing.sc68"; do
  # shellcheck disable=SC2086
  if "$render" $args -o "$scratch/bad.wav" >/dev/null 2>"$scratch/err"; then fail "accepted: $args"; fi
  [ -s "$scratch/err" ] || fail "no message for: $args"
done

# Files: input and output must be regular files (a FIFO is refused at once, never
# waited on); the output is written under a temporary name and renamed into place
# only when the render is whole, so a failed run leaves nothing behind, a link
# carrying the output name is replaced rather than written through, and every
# message gives the system's reason on one line.
files="$scratch/files"
rm -rf "$files"
mkdir -p "$files/dir.wav"
mkfifo "$files/in.sc68" "$files/out.wav"
echo "keep me" >"$files/precious"
echo "an earlier render" >"$files/kept.wav"
ln -s "$files/precious" "$files/linked.wav"
while IFS='|' read -r name status says args; do
  read -ra words <<<"$args"
  words=("${words[@]//@/$files}")
  words=("${words[@]//TONE/$tone}")
  words=("${words[@]//CORPUS/$(dirname "$tone")}")
  timeout 10 "$render" "${words[@]}" >/dev/null 2>"$scratch/err"
  got=$?
  [ "$got" = "$status" ] || fail "$name: status $got, not $status ($(cat "$scratch/err"))"
  if [ -n "$says" ]; then
    [ "$(wc -l <"$scratch/err")" = 1 ] || fail "$name: not one line of message: $(cat "$scratch/err")"
    grep -qF -- "$says" "$scratch/err" || fail "$name: the message does not say '$says': $(cat "$scratch/err")"
  fi
done <<'CASES'
a FIFO as input|1|in.sc68: not a regular file|@/in.sc68 -o @/fifo-in.wav
a FIFO as output|1|out.wav: not a regular file|TONE -o @/out.wav
a folder as output|1|dir.wav: not a regular file|TONE -o @/dir.wav
a missing input|1|missing.sc68: No such file or directory|@/missing.sc68 -o @/missing.wav
an output in a missing folder|1|nowhere/x.wav: No such file or directory|TONE -o @/nowhere/x.wav
a link as output|0||TONE -o @/linked.wav
a render that fails|1|render: |CORPUS/endless_play.sc68 -o @/kept.wav --seconds 3
CASES
[ "$(cat "$files/kept.wav")" = "an earlier render" ] || fail "the failed render touched the file it was to replace"
[ "$(cat "$files/precious")" = "keep me" ] || fail "the render wrote through the link to $files/precious"
[ -f "$files/linked.wav" ] && [ ! -L "$files/linked.wav" ] || fail "the link was not replaced by the WAV file"
[ -p "$files/out.wav" ] || fail "the FIFO given as output is gone"
left=$(cd "$files" && ls -A | grep -vx -e dir.wav -e in.sc68 -e out.wav -e precious -e linked.wav -e kept.wav)
[ -z "$left" ] || fail "the failed runs left: $left"

echo "sc68render: all cases passed"
