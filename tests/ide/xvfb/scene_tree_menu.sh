#!/usr/bin/env bash
# The scene tree's right-click menu in the real KivoIDE under Xvfb, on a copy
# of a project with one room (sprites "player" and "coin" on "Objects"): the
# rows show the sprites' own pictures; a right click on "player" opens the
# menu with Rename, Duplicate, Delete, "Bring forward" and "Send backward"
# (scene-tree-menu.png); Duplicate adds player2 and Ctrl+Z takes it back; a
# right click on the layer row names the order items for the layer; Rename
# puts the caret in the layer's name box, where typing renames it.
# Usage: scene_tree_menu.sh KIVOIDE FIXTURE_PROJECT OUT_DIR
set -euo pipefail
ide=$1 fixture=$2 out=$3
source "$(dirname "$0")/ide_session.sh"

project=$tmp/inspect
cp -r "$fixture" "$project"
scene=$project/Scenes/Level.scn
shot() { settle; import -window root "$tmp/shot.png"; }
# The menu: the one popup window on the screen, found by its name.
menu_window() {
  for _ in $(seq 50); do
    local w
    w=$(xdotool search --onlyvisible --name '^pmTree$|^KivoIDE$' 2>/dev/null | tail -1 || true)
    [[ -n $w ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

open_project "$project/inspect.kpr"
open_first_file 471                                 # Scenes/Level.scn
# The scene tree's rows below the room panel's head (its add-layer buttons on
# two rows): the layer's, then its objects' (N from 0), 24 pixels apart.
layer_y=282
object_y() { echo $((314 + 24 * $1)); }
shot
[[ $(pixel "$tmp/shot.png" 450,$(object_y 0)) == 22DD44 ]] || fail "the player's row does not show its green sprite"
[[ $(pixel "$tmp/shot.png" 450,$(object_y 1)) == FFCC00 ]] || fail "the coin's row does not show its gold sprite"

# 1. The menu on "player": Duplicate is one step, and Ctrl+Z takes it back.
click 485 "$(object_y 0)" 3
shot
cp "$tmp/shot.png" "$out/scene-tree-menu.png"
xdotool key Down Down Return                        # Rename, then Duplicate
settle
xdotool key ctrl+s
for _ in $(seq 50); do grep -F '"player2"' "$scene" >/dev/null 2>&1 && break; sleep 0.1; done
grep -F '"player2"' "$scene" >/dev/null || fail "Duplicate from the menu made no player2"
click 630 220                                       # the canvas beside the room: its keys
xdotool key ctrl+z ctrl+s
settle
grep -F '"player2"' "$scene" >/dev/null && fail "Ctrl+Z did not take the copy back"

# 2. The menu on the layer row: Rename puts the caret in the layer's name box.
click 470 "$layer_y" 3
shot
cp "$tmp/shot.png" "$out/scene-tree-menu-layer.png"
xdotool key Down Return                             # Rename
settle
xdotool type --delay 30 Actors
xdotool key Return ctrl+s
for _ in $(seq 50); do grep -F '"Actors"' "$scene" >/dev/null 2>&1 && break; sleep 0.1; done
grep -F '"Actors"' "$scene" >/dev/null || fail "Rename from the menu did not rename the layer"
echo "PASS"
