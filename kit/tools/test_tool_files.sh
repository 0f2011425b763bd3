#!/usr/bin/env bash
# The kit's three tools on files a careless or hostile user gives them: an output
# that is the input (by name or through a hard link) is refused before anything
# is written; a FIFO, a device or a sparse giant as input is refused at once,
# never waited on or read whole; a FIFO or a device as output is refused; pass
# counts that do not fit are refused, the field named; and a full disk keeps the
# file that was there.
# usage: test_tool_files.sh SC68RENDER ICEPACK SC68WRAP TONE_FILE SCRATCH_DIR
set -u
render="$1" icepack="$2" wrap="$3" tone="$4" scratch="$5"
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch/files"
files="$scratch/files"

# Fixtures: a tune, a replay-sized block of bytes that packs badly (so that
# every output is larger than the small disk below), a hard link to each, FIFOs,
# a 2 GiB sparse file.
cp "$tone" "$files/tone.sc68"
LC_ALL=C awk 'BEGIN { srand(7); for (i = 0; i < 200000; i++) printf "%c", int(rand() * 256) }' >"$files/data.bin"
"$icepack" "$files/data.bin" "$files/data.ice" >/dev/null || fail "icepack on a plain file"
ln "$files/tone.sc68" "$files/tone-link.wav"
ln "$files/data.bin" "$files/data-link.bin"
mkfifo "$files/in.fifo" "$files/out.fifo"
truncate -s 2G "$files/sparse.bin"
mkdir -p "$scratch/pristine"
cp -p "$files/tone.sc68" "$files/data.bin" "$files/data.ice" "$scratch/pristine/"

# name|tool|seconds|status|what the one line of message says|arguments (@ = the files folder)
while IFS='|' read -r name tool seconds status says args; do
  read -ra words <<<"$args"
  words=("${words[@]//@/$files}")
  case "$tool" in
    render) program=$render ;;
    icepack) program=$icepack ;;
    wrap) program=$wrap ;;
  esac
  timeout "$seconds" "$program" "${words[@]}" >/dev/null 2>"$scratch/err"
  got=$?
  [ "$got" != 124 ] || fail "$name: still running after $seconds s"
  [ "$got" = "$status" ] || fail "$name: status $got, not $status ($(cat "$scratch/err"))"
  [ "$(wc -l <"$scratch/err")" = 1 ] || fail "$name: not one line of message: $(cat "$scratch/err")"
  grep -qF -- "$says" "$scratch/err" || fail "$name: the message does not say '$says': $(cat "$scratch/err")"
done <<'CASES'
sc68render, output = input|render|10|1|tone.sc68: the same file as the input|@/tone.sc68 -o @/tone.sc68
sc68render, output = input through a hard link|render|10|1|tone-link.wav: the same file as the input|@/tone.sc68 -o @/tone-link.wav
icepack, output = input|icepack|10|1|data.bin: the same file as the input|@/data.bin @/data.bin
icepack, output = input through a hard link|icepack|10|1|data-link.bin: the same file as the input|@/data.bin @/data-link.bin
icepack --unpack, output = input|icepack|10|1|data.ice: the same file as the input|--unpack @/data.ice @/data.ice
sc68wrap, output = input|wrap|10|1|data.bin: the same file as the input|@/data.bin @/data.bin N A ym T:50
sc68wrap, output = input through a hard link|wrap|10|1|data-link.bin: the same file as the input|@/data.bin @/data-link.bin N A ym T:50
sc68render, /dev/zero as input|render|1|1|/dev/zero: not a regular file|/dev/zero -o @/x.wav
sc68render, a 2 GiB sparse input|render|1|1|sparse.bin is too large|@/sparse.bin -o @/x.wav
icepack, a FIFO as input|icepack|1|1|in.fifo: not a regular file|@/in.fifo @/x.ice
icepack --unpack, a FIFO as input|icepack|1|1|in.fifo: not a regular file|--unpack @/in.fifo @/x.bin
icepack, a FIFO as output|icepack|1|1|out.fifo: not a regular file|@/data.bin @/out.fifo
icepack, /dev/zero as input|icepack|1|1|/dev/zero: not a regular file|/dev/zero @/x.ice
icepack --unpack, /dev/zero as input|icepack|1|1|/dev/zero: not a regular file|--unpack /dev/zero @/x.bin
icepack, /dev/null as output|icepack|1|1|/dev/null: not a regular file|@/data.bin /dev/null
icepack, a 2 GiB sparse input|icepack|1|1|sparse.bin: larger than 16 MiB|@/sparse.bin @/x.ice
icepack --unpack, a 2 GiB sparse input|icepack|1|1|sparse.bin: larger than 16 MiB|--unpack @/sparse.bin @/x.bin
icepack, a folder as output|icepack|1|1|files: not a regular file|@/data.bin @
sc68wrap, a FIFO as input|wrap|1|1|in.fifo: not a regular file|@/in.fifo @/x.sc68 N A ym T:50
sc68wrap, a FIFO as output|wrap|1|1|out.fifo: not a regular file|@/data.bin @/out.fifo N A ym T:50
sc68wrap --check, a FIFO as output|wrap|1|1|out.fifo: not a regular file|--check @/data.bin @/out.fifo N A ym T:50
sc68wrap, /dev/zero as input|wrap|1|1|/dev/zero: not a regular file|/dev/zero @/x.sc68 N A ym T:50
sc68wrap, /dev/null as output|wrap|1|1|/dev/null: not a regular file|@/data.bin /dev/null N A ym T:50
sc68wrap, a 2 GiB sparse input|wrap|1|1|sparse.bin: larger than 16 MiB|@/sparse.bin @/x.sc68 N A ym T:50
sc68wrap, 2^32 passes|wrap|10|2|track 1 (T): the pass count 4294967296 is not a whole number from 1 to 4294967295|@/data.bin @/x.sc68 N A ym T:4294967296
sc68wrap, 20 digits of passes|wrap|10|2|track 2 (Sting): the pass count 99999999999999999999 is not a whole number|@/data.bin @/x.sc68 N A ym T:50 Sting:99999999999999999999
sc68wrap, no passes|wrap|10|2|track 1 (T): no pass count (TITLE:PASSES)|@/data.bin @/x.sc68 N A ym T:
sc68wrap, 0 passes|wrap|10|2|track 1 (T): the pass count 0 is not a whole number|@/data.bin @/x.sc68 N A ym T:0
sc68wrap, -5 passes|wrap|10|2|track 1 (T): the pass count -5 is not a whole number|@/data.bin @/x.sc68 N A ym T:-5
sc68wrap, passes with a tail|wrap|10|2|track 1 (T): the pass count 50s is not a whole number|@/data.bin @/x.sc68 N A ym T:50s
sc68wrap, a track without passes|wrap|10|2|track 1 (Title): no pass count|@/data.bin @/x.sc68 N A ym Title
CASES
for f in tone.sc68 data.bin data.ice; do
  cmp -s "$scratch/pristine/$f" "$files/$f" || fail "a refused run changed $f"
