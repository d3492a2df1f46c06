#!/usr/bin/env bash
# Window-level checks of the application, run in an X server of its own by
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

# Waits for a visible window of the process, prints its id. Editor windows
# are titled with the application's name whatever map they show, so they are
# found by their process; the map shown is read from the reopen key, the
# window report or a grab.
wait_window() {
  timeout 90 xdotool search --sync --onlyvisible --all --pid "$1" --name Quorvix 2>/dev/null | head -1
}
# The largest visible window of the process: its editor window beside an alert.
largest_window() {
  local w best='' area=0 WIDTH HEIGHT
  for w in $(xdotool search --onlyvisible --all --pid "$1" --name Quorvix 2>/dev/null); do
    WIDTH=0 HEIGHT=0
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
    if [ $((WIDTH * HEIGHT)) -gt "$area" ]; then area=$((WIDTH * HEIGHT)); best=$w; fi
  done
  echo "$best"
}
# The display's id of the window named $1 (mainEditorWindow) as the report gives it, raised
# over the program's other windows; the largest window of process $2 when the report has none.
raised_window() {
  local w
  w=$(sed -n "s/^xid $1 //p" "$report" 2>/dev/null | head -1)
  [ -n "$w" ] || w=$(largest_window "$2")
  xdotool windowraise "$w" 2>/dev/null
  echo "$w"
}
# Waits until the process shows $2 windows; prints the one that is not $3.
wait_other_window() {
  local pid=$1 count=$2 known=$3 i w
  for i in $(seq 1 150); do
    if [ "$(xdotool search --onlyvisible --all --pid "$pid" --name Quorvix 2>/dev/null | wc -l)" -ge "$count" ]; then
      for w in $(xdotool search --onlyvisible --all --pid "$pid" --name Quorvix 2>/dev/null); do
        [ "$w" != "$known" ] && { echo "$w"; return; }
      done
    fi
    sleep 0.1
  done
}
# The window report of the test shell (see shell_host/main.cpp): "<what> <window> ...".
report=$work/windows.txt
export QUORVIX_WINDOW_REPORT=$report
# Prints the fields after "pane <window> <pane>": x y width height shown.
pane() {
  sed -n "s/^pane $1 $2 //p" "$report" 2>/dev/null | head -1
}
tab() {
  sed -n "s/^tab $1 //p" "$report" 2>/dev/null | head -1
}
# Grabs a window once it is drawn: mapped is not yet painted, and a drawn window has many colours
# (a minute at most, then the last grab stands).
grab_drawn() {
  local i
  for i in $(seq 1 600); do
    import -window "$1" "$2" 2>/dev/null &&
      [ "$(convert "$2" -format %k info: 2>/dev/null || echo 0)" -gt 64 ] && break
    sleep 0.1
  done
}
# Waits until the report shows the window, then a little longer for it to settle.
wait_report() {
  local i
  for i in $(seq 1 100); do grep -q "^window $1 " "$report" 2>/dev/null && break; sleep 0.1; done
  sleep 0.5
}
settings_value() {
  sed -n "s/^$1=//p" "$settings" 2>/dev/null
}
# Types a shortcut into a window.
keys() {
  xdotool windowfocus --sync "$1" && xdotool key --clearmodifiers "$2"
}
# Waits for the process to end; prints "<prefix>exit=<code>".
wait_exit() {
  local pid=$1 prefix=${2:-} i
  for i in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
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

# The explorer's report lines (see shell_host/main.cpp).
shown() {
  sed -n "s/^shown $1 //p" "$report" 2>/dev/null | head -1
}
rows() {
  sed -n "s/^row $1 [-0-9]* [-0-9]* [0-9]* [0-9]* //p" "$report" 2>/dev/null | paste -sd '|'
}
# Clicks the middle of the first row titled $2 in window $1's sidebar ($3: its window id).
click_row() {
  local rx ry rw rh
  read -r rx ry rw rh <<<"$(awk -v win="$1" -v t="$2" '$1 == "row" && $2 == win {
      title = $0; sub(/^row [^ ]+ [-0-9]+ [-0-9]+ [0-9]+ [0-9]+ /, "", title)
      if (title == t) { print $3, $4, $5, $6; exit } }' "$report" 2>/dev/null)"
  [ -n "$rx" ] || return 1
  xdotool mousemove --window "$3" $((rx + rw / 2)) $((ry + rh / 2)) click 1
}
# Waits until the report line of $1 satisfies grep -q "$2".
wait_line() {
  local i
  for i in $(seq 1 50); do grep -q "$1" "$report" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

# Starts the program in the background with the arguments after $1, its
# output into $work/$1, and waits for its window: sets pid and w.
launch() {
  local log=$1
  shift
  "$program" "$@" >"$work/$log" 2>&1 & pid=$!
  w=$(wait_window "$pid")
}
# Starts the program with $file in the background (sets second) and prints "second=box" once it
# shows a window of its own, or "second=exit <code>" when it ends first.
start_second() {
  local i state=
  "$program" "$file" >"$work/run2.log" 2>&1 & second=$!
  for i in $(seq 1 600); do
    if ! kill -0 "$second" 2>/dev/null; then wait "$second"; state="exit $?"; break; fi
    if [ -n "$(xdotool search --onlyvisible --all --pid "$second" --name Quorvix 2>/dev/null)" ]; then
      state=box; break
    fi
    sleep 0.1
  done
  echo "second=$state"
}
# launch, then waits until the report shows the main window.
launch_main() {
  launch "$@"
  wait_report mainEditorWindow
}
# launch_main, then waits until the sidebar's explorer reports its rows.
launch_explorer() {
  launch_main "$@"
  wait_line "^row mainEditorWindow "
}

# The middle of the area of colour $file (the central theme's fill) in the
# picture $1: sets x and y, and bw bh bx by (the area's size and offset).
theme_middle() {
  read -r bw bh bx by <<<"$(convert "$1" -fill black +opaque "$file" -fill white -opaque "$file" -trim \
    -format "%w %h %X %Y" info: 2>/dev/null)"
  x=$((${bx#+} + bw / 2)) y=$((${by#+} + bh / 2))
}

# Picks the item titled $3 from the menu titled $2 of window $1 with the mouse, as reported
# through QUORVIX_MENU_REPORT; prints "item_at=x,y".
menu_pick() {
  local bx by mx my i
  read -r bx by <<<"$(sed -n "s/^bar $2 \([0-9]*\) \([0-9]*\)\$/\1 \2/p" "$QUORVIX_MENU_REPORT" | head -1)"
  xdotool windowfocus --sync "$1"
  xdotool mousemove --window "$1" "$bx" "$by" click 1
  for i in $(seq 1 30); do grep -q "^itemat [0-9]* [0-9]* $3\$" "$QUORVIX_MENU_REPORT" && break; sleep 0.1; done
  read -r mx my <<<"$(sed -n "s/^itemat \([0-9]*\) \([0-9]*\) $3\$/\1 \2/p" "$QUORVIX_MENU_REPORT" | tail -1)"
  echo "item_at=$mx,$my"
  xdotool mousemove "$mx" "$my" click 1
}

# The flat file lists of the Files tab and the cloud explorers (see
# shell_host/file_list_checks.cpp): "filerow <window> <list> <x> <y> <w> <h> <name>".
fl_rows() {
  awk -v list="$1" '$1 == "filerow" && $2 == "mainEditorWindow" && $3 == list {
      name = $0; sub(/^filerow [^ ]+ [^ ]+ [-0-9]+ [-0-9]+ [0-9]+ [0-9]+ /, "", name); print name }' \
    "$report" 2>/dev/null | paste -sd '|'
}
fl_row_count() {
  grep -c "^filerow mainEditorWindow $1 " "$report" 2>/dev/null
}
# Clicks the middle of the row named $3 of list $2 in window $1 with button $4 (1 unless given).
fl_click_row() {
  local rx ry rw rh
  read -r rx ry rw rh <<<"$(awk -v list="$2" -v t="$3" '$1 == "filerow" && $2 == "mainEditorWindow" && $3 == list {
      name = $0; sub(/^filerow [^ ]+ [^ ]+ [-0-9]+ [-0-9]+ [0-9]+ [0-9]+ /, "", name)
      if (name == t) { print $4, $5, $6, $7; exit } }' "$report" 2>/dev/null)"
  [ -n "$rx" ] || return 1
  xdotool mousemove --window "$1" $((rx + rw / 2)) $((ry + rh / 2)) click "${4:-1}"
}
# Clicks the sidebar's button titled $2 in window $1.
fl_click_sidebar() {
  local bx by bw bh
  read -r bx by bw bh <<<"$(sed -n "s/^sidebarbutton mainEditorWindow \([-0-9]* [-0-9]* [0-9]* [0-9]*\) $2\$/\1/p" "$report" | head -1)"
  [ -n "$bx" ] || return 1
  xdotool mousemove --window "$1" $((bx + bw / 2)) $((by + bh / 2)) click 1
}
# Runs the command until it succeeds, up to 15 seconds.
fl_wait() {
  local i
  for i in $(seq 1 150); do "$@" && return 0; sleep 0.1; done
  return 1
}
fl_rows_are() { [ "$(fl_row_count "$1")" -ge "$2" ] 2>/dev/null; }
fl_shown_is() { [ "$(shown mainEditorWindow)" = "$1" ]; }
fl_folder_is() { [ "$(sed -n 's/^cloudfolder mainEditorWindow //p' "$report" | head -1)" = "$1" ]; }
fl_crumbs() {
  sed -n 's/^crumb mainEditorWindow \([0-9]\) [-0-9]* [-0-9]* [0-9]* [0-9]* \(.*\)$/\1:\2/p' "$report" 2>/dev/null | paste -sd '|'
}
fl_has_item() { [ -n "$(fl_item_at "$1")" ]; }
fl_item_at() {
  sed -n "s/^itemat \([0-9]*\) \([0-9]*\) $1\$/\1 \2/p" "$QUORVIX_MENU_REPORT" 2>/dev/null | tail -1
}
# "x y w h" of the first row titled $2 in window $1's sidebar (window coordinates).
row_rect() {
  awk -v win="$1" -v t="$2" '$1 == "row" && $2 == win {
      title = $0; sub(/^row [^ ]+ [-0-9]+ [-0-9]+ [0-9]+ [0-9]+ /, "", title)
      if (title == t) { print $3, $4, $5, $6; exit } }' "$report" 2>/dev/null
}
# Makes a folder titled $3 from the context menu of row $2 in the main window $1 (its id):
# New Folder starts the new folder's title in editing.
make_folder() {
  local rx ry rw rh mx my i
  read -r rx ry rw rh <<<"$(row_rect mainEditorWindow "$2")"
  [ -n "$rx" ] || return 1
  sed -i '/^itemat /d' "$QUORVIX_MENU_REPORT" 2>/dev/null
  xdotool windowfocus --sync "$1"
  xdotool mousemove --window "$1" $((rx + rw / 2)) $((ry + rh / 2)) click 3
  for i in $(seq 1 50); do grep -q "^itemat [0-9]* [0-9]* New Folder$" "$QUORVIX_MENU_REPORT" 2>/dev/null && break; sleep 0.1; done
  read -r mx my <<<"$(sed -n 's/^itemat \([0-9]*\) \([0-9]*\) New Folder$/\1 \2/p' "$QUORVIX_MENU_REPORT" | tail -1)"
  [ -n "$mx" ] || return 1
  xdotool mousemove "$mx" "$my" click 1
  for i in $(seq 1 50); do [ -n "$(row_rect mainEditorWindow "New Folder")" ] && break; sleep 0.1; done
  sleep 0.3
  xdotool type --delay 30 "$3"
  xdotool key --clearmodifiers Return
  for i in $(seq 1 50); do [ -n "$(row_rect mainEditorWindow "$3")" ] && return 0; sleep 0.1; done
  return 1
}
# The store's folder index, once the store has written it.
folder_index() {
  local i index
  for i in $(seq 1 100); do
    index=$(find "$work" -name folder-index.xml | head -1)
    [ -n "$index" ] && { echo "$index"; return; }
    sleep 0.1
  done
}
# Waits until the folder index files a map below the folder titled $2 ($1: the index).
wait_filed() {
  local i
  for i in $(seq 1 100); do
    [ "$(xmllint --xpath "count(//folder[@name='$2']/diagram)" "$1" 2>/dev/null)" -ge 1 ] 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# Waits until the folder index holds a folder titled $2 ($1: the index).
wait_folder_saved() {
  local i
  for i in $(seq 1 100); do
    [ "$(xmllint --xpath "count(//folder[@name='$2'])" "$1" 2>/dev/null)" -ge 1 ] 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

case $case_name in
first-run-and-reopen)
  launch run1.log
  echo "first_title=$(xdotool getwindowname "$w" 2>/dev/null)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "reopen_key=$(reopen_key)"
  launch run2.log
  echo "second_title=$(xdotool getwindowname "$w" 2>/dev/null)"
  kill -TERM "$pid"; wait_exit "$pid"
  ;;
assistant-window)
  launch run1.log
  main=$w
  "$program" "$file" >"$work/run2.log" 2>&1; echo "second_exit=$?"
  w=$(wait_other_window "$pid" 2 "$main")
  wait_report assistantEditorWindow
  echo "assistant_title=$(xdotool getwindowname "$w" 2>/dev/null)"
  echo "windows=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)"
  echo "assistant_sidebar=$(pane assistantEditorWindow sidebar)"
  echo "assistant_canvas=$(pane assistantEditorWindow canvas)"
  echo "assistant_inspector=$(pane assistantEditorWindow inspector)"
  import -window "$w" "$work/assistant.png" 2>/dev/null
  echo "assistant_grab=$work/assistant.png"
  keys "$w" ctrl+w
  sleep 0.5
  echo "windows_after_close=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)"
  echo "running_after_close=$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"
  keys "$main" ctrl+q
  wait_exit "$pid"
  ;;
editor-window)
  # The main window's parts, Ctrl+5, and the inspector width kept over a restart.
  launch_main run1.log
  for p in toolbar sidebar canvas inspector; do echo "first_$p=$(pane mainEditorWindow $p)"; done
  echo "first_tab=$(tab mainEditorWindow)"
  import -window "$w" "$work/main.png" 2>/dev/null
  echo "main_grab=$work/main.png"
  keys "$w" ctrl+5
  for i in $(seq 1 100); do [ "$(tab mainEditorWindow)" = Style ] && break; sleep 0.1; done
  echo "ctrl5_tab=$(tab mainEditorWindow)"
  # The divider left of the inspector, dragged 100 points to the left.
  read -r ix iy iw ih _ <<<"$(pane mainEditorWindow inspector)"
  x=$((ix - 3)) y=$((iy + ih / 2))
  xdotool mousemove --window "$w" "$x" "$y" mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10; do sleep 0.05; xdotool mousemove --window "$w" $((x - i * 10)) "$y"; done
  sleep 0.1
  xdotool mouseup 1
  # Waits for the window to have taken the whole drag (a busy machine delivers it late).
  want=$((iw + 100))
  for i in $(seq 1 50); do
    read -r _ _ dw _ _ <<<"$(pane mainEditorWindow inspector)"
    [ "$((dw - want))" -ge -3 ] && [ "$((dw - want))" -le 3 ] && break
    sleep 0.1
  done
  echo "dragged_inspector=$(pane mainEditorWindow inspector)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "stored_width=$(settings_value 'mainwindow.inspector.width')"
  echo "stored_tab=$(settings_value 'mainwindow.inspector.activetab')"
  rm -f "$report"
  launch_main run2.log
  echo "restarted_inspector=$(pane mainEditorWindow inspector)"
  echo "restarted_tab=$(tab mainEditorWindow)"
  grab_drawn "$w" "$work/restarted.png"
  echo "restarted_grab=$work/restarted.png"
  echo "divider_probe=$x,$y"
  keys "$w" ctrl+q
  wait_exit "$pid"
  ;;
window-state)
  # The window's size and the style strip as the user left them, kept over Ctrl+Q and a start.
  launch_main run1.log
  echo "first_window=$(sed -n 's/^window mainEditorWindow //p' "$report" | head -1)"
  echo "first_strip=$(pane mainEditorWindow styleStrip)"
  keys "$w" ctrl+alt+t
  # No window manager: the size asked for is the size taken.
  xdotool windowsize --sync "$w" 1100 660
  for i in $(seq 1 50); do
    grep -q "^window mainEditorWindow [-0-9]* [-0-9]* 1100 660$" "$report" 2>/dev/null &&
      pane mainEditorWindow styleStrip | grep -q ' 1$' && break
    sleep 0.1
  done
  echo "left_window=$(sed -n 's/^window mainEditorWindow //p' "$report" | head -1)"
  echo "left_strip=$(pane mainEditorWindow styleStrip)"
  echo "left_inspector=$(pane mainEditorWindow inspector)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "stored_frame=$(settings_value 'Quorvix.MainWindowFrame')"
  echo "stored_strip=$(settings_value 'mainwindow.styletoolbar.visible1')"
  echo "stored_width=$(settings_value 'mainwindow.inspector.width')"
  rm -f "$report"
  launch_main run2.log
  echo "restarted_window=$(sed -n 's/^window mainEditorWindow //p' "$report" | head -1)"
  echo "restarted_strip=$(pane mainEditorWindow styleStrip)"
  echo "restarted_inspector=$(pane mainEditorWindow inspector)"
  import -window "$w" "$work/restarted.png" 2>/dev/null
  echo "restarted_grab=$work/restarted.png"
  keys "$w" ctrl+q
  wait_exit "$pid" second_
  ;;
action-bar)
  # The "..." handle of the selected topic opens the element's action bar on the screen; a click
  # on the canvas closes it and is the canvas's.
  launch_main run1.log
  for i in $(seq 1 50); do grep -q "^tool mainEditorWindow actionBar " "$report" 2>/dev/null && break; sleep 0.1; done
  read -r tx ty <<<"$(sed -n 's/^tool mainEditorWindow actionBar //p' "$report" | head -1)"
  echo "handle=$tx $ty"
  echo "window=$(sed -n 's/^window mainEditorWindow //p' "$report" | head -1)"
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" "$tx" "$ty" click 1
  for i in $(seq 1 50); do grep -q "^actionbar mainEditorWindow " "$report" 2>/dev/null && break; sleep 0.1; done
  read -r bx by bw bh <<<"$(sed -n 's/^actionbar mainEditorWindow //p' "$report" | head -1)"
  echo "bar=$bx $by $bw $bh"
  # The X window at the bar's place on the screen, and whether it is mapped.
  map_state='' bar_win=''
  for i in $(seq 1 30); do
    bar_win=$(xwininfo -root -children 2>/dev/null | awk -v g="${bw}x${bh}+${bx}+${by}" 'index($0, g) { print $1; exit }')
    [ -n "$bar_win" ] && map_state=$(xwininfo -id "$bar_win" 2>/dev/null | sed -n 's/^ *Map State: //p')
    [ "$map_state" = IsViewable ] && break
    sleep 0.1
  done
  echo "bar_map_state=$map_state"
  echo "bar_screen=$(xwininfo -id "${bar_win:-0}" 2>/dev/null | sed -n 's/^ *Absolute upper-left X: *//p;s/^ *Absolute upper-left Y: *//p;s/^ *Width: *//p;s/^ *Height: *//p' | paste -sd ' ')"
  import -window root "$work/actionbar.png" 2>/dev/null
  echo "bar_grab=$work/actionbar.png"
  # A click on the canvas far from the bar closes it; the click reaches the canvas (selects nothing).
  read -r cx cy cw ch _ <<<"$(pane mainEditorWindow canvas)"
  xdotool mousemove --window "$w" $((cx + 20)) $((cy + ch - 20)) click 1
  for i in $(seq 1 30); do
    grep -q "^tool mainEditorWindow actionBar " "$report" 2>/dev/null || break
    sleep 0.1
  done
  sleep 0.3
  echo "bar_after_click=$(grep -c "^actionbar mainEditorWindow " "$report" 2>/dev/null)"
  echo "tool_after_click=$(grep -c "^tool mainEditorWindow actionBar " "$report" 2>/dev/null)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  ;;
failed-handover-and-terminate)
  # $file cannot be opened: the running application shows why in a box of
  # its main window, and SIGTERM quits it with that box still open.
  launch run1.log
  before=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
  echo "windows_before=$before"
  "$program" "$file" >"$work/run2.log" 2>&1; echo "second_exit=$?"
  for i in $(seq 1 100); do
    [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -gt "$before" ] && break
    sleep 0.1
  done
  echo "windows=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)"
  kill -TERM "$pid"
  wait_exit "$pid"
  ;;
frozen-handover)
  # The running program is stopped: a start with $file waits for its answer, gives up and says so
  # in a box. Woken, the program does not open the file the start gave up on; a start after it
  # hands $file over, which opens in the one window more.
  launch_main run1.log
  main=$w
  kill -STOP "$pid"
  start_second
  kill -TERM "$second" 2>/dev/null
  wait "$second" 2>/dev/null
  kill -CONT "$pid"
  "$program" "$file" >"$work/run3.log" 2>&1; echo "third_exit=$?"
  wait_other_window "$pid" 2 "$main" >/dev/null
  echo "windows=$(xdotool search --onlyvisible --all --pid "$pid" --name Quorvix 2>/dev/null | wc -l)"
  kill -TERM "$pid"
  wait_exit "$pid"
  ;;
