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
# the arguments and the tools (xvfb-run and the X tools, and the extra
# ones), empties WORK_DIR and runs the test again (with --inside) under
# xvfb-run on a free display number with a screen of SCREEN (WxH), the whole
# within LIMIT seconds. The second time, sets the game up; pid, the program
# running, is ended on exit.
start_window_test() {
  local screen=$1 limit=$2 extra=$3
  shift 3
  if [ "${1:-}" != "--inside" ]; then
    check_arguments "xvfb-run xauth Xvfb xwininfo import compare xdotool timeout $extra" "$@"
    rm -rf "$3"
    mkdir -p "$3"
    exec timeout "$limit" xvfb-run -a -e "$3/xvfb.log" -s "-screen 0 ${screen}x24" bash "$0" --inside "$@"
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
  timeout 10 xwininfo -root -tree | awk -v t="\"$TITLE\":" 'index($0, t) { print $1, $(NF - 1) }' | sed 's/+.*//'
}

# Waits for the shown window of the given size (or, with "box", of any
# other size than the window's with or without its strip) and prints its
# id. SDL may replace a window it has just made (to draw it another way): a
# window counts once it is still shown a moment after it was first seen.
# A loaded machine (CI on two cores runs the unit tests beside) can take
# many seconds to start the game: the wait is generous.
window_id() {
  local id size seen=""
  for _ in $(seq 150); do
    local found=""
    while read -r id size; do
      if { [ "$1" = "$SIZE" ] && [ "$size" = "$SIZE" ]; } || { [ "$1" = box ] && [ "$size" != "$SIZE" ] && [ "$size" != "$CLIENT" ]; }; then
        if timeout 10 xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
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
  for _ in $(seq 100); do
    id=$(timeout 10 xwininfo -root -tree | awk '/[(]has no name[)]: [(]/ && !/ 1x1[+]/ { print $1 }' | head -1)
    if [ -n "$id" ] && timeout 10 xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
      echo "$id"
      return
    fi
    sleep 0.2
  done
  timeout 10 import -window root "$work/no-popup.png" || true
  timeout 10 xwininfo -root -tree >"$work/no-popup.txt" || true
  fail "no pop-up appeared; see $work/no-popup.png"
}

# The game's window's size as "WxH".
window_size() {
  timeout 10 xwininfo -id "$main" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

# Answers the message box with Enter (its default button), the press and the
# release a moment apart: the box must keep the keystroke to itself.
answer_box() {
  local box
  box=$(window_id box)
  timeout 10 xdotool keydown --window "$box" Return
  sleep 0.3
  timeout 10 xdotool keyup --window "$box" Return || fail "the box closed before Enter was released"
}

# Waits up to fifteen seconds for a screenshot of the window's client area
# (the strip left out) that equals the picture.
expect_picture() {
  local name=$1 picture=$2 ae="" deadline=$((SECONDS + 15))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if timeout 10 import -window "$main" -crop "$CLIENT+0+$STRIP" +repage "$work/$name.png" 2>/dev/null; then
      if ae=$(timeout 10 compare -metric AE "$work/$name.png" "$picture" null: 2>&1); then return; fi
    fi
    sleep 0.2
  done
  timeout 10 compare "$work/$name.png" "$picture" "$work/$name-diff.png" 2>/dev/null || true
  fail "the window never showed $(basename "$picture") ($name): $ae pixels differ; see $work/$name-diff.png"
}

# Waits up to ten seconds for the program (pid) to end; fails unless with 0
# (its standard error in $work/window.log).
expect_exit_0() {
  local rc=0
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "vantir did not end after $1"
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "vantir ended with $rc after $1: $(tail -3 "$work/window.log")"
}

# Sends the window WM_DELETE_WINDOW, as a window manager's close box does.
close_window() {
  timeout 10 python3 - "$1" <<'EOF'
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
