#!/usr/bin/env bash
# An AI assistant places an object in the room the user watches: the real
# KivoIDE under Xvfb on a copy of the hopper example with the AI connection
# on; the official MCP client and the real kivo-mcp make a room (open in the
# Scene Editor), then place a red block in it; the user clicks the canvas and
# presses Ctrl+Z, and the block is gone. The three screens are compared by
# pixels. Leaves ai-scene-placed.png and ai-scene-undone.png in OUT_DIR.
# Usage: ai_scene.sh KIVOIDE KIVO_MCP EXAMPLES MCP_CLIENT_DIR OUT_DIR
set -euo pipefail
ide=$1 bridge=$2 examples=$3 client=$4 out=$5
source "$(dirname "$0")/ide_session.sh"
source "$(dirname "$0")/ai_session.sh"

project=$(ai_example hopper)
ai_config
open_project "$project/hopper.kpr" 300

ok_call create_scene '{"name":"Level2"}' "Created Scenes/Level2.scn"
ok_call scene_set_settings '{"scene":"Level2","width":160,"height":64,"background":"#102040"}' "Changed the settings of Level2"
settle
import -window root "$tmp/before.png"
room=$(box_of "$tmp/before.png" 102040) || fail "the room is not on the screen"
box_of "$tmp/before.png" FF0000 "$room" >/dev/null && fail "red is on the screen before the block is placed"

ok_call scene_add_object \
  '{"scene":"Level2","kind":"rect","x":32,"y":16,"w":96,"h":32,"color":"#FF0000","filled":true,"name":"block"}' \
  "Placed"
settle
import -window root "$out/ai-scene-placed.png"
block=$(box_of "$out/ai-scene-placed.png" FF0000 "$room") || fail "the placed block is not on the screen"
read -r bw bh bx by <<<"$block"
read -r rw rh rx ry <<<"$room"
(( bx > rx && by > ry && bx + bw < rx + rw && by + bh < ry + rh )) || fail "the block ($block) is not inside the room ($room)"
# Three fifths of the room's width and half its height, whatever the zoom (the selection's
# handles may cover its edges).
(( bw * 5 >= rw * 3 - 12 && bw * 5 <= rw * 3 + 5 && bh * 2 >= rh - 8 && bh * 2 <= rh + 2 )) ||
  fail "the block is ${bw}x${bh} in a room ${rw}x${rh}"

# The user: a click on an empty part of the room, then Ctrl+Z.
click $((rx + rw - 10)) $((ry + rh - 10))
xdotool key ctrl+z
settle
import -window root "$out/ai-scene-undone.png"
box_of "$out/ai-scene-undone.png" FF0000 "$room" >/dev/null && fail "the block is still there after Ctrl+Z"
[[ $(pixel "$out/ai-scene-undone.png" $((bx + bw / 2)),$((by + bh / 2))) == 102040 ]] ||
  fail "the room's background is not where the block was"
[[ $(box_of "$out/ai-scene-undone.png" 102040) == "$room" ]] || fail "the room moved or shrank after the undo"
changed=$(compare -metric AE -crop "${rw}x$rh+$rx+$ry" "$tmp/before.png" "$out/ai-scene-undone.png" null: 2>&1 || true)
[[ $changed == 0 ]] || fail "the room after the undo differs from the room before the call in $changed pixels"
# The AI reads the same: the undo took the block out of the document.
call get_resource '{"name":"Level2","picture":false}' >"$tmp/reply.json" || fail "the client call failed"
grep -F ' block: ' "$tmp/reply.json" >/dev/null && fail "get_resource still describes the block: $(head -c 2000 "$tmp/reply.json")"
# The IDE ends before its X server does.
end_processes "$ide_pid"
echo "PASS"
