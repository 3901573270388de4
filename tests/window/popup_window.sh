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
source "$(dirname "$0")/window_lib.sh"
start_window_test 1024x768 540 "" "$@"

readonly CLICK_X=320 CLICK_Y=240
# The first item's middle, in the pop-up's pixels.
readonly ITEM_X=30 ITEM_Y=13

# The headless run: the right click once the first picture waits, the
# pop-up answered with the first item.
headless_frames "29 popup 30002" "30 mouse $CLICK_X $CLICK_Y" "31 click right" "250 close 0"
[ ${#stills[@]} -eq 2 ] || fail "the headless run should wait on two pictures, not on ${stills[*]}"
first="$work/frames/frame-${stills[0]}.png"
chosen="$work/frames/frame-${stills[1]}.png"
step "headless run done"

"$vantir" --game "$work/game" >"$work/window.log" 2>&1 &
pid=$!
answer_box
main=$(window_id "$SIZE")
expect_picture first "$first"
step "first picture shown"
# No window manager gives the window the focus: the test does.
timeout "$STEP_LIMIT" xdotool windowfocus --sync "$main"
timeout "$STEP_LIMIT" xdotool mousemove --window "$main" "$CLICK_X" $((CLICK_Y + STRIP)) click 3
popup=$(popup_id)
timeout "$STEP_LIMIT" import -window root "$work/popup.png" || true
step "pop-up shown"
timeout "$STEP_LIMIT" xdotool mousemove --window "$popup" "$ITEM_X" "$ITEM_Y"
sleep 0.2
timeout "$STEP_LIMIT" xdotool click 1
expect_picture chosen "$chosen"
step "the item's id reached the game"
end_with_sigterm
echo "popup_window: passed"
