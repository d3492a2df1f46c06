#!/usr/bin/env bash
# Window-level checks of the application, run inside xvfb-run by
# window_level_test.cpp: window-check.sh CASE PROGRAM WORKDIR [FILE]
# Prints "key=value" lines that the test reads; exits non-zero on a timeout.
set -u
case_name=$1 program=$2 work=$3 file=${4:-}
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
unset QUORVIX_DATA_ROOT QUORVIX_SETTINGS_FILE
export QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
settings=$XDG_CONFIG_HOME/Quorvix/Quorvix.ini

# Waits for a visible window whose title matches, prints its id (the
# application's name, which the title shows after a dash, is not searched).
wait_window() {
  timeout 15 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1
}
# Types a shortcut into a window.
keys() {
  xdotool windowfocus --sync "$1" && xdotool key --clearmodifiers "$2"
}
# Waits for the process to end; prints "<prefix>exit=<code>".
wait_exit() {
  local pid=$1 prefix=${2:-} i
  for i in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; echo "${prefix}exit=timeout"; return; fi
  wait "$pid"; echo "${prefix}exit=$?"
}
reopen_key() {
  sed -n 's/^docctrl\.reopen\.mindmap\.id=//p' "$settings" 2>/dev/null
}

# Every quit sequence counts itself towards the picture clean-up.
quit_count() {
  sed -n 's/^nextLocalImagesCleanup=//p' "$settings" 2>/dev/null
}

case $case_name in
first-run-and-reopen)
  "$program" >"$work/run1.log" 2>&1 & pid=$!
  w=$(wait_window "Getting Started")
  echo "first_title=$(xdotool getwindowname "$w" 2>/dev/null)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "reopen_key=$(reopen_key)"
  "$program" >"$work/run2.log" 2>&1 & pid=$!
  w=$(wait_window "Getting Started")
  echo "second_title=$(xdotool getwindowname "$w" 2>/dev/null)"
  kill -TERM "$pid"; wait_exit "$pid"
  ;;
assistant-window)
  "$program" >"$work/run1.log" 2>&1 & pid=$!
  main=$(wait_window "Getting Started")
  "$program" "$file" >"$work/run2.log" 2>&1; echo "second_exit=$?"
  w=$(wait_window "^Trip")
  echo "assistant_title=$(xdotool getwindowname "$w" 2>/dev/null)"
  echo "windows=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)"
  keys "$w" ctrl+w
  sleep 0.5
  echo "windows_after_close=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)"
  echo "running_after_close=$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"
  keys "$main" ctrl+q
  wait_exit "$pid"
  ;;
close-and-terminate)
  "$program" >"$work/run1.log" 2>&1 & pid=$!
  w=$(wait_window "Getting Started")
  keys "$w" ctrl+w
  wait_exit "$pid" close_
  echo "close_reopen_key=$(reopen_key)"
  echo "close_quits=$(quit_count)"
  "$program" >"$work/run2.log" 2>&1 & pid=$!
  w=$(wait_window "Getting Started")
  echo "term_title=$(xdotool getwindowname "$w" 2>/dev/null)"
  kill -TERM "$pid"
  wait_exit "$pid" term_
  echo "term_reopen_key=$(reopen_key)"
  echo "term_quits=$(quit_count)"
  ;;
