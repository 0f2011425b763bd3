#!/usr/bin/env bash
# Takes the README's pictures from the real program under Xvfb:
#   bash docs/take-pictures.sh build/veldrune build
# writes docs/intro.png and docs/reader.png.
source "$(dirname "$0")/../tests/e2e/lib.sh"
docs="$(cd "$(dirname "$0")" && pwd)"
e2e_start_display
e2e_start_app
xdotool mousemove 790 590
sleep 12.9  # a moment when the tumbling word faces the reader
cp "$(e2e_shot intro)" "$docs/intro.png"
e2e_click 790 590
sleep 1
# Section 2, the monthly chart, with the pointer resting on its button.
xdotool mousemove 156 85 sleep 0.05 mousedown 1 sleep 0.05 mouseup 1
sleep 14
cp "$(e2e_shot reader)" "$docs/reader.png"
e2e_key Escape
e2e_wait_exit 5 >/dev/null
echo "wrote $docs/intro.png and $docs/reader.png"
