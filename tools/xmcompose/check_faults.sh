#!/usr/bin/env bash
# xmcompose refuses faulty songs, naming the line: each case is a small song with
# one fault and the words the message must hold.
set -u
xmcompose="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
head='channels 1
instrument a
  wave sine
end'
status=0
check() {  # check NAME EXPECTED BODY
  printf '%s\n%s\n' "$head" "$3" >"$dir/$1.song"
  if out=$("$xmcompose" "$dir/$1.song" "$dir/$1.xm" 2>&1); then
    echo "$1: accepted"; status=1
  elif ! grep -q -- "$2" <<<"$out"; then
    echo "$1: message '$out' lacks '$2'"; status=1
  fi
}
check bad_token '.song:5: bad row token H-4' 'track t a = H-4 .
pattern p = t
order p'
check bad_octave '.song:5: bad note C-9' 'track t a = C-9 .
pattern p = t
order p'
check unknown_instrument '.song:5: unknown instrument b' 'track t a = C-4@b .
pattern p = t'
check length_mismatch '.song:8: channel 1 has 3 rows' 'channels 2
track t a = C-4 . .
track u a = C-4 . . .
pattern p = t u'
check unknown_pattern '.song:5: unknown pattern q' 'order q'
check loud '.song:5: volume out of range' 'track t a = C-4%65'
check transposed_off_the_keyboard '.song:6: transposed note out of range' 'track t a = B-7
track u = t+1'
check empty_order 'empty order list' 'track t a = C-4
pattern p = t'
check open_track 'missing end' 'track t a
C-4'
check bad_wave 'unknown wave buzz' 'instrument b
  wave buzz
end
track t b = C-4
pattern p = t
order p'
[ $status -eq 0 ] && echo "every faulty song was refused with its line"
exit $status
