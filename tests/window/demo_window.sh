#!/usr/bin/env bash
# The demo in a real window on a virtual X server, against the headless run:
# the picture it waits on after its greeting and the picture a click leads
# to are screenshots of the window equal pixel for pixel to the headless
# frame dump's; the close box asks and Yes ends the program with 0; SIGTERM
# ends it with 0.
#
#   demo_window.sh VANTIR DEMO_DIR WORK_DIR FONTCONFIG_FILE
#
# Needs Xvfb, xwininfo, ImageMagick, xdotool and python3
# (scripts/deps.sh installs them); a missing one fails the test. WORK_DIR
# keeps the frames, the screenshots and a difference picture of a failed
# comparison.
set -euo pipefail
source "$(dirname "$0")/window_lib.sh"
# A fixed screen on a free display number; the whole test in a minute.
start_window_test 1024x768 540 python3 "$@"
# The intro movie is read as a file beside the pack.
cp -r "$demo/movie" "$work/game/"

# Where both runs click, in client pixels.
readonly CLICK_X=320 CLICK_Y=240

# The headless run: a click once the first picture waits, the close box
# (answered Yes) while the message window waits. Its still pictures (no
# change for half a second) are what the window must show: first the
# picture after the greeting, then the first page typed after the click.
headless_frames "30 mouse $CLICK_X $CLICK_Y" "31 click left" "250 close 0"
step "headless run done"
[ ${#stills[@]} -eq 2 ] || fail "the headless run should wait on two pictures, not on ${stills[*]}"
first="$work/frames/frame-${stills[0]}.png"
clicked="$work/frames/frame-${stills[1]}.png"

# The window: the greeting answered, the first picture; a click, the first
# page; the close box asks, Yes ends it.
"$vantir" --game "$work/game" >"$work/window.log" 2>&1 &
pid=$!
answer_box
step "greeting answered"
main=$(window_id "$SIZE")
expect_picture first "$first"
step "first picture shown"
# No window manager gives the window the focus: the test does, and clicks
# at once, so that the program reads the focus change and the click
# together: a click that activates the window must still be taken.
timeout "$STEP_LIMIT" xdotool windowfocus --sync "$main" mousemove --window "$main" "$CLICK_X" $((CLICK_Y + STRIP)) click 1
expect_picture clicked "$clicked"
step "picture after the click shown"
close_window "$main" || fail "WM_DELETE_WINDOW could not be sent"
answer_box
expect_exit_0 "the close box was answered Yes"
step "closed"

# SIGTERM while the picture waits.
"$vantir" --game "$work/game" >"$work/window.log" 2>&1 &
pid=$!
answer_box
main=$(window_id "$SIZE")
expect_picture first-again "$first"
kill -TERM "$pid"
expect_exit_0 SIGTERM
echo "demo_window: passed"
