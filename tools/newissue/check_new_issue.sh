#!/usr/bin/env bash
# check_new_issue.sh NEW_ISSUE CONTENTC READER_WORDS WORK FROM SOURCE_TREE
# The folder veldrune-new-issue makes passes contentc's checks, holds every file an issue
# needs, counts issue.txt on and refuses to overwrite a folder. Then the tool under
# careless use: its options, numbers read as decimal within 1-9999, a number or name
# another issue has, failures part way (a broken source, a full disk) leaving nothing,
# the preview hint quoted for the shell; and `make new-issue` in a scratch copy of the
# tree (the number from the folder's name, DIR quoted).
set -euo pipefail
tool=$1 contentc=$2 words=$3 work=$4 from=$5 tree=$6
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/source"
# The source alone in a folder (the issues beside it in the tree have the numbers after it).
cp -rp "$from" "$work/source/issue"
alone="$work/source/issue"
"$tool" --from "$alone" "$work/next" >/dev/null
"$contentc" --words "$words" "$work/next" "$work/out.cpp" || fail "contentc refuses the new issue's texts"
for f in issue.txt titles.txt ticker.txt scroller.txt background.txt background.bmp intro/song.txt \
  intro/tune.sc68 intro/big-font.txt intro/wire-word.txt tunes/tune1.song tunes/tune4.xm sections/13.txt; do
  [ -f "$work/next/$f" ] || fail "no $f in the new issue"
done
number=$(sed -n 's/^number: //p' "$from/issue.txt")
next=$((number + 1))
grep -qx "number: $next" "$work/next/issue.txt" || fail "the number is not $next"
grep -qx "version: $next.0" "$work/next/issue.txt" || fail "the version is not $next.0"
grep -qx "program: veldrune-$next" "$work/next/issue.txt" || fail "the program is not veldrune-$next"
title=$(sed -n 's/^title: //p' "$work/next/issue.txt")
grep -qxF "issue: $title" "$work/next/titles.txt" || fail "titles.txt's issue line differs from issue.txt's title"
cmp -s "$from/tunes/tune1.xm" "$work/next/tunes/tune1.xm" || fail "the tunes were not copied"
[ "$(stat -c %a "$work/next")" = "$(mkdir "$work/plain" && stat -c %a "$work/plain")" ] ||
  fail "the new folder's mode is $(stat -c %a "$work/next"), not a plain new folder's"
rmdir "$work/plain"
# Made from the new one, the one after it counts on.
"$tool" --from "$work/next" "$work/after" >/dev/null
grep -qx "number: $((next + 1))" "$work/after/issue.txt" || fail "the issue after the new one is not $((next + 1))"
# An existing folder is left alone.
if "$tool" --from "$alone" "$work/next" 2>/dev/null; then fail "an existing folder was overwritten"; fi
# Without --from, the issue the build was made from.
"$tool" "$work/default/9876" >/dev/null || fail "no issue 9876 made from the build's issue"
grep -qx "number: 9876" "$work/default/9876/issue.txt" && cmp -s "$from/background.bmp" "$work/default/9876/background.bmp" ||
  fail "issue 9876 was not made from $from"

# A copy of the source issue with another number, alone in a folder of its own.
source_numbered() {  # FOLDER NUMBER
  mkdir -p "$(dirname "$1")"
  cp -rp "$from" "$1"
  sed -i "s/^number: .*/number: $2/; s/^title: .*/title: THE VELDRUNE $2/; s/^\(program\|package\|web-cache\): .*/\1: veldrune-$2/
    s/^app-id: .*/app-id: org.veldrune.Veldrune$2/; s/^web-state: .*/web-state: veldrune-$2-state/" "$1/issue.txt"
}
# The folder holds only what it held before the run.
unchanged() {  # FOLDER LISTING_BEFORE
  [ "$(ls -A "$1")" = "$2" ] || fail "$case: left: $(ls -A "$1" | tr '\n' ' ')"
}

