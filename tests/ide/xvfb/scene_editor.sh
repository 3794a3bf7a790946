#!/usr/bin/env bash
# The Scene Editor in the real KivoIDE under Xvfb, on a copy of a project
# with two rooms: both double-clicked in the explorer (two tabs); in Level's
# creation-code dialog a line that prints and one with an error get the
# squiggle and "Line 2: ..." (scene-code-dialog.png); Ctrl+Z takes the bad
# line back; Play runs the room in KivoVM, whose window shows the room's
# background (scene-play.png); Esc ends it; the line broken again, Play lists
# "Play did not compile. Creation code, line 2: ..." first in the Problems
# window (scene-problems.png), whose double click opens the creation code;
# quitting with an unsaved room and answering Cancel keeps the IDE.
# Usage: scene_editor.sh KIVOIDE CLOSE_REQUEST FIXTURE_PROJECT OUT_DIR
set -euo pipefail
ide=$1 close_request=$2 fixture=$3 out=$4
source "$(dirname "$0")/ide_session.sh"

project=$tmp/scenes
cp -r "$fixture" "$project"
shot() { settle; import -window root "$tmp/shot.png"; }
wait_gone() { for _ in $(seq 100); do window "$1" 1 >/dev/null || return 0; sleep 0.1; done; return 1; }

open_project "$project/scenes.kpr"
open_first_file 471                                 # Scenes/Level.scn
xdotool mousemove 100 523 click --repeat 2 --delay 80 1   # Cave.scn
settle
shot
click 626 178                                       # the Level tab, right of the scene tree
click 1090 608                                      # Creation code, below the side panel
code=$(window '^Creation code - Level$') || fail "no creation-code dialog"
xdotool windowactivate --sync "$code" 2>/dev/null || true
settle
xdotool type --delay 20 'println("the room is up")'
xdotool key Return
xdotool type --delay 20 'var = ;'
# The check runs 500 ms after typing.
eval "$(xdotool getwindowgeometry --shell "$code")"
shot_until has_colour "$tmp/shot.png" "${WIDTH}x${HEIGHT}+$X+$Y" E07A72 || fail "no error colour on the help line"
cp "$tmp/shot.png" "$out/scene-code-dialog.png"
xdotool key ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z
settle
xdotool key ctrl+a
xdotool type --delay 20 'println("the room is up")'
click $((X + WIDTH - 50)) $((Y + HEIGHT - 25))      # Close: keeps the text
wait_gone '^Creation code - Level$' || fail "Close left the dialog open"

log_mark
click 1064 151                                      # Play
game=$(program_window) || fail "Play opened no program window"
grep -F 'println("the room is up")' "$project/Code/Level.gen.kvo" >/dev/null || fail "the room was not saved with its code"
eval "$(xdotool getwindowgeometry --shell "$game")"
shot_until has_colour "$tmp/shot.png" "${WIDTH}x${HEIGHT}+$X+$Y" FF3333 ||
  fail "the program's window does not show the room's background"
cp "$tmp/shot.png" "$out/scene-play.png"
xdotool windowactivate --sync "$game" 2>/dev/null || true
tap_key "$game" Escape
for _ in $(seq 100); do xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 && fail "Esc did not end the preview"
settle

click 1090 608                                      # Creation code again
code=$(window '^Creation code - Level$') || fail "no creation-code dialog the second time"
xdotool windowactivate --sync "$code" 2>/dev/null || true
xdotool key ctrl+End Return
xdotool type --delay 20 'var = ;'
eval "$(xdotool getwindowgeometry --shell "$code")"
click $((X + WIDTH - 50)) $((Y + HEIGHT - 25))
wait_gone '^Creation code - Level$' || fail "Close left the dialog open"
click 1064 151                                      # Play
problems=$(window '^Problems - Level$' 300) || fail "a failed Play showed no Problems window"
settle
shot
cp "$tmp/shot.png" "$out/scene-problems.png"
xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 && fail "a build that failed ran a program"
eval "$(xdotool getwindowgeometry --shell "$problems")"
xdotool mousemove $((X + 120)) $((Y + 50)) click --repeat 2 --delay 80 1   # the first row
code=$(window '^Creation code - Level$') || fail "the double click opened no code"
settle

# An unsaved room: the quit asks, and Cancel keeps the IDE.
xdotool type --delay 20 ' '
eval "$(xdotool getwindowgeometry --shell "$code")"
click $((X + WIDTH - 50)) $((Y + HEIGHT - 25))
"$close_request" "$main" || fail "the close request could not be sent"
question=$(window '^Scene Editor$' 100) || fail "quitting with an unsaved room asked nothing"
xdotool windowactivate --sync "$question" 2>/dev/null || true
xdotool key Escape
settle
kill -0 "$ide_pid" 2>/dev/null || fail "Cancel did not keep the IDE"
window '^KIVO IDE' 20 >/dev/null || fail "Cancel did not keep the main window"
echo "PASS"