killed-and-restarted)
  # The first run is killed outright and its locks stay behind, the data
  # root's left empty as a power loss leaves a file whose contents never
  # reached the disk. A start with $file still runs with its window, and a
  # start after it hands $file over to it.
  launch run1.log
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  lock=$(find "$HOME" -name '.quorvix-instance.lock' | head -1)
  echo "lock_left=$([ -f "$lock" ] && echo yes || echo no)"
  [ -f "$lock" ] && : >"$lock"
  rm -f "$report"
  launch_main run2.log "$file"
  main=$w
  echo "restarted=$(grep -c '^window mainEditorWindow ' "$report" 2>/dev/null)"
  "$program" "$file" >"$work/run3.log" 2>&1; echo "third_exit=$?"
  echo "third_said=$(tr "\n" " " <"$work/run3.log")"
  wait_other_window "$pid" 2 "$main" >/dev/null
  echo "windows=$(xdotool search --onlyvisible --pid "$pid" --name Quorvix 2>/dev/null | wc -l)"
  kill -TERM "$pid"
  wait_exit "$pid"
  ;;
root-held-elsewhere)
  # Another process (the test) holds the data root: the first start says so in
  # a box and never runs. A later start with $file meanwhile must not hand the
  # file to it (it would be dropped unopened while the start reports success):
  # it finds the root held itself and says so in a box of its own.
  launch run1.log
  start_second
  kill -TERM "$second" "$pid" 2>/dev/null
  wait "$second" "$pid" 2>/dev/null
  ;;
