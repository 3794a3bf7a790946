#!/usr/bin/env bash
# The scene tree, the inspector and the rules dialog in the real KivoIDE
# under Xvfb, on a copy of a project with one room (a sprite "player", a
# sprite "coin" tagged "gold") and main.kvo: "player" clicked in the tree is
# outlined on the canvas and named in the inspector; a new X typed moves it;
# Linear motion added through the picker with vx 60 (scene-inspector.png);
# Room logic gets "When the room starts" -> "Destroy" every object with tag
# "gold" (scene-rules.png); Ctrl+G writes the generated room; Ctrl+Z takes
# the tag out of the action and Ctrl+Y puts it back, as the dialog shows;
# Play shows the player at its new x, no coin, and the player moving right
# (scene-inspect-play.png); a name typed without Enter is saved when the IDE
# is closed with Yes.
# Usage: scene_inspect.sh KIVOIDE CLOSE_REQUEST FIXTURE_PROJECT OUT_DIR
set -euo pipefail
ide=$1 close_request=$2 fixture=$3 out=$4
source "$(dirname "$0")/ide_session.sh"

project=$tmp/inspect
cp -r "$fixture" "$project"
# Play's game runs at most 30 frames a second and each frame lasts 4 ms on
# its clock: the player moves 0.24 px a frame, at most 7.2 px a second, so a
# picture taken late on a loaded machine still finds it in the room.
echo '{"version": 1, "variables": [], "fps": 30}' >"$project/Scenes/Game.json"
export KIVO_FRAME_STEP_MS=4
scene=$project/Scenes/Level.scn
generated=$project/Code/Level.gen.kvo
shot() { settle; import -window root "$tmp/shot.png"; }
wait_gone() { for _ in $(seq 100); do window "$1" 1 >/dev/null || return 0; sleep 0.1; done; return 1; }
# Room pixels to the screen at 100 %: (ox, oy) is room (0, 0), found on the
# first picture.
ox=0 oy=0
at() { echo $((ox + $1)) $((oy + $2)); }
room_pixel() { pixel "$tmp/shot.png" "$((ox + $1)),$((oy + $2))"; }
# How many pixels of a box are light (text on the dark panels).
light_pixels() {  # picture WxH+X+Y
  convert "$1" -crop "$2" +repage -colorspace gray -threshold 60% -format "%[fx:int(mean*w*h+0.5)]" info:
}
# The leftmost column of a colour inside a box, or nothing.
left_of() {  # picture WxH+X+Y RRGGBB
  has_colour "$1" "$2" "$3" || return 0
  convert "$1" -crop "$2" +repage -fill black +opaque "#$3" -trim -format "%X" info: | tr -d +
}

open_project "$project/inspect.kpr"
open_first_file 471                                 # Scenes/Level.scn
# The Output dock made small, so the canvas shows the room's top 200 px.
xdotool mousemove 700 538 mousedown 1
for y in 560 620 700 780 800; do xdotool mousemove 700 $y; sleep 0.05; done
xdotool mouseup 1
settle
click 1040 211                                      # fold LAYER: INSTANCE comes first
shot
read -r rx ry <<<"$(convert "$tmp/shot.png" -crop 400x260+600+190 +repage -fill black +opaque "#FF3333" -trim -format "%X %Y" info:)"
ox=$((600 + rx - 1)) oy=$((190 + ry - 1))
[[ $(room_pixel 100 180) == FF3333 ]] || fail "the room is not on the canvas"
[[ $(room_pixel 30 90) == 22DD44 ]] || fail "the player is not on the canvas"
has_colour "$tmp/shot.png" "40x40+$((ox + 20))+$((oy + 80))" FFD700 && fail "the player is outlined before it is picked"

