#!/usr/bin/env bash
# The demo's menu bar in a real window on a virtual X server: the window is
# its client area and the bar's strip above it; the bar's item "ゲーム" is
# lit while the mouse is over it, and a click opens its menu just below it.
# Its "フルスクリーン" item makes the window cover the screen without the
# strip; the mouse at the top of the screen then shows the bar over the
# picture, whose menu (below it) brings the window back, the game still on
# its first picture (no click on a bar was the game's). The bar follows
# the pointer whether a warp or XTest motion moved it. Then the menu's
# first item ("次へ", id 30002) reaches the game, which goes on to the
# picture the headless run shows after the same choice made by its input
# script, and stays there.
#
#   menubar_window.sh VANTIR DEMO_DIR WORK_DIR FONTCONFIG_FILE
#
# Needs what tests/window/demo_window.sh needs (scripts/deps.sh installs
# it); WORK_DIR keeps the frames and the screenshots.
set -euo pipefail
source "$(dirname "$0")/window_lib.sh"
start_window_test 1024x768 540 "python3" "$@"

# The bar's first item, in the window's pixels, and the menu's first item
# in the pop-up's.
readonly BAR_X=20 BAR_Y=10
readonly ITEM_X=30 ITEM_Y=13
# The menu's second item ("フルスクリーン"), and the screen.
readonly FULL_ITEM_Y=35 SCREEN=1024x768

# The headless run: the bar's item chosen once the first picture waits.
headless_frames "31 menu 30002" "250 close 0"
[ ${#stills[@]} -eq 2 ] || fail "the headless run should wait on two pictures, not on ${stills[*]}"
first="$work/frames/frame-${stills[0]}.png"
chosen="$work/frames/frame-${stills[1]}.png"
step "headless run done"

# The colour of one pixel of the window, as "R,G,B".
pixel() {
  # txt: gives the channels at 16 bits: "0,0: (37265,51657,63479) ...".
  timeout "$STEP_LIMIT" import -window "$main" -crop "1x1+$1+$2" +repage txt:- |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | awk '{ printf "%d,%d,%d\n", $1 / 257, $2 / 257, $3 / 257 }'
}

# A window's "left top width height" on the screen.
geometry() {
  timeout "$STEP_LIMIT" xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# Waits for the window to take this size.
expect_size() {
  local deadline
  for ((deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; )); do
    [ "$(window_size)" = "$1" ] && return
    sleep 0.2
  done
  fail "$2 gave a window of $(window_size), not $1"
}

# Waits for a pixel of the window to take a colour (with
# "not" first: any other colour).
expect_pixel() {
  local want=is seen="" found
  if [ "$1" = not ]; then
    want=not
    shift
  fi
  local deadline
  for ((deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; )); do
    seen=$(pixel "$1" "$2")
    found=not
    [ "$seen" != "$3" ] || found=is
    [ "$found" != "$want" ] || return 0
    sleep 0.2
  done
  fail "$4: $seen at $1,$2"
}

# Opens the bar's menu with a click on its item (the mouse at a window
# point) and checks that it opened just below the item, at the screen
# point given; prints the menu's window.
open_bar_menu() {
  timeout "$STEP_LIMIT" xdotool mousemove --window "$main" "$BAR_X" "$BAR_Y" click 1
  local popup popup_x popup_y
  popup=$(popup_id)
  read -r popup_x popup_y _ _ < <(geometry "$popup")
  [ "$popup_x" -eq "$1" ] && [ "$popup_y" -eq "$2" ] ||
    fail "the bar's menu opened at $popup_x,$popup_y, not below the item ($1,$2)"
  echo "$popup"
}

# Clicks the menu's item at this height.
choose() {
  timeout "$STEP_LIMIT" xdotool mousemove --window "$1" "$ITEM_X" "$2"
  sleep 0.2
  timeout "$STEP_LIMIT" xdotool click 1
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
timeout "$STEP_LIMIT" xdotool windowfocus --sync "$main"
# The strip in the dialogs' face colour; the item under the mouse lit.
expect_pixel 600 2 "240,240,240" "no strip above the client area"
timeout "$STEP_LIMIT" xdotool mousemove --window "$main" "$BAR_X" "$BAR_Y"
expect_pixel 2 2 "145,201,247" "the item under the mouse is not lit"

# Full screen from the bar's menu: the strip goes with the window's frame.
popup=$(open_bar_menu "$main_x" $((main_y + STRIP)))
timeout "$STEP_LIMIT" import -window root "$work/menu.png" || true
choose "$popup" "$FULL_ITEM_Y"
expect_size "$SCREEN" "full screen chosen from the bar"
step "full screen"
# The mouse at the top of the screen shows the bar over the picture, and
# below the bar hides it again, however the pointer moved: by a warp
# (xdotool's absolute move, as after the engine's own warp to the screen's
# middle) or by XTest motion, as a device moves it.
for move in warp xtest; do
  move_pointer "$move" 300 400
  expect_pixel not 600 2 "240,240,240" "the bar stays over the picture after a $move below it"
  move_pointer "$move" 300 5
  expect_pixel 600 2 "240,240,240" "no bar over the top of the full-screen picture after a $move there"
  step "the bar follows the pointer moved by $move"
done
timeout "$STEP_LIMIT" import -window root "$work/full-screen-bar.png" || true
# Its menu opens below it and its full-screen item brings the window back.
popup=$(open_bar_menu 0 "$STRIP")
choose "$popup" "$FULL_ITEM_Y"
expect_size "$SIZE" "full screen chosen again"
# The clicks on the bars were not the game's: it still waits on its
# first picture.
expect_picture windowed "$first"
step "back in the window, the game where it was"

# The first item goes on.
popup=$(open_bar_menu "$main_x" $((main_y + STRIP)))
choose "$popup" "$ITEM_Y"
expect_picture chosen "$chosen"
step "the item's id reached the game"
# A click on the strip that reached the game would have let it go on
# further: the picture stays.
sleep 1
timeout "$STEP_LIMIT" import -window "$main" -crop "$CLIENT+0+$STRIP" +repage "$work/stays.png"
ae=$(timeout "$STEP_LIMIT" compare -metric AE "$work/stays.png" "$chosen" null: 2>&1) ||
  fail "the game went on past the chosen picture ($ae pixels differ): the click on the bar reached it"
end_with_sigterm
echo "menubar_window: passed"