close-and-terminate)
  launch run1.log
  keys "$w" ctrl+w
  wait_exit "$pid" close_
  echo "close_reopen_key=$(reopen_key)"
  echo "close_quits=$(quit_count)"
  launch run2.log
  echo "term_title=$(xdotool getwindowname "$w" 2>/dev/null)"
  kill -TERM "$pid"
  wait_exit "$pid" term_
  echo "term_reopen_key=$(reopen_key)"
  echo "term_quits=$(quit_count)"
  ;;
drag-topic)
  # $file is the central theme's fill colour: the drag starts in its middle.
  launch run1.log
  sleep 1
  map=$(find "$work" -name 'getting-started.xml' | head -1)
  cp "$map" "$work/before.xml"
  import -window "$w" "$work/before.png" 2>/dev/null
  theme_middle "$work/before.png"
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
style-bold)
  # $file is the central theme's fill colour: a click in its middle selects it; Ctrl+5 shows the
  # Style tab, whose bold segment is clicked; the quit saves the map.
  export QUORVIX_WINDOW_REPORT=$report
  launch_main run1.log
  sleep 0.5
  map=$(find "$work" -name 'getting-started.xml' | head -1)
  cp "$map" "$work/before.xml"
  import -window "$w" "$work/before.png" 2>/dev/null
  theme_middle "$work/before.png"
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" "$x" "$y" click 1
  sleep 0.3
  keys "$w" ctrl+5
  for i in $(seq 1 30); do grep -q "^control mainEditorWindow bold " "$report" 2>/dev/null && break; sleep 0.1; done
  sleep 0.3
  echo "tab=$(tab mainEditorWindow)"
  read -r sx sy sw sh <<<"$(sed -n 's/^control mainEditorWindow bold //p' "$report" | head -1)"
  echo "bold_at=$sx,$sy"
  xdotool mousemove --window "$w" $((sx + sw / 2)) $((sy + sh / 2)) click 1
  sleep 0.5
  import -window "$w" "$work/after.png" 2>/dev/null
  read -r fx fy fw fh <<<"$(sed -n 's/^control mainEditorWindow fill //p' "$report" | head -1)"
  echo "well_centre=$(convert "$work/after.png" -crop "1x1+$((fx + fw / 2))+$((fy + fh / 2))" \
        -format '#%[hex:u.p{0,0}]' info: 2>/dev/null)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "before=$work/before.xml"
  echo "after=$map"
  ;;
icon-stock)
  # $file is the central theme's fill colour: a click in its middle selects it; Ctrl+3 shows the
  # Icon tab, whose first stock icon is clicked; the quit saves the map.
  export QUORVIX_WINDOW_REPORT=$report
  launch_main run1.log
  sleep 0.5
  map=$(find "$work" -name 'getting-started.xml' | head -1)
  import -window "$w" "$work/before.png" 2>/dev/null
  theme_middle "$work/before.png"
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" "$x" "$y" click 1
  sleep 0.3
  keys "$w" ctrl+3
  for i in $(seq 1 30); do grep -q "^control mainEditorWindow firstStockIcon " "$report" 2>/dev/null && break; sleep 0.1; done
  sleep 0.3
  echo "tab=$(tab mainEditorWindow)"
  read -r sx sy sw sh <<<"$(sed -n 's/^control mainEditorWindow firstStockIcon //p' "$report" | head -1)"
  echo "icon_at=$sx,$sy"
  xdotool mousemove --window "$w" $((sx + sw / 2)) $((sy + sh / 2)) click 1
  sleep 0.5
  import -window "$w" "$work/after.png" 2>/dev/null
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "after=$map"
  ;;
topic-properties)
  # $file is the central theme's fill colour: a click selects the theme, Edit > Properties opens
  # the topic dialog, a new text is typed and OK (the default button, from the tab bar) applies it;
  # Ctrl+S saves the map.
  export QUORVIX_MENU_REPORT=$work/menus.txt
  launch run1.log
  sleep 1
  map=$(find "$work" -name 'getting-started.xml' | head -1)
  import -window "$w" "$work/before.png" 2>/dev/null
  theme_middle "$work/before.png"
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" $((${bx#+} + bw / 2)) $((${by#+} + bh / 2)) click 1
  sleep 0.3
  read -r ex ey <<<"$(sed -n 's/^bar Edit \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$QUORVIX_MENU_REPORT" | head -1)"
  xdotool mousemove --window "$w" "$ex" "$ey" click 1
  for i in $(seq 1 30); do grep -q "^itemat [0-9]* [0-9]* Properties$" "$QUORVIX_MENU_REPORT" && break; sleep 0.1; done
  read -r px py <<<"$(sed -n 's/^itemat \([0-9]*\) \([0-9]*\) Properties$/\1 \2/p' "$QUORVIX_MENU_REPORT" | tail -1)"
  echo "properties_at=$px,$py"
  xdotool mousemove "$px" "$py" click 1
  d=$(timeout 10 xdotool search --sync --onlyvisible --all --pid "$pid" --name "Properties" 2>/dev/null | head -1)
  echo "dialog=${d:+shown}"
  [ -n "$d" ] || { kill -KILL "$pid"; wait "$pid" 2>/dev/null; echo "exit=killed"; exit 0; }
  sleep 0.5
  import -window "$d" "$work/dialog.png" 2>/dev/null
  xdotool windowfocus --sync "$d"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 30 "Typed in the dialog"
  xdotool key --clearmodifiers shift+Tab Return
  sleep 0.5
  echo "dialog_after=$(xdotool search --onlyvisible --all --pid "$pid" --name "Properties" 2>/dev/null | wc -l)"
  keys "$w" ctrl+s
  sleep 0.5
  cp "$map" "$work/saved.xml"
  kill -KILL "$pid"; wait "$pid" 2>/dev/null
  echo "exit=killed"
  echo "saved=$work/saved.xml"
  ;;
style-strip-fill)
  # View > Toggle Style Toolbar shows the strip; $file is the central theme's fill colour: a click
  # in its middle selects it, a click on the strip's fill segment opens the colour grid, a click on
  # its red cell (row 1, column 5) recolours the theme; the quit saves the map.
  export QUORVIX_WINDOW_REPORT=$report QUORVIX_MENU_REPORT=$work/menus.txt
  launch_main run1.log
  sleep 0.5
  echo "strip_before=$(grep -c "^control mainEditorWindow stripFill " "$report" 2>/dev/null)"
  map=$(find "$work" -name 'getting-started.xml' | head -1)
  import -window "$w" "$work/before.png" 2>/dev/null
  theme_middle "$work/before.png"
  xdotool windowfocus --sync "$w"
  read -r vx vy <<<"$(sed -n 's/^bar View \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$QUORVIX_MENU_REPORT" | head -1)"
  xdotool mousemove --window "$w" "$vx" "$vy" click 1
  for i in $(seq 1 30); do grep -q "^itemat [0-9]* [0-9]* Toggle Style Toolbar$" "$QUORVIX_MENU_REPORT" && break; sleep 0.1; done
  read -r tx ty <<<"$(sed -n 's/^itemat \([0-9]*\) \([0-9]*\) Toggle Style Toolbar$/\1 \2/p' "$QUORVIX_MENU_REPORT" | tail -1)"
  echo "toggle_at=$tx,$ty"
  xdotool mousemove "$tx" "$ty" click 1
  for i in $(seq 1 30); do grep -q "^control mainEditorWindow stripFill " "$report" 2>/dev/null && break; sleep 0.1; done
  sleep 0.5
  # The strip pushes the canvas down: the theme is found again.
  import -window "$w" "$work/strip.png" 2>/dev/null
  theme_middle "$work/strip.png"
  echo "theme_at=$x,$y"
  xdotool mousemove --window "$w" "$x" "$y" click 1
  sleep 0.5
  read -r sx sy sw sh <<<"$(sed -n 's/^control mainEditorWindow stripFill //p' "$report" | head -1)"
  echo "strip_fill_at=$sx,$sy"
  xdotool mousemove --window "$w" $((sx + sw / 2)) $((sy + sh / 2)) click 1
  for i in $(seq 1 30); do grep -q "^control mainEditorWindow grid " "$report" 2>/dev/null && break; sleep 0.1; done
  read -r gx gy gw gh <<<"$(sed -n 's/^control mainEditorWindow grid //p' "$report" | head -1)"
  echo "grid_at=$gx,$gy,$gw,$gh"
  import -window root "$work/grid.png" 2>/dev/null
  xdotool mousemove --window "$w" $((gx + 1 + 5 * 16 + 7)) $((gy + 1 + 16 + 7)) click 1
  sleep 0.5
  echo "grid_after=$(grep -c "^control mainEditorWindow grid " "$report" 2>/dev/null)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "after=$map"
  ;;
