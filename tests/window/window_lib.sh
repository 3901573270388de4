# What the real-window tests share: finding the game's windows under Xvfb,
# answering its message box and waiting for a picture. Sourced after the
# test has set TITLE, CLIENT (the client area's size), STRIP (the menu
# bar's height above it), SIZE (the window's: the client and the strip),
# work, main (for expect_picture) and fail.

# The windows titled TITLE: "id WxH" a line.
windows() {
  timeout 10 xwininfo -root -tree | awk -v t="\"$TITLE\":" 'index($0, t) { print $1, $(NF - 1) }' | sed 's/+.*//'
}

# Waits for the shown window of the given size (or, with "box", of any
# other size than the window's with or without its strip) and prints its id. SDL may replace a window it has just made
# (to draw it another way): a window counts once it is still shown a moment
# after it was first seen.
window_id() {
  local id size seen=""
  for _ in $(seq 60); do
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