# 1. "player" in the tree: outlined on the canvas, named in the inspector.
# Its row is the first below the layer's, under the room panel's two-row head.
player_y=314
click 485 $player_y
shot
has_colour "$tmp/shot.png" "40x40+$((ox + 20))+$((oy + 80))" FFD700 || fail "the picked player is not outlined"
(($(light_pixels "$tmp/shot.png" 150x20+1140+282) > 20)) || fail "the name box does not show the player's name"

# 2. A new X and Enter: the sprite moves on the canvas.
xdotool mousemove 1170 348 click --repeat 3 --delay 50 1
xdotool key ctrl+a
xdotool type --delay 30 120
xdotool key Return
shot
[[ $(room_pixel 110 90) == 22DD44 ]] || fail "the player is not at its typed x"
[[ $(room_pixel 30 90) == 22DD44 ]] && fail "the player is still at its old x"

# 3. "+ Add behaviour...", "lin", Enter, vx 60 in its grid.
xdotool mousemove 1160 450
for _ in $(seq 20); do xdotool click 4; done       # the panel's head
for _ in $(seq 6); do xdotool click 5; done        # then six steps down
settle
click 1092 498
picker=$(window '^Add behaviour') || fail "no behaviour picker"
xdotool type --delay 40 lin
xdotool key Return
wait_gone '^Add behaviour' || fail "Enter left the picker open"
settle
xdotool mousemove 1160 450 click 5 click 5         # the new block's grid in view
settle
xdotool mousemove 1210 402 click --repeat 2 --delay 80 1   # Speed X
settle
xdotool key ctrl+a
xdotool type --delay 40 60
xdotool key Return
shot
cp "$tmp/shot.png" "$out/scene-inspector.png"
has_colour "$tmp/shot.png" "60x6+$((ox + 145))+$((oy + 97))" FFD060 || fail "the canvas sketches no motion to the right"

# 4. Room logic: "When the room starts" -> "Destroy" every object with tag "gold".
click 1172 182                                      # the Room page
xdotool mousemove 1160 450
for _ in $(seq 30); do xdotool click 5; done       # the page's foot
sleep 0.3
click 1088 273                                      # Room logic...
logic=$(window '^Room logic - Level') || fail "no rules dialog"
eval "$(xdotool getwindowgeometry --shell "$logic")"
lx=$X ly=$Y
click $((lx + 44)) $((ly + 41))                     # + Rule...
window '^Add rule' >/dev/null || fail "no rule picker"
xdotool type --delay 40 "room starts"
xdotool key Return
wait_gone '^Add rule' || fail "Enter left the rule picker open"
click $((lx + 124)) $((ly + 41))                    # + Action...
window '^Add action' >/dev/null || fail "no action picker"
xdotool type --delay 40 destroy
xdotool key Return
wait_gone '^Add action' || fail "Enter left the action picker open"
settle
# A double-click opens a cell: the field's hint shown by its first click
# moves no row.
xdotool mousemove $((lx + 700)) $((ly + 264)) click --repeat 2 --delay 80 1   # What
settle
xdotool key alt+Down                                # its pick list
settle
xdotool key Up Up Down Down Return                  # every object with tag
settle
xdotool mousemove $((lx + 700)) $((ly + 294)) click --repeat 2 --delay 80 1   # Tag
settle
xdotool key ctrl+a
xdotool type --delay 40 gold
xdotool key Return
shot
cp "$tmp/shot.png" "$out/scene-rules.png"
tag_cell=230x24+$((lx + 598))+$((ly + 283))
(($(light_pixels "$tmp/shot.png" "$tag_cell") > 20)) || fail "the dialog shows no tag"

# 5. Ctrl+G in the editor writes the generated room.
click 700 637                                       # the editor's status line
xdotool key ctrl+g
for _ in $(seq 50); do grep -F 'SceneBehLinear(' "$generated" >/dev/null 2>&1 && break; sleep 0.1; done
grep -F 'SceneBehLinear(' "$generated" >/dev/null || fail "the generated room has no Linear motion"
grep -E 'SceneEntity\("player", .*, 120, 100,' "$generated" >/dev/null || fail "the generated room has the player's old x"
grep -F '"gold"' "$generated" >/dev/null || fail "the generated room does not destroy the gold"