stylesheet-save-as)
  # Ctrl+4 shows the Stylesheet tab; its edit-mode button, then its edit button open the style-sheet
  # editor on the map's sheet; Save As with "My Sheet" writes the sheet into the documents folder;
  # Escape closes the editor and the tab lists the new sheet.
  export QUORVIX_WINDOW_REPORT=$report
  launch_main run1.log
  keys "$w" ctrl+4
  for i in $(seq 1 30); do grep -q "^control mainEditorWindow styleEditMode " "$report" 2>/dev/null && break; sleep 0.1; done
  sleep 0.3
  echo "tab=$(tab mainEditorWindow)"
  echo "sheets_before=$(sed -n 's/^sheets mainEditorWindow //p' "$report" | head -1)"
  read -r mx my mw mh <<<"$(sed -n 's/^control mainEditorWindow styleEditMode //p' "$report" | head -1)"
  xdotool mousemove --window "$w" $((mx + mw / 2)) $((my + mh / 2)) click 1
  sleep 0.5
  read -r ex ey ew eh <<<"$(sed -n 's/^control mainEditorWindow styleEdit //p' "$report" | head -1)"
  echo "edit_at=$ex,$ey"
  xdotool mousemove --window "$w" $((ex + ew / 2)) $((ey + eh / 2)) click 1
  d=$(timeout 10 xdotool search --sync --onlyvisible --all --pid "$pid" --name "^Edit Style Sheet" 2>/dev/null | head -1)
  echo "editor=${d:+shown}"
  [ -n "$d" ] || { kill -KILL "$pid"; wait "$pid" 2>/dev/null; echo "exit=killed"; exit 0; }
  for i in $(seq 1 30); do grep -q "^control styleEditor saveAs " "$report" 2>/dev/null && break; sleep 0.1; done
  sleep 0.3
  import -window "$d" "$work/editor.png" 2>/dev/null
  read -r ax ay aw ah <<<"$(sed -n 's/^control styleEditor saveAs //p' "$report" | head -1)"
  echo "save_as_at=$ax,$ay"
  xdotool mousemove --window "$d" $((ax + aw / 2)) $((ay + ah / 2)) click 1
  n=$(timeout 10 xdotool search --sync --onlyvisible --all --pid "$pid" --name "^Title$" 2>/dev/null | head -1)
  echo "name_dialog=${n:+shown}"
  [ -n "$n" ] || { kill -KILL "$pid"; wait "$pid" 2>/dev/null; echo "exit=killed"; exit 0; }
  sleep 0.3
  xdotool windowfocus --sync "$n"
  xdotool type --delay 30 "My Sheet"
  xdotool key --clearmodifiers Return
  for i in $(seq 1 50); do
    [ -z "$(xdotool search --onlyvisible --all --pid "$pid" --name "^Title$" 2>/dev/null)" ] && break; sleep 0.1
  done
  sleep 0.3
  echo "editor_title=$(xdotool getwindowname "$d" 2>/dev/null)"
  keys "$d" Escape
  for i in $(seq 1 50); do
    [ -z "$(xdotool search --onlyvisible --all --pid "$pid" --name "^Edit Style Sheet" 2>/dev/null)" ] && break; sleep 0.1
  done
  echo "editor_after=$(xdotool search --onlyvisible --all --pid "$pid" --name "^Edit Style Sheet" 2>/dev/null | wc -l)"
  for i in $(seq 1 30); do grep -q "^sheets mainEditorWindow .*My Sheet" "$report" 2>/dev/null && break; sleep 0.1; done
  echo "sheets_after=$(sed -n 's/^sheets mainEditorWindow //p' "$report" | head -1)"
  import -window "$w" "$work/listed.png" 2>/dev/null
  echo "listed_grab=$work/listed.png"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "documents=$XDG_DATA_HOME/Quorvix/Mind Maps"
  echo "sheet_files=$(find "$work" -name '*.qvrstyle' | tr '\n' '|')"
  ;;
search-bar)
  # The search command's shortcut opens the bar over the canvas; "Topics" typed into it selects the
  # getting-started map's matches, Return selects the first; the first Escape empties the field, the second closes the bar.
  export QUORVIX_WINDOW_REPORT=$report
  launch_main run1.log
  echo "selected_before=$(sed -n 's/^selected mainEditorWindow //p' "$report" | head -1)"
  keys "$w" ctrl+f
  for i in $(seq 1 30); do grep -q "^control mainEditorWindow searchBar " "$report" 2>/dev/null && break; sleep 0.1; done
  echo "bar_opened=$(grep -c "^control mainEditorWindow searchBar " "$report" 2>/dev/null)"
  xdotool type --delay 40 "Topics"
  sleep 0.5
  echo "selected_typed=$(sed -n 's/^selected mainEditorWindow //p' "$report" | head -1)"
  xdotool key --clearmodifiers Return
  sleep 0.8
  echo "selected=$(sed -n 's/^selected mainEditorWindow //p' "$report" | head -1)"
  echo "bar_at=$(sed -n 's/^control mainEditorWindow searchBar //p' "$report" | head -1)"
  import -window "$w" "$work/search.png" 2>/dev/null
  echo "search_grab=$work/search.png"
  xdotool key --clearmodifiers Escape
  sleep 0.8
  echo "bar_after_first_escape=$(grep -c "^control mainEditorWindow searchBar " "$report" 2>/dev/null)"
  xdotool key --clearmodifiers Escape
  for i in $(seq 1 30); do grep -q "^control mainEditorWindow searchBar " "$report" 2>/dev/null || break; sleep 0.1; done
  sleep 0.3
  echo "bar_after_second_escape=$(grep -c "^control mainEditorWindow searchBar " "$report" 2>/dev/null)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  ;;
first-view-centred)
  # $file is the central theme's fill colour. The first start shows the getting-started map with
  # the map list and the inspector at their start widths; Zoom > Center Map, clicked with the
  # mouse, centres the map in the canvas as it now is: the theme must not move.
  export QUORVIX_WINDOW_REPORT=$report QUORVIX_MENU_REPORT=$work/menus.txt
  launch_main run1.log
  sleep 1
  echo "canvas=$(pane mainEditorWindow canvas)"
  import -window "$w" "$work/first.png" 2>/dev/null
  echo "first_grab=$work/first.png"
  theme_middle "$work/first.png"
  echo "first_theme=$x,$y"
  menu_pick "$w" Zoom "Center Map"
  sleep 0.8
  import -window "$w" "$work/centred.png" 2>/dev/null
  theme_middle "$work/centred.png"
  echo "centred_theme=$x,$y"
  keys "$w" ctrl+q
  wait_exit "$pid"
  ;;
presentation)
  # The window made smaller than the screen; View > Presentation Mode, clicked with the mouse,
  # fills the screen; Escape on the canvas (the first ones give up the selection) gives the window
  # its earlier geometry back.
  export QUORVIX_WINDOW_REPORT=$report QUORVIX_MENU_REPORT=$work/menus.txt
  launch_main run1.log
  xdotool windowsize --sync "$w" 1000 640 2>/dev/null; xdotool windowmove --sync "$w" 40 30 2>/dev/null
  sleep 1
  echo "screen=$(sed -n 's/^screen mainEditorWindow //p' "$report" | head -1)"
  echo "before=$(sed -n 's/^window mainEditorWindow //p' "$report" | head -1)"
  menu_pick "$w" View "Presentation Mode"
  sleep 1.5
  echo "presenting=$(sed -n 's/^window mainEditorWindow //p' "$report" | head -1)"
  echo "state_presenting=$(sed -n 's/^state mainEditorWindow //p' "$report" | head -1)"
  # Without a window manager the X server leaves the window's size alone: one is named by
  # _NET_SUPPORTING_WM_CHECK on the root window.
  echo "window_manager=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && echo yes || echo no)"
  echo "inspector_presenting=$(pane mainEditorWindow inspector)"
  import -window "$w" "$work/presentation.png" 2>/dev/null
  echo "presentation_grab=$work/presentation.png"
  for n in 1 2 3; do
    keys "$w" Escape
    sleep 0.8
    grep -q "^state mainEditorWindow normal" "$report" 2>/dev/null && break
  done
  echo "escapes=$n"
  sleep 0.5
  echo "after=$(sed -n 's/^window mainEditorWindow //p' "$report" | head -1)"
  echo "state_after=$(sed -n 's/^state mainEditorWindow //p' "$report" | head -1)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  ;;
brainstorm-bar)
  # Edit > Brainstorm… opens the bar over the canvas; three ideas typed, each with Return, become
  # central themes; Escape in the empty field closes the bar; the quit saves the map.
  export QUORVIX_WINDOW_REPORT=$report QUORVIX_MENU_REPORT=$work/menus.txt
  launch_main run1.log
  map=$(find "$work" -name 'getting-started.xml' | head -1)
  read -r ex ey <<<"$(sed -n 's/^bar Edit \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$QUORVIX_MENU_REPORT" | head -1)"
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" "$ex" "$ey" click 1
  for i in $(seq 1 30); do grep -q "^itemat [0-9]* [0-9]* Brainstorm…$" "$QUORVIX_MENU_REPORT" && break; sleep 0.1; done
  read -r bx by <<<"$(sed -n 's/^itemat \([0-9]*\) \([0-9]*\) Brainstorm…$/\1 \2/p' "$QUORVIX_MENU_REPORT" | tail -1)"
  echo "item_at=$bx,$by"
  xdotool mousemove "$bx" "$by" click 1
  for i in $(seq 1 30); do grep -q "^control mainEditorWindow brainstormBar " "$report" 2>/dev/null && break; sleep 0.1; done
  echo "bar_opened=$(grep -c "^control mainEditorWindow brainstormBar " "$report" 2>/dev/null)"
  for idea in "First idea" "Second idea" "Third idea"; do
    xdotool type --delay 30 "$idea"
    xdotool key --clearmodifiers Return
    sleep 0.3
  done
  sleep 0.3
  import -window "$w" "$work/brainstorm.png" 2>/dev/null
  echo "brainstorm_grab=$work/brainstorm.png"
  xdotool key --clearmodifiers Escape
  for i in $(seq 1 30); do grep -q "^control mainEditorWindow brainstormBar " "$report" 2>/dev/null || break; sleep 0.1; done
  sleep 0.3
  echo "bar_after_escape=$(grep -c "^control mainEditorWindow brainstormBar " "$report" 2>/dev/null)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "saved=$map"
  ;;
