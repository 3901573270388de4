#!/usr/bin/env bash
# The demo's message boxes under a real window manager (openbox) on an X
# server with core fonts, where SDL's own box would draw the Japanese text
# with them: the greeting and the close box's confirmation show the dialog
# kit's pictures (box_picture draws them without a window), the
# confirmation pixel for pixel, the greeting (its text is picked at random)
# in its icon corner and its button strip. Yes ends the program with 0, and
# so does SIGTERM while either box or the error dialog is up.
#
#   boxes_window.sh VANTIR DEMO_DIR WORK_DIR FONTCONFIG_FILE
#
# Needs what every window test needs, openbox, xlsfonts, xprop, python3, X
# core fonts (scripts/deps.sh installs them) and VANTIR_BOX_PICTURE, the
# box_picture program; a missing one fails the test. WORK_DIR keeps the
# screenshots, the kit's pictures and a difference picture of a failed
# comparison.
set -euo pipefail
source "$(dirname "$0")/window_lib.sh"
start_window_test 1024x768 540 "openbox xlsfonts xprop python3" "$@"
[ -x "${VANTIR_BOX_PICTURE:-}" ] || fail "VANTIR_BOX_PICTURE does not name the box_picture program"
wm=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; [ -z "$wm" ] || kill "$wm" 2>/dev/null || true' EXIT

# SDL's box draws with a medium 12-point core font: the server has them, so
# only the kit keeps that box away.
[ -n "$(timeout "$STEP_LIMIT" xlsfonts -fn '-*-*-medium-r-normal--*-120-*-*-*-*-*-*' 2>/dev/null | head -1)" ] ||
  fail "the X server has no core fonts (xfonts-base; scripts/deps.sh installs it)"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
managing() { timeout "$STEP_LIMIT" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for ((deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; )); do
  managing && break
  kill -0 "$wm" 2>/dev/null || fail "openbox ended: $(tail -3 "$work/openbox.log")"
  sleep 0.2
done
managing || fail "openbox does not manage the screen"
step "openbox manages the screen"

# The kit's pictures: an OK box with the information icon (any text: only
# its corners are compared) and the confirmation.
readonly MB_YESNO=4 MB_ICONINFORMATION=64
"$VANTIR_BOX_PICTURE" "$work/kit-greeting.png" $MB_ICONINFORMATION "-" || fail "box_picture failed"
"$VANTIR_BOX_PICTURE" "$work/kit-confirmation.png" $((MB_YESNO | MB_ICONINFORMATION)) \
  "終了します。よろしいですか？" || fail "box_picture failed"

# Two pictures agree in a part: "whole", or "corners" (the icon's top-left
# 44 x 44 pixels, left of any text, and the bottom-right 100 x 43, the
# strip with the rightmost button).
same_in() {
  local part=$1 shot=$2 kit=$3 piece
  if [ "$part" = whole ]; then
    timeout "$STEP_LIMIT" compare -metric AE "$shot" "$kit" null: 2>/dev/null
    return
  fi
  for piece in "NorthWest 44x44+0+0" "SouthEast 100x43+0+0"; do
    set -- $piece
    timeout "$STEP_LIMIT" convert "$shot" -gravity "$1" -crop "$2" +repage "$work/piece-shot.png" &&
      timeout "$STEP_LIMIT" convert "$kit" -gravity "$1" -crop "$2" +repage "$work/piece-kit.png" &&
      timeout "$STEP_LIMIT" compare -metric AE "$work/piece-shot.png" "$work/piece-kit.png" null: 2>/dev/null || return 1
  done
}

# Waits for the box, then for its screenshot to agree
# with the kit's picture in the part.
expect_box() {
  local name=$1 kit=$2 part=$3 box deadline
  box=$(window_id box)
  deadline=$((SECONDS + STEP_LIMIT))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if ! timeout "$STEP_LIMIT" import -window "$box" "$work/$name.png" 2>/dev/null; then
      box=$(window_id box)  # SDL replaced the window: find it again
    elif same_in "$part" "$work/$name.png" "$kit"; then
      step "$name: the kit's box"
      return
    fi
    sleep 0.2
  done
  timeout "$STEP_LIMIT" compare "$work/$name.png" "$kit" "$work/$name-diff.png" 2>/dev/null || true
  fail "the $name box is not the kit's ($part); see $work/$name.png and $work/$name-diff.png"
}

start_game() {
  "$vantir" --game "$work/game" >"$work/window.log" 2>&1 &
  pid=$!
}

# Sends the game's window WM_DELETE_WINDOW; a window SDL replaced after it
# was found is found again.
close_main() {
  for _ in 1 2 3; do
    close_window "$(window_id "$SIZE")" && return
  done
  fail "WM_DELETE_WINDOW could not be sent"
}

# The greeting, then the close box's confirmation, answered Yes.
start_game
expect_box greeting "$work/kit-greeting.png" corners
answer_box
close_main
expect_box confirmation "$work/kit-confirmation.png" whole
answer_box
expect_exit_0 "the confirmation was answered Yes"
step "Yes ended the program"

# SIGTERM while the greeting is up.
start_game
expect_box greeting-again "$work/kit-greeting.png" corners
kill -TERM "$pid"
expect_exit_0 "SIGTERM while the greeting was up"
step "SIGTERM ended the greeting"

# SIGTERM while the confirmation is up.
start_game
answer_box
close_main
expect_box confirmation-again "$work/kit-confirmation.png" whole
kill -TERM "$pid"
expect_exit_0 "SIGTERM while the confirmation was up"
step "SIGTERM ended the confirmation"

# SIGTERM while the error dialog is up: a game folder without data shows
# the licence notice in it.
mkdir -p "$work/no-game"
"$vantir" --game "$work/no-game" >"$work/window.log" 2>&1 &
pid=$!
dialog=""
for ((deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; )); do
  # (The tree walk fails when a window goes meanwhile: walk again.)
  dialog=$(timeout "$STEP_LIMIT" xwininfo -root -tree 2>/dev/null | awk '/"License Information":/ { print $1 }' | head -1) || true
  if [ -n "$dialog" ] && timeout "$STEP_LIMIT" xwininfo -id "$dialog" 2>/dev/null | grep -q "Map State: IsViewable"; then break; fi
  dialog=""
  sleep 0.2
done
[ -n "$dialog" ] || fail "no error dialog appeared"
kill -TERM "$pid"
expect_exit_0 "SIGTERM while the error dialog was up"
echo "boxes_window: passed"
