#!/usr/bin/env bash
# The tile-map and image editors on a real X server (Xvfb), on a copy of the
# hopper example. The map: level.map opens with its tileset, a palette tile
# is picked, a brush stroke is dragged, a bucket fill is undone with Ctrl+Z,
# Ctrl+wheel zooms, Save writes the stroke's cells and nothing else. The
# image: tiles.png opens, a pencil stroke, a fill and a selection moved with
# the arrow keys, Save writes the new pixels. One screenshot of each window
# (tilemap-editor.png, image-editor.png), a painted cell's and a pencil
# pixel's colour checked in them.
# Usage: map_image_editors.sh HOST EXAMPLE_PROJECT OUT_DIR
set -euo pipefail
host=$1 example=$2 out=$3
screen=2100x1100x24
source "$(dirname "$0")/x_session.sh"
fail_details() { [[ -f $tmp/host.log ]] && tail -n 30 "$tmp/host.log"; true; }
field() { sed -n "s/^$1 //p" "$tmp/status"; }
wait_field() {  # name value
  for _ in $(seq 100); do
    [[ $(field "$1") == "$2" ]] && return 0
    sleep 0.05
  done
  fail "$1 is $(field "$1"), not $2"
}
click() { xdotool mousemove --sync $1 click 1; }
cellxy() {  # x y: the screen point of a map cell's centre
  read -r x0 y0 <<<"$(field cell00)"
  read -r cw ch <<<"$(field cell)"
  echo "$((x0 + $1 * cw)) $((y0 + $2 * ch))"
}
pixelxy() {  # x y: the screen point of an image pixel's centre
  read -r x0 y0 <<<"$(field pixel00)"
  z=$(field zoom)
  python3 -c "print(int($x0 + $1 * $z), int($y0 + $2 * $z))"
}

cp -r "$example" "$tmp/project"
cp "$tmp/project/Maps/level.map" "$tmp/level.orig"
"$host" "$tmp/project/hopper.kpr" "$tmp/status" >"$tmp/host.log" 2>&1 &
pids+=($!)
mapwin=$(window '^Tilemap Editor - level.map$') || fail "no tile map window"
imgwin=$(window '^Image Editor$') || fail "no image editor window"
for _ in $(seq 100); do [[ -s $tmp/status ]] && break; sleep 0.05; done
settle
[[ $(field tiles) -gt 0 ]] || fail "the map shows no tileset ($(field tiles) tiles)"

# A palette tile, a brush stroke over row 2 from column 2 to 6.
click "$(field palette1)"
wait_field selected 1
click "$(field brush)"
xdotool mousemove --sync $(cellxy 2 2) mousedown 1
for c in 3 4 5 6; do xdotool mousemove --sync $(cellxy $c 2); sleep 0.05; done
xdotool mouseup 1
wait_field map "Tilemap Editor - level.map *"
# A bucket fill, undone by Ctrl+Z.
click "$(field bucket)"
undos=$(field undos)
click "$(cellxy 10 1)"
wait_field undos $((undos + 1))
xdotool key --clearmodifiers ctrl+z
wait_field undos "$undos"
# Ctrl+wheel over the map zooms in.
read -r cw0 _ <<<"$(field cell)"
xdotool mousemove --sync $(cellxy 8 8) keydown ctrl click 4 keyup ctrl
for _ in $(seq 100); do read -r cw _ <<<"$(field cell)"; (( cw > cw0 )) && break; sleep 0.05; done
(( cw > cw0 )) || fail "Ctrl+wheel did not zoom the map"
settle
import -window "$mapwin" "$out/tilemap-editor.png"
read -r px py <<<"$(cellxy 4 2)"
read -r wx wy <<<"$(xdotool getwindowgeometry "$mapwin" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
painted=$(convert "$out/tilemap-editor.png" -format "%[pixel:p{$((px - wx)),$((py - wy))}]" info:)
tile1=$(convert "$tmp/project/Images/tiles.png" -alpha off -format "%[pixel:p{24,8}]" info:)
[[ $painted == "$tile1" ]] || fail "the painted cell shows $painted, tile 1 is $tile1"
click "$(field mapsave)"
wait_field map "Tilemap Editor - level.map"
python3 - "$tmp/level.orig" "$tmp/project/Maps/level.map" <<'PY' || fail "the saved map is not the original with the stroke"
import json, sys
old, new = (json.load(open(p)) for p in sys.argv[1:3])
expected = dict(old)
expected["tiles"] = list(old["tiles"])
for c in range(2, 7):
    expected["tiles"][c + 2 * old["mapWidth"]] = 1
sys.exit(0 if new == expected else 1)
PY

# The image: a pencil stroke, a fill, a selection moved right by two.
xdotool windowactivate --sync "$imgwin" 2>/dev/null || true
click "$(field pencil)"
xdotool mousemove --sync $(pixelxy 1 1) mousedown 1
for x in 2 3 4 5; do xdotool mousemove --sync $(pixelxy $x 1); sleep 0.05; done
xdotool mouseup 1
click "$(field fill)"
click "$(pixelxy 100 8)"
click "$(field select)"
xdotool mousemove --sync $(pixelxy 40 4) mousedown 1 mousemove --sync $(pixelxy 44 8) mouseup 1
xdotool mousemove --sync $(pixelxy 60 12)
xdotool windowfocus --sync "$imgwin" 2>/dev/null || true
xdotool key --clearmodifiers Right Right
wait_field floating 1
settle
import -window "$imgwin" "$out/image-editor.png"
read -r px py <<<"$(pixelxy 3 1)"
read -r wx wy <<<"$(xdotool getwindowgeometry "$imgwin" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
pencil=$(convert "$out/image-editor.png" -format "%[pixel:p{$((px - wx)),$((py - wy))}]" info:)
# Pure black is shown as the game will draw it, transparent over the
# checkerboard (a neutral grey); the saved picture's black is checked below.
grey() { [[ $1 =~ ^srgb\(([0-9]+),([0-9]+),([0-9]+)\)$ ]] && [[ ${BASH_REMATCH[1]} == "${BASH_REMATCH[2]}" && ${BASH_REMATCH[2]} == "${BASH_REMATCH[3]}" ]]; }
[[ $pencil == "srgb(0,0,0)" || $pencil == "black" ]] || grey "$pencil" || fail "the pencil pixel shows $pencil"
before=$(convert "$tmp/project/Images/tiles.png" -alpha off -format "%[pixel:p{42,6}]" info:)
click "$(field imagesave)"
for _ in $(seq 100); do [[ $(field image) == "tiles.png" ]] && break; sleep 0.05; done
[[ $(field image) == "tiles.png" ]] || fail "the image is $(field image) after Save"
saved=$tmp/project/Images/tiles.png
for p in "3,1" "100,8"; do
  v=$(convert "$saved" -alpha off -format "%[pixel:p{$p}]" info:)
  [[ $v == "srgb(0,0,0)" || $v == "black" ]] || fail "pixel $p of the saved picture is $v"
done
[[ $(convert "$saved" -alpha off -format "%[pixel:p{44,6}]" info:) == "$before" ]] || fail "the selection did not move"
echo "OK"
