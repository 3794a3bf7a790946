#!/usr/bin/env bash
# A new user's first hour with KivoIDE on a real X server (Xvfb), driven only
# by xdotool clicks and keys, with a screenshot at each step:
#  1. the splash, then the wizard;
#  2. a double-click on the hopper example, a name, Enter: the project opens;
#  3. a syntax error put into main.kvo on disk, Compile: the title block,
#     "[ERROR] ..." and "First error: " in the log;
#  4. the error removed, Compile: the program is written, "Output:" shows it;
#  5. Run: the game's window; Stop: "[KIVO program stopped]";
#  6. Ctrl+A then Space in the log: the log keeps its text (the space is
#     added at its end);
#  7. the Output window floated, then Config > Settings > "Save Layout";
#  8. the main window closed by a close request (WM_DELETE_WINDOW);
#  9. a second start: the recent project selected, Enter: it opens, with the
#     Output window floating where it was.
# Besides the pictures it checks the files on disk, the windows' geometry and
# the log's text, through the copy of the log that KIVO_LOG_COPY asks for.
# The screenshots are left in OUT_DIR (first-hour-N.png; the committed ones
# beside this script are for a reviewer to compare).
# Usage: first_hour.sh KIVOIDE CLOSE_REQUEST OUT_DIR
set -euo pipefail
ide=$1 close_request=$2 out=$3
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
rm -f "$out"/first-hour-*.png
tmp=$(mktemp -d)
pids=()
source "$(dirname "$0")/end_processes.sh"
source "$(dirname "$0")/settle.sh"
cleanup() {
  end_processes "${pids[@]}"
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$tmp"/ide*.log; do [[ -f $f ]] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }; done
  [[ -f $tmp/log.txt ]] && { echo "--- the log" >&2; tail -n 20 "$tmp/log.txt" >&2; }
  exit 1
}

source "$(dirname "$0")/x_server.sh"
start_x_server 1366x860x24 reset || fail "Xvfb did not start"
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_CONFIG_HOME=$tmp/home/.config
export XDG_CACHE_HOME=$tmp/home/.cache XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
export KIVO_UPDATE_URL=$tmp/no-version.json
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
log=$tmp/log.txt
export KIVO_LOG_COPY=$log
project=$HOME/Documents/KivoProjects/jumper

