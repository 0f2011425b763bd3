#!/usr/bin/env bash
# Host instructions per emulated 68000 instruction on m68k_bench's two mixes
# (the replay routine's and the register ALU loop), counted by valgrind:
# each mix runs at two lengths, and the difference of the host counts over
# the difference of the 68000 instructions leaves start-up out.
#
#   count.sh [M68K_BENCH]     (default: build/kit/chips/m68k/m68k_bench)
set -euo pipefail
bench=${1:-build/kit/chips/m68k/m68k_bench}
[ -x "$bench" ] || { echo "count.sh: no $bench (build the m68k_bench target)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "count.sh: valgrind is not installed" >&2; exit 2; }
short=20 long=120  # PAL frames
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Prints "host_instructions emulated_instructions" for one run.
measure() {
  local out
  out=$(valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file="$tmp/out" \
        "$bench" --count="$1" --frames="$2" 2>"$tmp/err") || { cat "$tmp/err" >&2; exit 1; }
  local host
  host=$(sed -n 's/^summary: *//p' "$tmp/out" | awk '{print $1}')
  echo "$host $(echo "$out" | awk '/^instructions/ {print $2}')"
}

for mix in replay alu; do
  read -r h1 e1 < <(measure "$mix" "$short")
  read -r h2 e2 < <(measure "$mix" "$long")
  awk -v mix="$mix" -v h1="$h1" -v h2="$h2" -v e1="$e1" -v e2="$e2" \
    'BEGIN { printf "%-7s %.1f host instructions per 68000 instruction\n", mix, (h2 - h1) / (e2 - e1) }'
done
