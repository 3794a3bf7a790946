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
ide=$1 out=$2
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
rm -f "$out"/meadow-ide-*.png
tmp=$(mktemp -d)
pids=()
source "$(dirname "$0")/end_processes.sh"
cleanup() {
  end_processes "${pids[@]}"
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [[ -f $tmp/ide.log ]] && { echo "--- KivoIDE" >&2; tail -n 30 "$tmp/ide.log" >&2; }
  [[ -f $tmp/log.txt ]] && { echo "--- the log" >&2; tail -n 30 "$tmp/log.txt" >&2; }
  exit 1
}

Xvfb -displayfd 3 -screen 0 1366x860x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $tmp/display ]] && break; sleep 0.05; done
[[ -s $tmp/display ]] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$tmp/display")"
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_CONFIG_HOME=$tmp/home/.config
export XDG_CACHE_HOME=$tmp/home/.cache XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM SDL_VIDEODRIVER KIVO_FRAME_STEP_MS KIVO_FRAME_GATE
export SDL_AUDIODRIVER=dummy KIVO_UPDATE_URL=$tmp/no-version.json
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
log=$tmp/log.txt
export KIVO_LOG_COPY=$log
project=$HOME/Documents/KivoProjects/mymeadow

window() {
  for _ in $(seq "${2:-200}"); do
    local w
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [[ -n $w ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
in_log() {
  for _ in $(seq "${2:-600}"); do
    [[ -f $log ]] && grep -qF -- "$1" "$log" && return 0
    sleep 0.1
  done
  return 1
}
click_in() {  # window x y [count]
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click --repeat "${4:-1}" --delay 80 1
}
printed() { grep -E '^  (room|score) ' "$log" | sed 's/^  //' || true; }

KIVO_SPLASH_MS=500 "$ide" >"$tmp/ide.log" 2>&1 &
pids+=($!)
wizard=$(window '^Project Wizard$') || fail "no wizard"
main=$(window '^KIVO IDE') || fail "no main window"
sleep 0.5
# The examples are listed by folder name: hello, hopper, meadow.
click_in "$wizard" 700 300 2
name=$(window '^Create Project from Example$' 50) || fail "the double-click asked for no name"
xdotool windowfocus --sync "$name" 2>/dev/null || true
xdotool key ctrl+a
xdotool type --delay 20 mymeadow
xdotool key Return
in_log "Project opened: $project" || fail "the example did not open as mymeadow"
[[ -f $project/mymeadow.kpr && -f $project/Scenes/Meadow.scn ]] || fail "the wizard did not copy Meadow"

click_in "$main" 99 11   # Build
sleep 0.3
click_in "$main" 312 55  # Run
game=""
for _ in $(seq 600); do
  game=$(xdotool search --onlyvisible --class KivoVM 2>/dev/null | head -1 || true)
  [[ -n $game ]] && break
  sleep 0.1
done
[[ -n $game ]] || fail "Run opened no game window"
in_log "  room Meadow" || fail "the game did not print its first room"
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
# Held a fifth of a second, as a hand does: the game reads it once a frame.
xdotool windowfocus --sync "$game" 2>/dev/null || true
xdotool keydown Escape
sleep 0.2
xdotool keyup Escape
for _ in $(seq 100); do xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 && fail "ESC left the game's window open"
printed
echo "ok"
