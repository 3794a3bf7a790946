#!/usr/bin/env bash
# KivoIDE ends when its main window closes with the Scene Editor's "States"
# and "Room logic" dialogs open: the editor hides them as it closes, so no
# window is left on screen and the process ends.
# Usage: scene_dialogs_close.sh KIVOIDE CLOSE_REQUEST FIXTURE_PROJECT OUT_DIR
set -euo pipefail
ide=$1 close_request=$2 fixture=$3 out=$4
source "$(dirname "$0")/ide_session.sh"

project=$tmp/inspect
cp -r "$fixture" "$project"
open_project "$project/inspect.kpr"
open_first_file 471                                 # Scenes/Level.scn
click 485 314                                       # "player" in the scene tree
# The inspector scrolled to its end: "Edit states..." in the STATES section.
xdotool mousemove 1180 450
for _ in $(seq 15); do xdotool click 5; done
settle
click 1263 256
states=$(window '^States - player') || fail "no States dialog"
# Out of the way of the editor's bar (no window manager places it).
xdotool windowmove "$states" 300 700
settle
click 1027 151                                      # Logic
window '^Room logic - Level' >/dev/null || fail "no Room logic dialog"
import -window root "$out/scene-dialogs-open.png"
"$close_request" "$main" || fail "the close request could not be sent"
for _ in $(seq 200); do kill -0 "$ide_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$ide_pid" 2>/dev/null; then
  fail "KivoIDE runs on after its main window closed; shown: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' ' ')"
fi
echo "PASS"
