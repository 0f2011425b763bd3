#!/usr/bin/env bash
# veldrune-new-issue: starts the next issue's folder from an existing one.
#
#   veldrune-new-issue [--from ISSUE_DIR] NEW_DIR
#
# NEW_DIR gets the same files as ISSUE_DIR (by default the issue the build was made
# from): the tunes, the intro and the background copied as they are, every text emptied
# to a skeleton that passes the content checks (each section a heading and "<END>",
# the titles kept as placeholders, a short ticker and scroller), and issue.txt counted
# up by one: number, version, title, date (the next month) and names (veldrune-N,
# org.veldrune.VeldruneN, ...). NEW_DIR must not exist yet.
set -euo pipefail
from="@VELDRUNE_ISSUE_DIR@"
if [ "${1:-}" = "--from" ]; then
  from=${2:?--from needs an issue folder}
  shift 2
fi
new=${1:-}
if [ -z "$new" ] || [ $# -ne 1 ]; then
  echo "usage: veldrune-new-issue [--from ISSUE_DIR] NEW_DIR" >&2
  exit 2
fi
fail() { echo "veldrune-new-issue: $*" >&2; exit 1; }
[ -f "$from/issue.txt" ] || fail "$from has no issue.txt: it is not an issue folder"
[ -e "$new" ] && fail "$new exists already; name a new folder"

field() { sed -n "s/^$1: //p" "$from/issue.txt" | head -n 1; }
number=$(field number)
[[ "$number" =~ ^[0-9]+$ ]] || fail "$from/issue.txt: no number"
next=$((number + 1))
title=$(field title)
date=$(field date)

# The title's number counted up, or the new number after it.
if [[ "$title" =~ ^(.*[^0-9])$number$ ]]; then
  new_title="${BASH_REMATCH[1]}$next"
else
  new_title="$title $next"
fi
# The next month.
months=(January February March April May June July August September October November December)
new_date=$date
if [[ "$date" =~ ^([A-Za-z]+)\ ([0-9]{4})$ ]]; then
  month=${BASH_REMATCH[1]}
  year=${BASH_REMATCH[2]}
  for i in "${!months[@]}"; do
    if [ "${months[$i]}" = "$month" ]; then
      if [ "$i" -eq 11 ]; then new_date="January $((year + 1))"; else new_date="${months[$((i + 1))]} $year"; fi
    fi
  done
fi
app_id=$(field app-id)
app_id="${app_id%%[0-9]*}"

mkdir -p "$new/sections" "$new/tunes" "$new/intro"
cp -p "$from"/tunes/* "$new/tunes/"
cp -p "$from"/intro/* "$new/intro/"
cp -p "$from"/background.txt "$from"/background.bmp "$new/"

cat >"$new/issue.txt" <<TEXT
# The issue: one "name: value" a line; empty lines and lines starting with # are
# skipped. The build reads it (cmake/Issue.cmake) and names everything after it;
# docs/writing-an-issue.md says what each name is for.

title: $new_title
number: $next
date: $new_date
version: $next.0
program: veldrune-$next
package: veldrune-$next
app-id: $app_id$next
web-cache: veldrune-$next
web-state: veldrune-$next-state
TEXT

# The titles: the issue's new one; sections, tunes and composers kept as placeholders.
TITLE=$new_title awk '/^issue: / { print "issue: " ENVIRON["TITLE"]; next } { print }' "$from/titles.txt" >"$new/titles.txt"

for n in $(seq -w 1 13); do
  heading=$(sed -n "s/^section ${n#0}: //p" "$from/titles.txt")
  printf '\n<YELLOW>\n%s\n<WHITE>\nThis section of %s is yet to be written.\n<END>\n' \
    "${heading:-Section $n}" "$new_title" >"$new/sections/$n.txt"
done
printf '{W}Welcome to %s. The news of the month is yet to be written ... the text starts again!\n' \
  "$new_title" >"$new/ticker.txt"
printf '%s\n%s\n' "     ...  THE DEDICATION OF ISSUE $next IS YET TO BE WRITTEN  ...     " \
  "CREDITS TO COME  ---  PRESS THE LEFT MOUSE BUTTON TO BEGIN READING ... " >"$new/scroller.txt"

cat >"$new/changelog.Debian" <<TEXT
veldrune-$next ($next.0-1) unstable; urgency=medium

  * Issue $next of THE VELDRUNE, $new_date.

 -- The Veldrune editors <editors@veldrune.invalid>  $(LC_ALL=C date -u '+%a, %d %b %Y %H:%M:%S +0000')
TEXT
echo "veldrune-new-issue: $new is issue $next ($new_title, $new_date), made from $from"
echo "  preview it:  veldrune --preview $new"
