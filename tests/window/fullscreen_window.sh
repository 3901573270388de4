#!/usr/bin/env bash
# The demo in full screen on a virtual X server whose screen (1280 x 720)
# has another shape than the game's 640 x 480: the game menu's "full screen"
# item, chosen in a real pop-up (which the release of the right button that
# opened it leaves open), makes the window cover the screen with the
# picture scaled to 960 x 720 between two black bars of 160 pixels; the
# same item brings the window back at 640 x 480, showing the headless run's
# picture pixel for pixel again; SIGTERM ends it with 0.
#
#   fullscreen_window.sh VANTIR DEMO_DIR WORK_DIR FONTCONFIG_FILE
#
# Needs what tests/window/demo_window.sh needs (scripts/deps.sh installs
# it); WORK_DIR keeps the frames and the screenshots. The scaled picture is
# compared with ImageMagick's scaling of the headless frame, both reduced
# to 160 x 120, since the two scalers differ by a pixel here and there; the
# bars must be black to the last pixel.
set -euo pipefail
source "$(dirname "$0")/window_lib.sh"
start_window_test 1280x720 540 "convert identify" "$@"

# Where the first right click opens the menu, in client pixels (the menu
# bar's strip above them goes in full screen).
readonly CLICK_X=320 CLICK_Y=240
# The middle of the menu's second item ("フルスクリーン"), in the pop-up's
# pixels.
readonly ITEM_X=30 ITEM_Y=35
# The screen, and where the picture lies on it in full screen.
readonly SCREEN_W=1280 SCREEN_H=720
readonly PICTURE_W=960 PICTURE_H=720 BAR_W=160

# The headless run: the picture after the greeting, on which the game waits
# (full screen and back change nothing in the game's own frame).
headless_frames "29 popup 30003" "30 mouse $CLICK_X $CLICK_Y" "31 click right" \
  "59 popup 30003" "60 mouse 960 540" "61 click right" "250 close 0"
first="$work/frames/frame-${stills[-1]}.png"
[ -f "$first" ] || fail "the headless run left no picture"
step "headless run done"

# A right click at the window point (strip included) opens the game menu, the button let go
# only once the menu is up (its release must not close the menu); a click
# on its second item chooses "full screen".
choose_full_screen() {
  timeout "$STEP_LIMIT" xdotool windowfocus --sync "$main"
  timeout "$STEP_LIMIT" xdotool mousemove --window "$main" "$1" "$2" mousedown 3
  local popup
  popup=$(popup_id)
  timeout "$STEP_LIMIT" xdotool mouseup 3
  timeout "$STEP_LIMIT" xdotool mousemove --window "$popup" "$ITEM_X" "$ITEM_Y"
  sleep 0.2
  timeout "$STEP_LIMIT" xdotool click 1
}

# The headless picture as ImageMagick scales it into the picture area, then
# reduced: what the screen's reduced picture area must be close to.
convert "$first" -resize "${PICTURE_W}x${PICTURE_H}!" -filter box -resize 160x120! "$work/expected-small.png"

# Waits for the screen to show the letterboxed
# picture: bars black, the picture area close to the expected one.
expect_letterbox() {
  local deadline=$((SECONDS + STEP_LIMIT)) bars="" error=""
  while [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.3
    timeout "$STEP_LIMIT" import -window root "$work/screen.png" 2>/dev/null || continue
    [ "$(timeout "$STEP_LIMIT" identify -format '%wx%h' "$work/screen.png")" = "${SCREEN_W}x${SCREEN_H}" ] || continue
    # The brightest channel value in either bar: 0 when both are black.
    bars=$(timeout "$STEP_LIMIT" convert "$work/screen.png" \( -clone 0 -crop "${BAR_W}x${SCREEN_H}+0+0" \) \
      \( -clone 0 -crop "${BAR_W}x${SCREEN_H}+$((BAR_W + PICTURE_W))+0" \) -delete 0 +append +repage \
      -format '%[fx:int(255*maxima)]' info:)
    timeout "$STEP_LIMIT" convert "$work/screen.png" -crop "${PICTURE_W}x${PICTURE_H}+${BAR_W}+0" +repage \
      -filter box -resize 160x120! "$work/screen-small.png"
    # The root-mean-square difference, 0..1, of the reduced pictures.
    error=$(timeout "$STEP_LIMIT" compare -metric RMSE "$work/screen-small.png" "$work/expected-small.png" null: 2>&1 |
      sed "s/.*(\(.*\))/\1/" || true)
    if [ "$bars" = 0 ] && awk -v e="$error" 'BEGIN { exit !(e < 0.02) }'; then
      step "bars black, difference of the reduced pictures $error"
      return
    fi
  done
  fail "the screen never showed the letterboxed picture: brightest bar value $bars, difference $error; see $work/screen.png"
}

"$vantir" --game "$work/game" >"$work/window.log" 2>&1 &
pid=$!
answer_box
main=$(window_id "$SIZE")
expect_picture first "$first"
step "first picture shown in the window"

choose_full_screen "$CLICK_X" $((CLICK_Y + STRIP))
expect_letterbox
[ "$(window_size)" = "${SCREEN_W}x${SCREEN_H}" ] || fail "the full-screen window is $(window_size), not the screen"
step "full screen letterboxed"

# Back: the same item, opened from the middle of the screen.
choose_full_screen $((SCREEN_W / 2)) $((SCREEN_H / 2))
for ((deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; )); do
  [ "$(window_size)" = "$SIZE" ] && break
  sleep 0.2
done
[ "$(window_size)" = "$SIZE" ] || fail "the window came back as $(window_size), not $SIZE"
expect_picture windowed "$first"
step "back in the window"

end_with_sigterm
echo "fullscreen_window: passed"
