#!/usr/bin/env bash
# Debugging as a new user tries it, on real KivoIDE under Xvfb: a breakpoint
# set with F9 in the code editor, Debug from the ribbon stopping there with
# the stop line shown, Step Over and Step Into moving it (checked by the stop
# line's colour on the expected row), Continue to the next hit and Stop
# ("[KIVO debug session stopped]"), a second session continued to the
# program's end, which logs "[Debug session ended]" once. Watches on a local, a global and an
# object are added while paused. The screenshots of the stop line and of the
# watches are left in OUT_DIR (debug-stop-line.png, debug-watches.png).
# Usage: debug.sh KIVOIDE CLOSE_REQUEST PROJECT OUT_DIR
set -euo pipefail
ide=$1 close_request=$2 fixture=$3 out=$4
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [[ -f $tmp/log.txt ]] && tail -n 20 "$tmp/log.txt" >&2
  [[ -n ${DISPLAY:-} ]] && import -window root "$out/failure.png" 2>/dev/null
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
unset QT_QPA_PLATFORM
export KIVO_UPDATE_URL=$tmp/no-version.json KIVO_SPLASH_MS=0 KIVO_LOG_COPY=$tmp/log.txt
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../../xvfb" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

window() {
  for _ in $(seq 200); do
    local w
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [[ -n $w ]] && { echo "$w"; return 0; }
    sleep 0.05
  done
  return 1
}
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }
in_log() {  # text [tries of 100 ms]
  for _ in $(seq "${2:-100}"); do
    grep -qF -- "$1" "$tmp/log.txt" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# The editor's rows: line N's middle, and whether the stop line's colour is there.
row_y() { echo $((222 + 16 * ($1 - 1))); }
stopped_at() {  # line
  local y got
  y=$(row_y "$1")
  for _ in $(seq 100); do
    import -window root "$tmp/shot.png"
    got=$(convert "$tmp/shot.png" -format "%[hex:p{1100,$y}]" info:)
    [[ ${got^^} == 454500 ]] && return 0
    sleep 0.1
  done
  return 1
}

project=$tmp/debugproj
cp -r "$fixture" "$project"
: >"$tmp/log.txt"
"$ide" "$project/debugproj.kpr" >"$tmp/ide.log" 2>&1 &
ide_pid=$!
pids+=($ide_pid)
main=$(window '^KIVO IDE') || fail "no main window"
in_log "Project opened" || fail "the project did not open"
sleep 1

# 1. A breakpoint with F9 on line 17, then Debug: the program stops there.
click 700 "$(row_y 17)"
xdotool key F9
sleep 0.3
click 99 11                                     # the Build tab
click 436 55                                    # Debug
stopped_at 17 || fail "the stop line is not shown on line 17"
sleep 0.5
import -window root "$out/debug-stop-line.png"

# 2. Step Over to line 18, Step Into the function's first line (7).
click 504 55
stopped_at 18 || fail "Step Over did not stop on line 18"
click 578 55
stopped_at 7 || fail "Step Into did not stop on line 7"

# 3. The watch window: a local, a global and the object, added through its
# field; the IDE keeps running and shows them (debug-watches.png).
click 714 55                                    # Watch
for expression in x total box; do
  click 870 165
  xdotool key ctrl+a
  xdotool type --delay 20 "$expression"
  xdotool key Return
  sleep 0.5
done
sleep 1
kill -0 "$ide_pid" 2>/dev/null || { tail -n 30 "$tmp/ide.log" >&2; fail "adding watches ended the IDE"; }
import -window root "$out/debug-watches.png"
click 404 520                                   # back to the Code Editor tab

# 4. Continue to the breakpoint's next hit, then Stop: the session ends and
# the ribbon is idle again, so Debug starts a second one.
# (The editor is shorter now that the watch window shares its place: the
# log says where the program stopped.)
: >"$tmp/log.txt"
click 650 55                                    # Continue
in_log "[Paused at line 17 of main.kvo." || fail "Continue did not stop at the breakpoint's next hit"
click 370 55                                    # Stop
in_log "[KIVO debug session stopped]" 100 || fail "Stop was not logged"
sleep 1
: >"$tmp/log.txt"
click 436 55                                    # Debug
in_log "[Paused at line 17 of main.kvo." 200 || fail "a second Debug did not stop at the breakpoint"

# 5. The breakpoint removed (F9 again on its line), Continue to the end.
click 404 520                                   # the Code Editor tab
click 700 "$(row_y 16)"
xdotool key Down
xdotool key F9
click 650 55
in_log "[Debug session ended]" 200 || fail "the program's end was not logged"
sleep 1
(( $(grep -cF "[Debug session ended]" "$tmp/log.txt") == 1 )) || fail "the end was logged more than once"
"$close_request" "$main" || true
for _ in $(seq 200); do kill -0 "$ide_pid" 2>/dev/null || break; sleep 0.1; done
echo "OK: breakpoint with F9, Debug stopped on it, Step Over and Step Into moved the stop line, Continue ran to the end; screenshot in $out"