# Waits up to $2 tenths of a second (default 200) for a visible window whose
# name matches; prints its id.
window() {
  for _ in $(seq "${2:-200}"); do
    local w
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [[ -n $w ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
# Waits up to 60 s for the log's copy to hold the text.
in_log() {
  for _ in $(seq 600); do
    [[ -f $log ]] && grep -qF -- "$1" "$log" && return 0
    sleep 0.1
  done
  return 1
}
# A window's place and size as X,Y WxH.
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X,$Y ${WIDTH}x$HEIGHT"
}
# A click at x,y inside a window (its top left corner is 0,0).
click_in() {  # window x y [count]
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click --repeat "${4:-1}" --delay 80 1
}
shot() { import -window root "$out/first-hour-$1.png"; }
# The number of colours of a screenshot's rectangle (W H X Y).
colours() { convert "$1" -crop "$2x$3+$4+$5" +repage -format %k info:; }

# 1. The splash, then the wizard over the main window.
start_for_window '^Starting KIVO$' "$tmp/ide1.log" env KIVO_SPLASH_MS=1500 "$ide" || fail "no splash"
ide_pid=${pids[-1]}
shot 1-splash
wizard=$(window '^Project Wizard$') || fail "no wizard after the splash"
main=$(window '^KIVO IDE') || fail "no main window"
settle
shot 1-wizard

# 2. The hopper example, by a double-click on its row, named "jumper".
click_in "$wizard" 700 232 2
name=$(window '^Create Project from Example$' 50) || fail "the double-click asked for no name"
xdotool windowfocus --sync "$name" 2>/dev/null || true
xdotool key ctrl+a
xdotool type --delay 20 jumper
xdotool key Return
for _ in $(seq 300); do [[ -f $project/jumper.kpr ]] && break; sleep 0.1; done
[[ -f $project/jumper.kpr && -f $project/Code/main.kvo ]] || fail "the example made no project"
in_log "Project opened: $project" || fail "the project did not open"
xdotool search --onlyvisible --name '^Project Wizard$' >/dev/null 2>&1 && fail "the wizard stayed open"
settle
shot 2-project
# Nothing compiled yet: the field "Output:" (68..336, 260..277 in the window) is empty.
eval "$(xdotool getwindowgeometry --shell "$main")"
field=$(colours "$out/first-hour-2-project.png" 260 16 $((X + 72)) $((Y + 261)))
(( field <= 2 )) || fail "the Output field shows something before any compile ($field colours)"

# 3. A syntax error on disk, then Compile on the Build tab.
cp "$project/Code/main.kvo" "$tmp/main.kvo"
printf 'var = ;\n' >>"$project/Code/main.kvo"
click_in "$main" 99 11
settle
click_in "$main" 250 55
in_log "First error: " || fail "the failed compile reported no first error"
grep -q '^\[ERROR\] ' "$log" || fail "no [ERROR] line"
# The start line, an empty line, then the title block's rule.
grep -A2 -xF '[COMPILE] === STARTING COMPILATION ===' "$log" | sed -n 2,3p >"$tmp/head.txt"
printf '\n%s\n' "$(printf '_%.0s' $(seq 69))" | cmp -s - "$tmp/head.txt" || fail "no title block after the start line"
settle
shot 3-error

# 4. The error removed: Compile writes the program, and "Output:" shows it.
cp "$tmp/main.kvo" "$project/Code/main.kvo"
click_in "$main" 250 55
for _ in $(seq 600); do
  [[ $(grep -c 'Build completed successfully' "$log" || true) -ge 1 ]] && break
  sleep 0.1
done
grep -q 'Build completed successfully' "$log" || fail "the compile did not succeed"
[[ -f $project/Build/Flash/main.kxr ]] || fail "no Build/Flash/main.kxr"
settle
shot 4-compiled
eval "$(xdotool getwindowgeometry --shell "$main")"
# The field "Output:" holds text now.
field=$(colours "$out/first-hour-4-compiled.png" 260 16 $((X + 72)) $((Y + 261)))
(( field > 2 )) || fail "the Output field shows nothing ($field colours)"

# 5. Run: the game's window; Stop ends it.
click_in "$main" 312 55
game=""
for _ in $(seq 300); do
  game=$(xdotool search --onlyvisible --class KivoVM 2>/dev/null | head -1 || true)
  [[ -n $game ]] && break
  sleep 0.1
done
[[ -n $game ]] || fail "Run opened no program window"
xdotool mousemove 1320 830
drawn=0
for _ in $(seq 50); do
  sleep 0.2
  shot 5-run
  eval "$(xdotool getwindowgeometry --shell "$game")"
  drawn=$(colours "$out/first-hour-5-run.png" "$WIDTH" "$HEIGHT" "$X" "$Y")
  (( drawn >= 8 )) && break
done
(( drawn >= 8 )) || fail "the game's window shows $drawn colours, not a picture"
click_in "$main" 370 55
in_log "[KIVO program stopped]" || fail "Stop was not logged"
for _ in $(seq 100); do xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 && fail "Stop left the program's window open"
settle
shot 5-stopped

# 6. Ctrl+A then Space in the log: all of it stays, the space comes at its end.
cp "$log" "$tmp/before.txt"
click_in "$main" 600 770
xdotool key ctrl+a
xdotool key space
settle
{ cat "$tmp/before.txt"; printf ' '; } | cmp -s - "$log" || fail "the log changed under Ctrl+A, Space"
shot 6-log-kept

# 7. The Output window floated (a double-click on its title), then the layout
# saved from the settings dialog.
click_in "$main" 60 691 2
output=$(window '^Output$' 50) || fail "the Output window did not float"
floating=$(geometry "$output")
click_in "$main" 166 11
settle
click_in "$main" 161 55
settings=$(window '^Settings$' 50) || fail "no settings dialog"
[[ $(geometry "$settings") == *" 1037x711" ]] || fail "the settings dialog is $(geometry "$settings")"
settle
shot 7-settings
click_in "$settings" 984 688
layout=$XDG_DATA_HOME/KivoIDE/layout.xml
for _ in $(seq 50); do [[ -f $layout ]] && break; sleep 0.1; done
[[ -f $layout ]] || fail "Save Layout wrote no layout.xml"
xdotool key Escape

# 8. A close request to the main window ends the IDE, without an error.
"$close_request" "$main" || fail "the close request could not be sent"
for _ in $(seq 200); do kill -0 "$ide_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ide_pid" 2>/dev/null && fail "the close request did not end the IDE"
wait "$ide_pid" || fail "the IDE ended with an error"

# 9. Again: the recent project, selected and opened with Enter, with the
# Output window floating where it was.
: >"$log"
start_for_window '^Project Wizard$' "$tmp/ide2.log" env KIVO_SPLASH_MS=0 "$ide" || fail "no wizard at the second start"
ide_pid=${pids[-1]}
wizard=$found
settle
click_in "$wizard" 374 162
settle
xdotool key Return
in_log "Project opened: $project" || fail "Enter on the recent project opened nothing"
output=$(window '^Output$' 50) || fail "the Output window is not floating after the restart"
[[ $(geometry "$output") == "$floating" ]] || fail "the Output window is at $(geometry "$output"), not $floating"
settle
shot 9-reopened
main=$(window '^KIVO IDE') || fail "no main window at the second start"
"$close_request" "$main" || true
for _ in $(seq 200); do kill -0 "$ide_pid" 2>/dev/null || break; sleep 0.1; done
echo "OK: wizard, example project, failed and good compiles, run and stop, the log kept, layout saved and restored; screenshots in $out"