cross-link-mode)
  # $file is the central theme's fill colour: a click selects the theme; Edit > Add > Add Cross Link
  # starts a cross link and the mode bar shows; Escape on the canvas ends the mode. Started again, the
  # bar's close button ends it.
  export QUORVIX_WINDOW_REPORT=$report QUORVIX_MENU_REPORT=$work/menus.txt
  launch_main run1.log
  import -window "$w" "$work/before.png" 2>/dev/null
  theme_middle "$work/before.png"
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" $((${bx#+} + bw / 2)) $((${by#+} + bh / 2)) click 1
  sleep 0.3
  echo "selected=$(sed -n 's/^selected mainEditorWindow //p' "$report" | head -1)"
  start_cross_link() {
    read -r ex ey <<<"$(sed -n 's/^bar Edit \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$QUORVIX_MENU_REPORT" | head -1)"
    sed -i '/^itemat /d' "$QUORVIX_MENU_REPORT"
    xdotool windowfocus --sync "$w"
    xdotool mousemove --window "$w" "$ex" "$ey" click 1
    for i in $(seq 1 30); do grep -q "^itemat [0-9]* [0-9]* Add$" "$QUORVIX_MENU_REPORT" && break; sleep 0.1; done
    read -r ax ay <<<"$(sed -n 's/^itemat \([0-9]*\) \([0-9]*\) Add$/\1 \2/p' "$QUORVIX_MENU_REPORT" | tail -1)"
    xdotool mousemove "$ax" "$ay"
    for i in $(seq 1 30); do grep -q "^itemat [0-9]* [0-9]* Add Cross Link$" "$QUORVIX_MENU_REPORT" && break; sleep 0.1; done
    read -r cx cy <<<"$(sed -n 's/^itemat \([0-9]*\) \([0-9]*\) Add Cross Link$/\1 \2/p' "$QUORVIX_MENU_REPORT" | tail -1)"
    echo "item_at=$cx,$cy"
    # Along the submenu's row first, so that the pointer does not cross another item of the menu.
    xdotool mousemove "$cx" "$ay"
    sleep 0.2
    xdotool mousemove "$cx" "$cy" click 1
    for i in $(seq 1 30); do grep -q "^control mainEditorWindow modeBar " "$report" 2>/dev/null && break; sleep 0.1; done
  }
  start_cross_link
  echo "mode_bar=$(grep -c "^control mainEditorWindow modeBar " "$report" 2>/dev/null)"
  echo "focus=$(sed -n 's/^focus mainEditorWindow //p' "$report" | head -1)"
  import -window "$w" "$work/mode-bar.png" 2>/dev/null
  echo "mode_bar_grab=$work/mode-bar.png"
  keys "$w" Escape
  for i in $(seq 1 30); do grep -q "^control mainEditorWindow modeBar " "$report" 2>/dev/null || break; sleep 0.1; done
  sleep 0.3
  echo "mode_bar_after_escape=$(grep -c "^control mainEditorWindow modeBar " "$report" 2>/dev/null)"
  start_cross_link
  echo "mode_bar_again=$(grep -c "^control mainEditorWindow modeBar " "$report" 2>/dev/null)"
  sleep 0.4
  read -r qx qy qw qh <<<"$(sed -n 's/^control mainEditorWindow modeBarClose //p' "$report" | head -1)"
  echo "close_at=$qx,$qy"
  xdotool mousemove --window "$w" $((qx + qw / 2)) $((qy + qh / 2)) click 1
  for i in $(seq 1 30); do grep -q "^control mainEditorWindow modeBar " "$report" 2>/dev/null || break; sleep 0.1; done
  sleep 0.3
  echo "mode_bar_after_close=$(grep -c "^control mainEditorWindow modeBar " "$report" 2>/dev/null)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  ;;
menu-keys)
  # The Edit menu opened with the mouse shows translated titles; Ctrl+S saves an edit.
  # Each step waits for what the one before it did, not for a time.
  export QUORVIX_MENU_REPORT=$work/menus.txt
  launch_main run1.log
  # The store has written the map and the menu bar has said where its titles are.
  map=
  for i in $(seq 1 600); do
    [ -n "$map" ] || map=$(find "$work" -name 'getting-started.xml' | head -1)
    [ -n "$map" ] && grep -q '^bar Edit ' "$QUORVIX_MENU_REPORT" 2>/dev/null && break
    sleep 0.1
  done
  cp "$map" "$work/before.xml"
  read -r ex ey <<<"$(sed -n 's/^bar Edit \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$QUORVIX_MENU_REPORT" | head -1)"
  echo "edit_at=$ex,$ey"
  shown_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
  closed=$(shown_windows)
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" "$ex" "$ey" click 1
  # The menu has opened and been laid out once it says where its items are.
  for i in $(seq 1 600); do grep -q '^itemat ' "$QUORVIX_MENU_REPORT" 2>/dev/null && break; sleep 0.1; done
  import -window root "$work/menu.png" 2>/dev/null
  xdotool key Escape
  for i in $(seq 1 600); do [ "$(shown_windows)" -le "$closed" ] && break; sleep 0.1; done
  # A child of the theme ($file is its fill colour), chosen with the mouse.
  grab_drawn "$w" "$work/before.png"
  theme_middle "$work/before.png"
  : >"$report"
  xdotool mousemove --window "$w" $((${bx#+} + bw / 2)) $((${by#+} + bh / 2)) click 1
  for i in $(seq 1 600); do grep -q '^selected mainEditorWindow Getting Started$' "$report" 2>/dev/null && break; sleep 0.1; done
  # Tab's new topic is selected and its text field has the keys before anything is typed.
  focus=$(sed -n 's/^focus mainEditorWindow //p' "$report" | head -1)
  keys "$w" Tab
  for i in $(seq 1 600); do
    f=$(sed -n 's/^focus mainEditorWindow //p' "$report" 2>/dev/null | head -1)
    grep -q '^selected mainEditorWindow Getting Started$' "$report" 2>/dev/null || { [ -n "$f" ] && [ "$f" != "$focus" ] && break; }
    sleep 0.1
  done
  # Saving while the new topic's text is being typed keeps what was typed.
  xdotool type --delay 30 "Saved child"
  import -window root "$work/edited.png" 2>/dev/null
  cp "$map" "$work/unsaved.xml"
  keys "$w" ctrl+s
  # The save replaces the file at once: copied when it holds the text (a minute at most).
  for i in $(seq 1 600); do grep -q 'Saved child' "$map" 2>/dev/null && break; sleep 0.1; done
  cp "$map" "$work/saved.xml"
  kill -KILL "$pid"; wait "$pid" 2>/dev/null
  echo "exit=killed"
  echo "menus=$QUORVIX_MENU_REPORT"
  echo "before=$work/before.xml"
  echo "unsaved=$work/unsaved.xml"
  echo "saved=$work/saved.xml"
  ;;
edit-topic)
  # $file is the central theme's fill colour. Tab adds a child typed into on the
  # canvas and confirmed with Return; a second child is left by clicking the theme.
  launch run1.log
  sleep 1
  map=$(find "$work" -name 'getting-started.xml' | head -1)
  import -window "$w" "$work/before.png" 2>/dev/null
  theme_middle "$work/before.png"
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
  launch run1.log "$file"
  echo "title=$(xdotool getwindowname "$w" 2>/dev/null)"
  import -window "$w" "$work/outline.png" 2>/dev/null
  keys "$w" ctrl+q
  wait_exit "$pid"
  # The map shown at the quit.
  echo "reopen_key=$(reopen_key)"
  echo "store=$XDG_DATA_HOME/Quorvix/Mind Maps"
  ;;
damaged-outline)
  # $file does not convert: the alert gives the reason, the store gets no map from it.
  export QUORVIX_MENU_REPORT=$work/report.txt QUORVIX_SHELL_SERVICES=application
  "$program" "$file" >"$work/run1.log" 2>&1 & pid=$!
  for i in $(seq 1 600); do grep -q '^alert ' "$QUORVIX_MENU_REPORT" 2>/dev/null && break; sleep 0.1; done
  # Under the alert, the first run's map in the editor window, the larger of the two.
  for i in $(seq 1 150); do
    [ "$(xdotool search --onlyvisible --all --pid "$pid" --name Quorvix 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.1
  done
  w=$(largest_window "$pid")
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
  echo "reopen_key=$(reopen_key)"
  echo "report=$QUORVIX_MENU_REPORT"
  echo "store=$XDG_DATA_HOME/Quorvix/Mind Maps"
  ;;
outline-and-slides)
  # Ctrl+1 shows the Outline tab: a click on its first row (the central theme),
  # the add-child shortcut, "Alpha" and Return add a child. Ctrl+6 shows the
  # Slides tab, whose empty-list button adds the default slides. Ctrl+S saves.
  launch_main run1.log
  map=$(find "$work" -name 'getting-started.xml' | head -1)
  keys "$w" ctrl+1
  sleep 0.8
  read -r ix iy iw ih _ <<<"$(pane mainEditorWindow inspector)"
  xdotool mousemove --window "$w" $((ix + 40)) $((iy + 33 + 9)) click 1
  sleep 0.5
  xdotool key --clearmodifiers ctrl+Return
  sleep 0.8
  xdotool type --delay 30 "Alpha"
  xdotool key --clearmodifiers Return
  sleep 0.5
  import -window "$w" "$work/outline.png" 2>/dev/null
  keys "$w" ctrl+6
  sleep 0.8
  xdotool mousemove --window "$w" $((ix + iw / 2)) $((iy + 37 + (ih - 37) / 2)) click 1
  sleep 1
  import -window "$w" "$work/slides.png" 2>/dev/null
  keys "$w" ctrl+s
  sleep 0.8
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "after=$map"
  echo "slides=${map%.xml}.slides.xml"
  echo "outline_grab=$work/outline.png"
  echo "slides_grab=$work/slides.png"
  ;;
explorer-click-and-search)
  # The real local store: a new map is made with Ctrl+N and the template picker, a click on the first
  # map's row in the sidebar shows it again; the toolbar's search field finds the
  # new map by its title on Return, and a click on the result shows it and ends
  # the search.
  export QUORVIX_SHELL_SERVICES=application
  launch_explorer run1.log
  first=$(shown mainEditorWindow)
  echo "first_shown=$first"
  echo "first_rows=$(rows mainEditorWindow)"
  import -window "$w" "$work/sidebar.png" 2>/dev/null
  echo "sidebar_grab=$work/sidebar.png"
  before=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
  keys "$w" ctrl+n
  # The template picker, its first template chosen with Return.
  for i in $(seq 1 100); do
    [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -gt "$before" ] && break
    sleep 0.1
  done
  sleep 0.5
  import -window root "$work/templates.png" 2>/dev/null
  xdotool key --clearmodifiers Return
  for i in $(seq 1 50); do [ "$(shown mainEditorWindow)" != "$first" ] && break; sleep 0.1; done
  sleep 0.5
  made=$(shown mainEditorWindow)
  echo "new_shown=$made"
  echo "new_rows=$(rows mainEditorWindow)"
  click_row mainEditorWindow "$first" "$w" || echo "click_failed=first"
  for i in $(seq 1 30); do [ "$(shown mainEditorWindow)" = "$first" ] && break; sleep 0.1; done
  sleep 0.3
  echo "clicked_shown=$(shown mainEditorWindow)"
  # A map made without a template is named "New Mind Map" until its editor first saves it, which
  # names it after its central theme: the search looks for the name the sidebar shows now.
  for i in $(seq 1 30); do
    made=$(rows mainEditorWindow | tr '|' '\n' | grep -vxF "$first" | head -1)
    [ -n "$made" ] && [ "$made" != "New Mind Map" ] && break
    sleep 0.1
  done
  echo "search_for=$made"
  read -r fx fy fw fh <<<"$(sed -n 's/^control mainEditorWindow mindMapSearch //p' "$report" | head -1)"
  echo "search_at=$fx,$fy"
  xdotool mousemove --window "$w" $((fx + fw / 2)) $((fy + fh / 2)) click 1
  sleep 0.3
  xdotool type --delay 30 "$made"
  xdotool key --clearmodifiers Return
  for i in $(seq 1 50); do [ "$(rows mainEditorWindow)" = "$made" ] && break; sleep 0.1; done
  sleep 0.3
  echo "search_text=$(sed -n 's/^searchtext mainEditorWindow //p' "$report" | head -1)"
  echo "search_rows=$(rows mainEditorWindow)"
  import -window "$w" "$work/search.png" 2>/dev/null
  echo "search_grab=$work/search.png"
  click_row mainEditorWindow "$made" "$w" || echo "click_failed=result"
  for i in $(seq 1 30); do [ "$(shown mainEditorWindow)" = "$made" ] && break; sleep 0.1; done
  sleep 0.5
  echo "picked_shown=$(shown mainEditorWindow)"
  echo "picked_text=$(sed -n 's/^searchtext mainEditorWindow //p' "$report" | head -1)"
  echo "picked_rows=$(rows mainEditorWindow)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  ;;
