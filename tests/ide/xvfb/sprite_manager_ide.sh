#!/usr/bin/env bash
# The Sprite Manager in the real KivoIDE under Xvfb, on a copy of the hopper
# example: View > Sprites, hero.spr opened from the explorer, the dock floated
# and made screen-sized, "Hero" typed as its actor. The picture
# (sprite-manager-ide.png) shows the options column, the sheet with the actor
# bar above it, the inspector column and the status pane across the bottom;
# the status pane's and the inspector's colours are checked where they lie.
# Usage: sprite_manager_ide.sh KIVOIDE EXAMPLE_PROJECT OUT_DIR
set -euo pipefail
ide=$1 example=$2 out=$3
screen=1366x860x24
source "$(dirname "$0")/ide_session.sh"

project=$tmp/hopper
cp -r "$example" "$project"
open_project "$project/hopper.kpr"
click 460 55                       # View > Sprites
click 10 393                       # the Sprites folder opens
xdotool mousemove 113 419 click 1 sleep 0.1 click 1   # hero.spr
settle
click 1258 127                     # float the dock
w=$(window '^Sprite Manager$') || fail "no Sprite Manager window"
xdotool windowmove "$w" 0 0 windowsize "$w" 1366 860
settle
click 1180 301                     # the actor box
xdotool type --delay 20 'Hero'
settle
import -window root "$tmp/shot.png"
cp "$tmp/shot.png" "$out/sprite-manager-ide.png"
# The status pane (RGB 30, 32, 39) runs along the bottom, the inspector
# (RGB 38, 41, 49) down the right.
[[ $(pixel "$tmp/shot.png" 900,852) == 1E2027 ]] || fail "no status pane at the bottom: $(pixel "$tmp/shot.png" 900,852)"
[[ $(pixel "$tmp/shot.png" 1340,380) == 262931 ]] || fail "no inspector at the right: $(pixel "$tmp/shot.png" 1340,380)"
grep -q '"actor":"Hero"' "$project/Sprites/hero.spr" && fail "the actor was saved unasked"
echo "PASS"
