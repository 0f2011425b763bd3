#!/usr/bin/env bash
# The intro as a user sees it: the bars, the scroller in both bars, stars and the wire
# word, all moving; a click or ESC enters the reader.
source "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_start_app
sleep 4
one=$(e2e_shot intro1)
sleep 0.5
two=$(e2e_shot intro2)

# Column 0 is drawn by nothing but the bars.
for row in 83 105 485 507; do
  [ "$(e2e_pixel "$one" 0 $row)" = "0 0 102" ] || e2e_fail "row $row is not the bars' edge colour"
done
for row in 84 94 104 486 496 506; do
  [ "$(e2e_pixel "$one" 0 $row)" = "0 0 170" ] || e2e_fail "row $row is not the bar colour"
done
[ "$(e2e_pixel "$one" 0 300)" = "0 0 0" ] || e2e_fail "the ground between the bars is not black"

# White scroller glyphs inside both bars, at the same places.
upper=$(e2e_count_colour "$one" 800 16 0 88 255 255 255)
lower=$(e2e_count_colour "$one" 800 16 0 490 255 255 255)
[ "$upper" -gt 200 ] || e2e_fail "only $upper white pixels in the upper bar's text rows"
convert "$one" -crop 800x16+0+88 +repage "$E2E_TMP/up.png"
convert "$one" -crop 800x16+0+490 +repage "$E2E_TMP/down.png"
bands=$(compare -metric AE "$E2E_TMP/up.png" "$E2E_TMP/down.png" null: 2>&1 | cut -d' ' -f1)
# Stars may cross one bar and not the other; the text itself is the same in both.
[ "$bands" -lt $((upper / 10 + 16)) ] || e2e_fail "the two bars differ in $bands pixels (upper has $upper white)"
[ "$lower" -gt 200 ] || e2e_fail "only $lower white pixels in the lower bar's text rows"

# Stars (grey far away, white near) and the white wire word between the bars.
grey=$(e2e_count_colour "$one" 800 370 0 110 85 85 85)
white=$(e2e_count_colour "$one" 800 370 0 110 255 255 255)
[ "$grey" -ge 8 ] || e2e_fail "no far stars (grey pixels: $grey)"
[ "$white" -ge 300 ] || e2e_fail "no wire word (white pixels between the bars: $white)"
moved=$(e2e_region_diff "$one" "$two" 800 600 0 0)
[ "$moved" -gt 500 ] || e2e_fail "the intro does not move ($moved pixels changed)"

e2e_click 400 300
sleep 1.5
reader=$(e2e_shot reader)
bg=$(e2e_background_png)
[ "$(e2e_region_diff "$reader" "$bg" 22 390 0 170)" = "0" ] || e2e_fail "a click did not enter the reader"
e2e_key Escape e2e_ended
[ "$(e2e_wait_exit 5)" = "0" ] || e2e_fail "ESC did not end the reader after a click left the intro"

# ESC in the intro enters the reader too, and does not also end it.
e2e_start_app
sleep 1
e2e_key Escape e2e_in_reader
sleep 0.5
reader=$(e2e_shot reader2)
[ "$(e2e_region_diff "$reader" "$bg" 22 390 0 170)" = "0" ] || e2e_fail "ESC in the intro did not enter the reader"
e2e_running || e2e_fail "ESC in the intro ended the program"
e2e_key Escape e2e_ended
[ "$(e2e_wait_exit 5)" = "0" ] || e2e_fail "ESC did not end the reader after ESC left the intro"
echo "PASS"