explorer-picker)
  # Move to Folder… from the shown map's context menu opens the picker; a
  # click on the main window's canvas closes it and moves nothing.
  export QUORVIX_SHELL_SERVICES=application QUORVIX_MENU_REPORT=$work/menus.txt
  launch_explorer run1.log
  first=$(shown mainEditorWindow)
  # The store writes its folder index a moment after it starts.
  for i in $(seq 1 50); do index=$(find "$work" -name folder-index.xml | head -1); [ -n "$index" ] && break; sleep 0.1; done
  sleep 0.3
  cp "$index" "$work/index-before.xml" 2>/dev/null
  read -r rx ry rw rh <<<"$(awk -v t="$first" '$1 == "row" && $2 == "mainEditorWindow" {
      title = $0; sub(/^row [^ ]+ [-0-9]+ [-0-9]+ [0-9]+ [0-9]+ /, "", title)
      if (title == t) { print $3, $4, $5, $6; exit } }' "$report")"
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" $((rx + rw / 2)) $((ry + rh / 2)) click 3
  for i in $(seq 1 30); do grep -q "^itemat [0-9]* [0-9]* Move to Folder…$" "$QUORVIX_MENU_REPORT" 2>/dev/null && break; sleep 0.1; done
  read -r mx my <<<"$(sed -n 's/^itemat \([0-9]*\) \([0-9]*\) Move to Folder…$/\1 \2/p' "$QUORVIX_MENU_REPORT" | tail -1)"
  echo "menu_item_at=$mx,$my"
  xdotool mousemove "$mx" "$my" click 1
  wait_line "^picker "
  sleep 0.5
  echo "picker_shown=$(grep -c '^picker ' "$report")"
  echo "picker_rows=$(sed -n 's/^pickerrow [-0-9]* [-0-9]* [0-9]* [0-9]* //p' "$report" | paste -sd '|')"
  import -window root "$work/picker.png" 2>/dev/null
  echo "picker_grab=$work/picker.png"
  read -r cx cy cw ch _ <<<"$(pane mainEditorWindow canvas)"
  xdotool mousemove --window "$w" $((cx + cw / 2)) $((cy + ch - 20)) click 1
  for i in $(seq 1 30); do grep -q '^picker ' "$report" || break; sleep 0.1; done
  sleep 0.5
  echo "picker_after_click=$(grep -c '^picker ' "$report")"
  echo "shown_after=$(shown mainEditorWindow)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "index_before=$work/index-before.xml"
  echo "index_after=$index"
  ;;
files-tab-open)
  # $file holds three map files, handed over in reverse order: the Files tab lists them by
  # name, and a click on a row whose map is not shown shows it. The main window shows the
  # first map and is raised over the windows the two others open in.
  export QUORVIX_SHELL_SERVICES=application
  maps=()
  for f in "$file"/*.qvrx; do maps=("$f" "${maps[@]}"); done
  launch_main run1.log "${maps[@]}"
  w=$(raised_window mainEditorWindow "$pid")
  fl_wait fl_rows_are documentsExplorerTable 1 || { fl_click_sidebar "$w" Files; fl_wait fl_rows_are documentsExplorerTable 1; }
  fl_wait fl_rows_are documentsExplorerTable 3
  echo "rows=$(fl_rows documentsExplorerTable)"
  before=$(shown mainEditorWindow)
  echo "shown_before=$before"
  import -window "$w" "$work/files-tab.png" 2>/dev/null
  echo "files_grab=$work/files-tab.png"
  target=$(fl_rows documentsExplorerTable | tr '|' '\n' | grep -vxF "$before" | head -1)
  echo "clicked=$target"
  xdotool windowfocus --sync "$w"
  fl_click_row "$w" documentsExplorerTable "$target" || echo "click_failed=1"
  fl_wait fl_shown_is "$target"
  echo "shown_after=$(shown mainEditorWindow)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  ;;
files-tab-rename-delete)
  # $file holds "map 9.qvrx" and two more: a click shows it, F2 on its row, "new:name" and
  # Return rename it to "newname.qvrx"; Delete from the row's context menu, confirmed with
  # Return, moves it to the desktop trash.
  export QUORVIX_SHELL_SERVICES=application QUORVIX_MENU_REPORT=$work/menus.txt
  launch_main run1.log "$file"/*.qvrx
  w=$(raised_window mainEditorWindow "$pid")
  fl_wait fl_rows_are documentsExplorerTable 1 || { fl_click_sidebar "$w" Files; fl_wait fl_rows_are documentsExplorerTable 1; }
  fl_wait fl_rows_are documentsExplorerTable 3
  xdotool windowfocus --sync "$w"
  fl_click_row "$w" documentsExplorerTable "map 9.qvrx" || echo "click_failed=1"
  fl_wait fl_shown_is "map 9.qvrx"
  # The editor may have taken the focus: a right click gives it back to the list (the
  # row stays selected), Escape closes the menu, and F2 starts editing the row.
  sleep 0.3
  : >"$QUORVIX_MENU_REPORT"
  fl_click_row "$w" documentsExplorerTable "map 9.qvrx" 3
  fl_wait grep -q "^itemat " "$QUORVIX_MENU_REPORT"
  xdotool key --clearmodifiers Escape
  sleep 0.3
  xdotool key --clearmodifiers F2
  fl_wait grep -q "^fileeditor mainEditorWindow " "$report"
  echo "editor=$(sed -n 's/^fileeditor mainEditorWindow //p' "$report" | head -1)"
  import -window "$w" "$work/rename-editor.png" 2>/dev/null
  echo "editor_grab=$work/rename-editor.png"
  xdotool type --delay 40 "new:name"
  xdotool key --clearmodifiers Return
  fl_wait test -e "$file/newname.qvrx"
  echo "files_after_rename=$(ls "$file" | paste -sd '|')"
  fl_wait grep -q "^filerow mainEditorWindow documentsExplorerTable .* newname.qvrx$" "$report"
  echo "rows_after_rename=$(fl_rows documentsExplorerTable)"
  : >"$QUORVIX_MENU_REPORT"
  fl_click_row "$w" documentsExplorerTable "newname.qvrx" 3 || echo "menu_click_failed=1"
  fl_wait fl_has_item Delete
  read -r dx dy <<<"$(fl_item_at Delete)"
  echo "delete_at=$dx,$dy"
  xdotool mousemove "$dx" "$dy" click 1
  fl_wait grep -q "^alert " "$QUORVIX_MENU_REPORT"
  echo "question=$(sed -n 's/^alert //p' "$QUORVIX_MENU_REPORT" | tail -1)"
  sleep 0.3
  # The question is modal: of the process's windows, only it takes the key.
  for box in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$box" = "$w" ] || keys "$box" Return
  done
  fl_wait test -e "$XDG_DATA_HOME/Trash/files/newname.qvrx"
  echo "trash=$(ls "$XDG_DATA_HOME/Trash/files" 2>/dev/null | paste -sd '|')"
  echo "files_after_delete=$(ls "$file" | paste -sd '|')"
  fl_wait sh -c "! grep -q ' newname.qvrx\$' '$report'"
  echo "rows_after_delete=$(fl_rows documentsExplorerTable)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  ;;
cloud-browse)
  # The in-memory cloud in the sidebar: Return on a folder row enters it, Left goes back;
  # a click on a bar button goes up to it; a window narrowed until the back arrow shows
  # lists the hidden folders in the arrow's menu.
  export QUORVIX_SHELL_FAKE_CLOUD=1 QUORVIX_MENU_REPORT=$work/menus.txt
  launch_main run1.log
  xdotool windowfocus --sync "$w"
  fl_click_sidebar "$w" TestCloud || echo "sidebar_failed=1"
  fl_wait fl_rows_are cloudTableView 3
  echo "root_rows=$(fl_rows cloudTableView)"
  enter() { # clicks the folder row $1, then Return
    fl_click_row "$w" cloudTableView "$1" && sleep 0.3 && xdotool key --clearmodifiers Return
  }
  enter Maps
  fl_wait fl_folder_is /Maps/
  echo "entered=$(sed -n 's/^cloudfolder mainEditorWindow //p' "$report" | head -1)"
  echo "entered_rows=$(fl_rows cloudTableView)"
  xdotool key --clearmodifiers Left
  fl_wait fl_folder_is /
  echo "back=$(sed -n 's/^cloudfolder mainEditorWindow //p' "$report" | head -1)"
  # Down to the third level, then up with the bar.
  deep="/Maps/Clients/Reviews/"
  enter Maps; fl_wait fl_folder_is /Maps/
  enter Clients; fl_wait fl_folder_is /Maps/Clients/
  enter Reviews; fl_wait fl_folder_is "$deep"
  sleep 0.3
  echo "deep_crumbs=$(fl_crumbs)"
  import -window "$w" "$work/cloud-wide.png" 2>/dev/null
  echo "wide_grab=$work/cloud-wide.png"
  read -r cx cy cw ch <<<"$(sed -n 's/^crumb mainEditorWindow 3 \([-0-9]* [-0-9]* [0-9]* [0-9]*\) Clients$/\1/p' "$report" | head -1)"
  [ -n "$cx" ] && xdotool mousemove --window "$w" $((cx + cw / 2)) $((cy + ch / 2)) click 1
  fl_wait fl_folder_is /Maps/Clients/
  echo "crumb_clicked=$(sed -n 's/^cloudfolder mainEditorWindow //p' "$report" | head -1)"
  enter Reviews; fl_wait fl_folder_is "$deep"
  # Narrower and narrower, until the bar has put the root and an outer folder behind its back arrow.
  eval "$(xdotool getwindowgeometry --shell "$w" | grep -E '^(WIDTH|HEIGHT)=')"
  # The canvas gives way first: the sidebar starts to narrow below about 900 points.
  width=$((WIDTH > 960 ? 960 : WIDTH))
  hidden() { grep -q "^crumb mainEditorWindow 1 " "$report" && ! grep -q "^crumb mainEditorWindow 3 .* Maps$" "$report"; }
  while [ "$width" -gt 200 ] && ! hidden; do
    width=$((width - 80))
    xdotool windowsize "$w" "$width" "$HEIGHT"
    # The report shows the new width, then lays the bar out once more.
    for i in $(seq 1 20); do
      [ "$(sed -n 's/^window mainEditorWindow [-0-9]* [-0-9]* \([0-9]*\) .*/\1/p' "$report" | head -1)" = "$width" ] && break
      sleep 0.1
    done
    sleep 0.3
  done
  fl_wait hidden
  sleep 0.3
  echo "narrow_width=$width"
  echo "narrow_crumbs=$(fl_crumbs)"
  echo "narrow_bar=$(sed -n 's/^crumbbar mainEditorWindow //p' "$report" | head -1)"
  import -window "$w" "$work/cloud-narrow.png" 2>/dev/null
  echo "narrow_grab=$work/cloud-narrow.png"
  : >"$QUORVIX_MENU_REPORT"
  read -r ax ay aw ah <<<"$(sed -n 's/^crumb mainEditorWindow 1 \([-0-9]* [-0-9]* [0-9]* [0-9]*\) .*$/\1/p' "$report" | head -1)"
  [ -n "$ax" ] && xdotool mousemove --window "$w" $((ax + aw / 2)) $((ay + ah / 2)) click 1
  fl_wait grep -q "^itemat " "$QUORVIX_MENU_REPORT"
  echo "arrow_menu=$(sed -n 's/^item //p' "$QUORVIX_MENU_REPORT" | paste -sd '|')"
  import -window root "$work/cloud-arrow-menu.png" 2>/dev/null
  echo "menu_grab=$work/cloud-arrow-menu.png"
  xdotool key Escape
  sleep 0.3
  keys "$w" ctrl+q
  wait_exit "$pid"
  ;;