# Options, and numbers read as decimal: case|status|what the output says|source's number|folder|arguments
# (@ the folder, SRC a copy of the source alone in a folder, numbered as given or as it is).
while IFS='|' read -r case status says source_number folder args; do
  dir="$work/case"
  rm -rf "$dir"
  mkdir -p "$dir/out"
  src="$dir/src/issue"
  source_numbered "$src" "${source_number:-$number}"
  read -ra argv <<<"$args"
  argv=("${argv[@]//@/$folder}")
  argv=("${argv[@]//SRC/$src}")
  (cd "$dir/out" && "$tool" "${argv[@]}") >"$dir/said" 2>&1 && got=0 || got=$?
  [ "$got" = "$status" ] || fail "$case: status $got, not $status: $(cat "$dir/said")"
  grep -qF -- "$says" "$dir/said" || fail "$case: the output does not say '$says': $(cat "$dir/said")"
  if [ "$status" = 0 ] && [ -n "$folder" ]; then
    want=${says#is issue }
    grep -qx "number: $want" "$dir/out/$folder/issue.txt" || fail "$case: $(grep number: "$dir/out/$folder/issue.txt")"
    grep -qx "program: veldrune-$want" "$dir/out/$folder/issue.txt" || fail "$case: the program is not veldrune-$want"
  else
    unchanged "$dir/out" ""
  fi
done <<'CASES'
--help|0|usage: veldrune-new-issue [--from ISSUE_DIR] [--] NEW_DIR|||--help
-h|0|usage: veldrune-new-issue|||-h
an unknown option|2|unknown option -x||next|-x @
a folder named with a dash, without --|2|unknown option -dash||-dash|@
a folder named with a dash, after --|0|is issue 23|22|-dash|--from SRC -- @
no folder|2|name one new folder|||
two folders|2|name one new folder||a|@ b
--from without its folder|2|--from needs an issue folder|||--from
010 is ten|0|is issue 11|010|next|--from SRC @
08 is eight|0|is issue 9|08|next|--from SRC @
0009998 is 9998|0|is issue 9999|0009998|next|--from SRC @
the issue after 9999|1|beyond 9999|9999|next|--from SRC @
a source numbered 0|1|the number '0' is not a whole number from 1 to 9999|0|next|--from SRC @
a source numbered 2^63-1|1|the number '9223372036854775807' is not a whole number from 1 to 9999|9223372036854775807|next|--from SRC @
a source numbered 12a|1|the number '12a' is not a whole number|12a|next|--from SRC @
a folder named 24|0|is issue 24|22|24|--from SRC @
a folder named 024|0|is issue 24|22|024|--from SRC @
a folder named 9999|0|is issue 9999|22|9999|--from SRC @
a folder named 10000|1|10000 is not from 1 to 9999|22|10000|--from SRC @
a folder named 0|1|0 is not from 1 to 9999|22|0|--from SRC @
a folder named by the source's number|1|has number: 22 already|22|22|--from SRC ../src/@
CASES

# A number or a name another issue folder has is refused, beside the new folder or
# beside the source; nothing is made.
case="clashes"
clash="$work/clash"
rm -rf "$clash"
source_numbered "$clash/issues/30" 30
source_numbered "$clash/issues/31" 31
source_numbered "$clash/other/40" 40
sed -i 's/^program: .*/program: veldrune-41/' "$clash/other/40/issue.txt"
sed -i 's/^app-id: .*/app-id: org.veldrune.Veldrune50/' "$clash/issues/31/issue.txt"
while IFS='|' read -r case says args; do
  read -ra argv <<<"$args"
  argv=("${argv[@]//@/$clash}")
  before=$(ls -AR "$clash")
  if "$tool" "${argv[@]}" >/dev/null 2>"$work/clash.err"; then fail "$case: made"; fi
  grep -qF -- "$says" "$work/clash.err" || fail "$case: the message does not say '$says': $(cat "$work/clash.err")"
  [ "$(ls -AR "$clash")" = "$before" ] || fail "$case: left something"
done <<'CASES'
the number of a folder beside the new one|issues/31 has number: 31 already|--from @/issues/30 @/issues/next
the number of a folder beside the source|issues/31 has number: 31 already|--from @/issues/30 @/elsewhere/31
a program beside the source|other/40 has program: veldrune-41 already|--from @/other/40 @/elsewhere/new
an app id beside the new one|issues/31 has app-id: org.veldrune.Veldrune50 already|--from @/issues/30 @/issues/50
CASES

# Failures part way leave nothing, and end with status 1: broken sources, a full disk.
fails="$work/fails"
while IFS='|' read -r case says breakage; do
  rm -rf "$fails"
  mkdir -p "$fails/out"
  cp -rp "$from" "$fails/src"
  (cd "$fails/src" && eval "$breakage")
  timeout 20 "$tool" --from "$fails/src" "$fails/out/new/deeper/issue" >/dev/null 2>"$fails/err" && got=0 || got=$?
  [ "$got" = 1 ] || fail "$case: status $got, not 1: $(cat "$fails/err")"
  grep -qF -- "$says" "$fails/err" || fail "$case: the message does not say '$says': $(cat "$fails/err")"
  unchanged "$fails/out" ""
done <<'CASES'
a source without tunes|has no tunes/|rm -r tunes/*
a source without an intro folder|has no intro/|rm -r intro
a source with a folder in intro/|intro/drafts is not a regular file|mkdir intro/drafts
a source with a FIFO among the tunes|tunes/tune5.xm is not a regular file|mkfifo tunes/tune5.xm
a source without titles.txt|has no titles.txt|rm titles.txt
a source without a number|the number '' is not|sed -i /^number:/d issue.txt
a dangling link among the tunes|tunes/tune5.xm is not a regular file|ln -s nowhere tunes/tune5.xm
CASES

# A full disk: a 1 MiB tmpfs in a mount namespace of our own where one can be made (the
# background picture alone is larger), else a 1 MiB file size limit (RLIMIT_FSIZE); the
# folder above the new one, made by the run, goes too.
disk="$work/disk"
mkdir -p "$disk"
full_disk() {  # DISK REASON
  (trap '' XFSZ; [ -z "$LIMIT" ] || ulimit -f "$LIMIT"; "$TOOL" --from "$FROM" "$1/deeper/9875") >/dev/null 2>"$WORK/disk.err" &&
    { echo "made on a full disk"; return; }
  grep -qF "$2" "$WORK/disk.err" || { echo "the message does not say '$2': $(cat "$WORK/disk.err")"; return; }
  [ -z "$(ls -A "$1")" ] || { echo "left on the disk: $(ls -A "$1")"; return; }
  echo "full disk: OK"
}
export -f full_disk
export TOOL=$tool FROM=$from WORK=$work LIMIT=
if unshare -rm bash -c 'mount -t tmpfs -o size=1m tmpfs "$1"' _ "$disk" 2>/dev/null; then
  how="a 1 MiB tmpfs"
  result=$(unshare -rm bash -c 'mount -t tmpfs -o size=1m tmpfs "$1" && full_disk "$1" "No space left on device"' _ "$disk")
else
  how="a 1 MiB file size limit (no tmpfs could be mounted here)"
  result=$(LIMIT=1024 bash -c 'full_disk "$1" "File too large"' _ "$disk")
fi
[ "$result" = "full disk: OK" ] || fail "on $how: $result"

# The preview hint is a command that, pasted into a shell, previews exactly the folder.
hints="$work/hints"
rm -rf "$hints"
mkdir -p "$hints"
veldrune() { printf '%s\n' "$@"; }
i=0
for name in '$(touch pwned)' "it's a \"quoted\" name" '`touch pwned`; touch pwned' $'two\nlines' ' lead * and trail '; do
  i=$((i + 1))
  "$tool" --from "$alone" "$hints/$i/$name" >"$hints/said" || fail "the folder '$name' was not made"
  command=$(sed -n 's/^  preview it:  //p' "$hints/said")
  [ "$(cd "$hints" && eval "$command")" = "--preview
$hints/$i/$name" ] || fail "the hint for '$name' previews something else: $command"
  [ -f "$hints/$i/$name/issue.txt" ] || fail "no issue in '$name'"
  [ ! -e "$hints/pwned" ] || fail "the hint for '$name' ran a command"
done

# make new-issue in a scratch copy of the tree: the number from the folder's name, a
# clash refused, DIR taken as it is written (make and the shell expand nothing in it).
copy="$work/tree"
mkdir -p "$copy/tools" "$copy/issues"
cp "$tree/Makefile" "$copy/"
cp -r "$tree/tools/newissue" "$copy/tools/"
cp -rp "$tree/issues/22" "$tree/issues/23" "$copy/issues/"
mk() { make -s --no-print-directory -C "$copy" new-issue "$@" >"$work/make.said" 2>&1; }
mk DIR=issues/24 || fail "make new-issue DIR=issues/24: $(cat "$work/make.said")"
grep -qx "number: 24" "$copy/issues/24/issue.txt" && grep -qx "program: veldrune-24" "$copy/issues/24/issue.txt" &&
  grep -qx "title: THE VELDRUNE 24" "$copy/issues/24/issue.txt" && grep -qx "date: February 2027" "$copy/issues/24/issue.txt" ||
  fail "make new-issue DIR=issues/24 made: $(grep -v '^#' "$copy/issues/24/issue.txt")"
if mk DIR=issues/next; then fail "make new-issue DIR=issues/next made a second issue 23"; fi
grep -qF "issues/23 has number: 23 already" "$work/make.said" || fail "the clash said: $(cat "$work/make.said")"
if mk; then fail "make new-issue without DIR"; fi
rm -rf "$copy/issues/24"
for name in 'x;touch pwned' '$(touch pwned)' '$(shell touch pwned)' "it's a \"quoted\" name" 'a $$b' '-dash'; do
  mk ISSUE=issues/23 "DIR=issues/$name" || fail "make new-issue DIR='issues/$name': $(cat "$work/make.said")"
  [ ! -e "$copy/pwned" ] || fail "make new-issue DIR='issues/$name' ran a command"
  grep -qx "number: 24" "$copy/issues/$name/issue.txt" || fail "make new-issue DIR='issues/$name' made no issue 24 there"
  rm -rf "${copy:?}/issues/$name"
done
[ "$(ls -A "$copy/issues")" = "22
23" ] || fail "make new-issue left: $(ls -A "$copy/issues")"
rm -rf "$work"
echo "new issue: OK (full disk on $how)"
