#!/usr/bin/env bash
# KivoIDE on a real X server (Xvfb): the splash, then the main window with the
# project wizard over it (a screenshot), cancelling the wizard ending the
# program; the wizard's second page, and the explorer of the project it
# created (screenshots); then, opened on a copy of the example project, a
# screenshot whose ribbon, docking site, explorer and log show the Slate
# colours; then, on a copy of the hopper example, Compile and Run from the
# ribbon, with a screenshot holding the game's window and the log, and Stop.
# The screenshots are left in OUT_DIR (beside the committed references here:
# wizard.png, wizard-config.png, wizard-project.png, main-window.png,
# build-run.png) for a reviewer to compare.
# Usage: ide_window.sh KIVOIDE EXAMPLE_PROJECT OUT_DIR (hopper is found beside
# EXAMPLE_PROJECT)
set -euo pipefail
ide=$1 example=$2 out=$3
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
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
  for f in "$tmp"/*.log; do [[ -f $f ]] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }; done
  exit 1
}

source "$(dirname "$0")/x_server.sh"
start_x_server 1366x860x24 reset || fail "Xvfb did not start"
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_CONFIG_HOME=$tmp/home/.config
export XDG_CACHE_HOME=$tmp/home/.cache XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
# The update check at start reads a file that is not there: no network, nothing shown.
export KIVO_UPDATE_URL=$tmp/no-version.json
# Under the sanitizers: what Qt's system libraries keep is not ours to report.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Waits up to 30 s for a visible window whose name matches; prints its id.
window() {
  for _ in $(seq 600); do
    local w
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [[ -n $w ]] && { echo "$w"; return 0; }
    sleep 0.05
  done
  return 1
}

# The colour of a screenshot's pixel.
check() {  # picture x,y expected-RGB what
  local got
  got=$(convert "$1" -format "%[hex:p{$2}]" info:)
  [[ ${got^^} == "$3" ]] || fail "$4 at $2 is #$got, not #$3"
}

# 1. First start without a project.
start_for_window '^Starting KIVO$' "$tmp/first.log" env KIVO_SPLASH_MS=1500 "$ide" || fail "no splash"
splash=$found
first=${pids[-1]}
size=$(xdotool getwindowgeometry "$splash" | sed -n 's/.*Geometry: //p')
[[ $size == 560x300* ]] || fail "the splash is $size"
xdotool search --onlyvisible --name '^KIVO IDE' >/dev/null 2>&1 && fail "the main window came before the splash ended"
window '^KIVO IDE' >/dev/null || fail "no main window after the splash"
window '^Project Wizard$' >/dev/null || fail "no wizard at first show"
settle
import -window root "$out/wizard.png"
# The wizard over the main window: its side panel and its lists of cards.
check "$out/wizard.png" 250,500 1E2027 "the wizard's side panel"
check "$out/wizard.png" 560,500 1A1C22 "the recent projects list"
# Escape on the wizard; again if the key went to a window that was replaced.
for _ in 1 2 3; do
  wizard=$(window '^Project Wizard$') || break
  xdotool windowfocus --sync "$wizard" 2>/dev/null || true
  xdotool key --window "$wizard" Escape 2>/dev/null || true
  for _ in $(seq 60); do kill -0 "$first" 2>/dev/null || break 2; sleep 0.05; done
done
for _ in $(seq 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.05; done
kill -0 "$first" 2>/dev/null && fail "cancelling the wizard did not end the program"
wait "$first" || { tail -n 40 "$tmp/first.log" >&2; fail "the program ended with an error"; }

# 2. The wizard again: New Project shows its second page; a name and a folder
# make Finish create the project, which the main window then shows.
mkdir -p "$tmp/projects/wizproj"
start_for_window '^Project Wizard$' "$tmp/wizard.log" env KIVO_SPLASH_MS=0 "$ide" || fail "no wizard at the second start"
settle
click() { xdotool mousemove "$1" "$2" click 1; }
click 586 108
settle
click 810 88
xdotool key ctrl+a
xdotool type --delay 20 wizproj
click 765 119
xdotool key ctrl+a
xdotool type --delay 5 "$tmp/projects/wizproj"
settle
import -window root "$out/wizard-config.png"
check "$out/wizard-config.png" 551,53 535D70 "the Project Configuration tab"
check "$out/wizard-config.png" 700,260 262931 "the configuration page"
click 962 655
for _ in $(seq 100); do [[ -f $tmp/projects/wizproj/wizproj.kpr ]] && break; sleep 0.05; done
[[ -f $tmp/projects/wizproj/wizproj.kpr ]] || { tail -n 40 "$tmp/wizard.log" >&2; fail "Finish created no project"; }
for _ in $(seq 100); do xdotool search --onlyvisible --name '^Project Wizard$' >/dev/null 2>&1 || break; sleep 0.05; done
xdotool search --onlyvisible --name '^Project Wizard$' >/dev/null 2>&1 && fail "the wizard stayed open after Finish"
settle
import -window root "$out/wizard-project.png"
check "$out/wizard-project.png" 130,400 1A1C22 "the explorer of the created project"
end_processes "${pids[-1]}"

# 3. Opened on a copy of the example project (opening makes the project's
# folders): the window in the Slate colours, the explorer filled, the main
# file open in the code editor.
cp -r "$example" "$tmp/example"
start_for_window '^KIVO IDE' "$tmp/second.log" env KIVO_SPLASH_MS=0 "$ide" "$tmp/example/$(basename "$example").kpr" ||
  fail "no main window on the example project"
xdotool search --onlyvisible --name '^Project Wizard$' >/dev/null 2>&1 && fail "the wizard opened over a project"
settle
import -window root "$out/main-window.png"
check "$out/main-window.png" 1200,60 262931 "the ribbon"
check "$out/main-window.png" 600,10 262931 "the ribbon's tab row"
# The work area holds the code editor with the project's main file.
check "$out/main-window.png" 700,450 1A1C22 "the code editor's page"
check "$out/main-window.png" 130,400 1A1C22 "the explorer"
check "$out/main-window.png" 1000,760 1A1C22 "the log"
end_processes "${pids[-1]}"

# 4. Compile and Run from the ribbon, on a copy of the hopper example: the
# resource build, the compile, and the game's window, until stopped.
proj=$tmp/projects/hopper
cp -r "$(dirname "$example")/hopper" "$proj"
rm -rf "$proj/Build"
start_for_window '^KIVO IDE' "$tmp/third.log" env KIVO_SPLASH_MS=0 "$ide" "$proj/hopper.kpr" ||
  fail "no main window on the project copy"
main=$found
settle
# The ribbon's places: the Build tab, then Compile, Run and Stop on it.
click 99 11
settle
click 271 55
for _ in $(seq 300); do [[ -f $proj/Build/Flash/main.kxr ]] && break; sleep 0.1; done
[[ -f $proj/Build/Flash/main.kxr ]] || { tail -n 40 "$tmp/third.log" >&2; fail "Compile wrote no program"; }
settle
click 334 55
game=""
for _ in $(seq 200); do
  game=$(xdotool search --onlyvisible --class KivoVM 2>/dev/null | head -1 || true)
  [[ -n $game ]] && break
  sleep 0.05
done
[[ -n $game ]] || { tail -n 40 "$tmp/third.log" >&2; fail "Run opened no program window"; }
xdotool mousemove 1320 830
# The window draws its first frames a little later (much later under the
# sanitizers): shoot until the game's window holds a picture (its title
# screen: many colours, not a blank), 10 s at most.
shot=$out/build-run.png
colours=0
for _ in $(seq 50); do
  sleep 0.2
  import -window root "$shot"
  eval "$(xdotool getwindowgeometry --shell "$game")"
  colours=$(convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -format %k info:)
  (( colours >= 8 )) && break
done
(( colours >= 8 )) || fail "the game's window shows $colours colours, not a picture"
check "$shot" 1000,760 1A1C22 "the log"
# Stop is enabled while the program runs, and ends its window.
click 391 55
for _ in $(seq 100); do
  xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 || break
  sleep 0.05
done
xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 && fail "Stop left the program's window open"
xdotool search --onlyvisible --name '^KIVO IDE' >/dev/null 2>&1 || fail "the IDE ended with the program"
echo "OK: splash, main window, wizard and its project, Slate colours, hopper compiled, run and stopped; screenshots in $out"
