#!/usr/bin/env bash
# The include check must find every breach planted in breaches/ (one or more per
# rule, beside includes that are allowed) and nothing else, and fail.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(bash "$here/../../scripts/check_includes.sh" "$here/breaches")
status=$?
out=$(printf '%s\n' "$out" | sort)
if [ "$status" -ne 1 ]; then
  echo "check_includes.sh exited $status on the planted breaches; expected 1"
  exit 1
fi
if ! diff <(sort "$here/expected.txt") <(printf '%s\n' "$out"); then
  echo "check_includes.sh did not report exactly the planted breaches (< expected, > reported)"
  exit 1
fi
echo "all $(wc -l < "$here/expected.txt") planted breaches reported"
