#!/usr/bin/env bash
# Meadow as a newcomer meets it, in the real KivoIDE on Xvfb: picked from the
# project wizard's examples, built and started with Run, played with the keys
# by xdotool in real time: RIGHT held, the coins taken, a life lost to the
# slime, the slime jumped after the meadow starts again (once more after
# every restart), the goal reached and the cave entered. The game's printed
# lines come back in the Output window; meadow-ide-meadow.png and
# meadow-ide-cave.png are left in OUT.
# Usage: meadow_ide.sh KIVOIDE OUT
set -euo pipefail
ide=$(realpath "$1") out=$(realpath -m "$2")
source "$(dirname "$0")/ide_session.sh"
rm -f "$out"/meadow-ide-*.png
unset SDL_VIDEODRIVER KIVO_FRAME_STEP_MS KIVO_FRAME_GATE
export SDL_AUDIODRIVER=dummy ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
log=$tmp/log.txt
project=$HOME/Documents/KivoProjects/mymeadow
click_in() {  # window x y [count]
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click --repeat "${4:-1}" --delay 80 1
}
printed() { grep -E '^  (room|score) ' "$log" | sed 's/^  //' || true; }

# Without a project KivoIDE starts with its wizard.
: >"$log"
"$ide" >>"$tmp/ide.log" 2>&1 &
pids+=($!)
wizard=$(window '^Project Wizard$' 400) || fail "no wizard"
main=$(window '^KIVO IDE' 400) || fail "no main window"
settle
# The examples are listed by folder name: hello, hopper, meadow.
click_in "$wizard" 700 300 2
name=$(window '^Create Project from Example$' 100) || fail "the double-click asked for no name"
xdotool windowfocus --sync "$name" 2>/dev/null || true
xdotool key ctrl+a
xdotool type --delay 20 mymeadow
xdotool key Return
in_log "Project opened: $project" 300 || fail "the example did not open as mymeadow"
[[ -f $project/mymeadow.kpr && -f $project/Scenes/Meadow.scn ]] || fail "the wizard did not copy Meadow"

click_in "$main" 99 11   # Build
settle
click_in "$main" 312 55  # Run
game=$(program_window) || fail "Run opened no game window"
in_log "  room Meadow" 300 || fail "the game did not print its first room"
xdotool windowfocus --sync "$game"
sleep 0.3
xdotool keydown Right
sleep 0.6
import -window root "$out/meadow-ide-meadow.png"
# The meadow starts again after each life lost: the slime is jumped then.
restarts=1
for _ in $(seq 600); do
  n=$(printed | grep -c '^room Meadow' || true)
  if (( n > restarts )); then
    restarts=$n
    sleep 0.85
    xdotool keydown Up
    sleep 0.1
    xdotool keyup Up
  fi
  printed | grep -q '^room Cave' && break
  sleep 0.05
done
printed | grep -q '^room Cave' || fail "the goal was never reached: $(printed | tr '\n' ';')"
sleep 0.6
import -window root "$out/meadow-ide-cave.png"
xdotool keyup Right
printed | grep -q '^score 10 lives 3$' || fail "no coin was counted: $(printed | tr '\n' ';')"
printed | grep -q 'lives 2$' || fail "no life was lost: $(printed | tr '\n' ';')"
tap_key "$game" Escape
for _ in $(seq 100); do xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 && fail "ESC left the game's window open"
printed
echo "ok"