done
[ -p "$files/in.fifo" ] && [ -p "$files/out.fifo" ] || fail "a FIFO is gone"
left=$(cd "$files" && ls -A | grep -vx -e tone.sc68 -e data.bin -e data.ice -e tone-link.wav -e data-link.bin \
  -e in.fifo -e out.fifo -e sparse.bin)
[ -z "$left" ] || fail "the refused runs left: $left"
rm -f "$files/sparse.bin"

# The largest pass count fits, and reads back.
"$wrap" "$files/data.bin" "$scratch/most.sc68" N A ym "T:4294967295" || fail "sc68wrap refused 4294967295 passes"
"$render" --info "$scratch/most.sc68" | grep -qF "(4294967295 passes at 50 Hz)" ||
  fail "4294967295 passes listed as: $("$render" --info "$scratch/most.sc68")"

# A full disk: each tool fails with the system's reason and the file it was to
# replace keeps its old bytes, with nothing else left beside it. On a 64 KiB tmpfs
# in a mount namespace of our own where one can be made; otherwise under a file
# size limit (RLIMIT_FSIZE), where a write fails with "File too large" in the same way.
full_disk_cases() {
  local disk=$1 reason=$2 name program args
  local -a words
  while IFS='|' read -r name program args; do
    read -ra words <<<"$args"
    words=("${words[@]//@/$FILES}")
    words=("${words[@]//DISK/$disk}")
    echo "an earlier file" >"$disk/keep"
    if (trap '' XFSZ; [ -z "$LIMIT" ] || ulimit -f "$LIMIT"; timeout 20 "$program" "${words[@]}") >/dev/null 2>"$SCRATCH/err"; then
      echo "FAIL: $name: succeeded on a full disk"
      return
    fi
    grep -qF "$reason" "$SCRATCH/err" || { echo "FAIL: $name: the message does not say '$reason': $(cat "$SCRATCH/err")"; return; }
    echo "an earlier file" | cmp -s - "$disk/keep" || { echo "FAIL: $name: the old file was lost"; return; }
    [ "$(ls -A "$disk")" = keep ] || { echo "FAIL: $name: left on the disk: $(ls -A "$disk")"; return; }
  done <<CASES
sc68render|$RENDER|@/tone.sc68 -o DISK/keep
icepack|$ICEPACK|@/data.bin DISK/keep
icepack --unpack|$ICEPACK|--unpack @/data.ice DISK/keep
sc68wrap|$WRAP|@/data.bin DISK/keep N A ym T:50
CASES
  echo "full disk: OK"
}
export -f full_disk_cases
export RENDER=$render ICEPACK=$icepack WRAP=$wrap FILES=$files SCRATCH=$scratch LIMIT=
mkdir -p "$scratch/disk"
if unshare -rm true 2>/dev/null &&
  unshare -rm bash -c 'mount -t tmpfs -o size=64k tmpfs "$1"' _ "$scratch/disk" 2>/dev/null; then
  how="a 64 KiB tmpfs"
  result=$(unshare -rm bash -c 'mount -t tmpfs -o size=64k tmpfs "$1" && full_disk_cases "$1" "No space left on device"' \
    _ "$scratch/disk")
else
  how="a 64 KiB file size limit (no tmpfs could be mounted here)"
  result=$(LIMIT=64 bash -c 'full_disk_cases "$1" "File too large"' _ "$scratch/disk")
fi
[ "$result" = "full disk: OK" ] || fail "on $how: $result"
echo "the kit's tools on hostile files: all cases passed (full disk on $how)"
