#!/usr/bin/env bash
# The sprite editor window on a real X server (Xvfb), on a copy of the hopper
# example: slime.spr opens in a tab; "Cut All" adds the sheet's cells, Ctrl+Z
# takes them back and Ctrl+Y brings them again; Ctrl+wheel zooms; a frame
# dragged in the strip moves, Ctrl+Z puts it back; "Hero" typed as the actor and
# Ctrl+S reach the .spr on disk, and the save writes Code/Actors.gen.kvo. A
# screenshot (sheet, strip, preview with its pivot cross) beside the committed
# sprite-editor.png, with the pivot's orange and the grid's silver pixels checked.
# Usage: sprite_editor.sh SPRITE_HOST EXAMPLE_PROJECT OUT_DIR
set -euo pipefail
host=$1 example=$2 out=$3
source "$(dirname "$0")/x_session.sh"
fail_details() { [[ -f $tmp/host.log ]] && tail -n 30 "$tmp/host.log"; true; }
field() { sed -n "s/^$1 //p" "$tmp/status"; }
wait_field() {  # name value
  for _ in $(seq 100); do
    [[ $(field "$1") == "$2" ]] && return 0
    sleep 0.05
  done
  fail "$1 is '$(field "$1")', not '$2'"
}
click() { xdotool mousemove --sync $1 click 1; }

cp -r "$example" "$tmp/project"
"$host" "$tmp/project/hopper.kpr" 'Sprites\slime.spr' "$tmp/status" >"$tmp/host.log" 2>&1 &
pids+=($!)
window '^Sprite Manager$' >/dev/null || fail "no Sprite Manager window"
for _ in $(seq 100); do [[ -s $tmp/status ]] && break; sleep 0.05; done
wait_field tabs 1
wait_field frames 2
settle

# Cut All in grid mode: slime.png is 16 x 28, one whole 16 x 16 cell, which
# is not one of the two 16 x 14 frames.
click "$(field cutall)"
wait_field frames 3
grep -q "Cut sheet: 1 frame(s) added." "$tmp/host.log" || fail "no Cut All line in the log"
xdotool key --clearmodifiers ctrl+z
wait_field frames 2
xdotool key --clearmodifiers ctrl+y
wait_field frames 3

# Ctrl+wheel over the sheet zooms by steps of 1.2.
zoom=$(field zoom)
xdotool mousemove --sync $(field sheet) keydown ctrl click 4 keyup ctrl
for _ in $(seq 100); do [[ $(field zoom) != "$zoom" ]] && break; sleep 0.05; done
(( $(field zoom) > zoom )) || fail "Ctrl+wheel up did not zoom in: $zoom -> $(field zoom)"

# Dragging the first frame past the last moves it to the end; Ctrl+Z puts it back.
order=$(field order)
read -r x0 y0 <<<"$(field thumb0)"
read -r x2 y2 <<<"$(field thumb2)"
xdotool mousemove --sync "$x0" "$y0" mousedown 1 mousemove --sync $((x0 + 12)) "$y0" \
  mousemove --sync $((x2 + 40)) "$y2" mouseup 1
read -r first rest <<<"$order"
wait_field order "$rest $first"
xdotool key --clearmodifiers ctrl+z
wait_field order "$order"

# The actor label, then Ctrl+S.
click "$(field actorfield)"
xdotool type --delay 20 'Hero'
wait_field actor Hero
xdotool key --clearmodifiers ctrl+s
wait_field modified 0
grep -q '"actor":"Hero"' "$tmp/project/Sprites/slime.spr" || fail "the saved sprite has no actor"
grep -q '"height":16}]}' "$tmp/project/Sprites/slime.spr" || fail "the saved sprite lacks the cut frame"
[[ -f $tmp/project/Code/Actors.gen.kvo ]] || fail "no Code/Actors.gen.kvo"
grep -q 'func ActorHeroLoad()' "$tmp/project/Code/Actors.gen.kvo" || fail "the actors file has no ActorHeroLoad"

# Ctrl+9 fits the sheet in its tab for the picture.
xdotool key --clearmodifiers ctrl+9
settle
import -window root "$out/sprite-editor.png"
# The pivot cross at the centre of the preview's frame is orange.
read -r px py <<<"$(field preview)"
colour=$(convert "$out/sprite-editor.png" -crop "1x1+$((px + 6))+$py" -depth 8 txt:- | tail -n 1)
[[ $colour == *"#FF8000"* ]] || fail "the pivot cross is not orange at $((px + 6)),$py: $colour"
# The grid line under the first row of cells is silver.
read -r gx gy <<<"$(field gridline)"
colour=$(convert "$out/sprite-editor.png" -crop "1x1+$gx+$gy" -depth 8 txt:- | tail -n 1)
[[ $colour == *"#C0C0C0"* ]] || fail "the grid line is not silver at $gx,$gy: $colour"
echo "PASS"