drag-topic)
  # $file is the central theme's fill colour: the drag starts in its middle.
  "$program" >"$work/run1.log" 2>&1 & pid=$!
  w=$(wait_window "Getting Started")
  sleep 1
  map=$(find "$work" -name 'getting-started.xml' | head -1)
  cp "$map" "$work/before.xml"
  import -window "$w" "$work/before.png" 2>/dev/null
  box=$(convert "$work/before.png" -fill black +opaque "$file" -fill white -opaque "$file" -trim \
        -format "%w %h %X %Y" info: 2>/dev/null)
  read -r bw bh bx by <<<"$box"
  x=$((${bx#+} + bw / 2)) y=$((${by#+} + bh / 2))
  echo "press=$x,$y"
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" "$x" "$y" mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
    sleep 0.05
    xdotool mousemove --window "$w" $((x + i * 10)) $((y + i * 5))
  done
  sleep 0.1
  xdotool mouseup 1
  sleep 0.3
  import -window "$w" "$work/after.png" 2>/dev/null
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "before=$work/before.xml"
  echo "after=$map"
  ;;
menu-keys)
  # The Edit menu opened with the mouse shows translated titles; Ctrl+S saves an edit.
  export QUORVIX_MENU_REPORT=$work/menus.txt
  "$program" >"$work/run1.log" 2>&1 & pid=$!
  w=$(wait_window "Getting Started")
  sleep 1
  map=$(find "$work" -name 'getting-started.xml' | head -1)
  cp "$map" "$work/before.xml"
  read -r ex ey <<<"$(sed -n 's/^bar Edit \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$QUORVIX_MENU_REPORT" | head -1)"
  echo "edit_at=$ex,$ey"
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" "$ex" "$ey" click 1
  sleep 0.5
  import -window root "$work/menu.png" 2>/dev/null
  xdotool key Escape
  sleep 0.3
  # A child of the theme ($file is its fill colour), chosen with the mouse.
  import -window "$w" "$work/before.png" 2>/dev/null
  box=$(convert "$work/before.png" -fill black +opaque "$file" -fill white -opaque "$file" -trim \
        -format "%w %h %X %Y" info: 2>/dev/null)
  read -r bw bh bx by <<<"$box"
  xdotool mousemove --window "$w" $((${bx#+} + bw / 2)) $((${by#+} + bh / 2)) click 1
  sleep 0.3
  keys "$w" Tab
  sleep 0.3
  # Saving while the new topic's text is being typed keeps what was typed.
  xdotool type --delay 30 "Saved child"
  import -window root "$work/edited.png" 2>/dev/null
  echo "edited_title=$(xdotool getwindowname "$w" 2>/dev/null)"
  keys "$w" ctrl+s
  sleep 0.5
  echo "saved_title=$(xdotool getwindowname "$w" 2>/dev/null)"
  cp "$map" "$work/saved.xml"
  kill -KILL "$pid"; wait "$pid" 2>/dev/null
  echo "exit=killed"
  echo "menus=$QUORVIX_MENU_REPORT"
  echo "before=$work/before.xml"
  echo "saved=$work/saved.xml"
  ;;
edit-topic)
  # $file is the central theme's fill colour. Tab adds a child typed into on the
  # canvas and confirmed with Return; a second child is left by clicking the theme.
  "$program" >"$work/run1.log" 2>&1 & pid=$!
  w=$(wait_window "Getting Started")
  sleep 1
  map=$(find "$work" -name 'getting-started.xml' | head -1)
  import -window "$w" "$work/before.png" 2>/dev/null
  box=$(convert "$work/before.png" -fill black +opaque "$file" -fill white -opaque "$file" -trim \
        -format "%w %h %X %Y" info: 2>/dev/null)
  read -r bw bh bx by <<<"$box"
  x=$((${bx#+} + bw / 2)) y=$((${by#+} + bh / 2))
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" "$x" "$y" click 1
  sleep 0.8
  xdotool key --clearmodifiers Tab
  sleep 0.5
  xdotool type --delay 30 "Typed child"
  xdotool key --clearmodifiers Return
  sleep 0.5
  xdotool mousemove --window "$w" "$x" "$y" click 1
  sleep 0.8
  xdotool key --clearmodifiers Tab
  sleep 0.5
  xdotool type --delay 30 "Clicked away"
  import -window "$w" "$work/editing.png" 2>/dev/null
  xdotool mousemove --window "$w" "$x" "$y" click 1
  sleep 0.5
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "after=$map"
  echo "editing=$work/editing.png"
  ;;
open-outline)
  # $file is a FreeMind or OPML file named after its central theme; a first
  # start with it imports it into the empty store and shows it.
  name=$(basename "$file"); theme=${name%.*}
  "$program" "$file" >"$work/run1.log" 2>&1 & pid=$!
  w=$(wait_window "^$theme")
  echo "title=$(xdotool getwindowname "$w" 2>/dev/null)"
  import -window "$w" "$work/outline.png" 2>/dev/null
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "store=$XDG_DATA_HOME/Quorvix/Mind Maps"
  ;;
damaged-outline)
  # $file does not convert: the alert gives the reason, the store gets no map from it.
  export QUORVIX_MENU_REPORT=$work/report.txt QUORVIX_SHELL_SERVICES=application
  "$program" "$file" >"$work/run1.log" 2>&1 & pid=$!
  for i in $(seq 1 600); do grep -q '^alert ' "$QUORVIX_MENU_REPORT" 2>/dev/null && break; sleep 0.1; done
  # Under the alert, the first run's map.
  w=$(wait_window "^Welcome")
  echo "title=$(xdotool getwindowname "$w" 2>/dev/null)"
  import -window root "$work/damaged.png" 2>/dev/null
  # The alert is read and closed, then the application quits.
  for box in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$box" = "$w" ] || keys "$box" Escape
  done
  for i in $(seq 1 300); do
    [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -le 1 ] && break; sleep 0.05
  done
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "report=$QUORVIX_MENU_REPORT"
  echo "store=$XDG_DATA_HOME/Quorvix/Mind Maps"
  ;;
application-starts)
  # A first run over an empty local store shows the getting-started map.
  "$program" >"$work/run1.log" 2>&1 & pid=$!
  w=$(wait_window "Welcome")
  echo "title=$(xdotool getwindowname "$w" 2>/dev/null)"
  import -window root "$work/window.png" 2>/dev/null
  kill -TERM "$pid"; wait_exit "$pid"
  ;;
esac
