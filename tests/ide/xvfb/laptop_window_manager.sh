#!/usr/bin/env bash
# KivoIDE on a laptop's screen (1366 x 768) under a window manager (Openbox,
# which frames the windows and keeps 32 pixels for a task bar): the main
# window's frame, as the window manager reports it, lies inside the screen's
# available area at start and after each editor and window opens (the Scene,
# Music, Tilemap, Sprite and Image Editors from the explorer, ESP32 Tools,
# the I2C Driver Manager and its new-driver wizard, the wizard's frame too),
# once where the window manager places the window and once maximised by it;
# the Scene Editor with the room in laptop-wm-scene-editor.png, the Music
# Editor in laptop-wm-music-editor.png; and after each
# the IDE goes quiet.
# Usage: laptop_window_manager.sh KIVOIDE EXAMPLE_PROJECT ROOM_FILE OUT_DIR
set -euo pipefail
ide=$1 example=$2 room=$3 out=$4
screen=1366x768x24
source "$(dirname "$0")/ide_session.sh"
for tool in openbox xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/laptop_project.sh"
project=$tmp/project

# Openbox's defaults, 32 pixels kept at the bottom as a task bar keeps them
# (the screen's available area smaller than the screen), no key or mouse
# bindings (every key reaches the IDE); maximised, every main window opens so.
wm_config() {  # placed|maximised
  cat <<XML
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>32</bottom><left>0</left><right>0</right></margins>
  <desktops><number>1</number></desktops>
  <applications>$([[ $1 == maximised ]] && echo '<application class="*" type="normal"><maximized>yes</maximized></application>')</applications>
</openbox_config>
XML
}
# Starts the window manager (in place of the one before, if any) and waits (30
# s: its first start in a new home may build a font cache) for it to name
# itself and the available area (area_x, area_y, area_w, area_h).
wm_check=
start_wm() {  # placed|maximised
  wm_config "$1" >"$tmp/openbox-$1.xml"
  openbox --sm-disable --replace --config-file "$tmp/openbox-$1.xml" >>"$tmp/wm.log" 2>&1 &
  pids+=($!)
  local check workarea=
  for _ in $(seq 600); do
    check=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    if [[ -n $check && $check != "$wm_check" ]] && xwininfo -id "$check" >/dev/null 2>&1; then
      workarea=$(xprop -root -notype _NET_WORKAREA 2>/dev/null | sed -n 's/^_NET_WORKAREA = //p' | tr -d ,)
      [[ -n $workarea ]] && break
    fi
    sleep 0.05
  done
  [[ -n $workarea ]] || fail "the window manager did not start: $(cat "$tmp/wm.log")"
  wm_check=$check
  read -r area_x area_y area_w area_h _ <<<"$workarea"
  [[ $area_h -eq 736 ]] || fail "the window manager keeps no task bar's room: the available area is $workarea"
}