# 6. Ctrl+Z takes the tag out of the action, as the dialog shows; Ctrl+Y puts it back.
xdotool key ctrl+z
shot
(($(light_pixels "$tmp/shot.png" "$tag_cell") == 0)) || fail "Undo left the tag in the dialog"
xdotool key ctrl+y
shot
(($(light_pixels "$tmp/shot.png" "$tag_cell") > 20)) || fail "Redo did not bring the tag back into the dialog"
click $((lx + 864)) $((ly + 41))                    # Close
wait_gone '^Room logic' || fail "Close left the rules dialog open"

# 7. Play: the player at its new x, no coin, and later further right.
played=$(date +%s%N)
click 1064 151                                      # Play
game=$(program_window) || fail "Play opened no program window"
grep -E '"tag": ?"gold"' "$scene" >/dev/null || fail "Play did not save the room"
eval "$(xdotool getwindowgeometry --shell "$game")"
box=${WIDTH}x${HEIGHT}+$X+$Y
# The first frame with the player, then later.
first=
for _ in $(seq 100); do
  import -window root "$tmp/play1.png"
  first=$(left_of "$tmp/play1.png" "$box" 20DE41)
  [[ -n $first ]] && break
  sleep 0.1
done
[[ -n $first ]] || fail "the game does not show the player"
# From its typed 104 (24 at its old x) it moves right: never left of it, and
# no further than the time since Play allows, however late the first picture.
ran_ms=$((($(date +%s%N) - played) / 1000000))
((first >= 100 && first <= 120 + 8 * ran_ms / 1000)) ||
  fail "the player starts at x $first, not near its typed 104 ($ran_ms ms after Play)"
# Then until it has gone 30 px further right (4 s of frames at full speed),
# however slowly the frames come.
second=
for _ in $(seq 400); do
  import -window root "$tmp/shot.png"
  second=$(left_of "$tmp/shot.png" "$box" 20DE41)
  [[ -n $second ]] && ((second >= first + 30)) && break
  sleep 0.1
done
cp "$tmp/shot.png" "$out/scene-inspect-play.png"
[[ -n $second ]] || fail "the game does not show the player"
((second >= first + 30)) || fail "the player did not move right ($first, then $second)"
has_colour "$tmp/shot.png" "$box" FFCE00 && fail "the game still shows the gold coin"
# Esc, with the pointer over the game (no window manager: the keyboard
# follows the pointer), held until the game has gone: the game reads the
# keys' state once a frame, and a tap between two frames is never seen.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
for _ in 1 2 3; do
  xdotool keydown Escape
  for _ in $(seq 50); do xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 || break; sleep 0.1; done
  xdotool keyup Escape
  xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 || break
done
xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 && fail "Esc did not end the preview"
settle

# 8. A name typed without Enter, the IDE closed with Yes: the saved room has it.
click 485 $player_y                                 # player: the Object page
click 1075 182
xdotool mousemove 1160 400
for _ in $(seq 20); do xdotool click 4; done       # the panel's head
settle
xdotool mousemove 1220 292 click --repeat 3 --delay 50 1
xdotool key ctrl+a
xdotool type --delay 40 hero
"$close_request" "$main" || fail "the close request could not be sent"
question=$(window '^Scene Editor$' 100) || fail "closing with an unsaved room asked nothing"
eval "$(xdotool getwindowgeometry --shell "$question")"
settle
click $((X + WIDTH - 224)) $((Y + HEIGHT - 24))     # Yes
for _ in $(seq 100); do kill -0 "$ide_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ide_pid" 2>/dev/null && fail "Yes did not close the IDE"
grep -E '"name": ?"hero"' "$scene" >/dev/null || fail "the name typed without Enter was not saved"
grep -E '"name": ?"player"' "$scene" >/dev/null && fail "the saved room still names the player"
echo "PASS"
