#!/usr/bin/env bash
# KivoIDE on a laptop's screen (1366 x 768) under Xvfb, on a copy of the
# hopper example with a room added: the Scene Editor with the room, the Music
# Editor and the Tilemap Editor, each opened from the explorer in the default
# layout, the main window inside the screen after each; in the room an object
# with behaviours selected and the room's rules (screenshots
# laptop-scene-editor.png, laptop-scene-object.png, laptop-scene-rules.png,
# laptop-music-editor.png, laptop-tilemap-editor.png, beside the committed
# references here).
# Usage: laptop_screen.sh KIVOIDE EXAMPLE_PROJECT ROOM_FILE OUT_DIR
set -euo pipefail
ide=$1 example=$2 room=$3 out=$4
screen=1366x768x24
source "$(dirname "$0")/ide_session.sh"

source "$(dirname "$0")/laptop_project.sh"
project=$tmp/project
laptop_project "$example" "$room" "$project"
# The room gets a hero that shows the score and patrols, and two rules.
python3 - "$project/Scenes/Level.scn" <<'EOF'
import json, sys
path = sys.argv[1]
room = json.load(open(path))
hero = {"id": 1, "kind": "sprite", "name": "Hero", "tag": "player", "resourceNodeID": 17, "x": 100, "y": 80,
        "w": 16, "h": 16, "visible": True,
        "components": [
            {"kind": "showvar", "enabled": True,
             "values": {"variable": "score", "label": "Score:", "color": "yellow", "screen": "true"}},
            {"kind": "patrol", "enabled": True, "values": {}}]}
for layer in room["layers"]:
    if layer["name"] == "Objects":
        layer["elements"] = [hero]
room["variables"] = [{"name": "score", "type": "int", "value": "0"}]
room["events"] = [
    {"kind": "collide", "enabled": True, "values": {"taga": "player", "tagb": "coin", "cooldown": "0.5"},
     "actions": [{"kind": "setvar", "values": {"variable": "score", "op": "add", "value": "10"}},
                 {"kind": "destroy", "values": {"target": "other"}}]},
    {"kind": "start", "enabled": True, "values": {},
     "actions": [{"kind": "setvar", "values": {"variable": "score", "op": "set", "value": "0"}}]}]
json.dump(room, open(path, "w"))
EOF

inside() {  # what was opened
  eval "$(xdotool getwindowgeometry --shell "$main")"
  [[ $X -ge 0 && $Y -ge 0 && $((X + WIDTH)) -le 1366 && $((Y + HEIGHT)) -le 768 ]] ||
    fail "after $1 the main window (${WIDTH}x${HEIGHT} at $X,$Y) leaves the 1366x768 screen"
}
# The explorer's rows, 26 pixels apart from the project's first folder (Code)
# at y = 341: its folders opened by their arrows, documents by a double-click.
row_y() { echo $((341 + $1 * 26)); }
expand() { click 10 "$(row_y "$1")"; }
open_row() {  # row, what
  xdotool mousemove 100 "$(row_y "$1")" click --repeat 2 --delay 80 1
  sleep 1.5
  inside "$2"
}

open_project "$project/hopper.kpr"
inside "the start"
# Bottom up, so that an opened folder moves none of the rows still to come.
expand 5                                     # Scenes
open_row 6 "the room"
import -window root "$out/laptop-scene-editor.png"
click 480 314                                # the hero, in the room's tree
for _ in 1 2 3 4 5 6 7 8; do click 1200 420 5; done  # the inspector down to its behaviours
import -window root "$out/laptop-scene-object.png"
click 1055 151                               # Logic
window '^Room logic' >/dev/null || fail "the room's rules did not open"
import -window root "$out/laptop-scene-rules.png"
click 1081 156                               # its Close
expand 4                                     # Music
open_row 5 "theme.kms"
import -window root "$out/laptop-music-editor.png"
expand 3                                     # Maps
open_row 4 "level.map"
import -window root "$out/laptop-tilemap-editor.png"
echo ok