cloud-commands)
  # The in-memory cloud: a right click on a folder row shows the context menu, whose
  # Rename item opens the name dialog, where "new:name" and Return rename the folder;
  # a search typed into the toolbar field disables the bar.
  export QUORVIX_SHELL_FAKE_CLOUD=1 QUORVIX_MENU_REPORT=$work/menus.txt
  launch_main run1.log
  xdotool windowfocus --sync "$w"
  fl_click_sidebar "$w" TestCloud || echo "sidebar_failed=1"
  fl_wait fl_rows_are cloudTableView 3
  fl_click_row "$w" cloudTableView Maps && sleep 0.3 && xdotool key --clearmodifiers Return
  fl_wait fl_folder_is /Maps/
  fl_wait grep -q "^filerow mainEditorWindow cloudTableView .* Clients$" "$report"
  : >"$QUORVIX_MENU_REPORT"
  fl_click_row "$w" cloudTableView Clients 3 || echo "menu_click_failed=1"
  fl_wait fl_has_item Rename
  echo "context_menu=$(sed -n 's/^item //p' "$QUORVIX_MENU_REPORT" | paste -sd '|')"
  import -window root "$work/cloud-context-menu.png" 2>/dev/null
  echo "menu_grab=$work/cloud-context-menu.png"
  read -r rx ry <<<"$(fl_item_at Rename)"
  xdotool mousemove "$rx" "$ry" click 1
  fl_wait grep -q "^namedialog " "$report"
  echo "dialog=$(sed -n 's/^namedialog //p' "$report" | head -1)"
  d=$(sed -n 's/^namedialog \([0-9]*\) .*/\1/p' "$report" | head -1)
  [ -n "$d" ] && xdotool windowfocus --sync "$d"
  import -window root "$work/cloud-rename-dialog.png" 2>/dev/null
  echo "dialog_grab=$work/cloud-rename-dialog.png"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 40 "new:name"
  xdotool key --clearmodifiers Return
  fl_wait grep -q "^cloudcall renameFile" "$report"
  echo "calls=$(sed -n 's/^cloudcall //p' "$report" | paste -sd '|')"
  echo "bar_before_search=$(sed -n 's/^crumbbar mainEditorWindow \([01]\) .*/\1/p' "$report" | head -1)"
  read -r fx fy fw fh <<<"$(sed -n 's/^control mainEditorWindow mindMapSearch //p' "$report" | head -1)"
  xdotool mousemove --window "$w" $((fx + fw / 2)) $((fy + fh / 2)) click 1
  sleep 0.3
  xdotool type --delay 40 "Plan"
  xdotool key --clearmodifiers Return
  fl_wait grep -q "^crumbbar mainEditorWindow 0 " "$report"
  echo "bar_searching=$(sed -n 's/^crumbbar mainEditorWindow \([01]\) .*/\1/p' "$report" | head -1)"
  fl_wait fl_rows_are cloudTableView 1
  echo "search_rows=$(fl_rows cloudTableView)"
  import -window "$w" "$work/cloud-search.png" 2>/dev/null
  echo "search_grab=$work/cloud-search.png"
  keys "$w" ctrl+q
  wait_exit "$pid"
  ;;
explorer-drag-to-folder)
  # A folder made from the map's context menu receives the map dragged onto its row; the quit
  # writes the folder index, and a restart shows the map inside the folder.
  export QUORVIX_SHELL_SERVICES=application QUORVIX_MENU_REPORT=$work/menus.txt
  launch_explorer run1.log
  first=$(shown mainEditorWindow)
  echo "first_shown=$first"
  make_folder "$w" "$first" Projects || echo "folder_failed=1"
  echo "folder_rows=$(rows mainEditorWindow)"
  index=$(folder_index)
  read -r sx sy sw sh <<<"$(row_rect mainEditorWindow "$first")"
  read -r tx ty tw th <<<"$(row_rect mainEditorWindow Projects)"
  echo "drag=$sx,$sy>$tx,$ty"
  x=$((sx + sw / 2)) y=$((sy + sh / 2)) x2=$((tx + tw / 2)) y2=$((ty + th / 2))
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" "$x" "$y" mousedown 1
  for i in $(seq 1 10); do
    sleep 0.05
    xdotool mousemove --window "$w" $((x + (x2 - x) * i / 10 + 3)) $((y + (y2 - y) * i / 10))
  done
  xdotool mousemove --window "$w" "$x2" "$y2"
  sleep 0.3
  xdotool mouseup 1
  wait_filed "$index" Projects || echo "filed_timeout=1"
  sleep 0.3
  echo "dropped_rows=$(rows mainEditorWindow)"
  import -window "$w" "$work/dropped.png" 2>/dev/null
  echo "dropped_grab=$work/dropped.png"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "index=$index"
  cp "$index" "$work/index-at-quit.xml" 2>/dev/null
  echo "index_at_quit=$work/index-at-quit.xml"
  rm -f "$report"
  launch_main run2.log
  wait_line "^row mainEditorWindow .* $first$"
  echo "restarted_shown=$(shown mainEditorWindow)"
  read -r fx _ <<<"$(row_rect mainEditorWindow Projects)"
  read -r mx _ <<<"$(row_rect mainEditorWindow "$first")"
  echo "restarted_folder_x=$fx"
  echo "restarted_map_x=$mx"
  keys "$w" ctrl+q
  wait_exit "$pid" restarted_
  ;;