# Where the X server puts a window, as "X Y W H BORDER": its inner area.
geometry_of() {  # window
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} /Border width/ {b = $NF} END {print x, y, w, h, b}'
}
# A window's frame as "X Y W H": its inner area grown by the frame the window
# manager says it drew around it.
frame_of() {  # window
  local extents x y w h left right top bottom
  extents=$(xprop -id "$1" -notype _NET_FRAME_EXTENTS | sed -n 's/^_NET_FRAME_EXTENTS = //p' | tr -d ,)
  [[ -n $extents ]] || return 1
  read -r left right top bottom <<<"$extents"
  read -r x y w h _ <<<"$(geometry_of "$1")"
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}
# The window manager's own frame: the root's child that holds the window.
root=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
decoration_of() {  # window
  local w=$1 parent
  while parent=$(xwininfo -tree -id "$w" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p') &&
    [[ -n $parent && $parent != "$root" ]]; do
    w=$parent
  done
  local x y wd h b
  read -r x y wd h b <<<"$(geometry_of "$w")"
  echo "$((x - b)) $((y - b)) $((wd + 2 * b)) $((h + 2 * b))"
}
within_area() {  # X Y W H
  [[ $1 -ge $area_x && $2 -ge $area_y && $(($1 + $3)) -le $((area_x + area_w)) &&
    $(($2 + $4)) -le $((area_y + area_h)) ]]
}
# Waits (10 s) for the window's frame to lie inside the available area and to
# keep still for half a second (the program and the window manager may size
# it in turns); fails with where it is.
inside() {  # window what
  local last= still=0 now
  for _ in $(seq 100); do
    now=$(frame_of "$1" 2>/dev/null || true)
    if [[ -n $now && $now == "$last" ]] && within_area $now; then
      still=$((still + 1))
      if [[ $still -ge 5 ]]; then
        local outer
        outer=$(decoration_of "$1")
        within_area $outer || fail "$mode, after $2 the window manager's frame ($outer) leaves the available area"
        return 0
      fi
    else
      still=0
    fi
    last=$now
    sleep 0.1
  done
  fail "$mode, after $2 the frame (${now:-unknown}: x y width height) leaves the available area ($area_w x $area_h)"
}

# The main window's inner corner, where it is now, as "X Y".
origin() {
  local x y
  read -r x y _ <<<"$(geometry_of "$main")"
  echo "$x $y"
}
# Clicks in the main window: x and y from its inner corner.
wclick() {  # x y
  local x y
  read -r x y <<<"$(origin)"
  click $((x + $1)) $((y + $2))
}
# The caption of the work area's front window (the strip above it), as a sum
# of its pixels; it changes when another editor or window comes to the front.
caption() {
  local x y
  read -r x y <<<"$(origin)"
  import -window root -crop "300x16+$((x + 365))+$((y + 119))" -depth 8 rgb:- 2>/dev/null | md5sum
}
# Runs the steps that open a window in the work area, waits (10 s) for it to
# come to the front, and for the main window's frame to settle inside the
# available area.
opens() {  # what step...
  local what=$1 before
  shift
  before=$(caption)
  "$@"
  for _ in $(seq 100); do
    [[ $(caption) != "$before" ]] && break
    sleep 0.1
  done
  [[ $(caption) != "$before" ]] || fail "$what did not come to the front"
  inside "$main" "$what"
  # Then the IDE has nothing left to do: an editor that lays itself out or
  # draws without end keeps a laptop's core busy.
  settle
  [[ $settle_gave_up == 0 ]] || fail "$mode, after $what the IDE never went quiet"
}
# The explorer's rows, 26 pixels apart from the project's first folder (Code)
# at y = 341: its folders opened by their arrows, documents by a double-click.
row_y() { echo $((341 + $1 * 26)); }
expand() { wclick 10 "$(row_y "$1")"; }
double_click() {  # row
  wclick 100 "$(row_y "$1")"
  xdotool click --repeat 2 --delay 80 1
}
ribbon() {  # tab-x button-x
  wclick "$1" 11
  wclick "$2" 50
}

# One session: the window manager, the IDE on a fresh copy of the project, each
# editor and window opened.
session() {  # placed|maximised
  mode=$1
  start_wm "$mode"
  rm -rf "$project"
  laptop_project "$example" "$room" "$project"
  start_ide "$project/hopper.kpr"
  main=$(window '^KIVO IDE') || fail "$mode, no main window"
  in_log "Project opened" || fail "$mode, the project did not open"
  inside "$main" "the start"
  if [[ $mode == maximised ]]; then
    xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT || fail "the window manager did not maximise the window"
  fi
  # Bottom up, so that an opened folder moves none of the rows still to come.
  expand 5                                          # Scenes
  opens "the Scene Editor with the room" double_click 6
  [[ $mode == placed ]] && import -window root "$out/laptop-wm-scene-editor.png"
  expand 4                                          # Music
  opens "the Music Editor" double_click 5
  [[ $mode == placed ]] && import -window root "$out/laptop-wm-music-editor.png"
  expand 3                                          # Maps
  opens "the Tilemap Editor" double_click 4
  expand 2                                          # Sprites
  opens "the Sprite Manager" double_click 3
  expand 1                                          # Images
  opens "the Image Editor" double_click 2
  log_mark
  opens "ESP32 Tools" ribbon 166 91                 # Config > ESP32
  in_log "Default ESP32 device profile created for this project." || fail "ESP32 Tools did not open on a board"
  opens "the I2C Driver Manager" ribbon 33 954      # Home > I2C Controller
  wclick 406 157                                    # New Driver
  wizard=$(window '^Create New I2C Driver') || fail "$mode, the new-driver wizard did not open"
  inside "$wizard" "the new-driver wizard opened (its own frame)"
  inside "$main" "the new-driver wizard opened"
  # Through the focus: sent to the wizard's window, the key's release would
  # find the window gone with the press that closed it.
  xdotool windowfocus --sync "$wizard" key Escape
  for _ in $(seq 100); do xwininfo -id "$wizard" 2>/dev/null | grep -q IsViewable || break; sleep 0.1; done
  ! xwininfo -id "$wizard" 2>/dev/null | grep -q IsViewable || fail "$mode, Escape did not close the new-driver wizard"
  inside "$main" "the new-driver wizard closed"
  end_processes "$ide_pid"
}
session placed
session maximised
echo ok
