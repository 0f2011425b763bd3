#!/usr/bin/env bash
# Checks the include rules of docs/architecture.md over every #include line:
#   - reader/, music/, intro/, gfx/, content/ and platform/ never include from app/;
#   - platform/ never includes from reader/, intro/ or music/;
#   - kit/ includes nothing outside kit/: its own "kit/..." paths, a file beside the
#     including file, or a system header;
#   - inside the kit, the floors: a chip (kit/chips/) includes only chips, a file format
#     (kit/formats/) only formats, a machine (kit/machines/) only chips and machines, and
#     nothing of the library (chips, formats, machines, api68, config) includes the
#     kit's tools, tests, benchmarks or fuzzing;
#   - no program folder (app/, reader/, music/, intro/, gfx/, content/, platform/) includes
#     from tools/: the build-time programs use the program's rooms, never the other way;
#   - no include climbs folders with "../" (paths start at the source root).
# Prints one "file:line: what" for each breach and exits 1 if there is any.
#
#   check_includes.sh [SOURCE_DIR]     (default: the tree this script is in)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

folders=()
for f in app reader music intro gfx content platform kit; do
  [ -d "$f" ] && folders+=("$f")
done
[ ${#folders[@]} -eq 0 ] && { echo "check_includes: no source folders under $root" >&2; exit 2; }

grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' \
    --include='*.c' --include='*.cc' --include='*.cpp' --include='*.h' --include='*.hpp' --include='*.inc' \
    "${folders[@]}" |
awk '
  {
    # grep gives "file:line:text"; the included path sits between the quotes or brackets.
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
    text = substr(rest, length(line) + 2)
    quoted = text ~ /include[[:space:]]*"/
    target = text; sub(/^[^<"]*[<"]/, "", target); sub(/[>"].*$/, "", target)
    split(file, part, "/"); top = part[1]
    dir = file; sub(/\/[^\/]*$/, "", dir)
    into = target; sub(/\/.*$/, "", into)

    if (target ~ /(^|\/)\.\.\//) {
      breach(file, line, "includes \"" target "\": paths start at the source root, never climb with ../")
    } else if (top != "kit" && into == "tools") {
      breach(file, line, top "/ includes " target ": the program includes nothing from the build-time tools")
    } else if (top != "app" && top != "kit" && into == "app") {
      breach(file, line, top "/ includes " target ": nothing below app/ includes from it")
    } else if (top == "platform" && (into == "reader" || into == "intro" || into == "music")) {
      breach(file, line, "platform/ includes " target ": the platform layer knows no part of the program")
    } else if (top == "kit" && quoted && into == "kit") {
      split(target, room, "/")
      from = part[2]; to = room[2]
      if (from == "chips" && to != "chips")
        breach(file, line, "kit/chips/ includes " target ": a chip includes only chips")
      else if (from == "formats" && to != "formats")
        breach(file, line, "kit/formats/ includes " target ": a file format includes only formats")
      else if (from == "machines" && to != "chips" && to != "machines")
        breach(file, line, "kit/machines/ includes " target ": a machine includes only chips and machines")
      else if (index(" chips formats machines api68 config ", " " from " ") > 0 && index(" tools tests bench fuzz ", " " to " ") > 0)
        breach(file, line, "kit/" from "/ includes " target ": the library includes no tools, tests, benchmarks or fuzzing of the kit")
    } else if (top == "kit" && quoted && into != "kit") {
      if (system("test -f \"" dir "/" target "\"") != 0)
        breach(file, line, "kit/ includes " target ": the kit includes nothing outside kit/")
    } else if (top == "kit" && !quoted && index(" app reader music intro gfx content platform tools tests bench ", " " into " ") > 0) {
      breach(file, line, "kit/ includes " target ": the kit includes nothing outside kit/")
    }
  }
  function breach(f, l, what) { print f ":" l ": " what; bad = 1 }
  END { exit bad }
'
