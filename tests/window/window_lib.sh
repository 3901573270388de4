# shellcheck shell=bash
# What the real-window tests share: their start, the headless run they
# compare with, finding the game's windows, answering its message box,
# waiting for a picture, closing a window and waiting for the end. Each test sources it first; its messages carry the
# test's name, its file's without ".sh". The test is given
#
#   VANTIR DEMO_DIR WORK_DIR FONTCONFIG_FILE
#
# and starts with start_window_test (on a virtual X server of its own) or
# with check_arguments and set_up_game (one that starts its own servers).
# Those set vantir, demo (the demo's folder) and work; the rest needs them.
# expect_picture and window_size also need main, the game's window.

TEST_NAME=$(basename "$0" .sh)
readonly TEST_NAME
# A program that starts while another is starting ends at once: tests run
# at once must not meet each other's instance locks.
export VANTIR_LOCK_SCOPE="window-$TEST_NAME-$$"
# Each step's own limit (a tool under `timeout`): a hang guard only. On two
# loaded cores python3 alone can take seconds to start.
readonly STEP_LIMIT=120

fail() {
  echo "$TEST_NAME: $*" >&2
  exit 1
}
step() { echo "$TEST_NAME: [${SECONDS}s] $*"; }

# The demo's window: its title, its client area, the menu bar's strip above
# that, and the whole.
readonly TITLE="vantir デモ"
readonly CLIENT=640x480 STRIP=20 SIZE=640x500

# check_arguments "TOOLS" ARGUMENTS...: fails unless there are the four
# arguments and every tool is there (a missing one fails the test, never
# skips it).
check_arguments() {
  local tools=$1 tool
  shift
  [ $# -eq 4 ] || fail "usage: $TEST_NAME.sh VANTIR DEMO_DIR WORK_DIR FONTCONFIG_FILE"
  for tool in $tools; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
  done
}

# set_up_game ARGUMENTS...: sets vantir, demo and work, the environment the
# game runs in, and copies the demo's pack into a game folder of its own.
set_up_game() {
  vantir=$1
  demo=$2
  work=$3
  export FONTCONFIG_FILE=$4
  export LC_ALL=C.UTF-8
  # The server has no sound device; SDL's silent one keeps the sound error
  # box away.
  export SDL_AUDIODRIVER=dummy
  mkdir -p "$work/game"
  cp "$demo/data.vpf" "$work/game/"
}

# start_window_test SCREEN LIMIT "EXTRA_TOOLS" "$@": the first time, checks
# the arguments and the tools (Xvfb and the X tools, and the extra ones),
# empties WORK_DIR and runs the test again (with --inside) on a virtual X
# server of its own (own_server.sh) with a screen of SCREEN (WxH), the test
# within LIMIT seconds. The second time, sets the game up; pid, the program
# running, is ended on exit.
start_window_test() {
  local screen=$1 limit=$2 extra=$3
  shift 3
  if [ "${1:-}" != "--inside" ]; then
    check_arguments "Xvfb xwininfo import compare xdotool timeout $extra" "$@"
    rm -rf "$3"
    mkdir -p "$3"
    exec bash "$(dirname "$0")/own_server.sh" "${screen}x24" "$3/xvfb.log" timeout "$limit" bash "$0" --inside "$@"
  fi
  shift
  pid=""
  trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true' EXIT
  set_up_game "$@"
}

# headless_frames LINES...: runs the game headless with these lines as its
# input script, its frames dumped to $work/frames, and fills stills with
# the numbers of the still frames (no change for half a second after them,
# and the last).
headless_frames() {
  printf '%s\n' "$@" >"$work/input.txt"
  VANTIR_HEADLESS=1 VANTIR_FRAME_DUMP="$work/frames" VANTIR_INPUT_SCRIPT="$work/input.txt" \
    timeout 30 "$vantir" --game "$work/game" >"$work/headless.log" 2>&1 || fail "the headless run failed: $(tail -3 "$work/headless.log")"
  mapfile -t stills < <(awk 'NR > 1 && $2 - t >= 500 { print n } { n = $1; t = $2 } END { print n }' "$work/frames/frames.txt")
}

# The windows titled TITLE: "id WxH" a line.
windows() {
  timeout "$STEP_LIMIT" xwininfo -root -tree | awk -v t="\"$TITLE\":" 'index($0, t) { print $1, $(NF - 1) }' | sed 's/+.*//'
}

# Waits for the shown window of the given size (or, with "box", of any
# other size than the window's with or without its strip) and prints its
# id. SDL may replace a window it has just made (to draw it another way): a
# window counts once it is still shown a moment after it was first seen.
# A loaded machine (CI on two cores runs the unit tests beside) can take
# many seconds to start the game: the wait is generous.
window_id() {
  local id size seen=""
  local deadline
  for ((deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; )); do
    local found=""
    while read -r id size; do
      if { [ "$1" = "$SIZE" ] && [ "$size" = "$SIZE" ]; } || { [ "$1" = box ] && [ "$size" != "$SIZE" ] && [ "$size" != "$CLIENT" ]; }; then
        if timeout "$STEP_LIMIT" xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
          found=$id
          break
        fi
      fi
    done < <(windows)
    if [ -n "$found" ] && [ "$found" = "$seen" ]; then
      echo "$found"
      return
    fi
    seen=$found
    sleep 0.2
  done
  fail "no window \"$TITLE\" ($1) appeared"
}

# The shown pop-up: a window without a name (SDL's 1 x 1 helper aside).
popup_id() {
  local id
  local deadline
  for ((deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; )); do
    id=$(timeout "$STEP_LIMIT" xwininfo -root -tree | awk '/[(]has no name[)]: [(]/ && !/ 1x1[+]/ { print $1 }' | head -1)
    if [ -n "$id" ] && timeout "$STEP_LIMIT" xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
      echo "$id"
      return
    fi
    sleep 0.2
  done
  timeout "$STEP_LIMIT" import -window root "$work/no-popup.png" || true
  timeout "$STEP_LIMIT" xwininfo -root -tree >"$work/no-popup.txt" || true
  fail "no pop-up appeared; see $work/no-popup.png"
}

# move_pointer warp|xtest X Y: moves the pointer to a screen point by a warp
# (XWarpPointer: xdotool's absolute move, as any program may warp it) or
# by XTest motion (what a device makes; needs python3).
move_pointer() {
  case $1 in
    warp) timeout "$STEP_LIMIT" xdotool mousemove "$2" "$3" ;;
    xtest)
      timeout "$STEP_LIMIT" python3 - "$2" "$3" <<'EOF'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display or not xtst.XTestFakeMotionEvent(display, -1, int(sys.argv[1]), int(sys.argv[2]), 0):
    sys.exit(1)