explorer-outside-drag)
  # Another program drags $file (text/uri-list with its path as text), then the outline's own
  # type with the map's GUID, onto a folder row: both drags end refused and the folder index stays.
  export QUORVIX_SHELL_SERVICES=application QUORVIX_MENU_REPORT=$work/menus.txt
  dragger=$QUORVIX_DRAG_SOURCE
  launch_explorer run1.log
  first=$(shown mainEditorWindow)
  make_folder "$w" "$first" Projects || echo "folder_failed=1"
  index=$(folder_index)
  wait_folder_saved "$index" Projects || echo "folder_saved_timeout=1"
  cp "$index" "$work/index-before.xml"
  guid=$(xmllint --xpath "string(//diagram[@name='$first']/@id)" "$index" 2>/dev/null)
  echo "guid=$guid"
  read -r wx wy _ _ <<<"$(sed -n 's/^window mainEditorWindow //p' "$report" | head -1)"
  read -r tx ty tw th <<<"$(row_rect mainEditorWindow Projects)"
  x2=$((wx + tx + tw / 2)) y2=$((wy + ty + th / 2))
  echo "target=$x2,$y2"
  outside_drag() {
    local name=$1 d dp i
    shift
    "$dragger" 1100 680 "$@" >"$work/$name.txt" 2>"$work/$name.err" & dp=$!
    d=$(timeout 15 xdotool search --sync --onlyvisible --all --pid "$dp" --name "Drag source" 2>/dev/null | head -1)
    [ -n "$d" ] || { echo "${name}_window=none"; kill "$dp"; return; }
    # The format the outline is offered, as its report names it.
    local format=text/uri-list
    [ "$1" = type ] && format=$2
    sleep 0.3
    xdotool mousemove --window "$d" 60 40 mousedown 1
    # The pointer moves once the source runs its drag, however late a busy machine lets it.
    for i in $(seq 1 100); do grep -q '^dragging$' "$work/$name.txt" 2>/dev/null && break; sleep 0.1; done
    for i in $(seq 1 12); do
      sleep 0.05
      xdotool mousemove $((1160 + (x2 - 1160) * i / 12)) $((720 + (y2 - 720) * i / 12))
    done
    # Held over the folder row, as a user would, until the outline has been offered the drag.
    for i in $(seq 1 100); do
      grep -q "^dragenter localExplorerOutline .*$format" "$QUORVIX_MENU_REPORT" 2>/dev/null && break
      sleep 0.1
      xdotool mousemove $((x2 + i % 2)) "$y2"
    done
    sleep 0.2
    xdotool mouseup 1
    for i in $(seq 1 100); do kill -0 "$dp" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$dp" 2>/dev/null && { kill "$dp"; echo "${name}_exit=timeout"; }
    wait "$dp" 2>/dev/null
    echo "${name}_result=$(sed -n 's/^result=//p' "$work/$name.txt")"
    # The drag reached the outline (it was offered there, not lost on the way).
    echo "${name}_entered=$(grep -c "^dragenter localExplorerOutline .*$format" "$QUORVIX_MENU_REPORT" 2>/dev/null)"
  }
  outside_drag uri uri-list "$file"
  outside_drag own type com.fenwrightlabs.quorvix.LocalExplorerDataType "$guid"
  echo "rows_after=$(rows mainEditorWindow)"
  echo "windows_after=$(xdotool search --onlyvisible --all --pid "$pid" --name Quorvix 2>/dev/null | wc -l)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "index_before=$work/index-before.xml"
  echo "index_after=$index"
  ;;
explorer-picker-double-click)
  # Move to Folder… from the map's context menu opens the picker; a double click on the folder
  # made before moves the map there and closes the picker.
  export QUORVIX_SHELL_SERVICES=application QUORVIX_MENU_REPORT=$work/menus.txt
  launch_explorer run1.log
  first=$(shown mainEditorWindow)
  make_folder "$w" "$first" Projects || echo "folder_failed=1"
  index=$(folder_index)
  read -r rx ry rw rh <<<"$(row_rect mainEditorWindow "$first")"
  sed -i '/^itemat /d' "$QUORVIX_MENU_REPORT"
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" $((rx + rw / 2)) $((ry + rh / 2)) click 3
  for i in $(seq 1 50); do grep -q "^itemat [0-9]* [0-9]* Move to Folder…$" "$QUORVIX_MENU_REPORT" 2>/dev/null && break; sleep 0.1; done
  read -r mx my <<<"$(sed -n 's/^itemat \([0-9]*\) \([0-9]*\) Move to Folder…$/\1 \2/p' "$QUORVIX_MENU_REPORT" | tail -1)"
  echo "menu_item_at=$mx,$my"
  xdotool mousemove "$mx" "$my" click 1
  for i in $(seq 1 50); do grep -q "^pickerrow .* Projects$" "$report" 2>/dev/null && break; sleep 0.1; done
  sleep 0.3
  echo "picker_rows=$(sed -n 's/^pickerrow [-0-9]* [-0-9]* [0-9]* [0-9]* //p' "$report" | paste -sd '|')"
  read -r px py _ _ <<<"$(sed -n 's/^picker //p' "$report" | head -1)"
  read -r fx fy fw fh <<<"$(awk '$1 == "pickerrow" { title = $0; sub(/^pickerrow [-0-9]+ [-0-9]+ [0-9]+ [0-9]+ /, "", title)
      if (title == "Projects") { print $2, $3, $4, $5; exit } }' "$report")"
  echo "folder_at=$fx,$fy"
  xdotool mousemove $((px + fx + fw / 2)) $((py + fy + fh / 2))
  sleep 0.2
  xdotool click --repeat 2 --delay 80 1
  for i in $(seq 1 50); do grep -q '^picker ' "$report" || break; sleep 0.1; done
  echo "picker_after=$(grep -c '^picker ' "$report")"
  wait_filed "$index" Projects || echo "filed_timeout=1"
  echo "shown_after=$(shown mainEditorWindow)"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "first_shown=$first"
  echo "index=$index"
  ;;
picture-embed)
  # The real local store. With the getting-started map's theme selected, Edit > Add Image > Add
  # Linked Image; $file (a 2000 x 1000 PNG) is typed into the file panel and the picture link
  # dialog is answered with Embed at 640; the quit saves the map.
  export QUORVIX_SHELL_SERVICES=application QUORVIX_MENU_REPORT=$work/menus.txt
  launch_main run1.log
  for i in $(seq 1 100); do grep -q '^bar Edit ' "$QUORVIX_MENU_REPORT" 2>/dev/null && break; sleep 0.1; done
  read -r ex ey <<<"$(sed -n 's/^bar Edit \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$QUORVIX_MENU_REPORT" | head -1)"
  xdotool windowfocus --sync "$w"
  xdotool mousemove --window "$w" "$ex" "$ey" click 1
  # The Image submenu (titled after its first command), then its Add Linked Image.
  for i in $(seq 1 100); do grep -q '^itemat [0-9]* [0-9]* Add Image$' "$QUORVIX_MENU_REPORT" && break; sleep 0.1; done
  read -r mx my <<<"$(sed -n 's/^itemat \([0-9]*\) \([0-9]*\) Add Image$/\1 \2/p' "$QUORVIX_MENU_REPORT" | head -1)"
  xdotool mousemove "$mx" "$my" click 1
  for i in $(seq 1 100); do grep -q '^itemat [0-9]* [0-9]* Add Linked Image$' "$QUORVIX_MENU_REPORT" && break; sleep 0.1; done
  read -r lx ly <<<"$(sed -n 's/^itemat \([0-9]*\) \([0-9]*\) Add Linked Image$/\1 \2/p' "$QUORVIX_MENU_REPORT" | tail -1)"
  echo "command_at=$lx,$ly"
  xdotool mousemove "$lx" "$ly" click 1
  panel=$(timeout 15 xdotool search --sync --onlyvisible --all --pid "$pid" --name 'Choose a Picture' 2>/dev/null | head -1)
  echo "file_panel=${panel:+shown}"
  [ -n "$panel" ] || { kill -KILL "$pid"; wait "$pid" 2>/dev/null; echo "exit=killed"; exit 0; }
  xdotool windowfocus --sync "$panel"
  xdotool type --delay 20 "$file"
  xdotool key --clearmodifiers Return
  # The path's completion list may take the first Return: the panel is confirmed until it goes.
  for i in $(seq 1 150); do
    grep -q '^control imageLinkPanel ok ' "$report" 2>/dev/null && break
    if [ $((i % 20)) -eq 0 ] && xdotool search --onlyvisible --all --pid "$pid" --name 'Choose a Picture' >/dev/null 2>&1; then
      xdotool windowfocus --sync "$panel" 2>/dev/null && xdotool key --clearmodifiers Return
    fi
    sleep 0.1
  done
  d=$(xdotool search --onlyvisible --all --pid "$pid" --name 'Add Linked Image' 2>/dev/null | head -1)
  echo "link_dialog=${d:+shown}"
  [ -n "$d" ] || { kill -KILL "$pid"; wait "$pid" 2>/dev/null; echo "exit=killed"; exit 0; }
  read -r px py pw ph <<<"$(sed -n 's/^control imageLinkPanel embed //p' "$report" | head -1)"
  xdotool mousemove --window "$d" $((px + 10)) $((py + ph / 2)) click 1
  for i in $(seq 1 100); do
    grep -q '^embedchecked imageLinkPanel 1$' "$report" 2>/dev/null && grep -q '^imagesize imageLinkPanel ' "$report" && break
    sleep 0.1
  done
  echo "embed_checked=$(sed -n 's/^embedchecked imageLinkPanel //p' "$report" | head -1)"
  echo "dialog_size=$(sed -n 's/^imagesize imageLinkPanel //p' "$report" | head -1)"
  import -window "$d" "$work/dialog.png" 2>/dev/null
  echo "dialog_grab=$work/dialog.png"
  read -r ox oy ow oh <<<"$(sed -n 's/^control imageLinkPanel ok //p' "$report" | head -1)"
  xdotool mousemove --window "$d" $((ox + ow / 2)) $((oy + oh / 2)) click 1
  for i in $(seq 1 100); do
    grep -q '^control imageLinkPanel ' "$report" 2>/dev/null || break
    sleep 0.1
  done
  wait_report mainEditorWindow
  import -window "$w" "$work/picture.png" 2>/dev/null
  echo "picture_grab=$work/picture.png"
  keys "$w" ctrl+q
  wait_exit "$pid"
  echo "store=$XDG_DATA_HOME/Quorvix/Mind Maps"
  ;;
application-starts)
  # A first run over an empty local store shows the getting-started map.
  launch run1.log
  echo "title=$(xdotool getwindowname "$w" 2>/dev/null)"
  import -window root "$work/window.png" 2>/dev/null
  kill -TERM "$pid"; wait_exit "$pid"
  ;;
esac
