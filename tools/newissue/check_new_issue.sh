#!/usr/bin/env bash
# check_new_issue.sh NEW_ISSUE CONTENTC READER_WORDS WORK FROM
# The folder veldrune-new-issue makes passes contentc's checks, holds every file an issue
# needs, counts issue.txt up by one and refuses to overwrite a folder.
set -euo pipefail
tool=$1 contentc=$2 words=$3 work=$4 from=$5
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
"$tool" "$work/next" >/dev/null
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
# Made from the new one, the one after it counts on.
"$tool" --from "$work/next" "$work/after" >/dev/null
grep -qx "number: $((next + 1))" "$work/after/issue.txt" || fail "the issue after the new one is not $((next + 1))"
# An existing folder is left alone.
if "$tool" "$work/next" 2>/dev/null; then fail "an existing folder was overwritten"; fi
echo "new issue: OK"
