#!/usr/bin/env bash
# veldrune-new-issue: starts the next issue's folder from an existing one.
#
#   veldrune-new-issue [--from ISSUE_DIR] [--] NEW_DIR
#
# NEW_DIR gets the same files as ISSUE_DIR (by default the issue the build was made
# from): the tunes, the intro and the background copied as they are, every text emptied
# to a skeleton that passes the content checks (each section a heading and "<END>",
# the titles kept as placeholders, a short ticker and scroller), and issue.txt counted
# on: number, version, title, date and names (veldrune-N, org.veldrune.VeldruneN, ...).
# The number is NEW_DIR's name where that is a number (issues/24 is issue 24), else
# ISSUE_DIR's number and one; numbers are decimal, from 1 to 9999, and the date moves on
# a month per number. NEW_DIR must not exist yet, and no issue folder beside it or
# beside ISSUE_DIR may have its number or names. The folder is made under a temporary
# name beside NEW_DIR and moved into place only when whole: a failure leaves nothing.
# Exit status: 0 made, 1 failed, 2 usage.
set -euo pipefail
usage() { echo "usage: veldrune-new-issue [--from ISSUE_DIR] [--] NEW_DIR"; }
misuse() {
  echo "veldrune-new-issue: $*" >&2
  usage >&2
  exit 2
}
from="@VELDRUNE_ISSUE_DIR@"
new=""
folders=0
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help)
      usage
      exit 0
      ;;
    --from)
      [ $# -ge 2 ] || misuse "--from needs an issue folder"
      from=$2
      shift 2
      ;;
    --)
      shift
      folders=$((folders + $#))
      [ $# -eq 0 ] || new=$1
      break
      ;;
    -*) misuse "unknown option $1 (a folder whose name starts with - goes after --)" ;;
    *)
      folders=$((folders + 1))
      new=$1
      shift
      ;;
  esac
done
{ [ "$folders" -eq 1 ] && [ -n "$new" ]; } || misuse "name one new folder"

fail() {
  echo "veldrune-new-issue: $*" >&2
  exit 1
}

# A number as written in issue.txt or a folder's name, read as decimal: its value, or
# nothing where it is not a whole number from 1 to 9999.
decimal() {
  local digits=$1
  [[ "$digits" =~ ^[0-9]+$ ]] || return 0
  digits=${digits#"${digits%%[!0]*}"}  # the leading zeros off: 010 is 10, 08 is 8
  [ -n "$digits" ] && [ ${#digits} -le 4 ] && echo "$digits"
  return 0
}

[ -f "$from/issue.txt" ] || fail "$from has no issue.txt: it is not an issue folder"
for f in titles.txt background.txt background.bmp; do
  [ -f "$from/$f" ] || fail "$from has no $f"
done
for d in tunes intro; do
  [ -n "$(ls -A -- "$from/$d" 2>/dev/null)" ] || fail "$from has no $d/, or nothing in it"
  for f in "$from/$d"/*; do  # copied as they are: files only (a FIFO would be waited on)
    [ -f "$f" ] || fail "$f is not a regular file; $d/ holds files only"
  done
done
[ ! -e "$new" ] && [ ! -L "$new" ] || fail "$new exists already; name a new folder"

field() { sed -n "s/^$1: //p" "$2" | head -n 1; }
written=$(field number "$from/issue.txt")
number=$(decimal "$written")
[ -n "$number" ] || fail "$from/issue.txt: the number '$written' is not a whole number from 1 to 9999"
name=$(basename -- "$new")
if [[ "$name" =~ ^[0-9]+$ ]]; then
  next=$(decimal "$name")
  [ -n "$next" ] || fail "$new: a folder named by a number makes that issue, and $name is not from 1 to 9999"
else
  next=$((number + 1))
  [ "$next" -le 9999 ] || fail "the issue after $number would be $next, beyond 9999; name the folder by its number"
fi
title=$(field title "$from/issue.txt")
date=$(field date "$from/issue.txt")

# The title's number counted on, or the new number after it.
if [[ "$title" =~ ^(.*[^0-9])$written$ ]]; then
  new_title="${BASH_REMATCH[1]}$next"
else
  new_title="$title $next"
fi
# The month moved on by as many months as the numbers are apart.
months=(January February March April May June July August September October November December)
new_date=$date
if [[ "$date" =~ ^([A-Za-z]+)\ ([0-9]{4})$ ]]; then
  month=${BASH_REMATCH[1]}
  year=$((10#${BASH_REMATCH[2]}))
  for i in "${!months[@]}"; do
    if [ "${months[$i]}" = "$month" ]; then
      at=$((year * 12 + i + next - number))
      new_date="${months[$((at % 12))]} $((at / 12))"
    fi
  done
fi
app_id=$(field app-id "$from/issue.txt")
app_id="${app_id%%[0-9]*}"

# The new issue's number and names are its own: no issue folder beside the new one or
# beside the source has any of them.
declare -A names=([number]=$next [program]=veldrune-$next [package]=veldrune-$next [app-id]=$app_id$next
  [web-cache]=veldrune-$next [web-state]=veldrune-$next-state)
parent=$(dirname -- "$new")
source_parent=$(dirname -- "$from")
case "$(basename -- "$from")" in . | ..) source_parent=$(cd -- "$from/.." && pwd) ;; esac
for other in "$from/issue.txt" "$parent"/*/issue.txt "$source_parent"/*/issue.txt; do
  [ -f "$other" ] || continue
  for key in number program package app-id web-cache web-state; do
    value=$(field "$key" "$other")
    [ "$key" != number ] || value=$(decimal "$value")
    [ "$value" != "${names[$key]}" ] ||
      fail "$(dirname -- "$other") has $key: ${names[$key]} already; name the folder by a number no issue has"
  done
done

# Made under a temporary name beside NEW_DIR (with any folders above it that are missing)
# and moved into place when whole; on any failure, or when stopped, nothing is left.
top=""  # the highest folder above NEW_DIR this run makes
above=$parent
while [ ! -e "$above" ] && [ ! -L "$above" ]; do
  top=$above
  above=$(dirname -- "$above")
done
work=""
made=""
cleanup() {
  local status=$?
  [ -z "$made" ] || return 0
  [ -z "$work" ] || rm -rf -- "$work"
  if [ -n "$top" ]; then
    above=$parent
    while rmdir -- "$above" 2>/dev/null && [ "$above" != "$top" ]; do above=$(dirname -- "$above"); done
  fi
  [ "$status" -gt 128 ] || status=1
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p -- "$parent"
candidate="$parent/.$name.new-issue-$$"
mkdir -- "$candidate"
work=$candidate
mkdir -- "$work/sections" "$work/tunes" "$work/intro"
cp -p -- "$from"/tunes/* "$work/tunes/"
cp -p -- "$from"/intro/* "$work/intro/"
cp -p -- "$from"/background.txt "$from"/background.bmp "$work/"

cat >"$work/issue.txt" <<TEXT
# The issue: one "name: value" a line; empty lines and lines starting with # are
# skipped. The build reads it (cmake/Issue.cmake) and names everything after it;
# docs/writing-an-issue.md says what each name is for.

title: $new_title
number: $next
date: $new_date
version: $next.0
program: ${names[program]}
package: ${names[package]}
app-id: ${names[app-id]}
web-cache: ${names[web-cache]}
web-state: ${names[web-state]}
TEXT

# The titles: the issue's new one; sections, tunes and composers kept as placeholders.
TITLE=$new_title awk '/^issue: / { print "issue: " ENVIRON["TITLE"]; next } { print }' "$from/titles.txt" >"$work/titles.txt"

for n in $(seq -w 1 13); do
  heading=$(sed -n "s/^section ${n#0}: //p" "$from/titles.txt")
  printf '\n<YELLOW>\n%s\n<WHITE>\nThis section of %s is yet to be written.\n<END>\n' \
    "${heading:-Section $n}" "$new_title" >"$work/sections/$n.txt"
done
printf '{W}Welcome to %s. The news of the month is yet to be written ... the text starts again!\n' \
  "$new_title" >"$work/ticker.txt"
printf '%s\n%s\n' "     ...  THE DEDICATION OF ISSUE $next IS YET TO BE WRITTEN  ...     " \
  "CREDITS TO COME  ---  PRESS THE LEFT MOUSE BUTTON TO BEGIN READING ... " >"$work/scroller.txt"

cat >"$work/changelog.Debian" <<TEXT
veldrune-$next ($next.0-1) unstable; urgency=medium

  * Issue $next of THE VELDRUNE, $new_date.

 -- The Veldrune editors <editors@veldrune.invalid>  $(LC_ALL=C date -u '+%a, %d %b %Y %H:%M:%S +0000')
TEXT
[ ! -e "$new" ] && [ ! -L "$new" ] || fail "$new appeared while it was being made; it is left as it is"
mv -T -- "$work" "$new"
made=1
echo "veldrune-new-issue: $new is issue $next ($new_title, $new_date), made from $from"
printf '  preview it:  veldrune --preview %q\n' "$new"
