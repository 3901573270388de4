#!/usr/bin/env bash
# The demo's window dragged by its grip (its drag layer) on a virtual X
# server, first without a window manager (vantir moves the window itself,
# following the pointer) and then under openbox (the manager's move): the
# left button pressed on the grip, the pointer taken DX x DY pixels away and
# let go, the window stands DX x DY pixels from where it stood, and stays
# there when the pointer moves on without the button. The press was the
# click the demo's first page waited for (its second page shows, as in the
# headless run), and the next click after the drag is taken (the message
# window goes).
#
#   drag_window.sh VANTIR DEMO_DIR WORK_DIR FONTCONFIG_FILE
#
# Needs what tests/window/demo_window.sh needs, openbox and xprop
# (scripts/deps.sh installs them); WORK_DIR keeps the frames, the
# screenshots and the logs.
set -euo pipefail
source "$(dirname "$0")/window_lib.sh"
start_window_test 1024x768 540 "openbox xprop" "$@"

# A point of the grip and where the click that goes on lands, in client
# pixels; how far the drag takes the window (clear of the screen's edges,
# which a window manager may hold the window against).
readonly GRIP_X=20 GRIP_Y=12 CLICK_X=320 CLICK_Y=240
readonly DX=100 DY=60

# The headless run: a click once the first picture waits, the pointer put
# on the grip while the demo counts, a press there on the first page, a
# click on the second, the close box (answered Yes) once the message window
# has gone.
headless_frames "30 mouse $CLICK_X $CLICK_Y" "31 click left" "40 mouse $GRIP_X $GRIP_Y" "200 click left" \
  "300 mouse $CLICK_X $CLICK_Y" "301 click left" "400 close 0"
[ ${#stills[@]} -eq 4 ] || fail "the headless run should wait on four pictures, not on ${stills[*]}"
first="$work/frames/frame-${stills[0]}.png"
page1="$work/frames/frame-${stills[1]}.png"
page2="$work/frames/frame-${stills[2]}.png"
closed="$work/frames/frame-${stills[3]}.png"
step "headless run done"

# The window's top left corner on the screen (its strip included) as "X Y".
origin() {
  timeout "$STEP_LIMIT" xwininfo -id "$main" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    END { print x, y }'
}

# Waits for the window's corner to stand at X Y.
expect_origin() {
  local seen=""
  local deadline
  for ((deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; )); do
    seen=$(origin)
    [ "$seen" = "$1 $2" ] && return
    sleep 0.2
  done
  fail "$3: the window stands at $seen, not at $1 $2"
}

# Answers the greeting with a stroke of Enter. Under a window manager the
# box has the focus and takes the key as a device's: held for a second it
# answers before its release, which a loaded machine may make of
# answer_box's hold.
answer_box_at_once() {
  timeout "$STEP_LIMIT" xdotool key --window "$(window_id box)" Return
}

# drag HOW ANSWER: the demo started, its greeting answered with ANSWER, the
# window dragged by its grip and the clicks checked; SIGTERM ends it.
drag() {
  local how=$1 x0 y0 x y moved=""
  "$vantir" --game "$work/game" >"$work/window-$how.log" 2>&1 &
  pid=$!
  "$2"
  main=$(window_id "$SIZE")
  expect_picture "first-$how" "$first"
  timeout "$STEP_LIMIT" xdotool windowfocus --sync "$main"
  read -r x0 y0 < <(origin)
  local gx=$((x0 + GRIP_X)) gy=$((y0 + STRIP + GRIP_Y))
  local tx=$((gx + DX)) ty=$((gy + DY))
  # A click goes on, and the pointer goes to the grip at once: the frames
  # see it there long before the first page is typed (a press is tested
  # against the drag layer where the last frame saw the pointer). The last
  # steps are relative, as a device moves: SDL's own idea of the pointer
  # follows only such motion, not a warp.
  timeout "$STEP_LIMIT" xdotool mousemove --window "$main" "$CLICK_X" $((CLICK_Y + STRIP)) click 1 \
    mousemove $((gx - 1)) "$gy" mousemove_relative 1 0
  expect_picture "page1-$how" "$page1"
  # The press on the grip; then the pointer goes on to the target, back and
  # forth by a pixel, until the window follows it (the drag starts with the
  # frame after the press).
  timeout "$STEP_LIMIT" xdotool mousedown 1
  local deadline
  for ((i = 1, deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; i++)); do
    timeout "$STEP_LIMIT" xdotool mousemove $((tx + i % 2)) "$ty"
    read -r x y < <(origin)
    if [ "$x" -ne "$x0" ] || [ "$y" -ne "$y0" ]; then
      moved=1
      break
    fi
    sleep 0.1
  done
  [ -n "$moved" ] || fail "$how: the window did not follow the pointer from its grip"
  timeout "$STEP_LIMIT" xdotool mousemove "$tx" "$ty"
  expect_origin $((x0 + DX)) $((y0 + DY)) "$how: the button held at the target"
  timeout "$STEP_LIMIT" xdotool mouseup 1
  step "$how: dragged by $DX x $DY"
  # Without the button the pointer moves on alone. The press was the first
  # page's click: the second page, many frames later, shows; the window
  # still stands where the drag left it.
  timeout "$STEP_LIMIT" xdotool mousemove $((tx + 50)) $((ty + 40))
  expect_picture "page2-$how" "$page2"
  read -r x y < <(origin)
  [ "$x $y" = "$((x0 + DX)) $((y0 + DY))" ] || fail "$how: the window followed the pointer after the release, to $x $y"
  # The next click is taken as one.
  timeout "$STEP_LIMIT" xdotool mousemove --window "$main" "$CLICK_X" $((CLICK_Y + STRIP)) click 1
  expect_picture "closed-$how" "$closed"
  step "$how: the click after the drag taken"
  end_with_sigterm
}

drag no-window-manager answer_box

# The same under openbox, once it has named its check window on the root.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; kill "$wm" 2>/dev/null || true' EXIT
for ((deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; )); do
  timeout "$STEP_LIMIT" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.2
done
timeout "$STEP_LIMIT" xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "openbox did not start"
drag openbox answer_box_at_once
echo "drag_window: passed"
