#!/usr/bin/env bash
# kit/fuzz/run.sh SECONDS: builds the kit's libFuzzer target with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, and fuzzes
# load + render for SECONDS on a copy of the committed corpus. Findings land
# in build-fuzz/findings/; the exit status is non-zero when there are any.
set -euo pipefail
seconds="${1:-10}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: kit/fuzz/run.sh SECONDS" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build-fuzz"

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2 >/dev/null

work="$build/corpus"
findings="$build/findings"
rm -rf "$work"
mkdir -p "$work" "$findings"
cp "$here"/corpus/* "$work"/

status=0
# -len_control=0: inputs may grow to max_len from the start (by default libFuzzer
# grows them slowly from the largest seed, which a short run never gets past).
"$build/kit_fuzz" -max_total_time="$seconds" -max_len=65536 -len_control=0 -timeout=30 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$findings/" "$work" >"$build/fuzz.log" 2>&1 || status=$?
tail -n 25 "$build/fuzz.log"
if compgen -G "$findings/*" >/dev/null; then
  echo "fuzz findings in $findings:" >&2
  ls "$findings" >&2
  exit 1
fi
exit "$status"
