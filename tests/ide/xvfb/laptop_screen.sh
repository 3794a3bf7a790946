#!/usr/bin/env bash
# KivoIDE on a laptop's screen (1366 x 768) under Xvfb, on a copy of the
# hopper example with a room added: the Scene Editor with the room, the Music
# Editor and the Tilemap Editor, each opened from the explorer in the default
# layout, the main window inside the screen after each (screenshots
# laptop-scene-editor.png, laptop-music-editor.png, laptop-tilemap-editor.png,
# beside the committed references here).
# Usage: laptop_screen.sh KIVOIDE EXAMPLE_PROJECT ROOM_FILE OUT_DIR
set -euo pipefail
ide=$1 example=$2 room=$3 out=$4
screen=1366x768x24
source "$(dirname "$0")/ide_session.sh"

project=$tmp/project
cp -r "$example" "$project"
mkdir -p "$project/Scenes"
cp "$room" "$project/Scenes/Level.scn"
python3 - "$project/hopper.kpr" <<'EOF'
import json, sys
path = sys.argv[1]
project = json.load(open(path))
for node in project["nodes"]:
    if node["name"] == "Scenes":
        node["children"] = [{"id": 40, "name": "Level.scn", "filename": "Level.scn",
                             "filepathrelative": "Scenes\\Level.scn", "filesize": 0, "nodetype": 7, "metadata": {}}]
json.dump(project, open(path, "w"))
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

start_ide "$project/hopper.kpr"
main=$(window '^KIVO IDE') || fail "no main window"
in_log "Project opened" || fail "the project did not open"
settle
inside "the start"
# Bottom up, so that an opened folder moves none of the rows still to come.
expand 5                                     # Scenes
open_row 6 "the room"
import -window root "$out/laptop-scene-editor.png"
expand 4                                     # Music
open_row 5 "theme.kms"
import -window root "$out/laptop-music-editor.png"
expand 3                                     # Maps
open_row 4 "level.map"
import -window root "$out/laptop-tilemap-editor.png"
echo ok
