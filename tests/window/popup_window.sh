#!/usr/bin/env bash
# The demo's game menu as a real pop-up on a virtual X server: a right
# click in the window opens it (a borderless window on top, at the
# cursor), and a click on its first item ("次へ", id 30002) reaches the
# game, which goes on to the picture the headless run shows after the same
# choice made by its input script.
#
#   popup_window.sh VANTIR DEMO_DIR WORK_DIR FONTCONFIG_FILE
#
# Needs what tests/window/demo_window.sh needs (scripts/deps.sh installs
# it); WORK_DIR keeps the frames and the screenshots.
set -euo pipefail

fail() {
  echo "popup_window: $*" >&2
  exit 1
}
step() { echo "popup_window: [${SECONDS}s] $*"; }

if [ "${1:-}" != "--inside" ]; then
  [ $# -eq 4 ] || fail "usage: popup_window.sh VANTIR DEMO_DIR WORK_DIR FONTCONFIG_FILE"
  for tool in xvfb-run xauth Xvfb xwininfo import compare xdotool timeout; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
  done
  rm -rf "$3"
  mkdir -p "$3"
  exec timeout 60 xvfb-run -a -e "$3/xvfb.log" -s "-screen 0 1024x768x24" bash "$0" --inside "$@"
fi
shift
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true' EXIT
vantir=$1
work=$3
export FONTCONFIG_FILE=$4
export LC_ALL=C.UTF-8
export SDL_AUDIODRIVER=dummy
mkdir -p "$work/game"
cp "$2/data.vpf" "$work/game/"

readonly TITLE="vantir デモ"
# The client area, below the menu bar's strip.
readonly CLIENT=640x480 STRIP=20 SIZE=640x500
readonly CLICK_X=320 CLICK_Y=240
# The first item's middle, in the pop-up's pixels.
readonly ITEM_X=30 ITEM_Y=13

# The headless run: the right click once the first picture waits, the
# pop-up answered with the first item.
printf '%s\n' "29 popup 30002" "30 mouse $CLICK_X $CLICK_Y" "31 click right" "250 close 0" >"$work/input.txt"
VANTIR_HEADLESS=1 VANTIR_FRAME_DUMP="$work/frames" VANTIR_INPUT_SCRIPT="$work/input.txt" \
  timeout 30 "$vantir" --game "$work/game" >"$work/headless.log" 2>&1 || fail "the headless run failed: $(tail -3 "$work/headless.log")"
mapfile -t stills < <(awk 'NR > 1 && $2 - t >= 500 { print n } { n = $1; t = $2 } END { print n }' "$work/frames/frames.txt")
[ ${#stills[@]} -eq 2 ] || fail "the headless run should wait on two pictures, not on ${stills[*]}"
first="$work/frames/frame-${stills[0]}.png"
chosen="$work/frames/frame-${stills[1]}.png"
step "headless run done"

# The window lookups, the box answer and the picture wait.
source "$(dirname "$0")/window_lib.sh"

# The shown pop-up: a window without a name (SDL's 1 x 1 helper aside).
popup_id() {
  local id
  for _ in $(seq 50); do
    id=$(timeout 10 xwininfo -root -tree | awk '/[(]has no name[)]: [(]/ && !/ 1x1[+]/ { print $1 }' | head -1)
    if [ -n "$id" ] && timeout 10 xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
      echo "$id"
      return
    fi
    sleep 0.2
  done
  fail "no pop-up appeared"
}

"$vantir" --game "$work/game" >"$work/window.log" 2>&1 &
pid=$!
answer_box
main=$(window_id "$SIZE")
expect_picture first "$first"
step "first picture shown"
# No window manager gives the window the focus: the test does.
timeout 10 xdotool windowfocus --sync "$main"
timeout 10 xdotool mousemove --window "$main" "$CLICK_X" $((CLICK_Y + STRIP)) click 3
popup=$(popup_id)
timeout 10 import -window root "$work/popup.png" || true
step "pop-up shown"
timeout 10 xdotool mousemove --window "$popup" "$ITEM_X" "$ITEM_Y"
sleep 0.2
timeout 10 xdotool click 1
expect_picture chosen "$chosen"
step "the item's id reached the game"
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "vantir ended with $rc on SIGTERM"
echo "popup_window: passed"
