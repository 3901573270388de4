#!/usr/bin/env bash
# The demo's menu bar in a real window on a virtual X server: the window is
# its client area and the bar's strip above it; a click on the bar's item
# "ゲーム" (lit while the mouse is over it) opens its menu just below the
# item, and a click on the menu's
# first item ("次へ", id 30002) reaches the game, which goes on to the
# picture the headless run shows after the same choice made by its input
# script, and stays there (the click on the strip was not the game's).
#
#   menubar_window.sh VANTIR DEMO_DIR WORK_DIR FONTCONFIG_FILE
#
# Needs what tests/window/demo_window.sh needs (scripts/deps.sh installs
# it); WORK_DIR keeps the frames and the screenshots.
set -euo pipefail

fail() {
  echo "menubar_window: $*" >&2
  exit 1
}
step() { echo "menubar_window: [${SECONDS}s] $*"; }

if [ "${1:-}" != "--inside" ]; then
  [ $# -eq 4 ] || fail "usage: menubar_window.sh VANTIR DEMO_DIR WORK_DIR FONTCONFIG_FILE"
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
# The bar's first item, in the window's pixels, and the menu's first item
# in the pop-up's.
readonly BAR_X=20 BAR_Y=10
readonly ITEM_X=30 ITEM_Y=13

# The headless run: the bar's item chosen once the first picture waits.
printf '%s\n' "31 menu 30002" "250 close 0" >"$work/input.txt"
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

# The colour of one pixel of the window, as "R,G,B".
pixel() {
  # txt: gives the channels at 16 bits: "0,0: (37265,51657,63479) ...".
  timeout 10 import -window "$main" -crop "1x1+$1+$2" +repage txt:- |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | awk '{ printf "%d,%d,%d\n", $1 / 257, $2 / 257, $3 / 257 }'
}

# A window's "left top width height" on the screen.
geometry() {
  timeout 10 xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

"$vantir" --game "$work/game" >"$work/window.log" 2>&1 &
pid=$!
answer_box
main=$(window_id "$SIZE")
read -r main_x main_y main_w main_h < <(geometry "$main")
[ "$main_w"x"$main_h" = "${CLIENT%x*}x$((${CLIENT#*x} + STRIP))" ] ||
  fail "the window is ${main_w}x$main_h, not the client area and the strip"
expect_picture first "$first"
step "first picture shown below the bar"
# No window manager gives the window the focus: the test does.
timeout 10 xdotool windowfocus --sync "$main"
# The strip in the dialogs' face colour; the item under the mouse lit.
[ "$(pixel 600 2)" = "240,240,240" ] || fail "no strip above the client area: $(pixel 600 2) at 600,2"
timeout 10 xdotool mousemove --window "$main" "$BAR_X" "$BAR_Y"
lit=""
for _ in $(seq 25); do
  lit=$(pixel 2 2)
  [ "$lit" = "145,201,247" ] && break
  sleep 0.2
done
[ "$lit" = "145,201,247" ] || fail "the item under the mouse is not lit: $lit"
timeout 10 xdotool click 1
popup=$(popup_id)
timeout 10 import -window root "$work/menu.png" || true
read -r popup_x popup_y _ _ < <(geometry "$popup")
[ "$popup_x" -eq "$main_x" ] && [ "$popup_y" -eq $((main_y + STRIP)) ] ||
  fail "the menu opened at $popup_x,$popup_y, not below the item ($main_x,$((main_y + STRIP)))"
step "the bar's menu shown below its item"
timeout 10 xdotool mousemove --window "$popup" "$ITEM_X" "$ITEM_Y"
sleep 0.2
timeout 10 xdotool click 1
expect_picture chosen "$chosen"
step "the item's id reached the game"
# A click on the strip that reached the game would have let it go on
# further: the picture stays.
sleep 1
timeout 10 import -window "$main" -crop "$CLIENT+0+$STRIP" +repage "$work/stays.png"
ae=$(timeout 10 compare -metric AE "$work/stays.png" "$chosen" null: 2>&1) ||
  fail "the game went on past the chosen picture ($ae pixels differ): the click on the bar reached it"
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "vantir ended with $rc on SIGTERM"
echo "menubar_window: passed"