x11.XSync(display, 0)
x11.XCloseDisplay(display)
EOF
      ;;
    *) false ;;
  esac || fail "the pointer did not move to $2,$3 by $1"
}

# The game's window's size as "WxH".
window_size() {
  timeout "$STEP_LIMIT" xwininfo -id "$main" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

# Answers the message box with Enter (its default button), the press and the
# release a moment apart: the box must keep the keystroke to itself.
answer_box() {
  local box
  box=$(window_id box)
  timeout "$STEP_LIMIT" xdotool keydown --window "$box" Return
  sleep 0.3
  timeout "$STEP_LIMIT" xdotool keyup --window "$box" Return || fail "the box closed before Enter was released"
}

# Waits for a screenshot of the window's client area
# (the strip left out) that equals the picture.
expect_picture() {
  local name=$1 picture=$2 ae="" deadline=$((SECONDS + STEP_LIMIT))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if timeout "$STEP_LIMIT" import -window "$main" -crop "$CLIENT+0+$STRIP" +repage "$work/$name.png" 2>/dev/null; then
      if ae=$(timeout "$STEP_LIMIT" compare -metric AE "$work/$name.png" "$picture" null: 2>&1); then return; fi
    fi
    sleep 0.2
  done
  timeout "$STEP_LIMIT" compare "$work/$name.png" "$picture" "$work/$name-diff.png" 2>/dev/null || true
  fail "the window never showed $(basename "$picture") ($name): $ae pixels differ; see $work/$name-diff.png"
}

# Waits for the program (pid) to end; fails unless with 0
# (its standard error in $work/window.log).
expect_exit_0() {
  local rc=0
  local deadline
  for ((deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; )); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "vantir did not end after $1"
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "vantir ended with $rc after $1: $(tail -3 "$work/window.log")"
}

# Sends the window WM_DELETE_WINDOW, as a window manager's close box does.
close_window() {
  timeout "$STEP_LIMIT" python3 - "$1" <<'EOF'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.display = display
e.xclient.window = int(sys.argv[1], 16)
e.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
sent = x.XSendEvent(display, e.xclient.window, 0, 0, ctypes.byref(e))
x.XFlush(display)
x.XCloseDisplay(display)
sys.exit(0 if sent else "not sent")
EOF
}

# SIGTERM ends the running program with 0.
end_with_sigterm() {
  local rc=0
  kill -TERM "$pid"
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" -eq 0 ] || fail "vantir ended with $rc on SIGTERM"
}
