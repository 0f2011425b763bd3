# Shared helpers for the end-to-end tests: the real binary in a real X window under
# Xvfb (800 x 600 x 24 unless a test asks for another screen, so the picture is shown
# 1:1), driven by xdotool and checked from screenshots. Source it; call
# e2e_start_display first.
set -u

E2E_BIN=${1:?usage: test_x.sh VELDRUNE_BINARY BUILD_DIR}
E2E_BUILD=${2:?usage: test_x.sh VELDRUNE_BINARY BUILD_DIR}
E2E_TMP=$(mktemp -d /tmp/veldrune-e2e.XXXXXX)
# The folder of the issue the binary was built from (its tunes and picture).
E2E_ISSUE=${VELDRUNE_ISSUE_DIR:-$(dirname "${BASH_SOURCE[0]}")/../../issues/22}
E2E_XVFB_PID=""
E2E_APP_PID=""
E2E_DISPLAY_CLAIM=""

e2e_need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

# The program and the X server are ended only while they are still this test's own. A
# process ID is free for reuse once its process has been reaped, and process IDs here
# wrap at 32768 on a machine where compilers and other test runs start thousands of
# processes a minute: a kill by a remembered ID of a process that ended earlier may
# end someone else's (another test's X server, say). The program counts as running
# until its wrapper has written its status; the server while its lock file names it.
e2e_running() { [ -n "$E2E_APP_PID" ] && [ ! -s "$E2E_TMP/app.status" ]; }
e2e_kill_app() {
  e2e_running && kill -9 "$E2E_APP_PID" 2>/dev/null
  E2E_APP_PID=""
}
e2e_server_is_ours() {
  [ -n "$E2E_XVFB_PID" ] && [ -n "${DISPLAY:-}" ] &&
    [ "$(tr -dc 0-9 2>/dev/null <"/tmp/.X${DISPLAY#:}-lock")" = "$E2E_XVFB_PID" ] &&
    [ "$(cat "/proc/$E2E_XVFB_PID/comm" 2>/dev/null)" = Xvfb ]
}
e2e_kill_server() {
  e2e_server_is_ours && kill "$E2E_XVFB_PID" 2>/dev/null
  E2E_XVFB_PID=""
}

e2e_cleanup() {
  e2e_kill_app
  e2e_kill_server
  wait 2>/dev/null
  [ -n "$E2E_DISPLAY_CLAIM" ] && rmdir "$E2E_DISPLAY_CLAIM" 2>/dev/null
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*"
  exit 1
}

# e2e_start_display [WIDTHxHEIGHT]: starts Xvfb (no window manager) on a free display
# number and exports DISPLAY. The screen is 800 x 600 unless a size is given.
e2e_start_display() {
  e2e_need Xvfb xdotool xwd convert xdpyinfo
  local size=${1:-800x600}
  # Each server gets a display number that this run has claimed first (mkdir is atomic,
  # so two runs on one machine never claim the same number) and that no other server
  # holds: neither its lock file nor its socket (the abstract one is looked for in
  # /proc/net/unix) exists. Letting two servers race for one number does not do: the
  # loser, on its way out, can leave the winner without its socket (-displayfd, where
  # the server picks the number itself and makes no lock file, does exactly that under
  # load), and the program then finds no display.
  # The server is ready when it says so: started with SIGUSR1 ignored, an X server
  # sends its parent SIGUSR1 once it accepts connections. It then must name itself in
  # its lock file and answer xdpyinfo. -noreset: the readiness check's own connection
  # ending must not start a server reset just as the program connects.
  local tries number
  # The claim of a server that is already gone (a test may end one itself) is given up.
  if [ -n "$E2E_DISPLAY_CLAIM" ] && [ -z "$E2E_XVFB_PID" ]; then
    rmdir "$E2E_DISPLAY_CLAIM" 2>/dev/null
    E2E_DISPLAY_CLAIM=""
  fi
  for tries in $(seq 1 50); do
    number=$((100 + RANDOM % 800))
    mkdir "/tmp/veldrune-e2e-display-$number" 2>/dev/null || continue
    E2E_DISPLAY_CLAIM=/tmp/veldrune-e2e-display-$number
    if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ] &&
      ! grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix 2>/dev/null; then
      E2E_XVFB_READY=""
      trap 'E2E_XVFB_READY=1' USR1
      (
        trap '' USR1
        exec Xvfb ":$number" -screen 0 "${size}x24" -nolisten tcp -noreset >"$E2E_TMP/xvfb.log" 2>&1
      ) &
      E2E_XVFB_PID=$!
      local i
      for i in $(seq 1 200); do
        [ -n "$E2E_XVFB_READY" ] && break
        kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
        sleep 0.05
      done
      trap - USR1
      if [ -n "$E2E_XVFB_READY" ] && [ "$(tr -dc 0-9 2>/dev/null <"/tmp/.X$number-lock")" = "$E2E_XVFB_PID" ] &&
        DISPLAY=":$number" timeout 10 xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$number"
        return 0
      fi
      echo "Xvfb on :$number did not come up: $(tail -c 300 "$E2E_TMP/xvfb.log")" >&2
      kill "$E2E_XVFB_PID" 2>/dev/null
      wait "$E2E_XVFB_PID" 2>/dev/null
    fi
    rmdir "$E2E_DISPLAY_CLAIM"
    E2E_DISPLAY_CLAIM=""
  done
  E2E_XVFB_PID=""
  e2e_fail "could not start Xvfb"
}

# Whether the test's X server still answers; a failure of the program's start is told
# apart from the loss of its server this way.
e2e_server_answers() { timeout 10 xdpyinfo >/dev/null 2>&1; }
e2e_server_report() {
  if e2e_server_answers; then
    echo "the X server on $DISPLAY answers"
  else
    echo "the X server on $DISPLAY does not answer (Xvfb $(e2e_server_is_ours && echo runs || echo is gone); its log: $(tail -c 200 "$E2E_TMP/xvfb.log"))"
  fi
}

# Starts the program in the background with sound captured by SDL's disk driver, and
# its state folder inside the test's own (so no run sees another's resume state);
# arguments go to the program (e2e_start_app --window). The window must open within
# E2E_WINDOW_SECONDS (10 unless set).
# A small wrapper waits for it and writes its exit status to a file, so the status can
# be read from anywhere (a command substitution cannot wait for this shell's children).
e2e_start_app() {
  e2e_server_answers || e2e_fail "before the program started: $(e2e_server_report)"
  rm -f "$E2E_TMP/app.pid" "$E2E_TMP/app.status"
  (
    VELDRUNE_DEBUG=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_TMP/audio.raw" XDG_STATE_HOME="$E2E_TMP/state" \
      "$E2E_BIN" "$@" >"$E2E_TMP/stdout.txt" 2>"$E2E_TMP/stderr.txt" </dev/null &
    echo $! >"$E2E_TMP/app.pid"
    wait $!
    echo $? >"$E2E_TMP/app.status"
  ) 2>/dev/null &  # the program's own messages go to stderr.txt; the wrapper's "Killed" nowhere
  local i
  for i in $(seq 1 50); do
    [ -s "$E2E_TMP/app.pid" ] && break
    sleep 0.1
  done
  E2E_APP_PID=$(cat "$E2E_TMP/app.pid")
  e2e_wait_window "${E2E_WINDOW_SECONDS:-10}"
}

# Ends the program (if it still runs) and then the display.
e2e_stop_display() {
  e2e_kill_app
  e2e_kill_server
  wait 2>/dev/null
  [ -n "$E2E_DISPLAY_CLAIM" ] && rmdir "$E2E_DISPLAY_CLAIM" 2>/dev/null
  E2E_DISPLAY_CLAIM=""
}

# e2e_wait_window [SECONDS]: waits for the program's window (10 s unless told).
e2e_wait_window() {
  local i
  for i in $(seq 1 $((${1:-10} * 10))); do
    xdotool search --name '^THE VELDRUNE$' >/dev/null 2>&1 && { sleep 0.5; return 0; }
    e2e_running ||
      e2e_fail "the program ended before its window opened (status $(cat "$E2E_TMP/app.status" 2>/dev/null); $(tail -c 300 "$E2E_TMP/stderr.txt"); $(e2e_server_report))"
    sleep 0.1
  done
  e2e_fail "no window titled THE VELDRUNE appeared ($(e2e_server_report))"
}

# e2e_shot NAME: a PNG of the whole screen at $E2E_TMP/NAME.png; prints its path.
e2e_shot() {
  local out="$E2E_TMP/$1.png"
  xwd -root -silent | convert xwd:- "png:$out" || e2e_fail "screenshot failed"
  echo "$out"
}

# e2e_pixel PNG X Y: the pixel as "R G B" (decimal).
e2e_pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# e2e_wait_exit SECONDS: waits for the program to end; prints its exit status, or
# "timeout".
e2e_wait_exit() {
  local i
  for i in $(seq 1 $(($1 * 10))); do
    if [ -s "$E2E_TMP/app.status" ]; then
      cat "$E2E_TMP/app.status"
      return 0
    fi
    sleep 0.1
  done
  echo "timeout"
}

e2e_click() {  # e2e_click X Y
  xdotool mousemove "$1" "$2" sleep 0.1 mousedown 1 sleep 0.15 mouseup 1
}

# e2e_key KEYNAME CHECK...: holds the key down until the command CHECK succeeds (it
# looks for the key's effect; polled every tenth of a second), then lets it go: a key
# held as a user holds it, over many frames (test_quick_press.sh taps keys instead).
# Gives up after 10 s with the key released and status 1.
e2e_key() {
  local key=$1
  shift
  xdotool keydown "$key"
  local i
  for i in $(seq 1 100); do
    if "$@"; then
      xdotool keyup "$key"
      return 0
    fi
    sleep 0.1
  done
  xdotool keyup "$key"
  return 1
}

# Checks for e2e_key: the program has ended; the reader is up (its frame's left edge
# shows the background picture, where the intro is black and blue). The picture is
# looked for 1:1 in the middle of the program's window, wherever that is.
e2e_ended() { [ -s "$E2E_TMP/app.status" ]; }
e2e_in_reader() {
  local id x y w h
  id=$(xdotool search --name '^THE VELDRUNE$' | head -1)
  [ -n "$id" ] || return 1
  read -r x y w h < <(xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')
  convert "$(e2e_shot in_reader)" -crop "800x600+$((x + (w - 800) / 2))+$((y + (h - 600) / 2))" +repage \
    "$E2E_TMP/in_reader_picture.png"
  [ "$(e2e_region_diff "$E2E_TMP/in_reader_picture.png" "$(e2e_background_png)" 22 390 0 170)" = "0" ]
}

# e2e_region_diff PNG_A PNG_B W H X Y: how many pixels differ in that rectangle.
e2e_region_diff() {
  local a="$E2E_TMP/region_a.png" b="$E2E_TMP/region_b.png"
  convert "$1" -crop "$3x$4+$5+$6" +repage "$a"
  convert "$2" -crop "$3x$4+$5+$6" +repage "$b"
  compare -metric AE "$a" "$b" null: 2>&1 | cut -d' ' -f1
}

# e2e_count_colour PNG W H X Y R G B: how many pixels of exactly that colour lie in the rectangle.
e2e_count_colour() {
  convert "$1" -crop "$2x$3+$4+$5" +repage \
    -fx "(abs(r*255-$6)<0.5 && abs(g*255-$7)<0.5 && abs(b*255-$8)<0.5) ? 1 : 0" \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}

# The picture the reader frames are built on, as a PNG.
e2e_background_png() {
  local out="$E2E_TMP/background.png"
  [ -f "$out" ] || convert "$E2E_ISSUE/background.bmp" "$out"
  echo "$out"
}

# e2e_render OUT_NAME SECTION TOPLINE OFFSET [QUERY]: the frame the program renders
# in-process for that state (background and text, and the marks of a search QUERY),
# as a PNG; prints its path.
e2e_render() {
  local ppm="$E2E_TMP/$1.ppm" png="$E2E_TMP/$1.png"
  "$E2E_BUILD/tests/veldrune_frame_render" "$ppm" "$2" "$3" "$4" ${5:+"$5"} || e2e_fail "in-process render failed"
  convert "$ppm" "$png"
  echo "$png"
}

# The text window: x 24..752, y 169..555 (both ends included).
E2E_TEXT_WINDOW="729 387 24 169"

e2e_press() {  # e2e_press X Y: the left button held briefly at (X, Y)
  xdotool mousemove "$1" "$2" sleep 0.1 mousedown 1 sleep 0.1 mouseup 1
}
