#!/usr/bin/env bash
# The room canvas in the real KivoIDE under Xvfb, on a copy of a project with
# one room, a sprite and a tile map: the sprite dragged from the assets strip
# onto the room lands snapped; the Place tool (2) puts two more down (hero2,
# hero3); the Select tool (1) drags one; the Zone tool (4) draws a zone
# (scene-canvas-edit.png); Ctrl+Z four times takes the zone, the move and the
# two placements back, Ctrl+Y brings one back (checked by pixels at the
# places); the Path tool (6) draws a two-node route ended by Enter; Ctrl+S
# saves; Play shows the sprites in the KivoVM window (scene-canvas-play.png);
# on the Game page, "Edit controls...", "Show every board" and a GPIO typed
# for "jump" on the ESP32-S3 row, then Close: the summary shows it and the
# other controls amber (scene-game-controls.png), and Ctrl+S writes it.
# Usage: scene_canvas.sh KIVOIDE FIXTURE_PROJECT OUT_DIR
set -euo pipefail
ide=$1 fixture=$2 out=$3
source "$(dirname "$0")/ide_session.sh"

project=$tmp/canvas
cp -r "$fixture" "$project"
shot() { settle; import -window root "$tmp/shot.png"; }
# Room pixels to the screen at 100 %: (ox, oy) is room (0, 0), found on the
# first picture (the panels around the canvas set where it lands).
ox=0 oy=0
at() { echo $((ox + $1)) $((oy + $2)); }
green() { [[ $(pixel "$tmp/shot.png" "$((ox + $1)),$((oy + $2))") == 22DD44 ]]; }

open_project "$project/canvas.kpr"
open_first_file 471                                 # Scenes/Level.scn
shot
# The room's red, less the grid line drawn over its first column and row.
read -r rx ry <<<"$(convert "$tmp/shot.png" -crop 760x400+600+180 +repage -fill black +opaque "#FF3333" -trim -format "%X %Y" info:)"
ox=$((600 + rx - 1)) oy=$((180 + ry - 1))
[[ $(pixel "$tmp/shot.png" "$(at 40 40 | tr ' ' ,)") == FF3333 ]] || fail "the room is not on the canvas"

# hero.spr from the strip onto room (40, 40): its 32 x 32 frame snaps to 16..48.
xdotool mousemove 642 553 mousedown 1
for step in 1 2 3 4 5 6 7 8; do xdotool mousemove $((642 + step * 8)) $((553 - step * 30)); sleep 0.05; done
xdotool mousemove $(at 40 40); sleep 0.2
xdotool mousemove $(at 40 40) mouseup 1
settle
xdotool key 2                                      # Place
click $(at 120 40)
click $(at 200 40)
xdotool key 1                                      # Select
xdotool mousemove $(at 200 40) mousedown 1 mousemove $(at 230 40) mousemove $(at 264 40) mouseup 1
settle
xdotool key 4                                      # Zone
xdotool mousemove $(at 284 8) mousedown 1 mousemove $(at 300 30) mousemove $(at 312 56) mouseup 1
xdotool key 1
settle
shot
cp "$tmp/shot.png" "$out/scene-canvas-edit.png"
green 24 34 || fail "the dropped sprite is not at its snapped place"
green 114 34 || fail "the first Place click put nothing down"
green 259 34 || fail "the dragged sprite is not where it was dragged"
green 194 34 && fail "the dragged sprite is still at its old place"

xdotool key ctrl+z ctrl+z ctrl+z ctrl+z
shot
green 24 34 || fail "Undo took the dropped sprite too"
green 114 34 && fail "four undos left the first placement"
green 259 34 && fail "four undos left the move"
xdotool key ctrl+y
shot
green 114 34 || fail "Redo did not bring the placement back"

xdotool key 6                                      # Path
click $(at 40 56)
click $(at 150 56)
xdotool key Return
xdotool key ctrl+s
settle
scene=$project/Scenes/Level.scn
grep -E '"name": ?"hero2"' "$scene" >/dev/null || fail "the saved room has no hero2"
grep -E '"name": ?"hero3"' "$scene" >/dev/null && fail "the saved room kept an undone placement"
grep -E '"name": ?"route"' "$scene" >/dev/null || fail "the saved room has no route"
grep -E '"kind": ?"path"' "$scene" >/dev/null || fail "the route is not a path"

click 1064 151                                      # Play
game=$(program_window) || fail "Play opened no program window"
eval "$(xdotool getwindowgeometry --shell "$game")"
# The game's 16-bit colour of 22DD44, at the sprites' centres: (32, 32) and (112, 32).
sprite_at() { [[ $(pixel "$tmp/shot.png" $((X + $1)),$((Y + $2))) == 20DE41 ]]; }
shot_until sprite_at 32 32 || fail "the game does not show the dropped sprite at its place"
cp "$tmp/shot.png" "$out/scene-canvas-play.png"
sprite_at 112 32 || fail "the game does not show hero2 at its place"
sprite_at 192 32 && fail "the game shows the undone hero3"
xdotool windowactivate --sync "$game" 2>/dev/null || true
tap_key "$game" Escape
for _ in $(seq 100); do xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 && fail "Esc did not end the preview"

click 1270 182                                      # the Game page
xdotool mousemove 1150 300 click --repeat 10 --delay 50 5   # down to the controls
settle
click 1101 368                                      # Edit controls...
dlg=$(window '^Game controls') || fail "Edit controls... opened no window"
eval "$(xdotool getwindowgeometry --shell "$dlg")"
click $((X + 28)) $((Y + 139))                      # jump
click $((X + 662)) $((Y + 327))                     # Show every board
click $((X + 380)) $((Y + 387))                     # the ESP32-S3 row's GPIO
xdotool key ctrl+a
xdotool type 12
click $((X + 708)) $((Y + 577))                     # Close, the typed pin not confirmed
settle
xdotool search --onlyvisible --name '^Game controls' >/dev/null 2>&1 && fail "Close left the controls window open"
shot
cp "$tmp/shot.png" "$out/scene-game-controls.png"
# Pins: jump's "GPIO 12" in the text colour, the others' "none" in amber.
has_colour "$tmp/shot.png" 60x16+1255+444 D6DAE2 || fail "the summary does not show jump's pin"
has_colour "$tmp/shot.png" 60x16+1255+444 C98A3C && fail "jump's pin is amber"
has_colour "$tmp/shot.png" 60x16+1255+348 C98A3C || fail "the summary does not mark left as having no pin"
xdotool mousemove $(at 160 200) click 1
xdotool key ctrl+s
settle
grep -E '"gpioS3": ?12' "$project/Scenes/Game.json" >/dev/null || fail "Game.json does not hold jump's pin"
echo "PASS"
