#!/usr/bin/env bash
# The X server dies under a running demo: once while the greeting box is
# up, once while the game's window shows its first picture. Each time
# vantir ends with status 1 and the line "vantir: the
# display connection was lost", never with an abort from a thread still
# running at exit.
#
#   display_lost.sh VANTIR DEMO_DIR WORK_DIR FONTCONFIG_FILE
#
# Needs Xvfb, xwininfo and xdotool (scripts/deps.sh installs them); WORK_DIR
# keeps each run's standard error.
set -euo pipefail
source "$(dirname "$0")/window_lib.sh"
check_arguments "Xvfb xwininfo xdotool timeout" "$@"
rm -rf "$3"
set_up_game "$@"
cp -r "$demo/movie" "$work/game/"

pid=""
xpid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; [ -z "$xpid" ] || kill "$xpid" 2>/dev/null || true' EXIT

for moment in box window; do
  # A server of its own on a free display number, killed below; it keeps
  # running when its last client leaves (see own_server.sh).
  rm -f "$work/displayfd"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$work/displayfd" >"$work/xvfb-$moment.log" 2>&1 &
  xpid=$!
  for ((deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; )); do
    [ -s "$work/displayfd" ] && break
    sleep 0.1
  done
  [ -s "$work/displayfd" ] || fail "Xvfb did not start: $(tail -3 "$work/xvfb-$moment.log")"
  export DISPLAY=":$(head -1 "$work/displayfd")"

  "$vantir" --game "$work/game" >"$work/$moment.log" 2>&1 &
  pid=$!
  window_id box >/dev/null
  if [ "$moment" = window ]; then
    answer_box
    window_id "$SIZE" >/dev/null
  fi
  step "killing the server while the $moment shows"
  kill -KILL "$xpid"
  wait "$xpid" 2>/dev/null || true
  xpid=""


  for ((deadline = SECONDS + STEP_LIMIT; SECONDS < deadline; )); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "vantir did not end after the server died ($moment)"
  rc=0
  wait "$pid" || rc=$?
  pid=""
  ! grep -q "terminate called" "$work/$moment.log" || fail "vantir aborted ($moment): $(tail -3 "$work/$moment.log")"
  grep -qx "vantir: the display connection was lost" "$work/$moment.log" ||
    fail "no line about the lost display ($moment): $(tail -3 "$work/$moment.log")"
  [ "$rc" -eq 1 ] || fail "vantir ended with $rc, not 1 ($moment): $(tail -3 "$work/$moment.log")"
done
echo "display_lost: passed"
