#!/usr/bin/env bash
# Debugging as a new user tries it, on real KivoIDE under Xvfb: a breakpoint
# set with F9 in the code editor, Debug from the ribbon stopping there with
# the stop line shown; Step Over and Step Into moving it (checked by the stop
# line's colour on the expected row); in the watch window a local, a global,
# the object and the list of 1000, the list expanded and paged to its second
# page; Continue to the breakpoint's next hit, then Stop ("[KIVO debug
# session stopped]", the ribbon idle again); a second session continued to
# the program's end, which logs "[Debug session ended]" once.
# The screenshots of the stop line, the watches and the list's second page
# are left in OUT_DIR (debug-stop-line.png, debug-watches.png,
# debug-watch-page2.png) beside the committed references in tests/ide/xvfb.
# Usage: debug.sh KIVOIDE CLOSE_REQUEST PROJECT OUT_DIR
set -euo pipefail
ide=$1 close_request=$2 fixture=$3 out=$4
source "$(dirname "$0")/../../xvfb/ide_session.sh"

# The editor's rows: line N's middle, and whether the stop line's colour is there.
row_y() { echo $((222 + 16 * ($1 - 1))); }
stopped_at() {  # line
  local y got
  y=$(row_y "$1")
  for _ in $(seq 100); do
    import -window root "$tmp/shot.png"
    [[ $(pixel "$tmp/shot.png" "1100,$y") == 454500 ]] && return 0
    sleep 0.1
  done
  return 1
}

project=$tmp/debugproj
cp -r "$fixture" "$project"
open_project "$project/debugproj.kpr"

# 1. A breakpoint with F9 on line 17, then Debug: the program stops there.
click 700 "$(row_y 17)"
xdotool key F9
settle
click 99 11                                     # the Build tab
click 436 55                                    # Debug
stopped_at 17 || fail "the stop line is not shown on line 17"
settle
import -window root "$out/debug-stop-line.png"

# 2. Step Over to line 18, Step Into the function's first line (7).
click 504 55
stopped_at 18 || fail "Step Over did not stop on line 18"
click 578 55
stopped_at 7 || fail "Step Into did not stop on line 7"

# 3. The watch window: a local, a global, the object and the list of 1000,
# added through its field (debug-watches.png); the list expanded (its first
# page of ten and the paging row) and paged on with Next (debug-watch-page2.png).
click 714 55                                    # Watch
# Its first showing floats it at the main window's right, centred
# vertically; every place below is taken from where it opened (its
# contents' top left at x0, y0).
watch_window=$(xdotool search --onlyvisible --name "^Watch" | head -1)
[[ -n $watch_window ]] || fail "the Watch window did not open as a window of its own"
eval "$(xdotool getwindowgeometry --shell "$watch_window")"
x0=$X y0=$((Y + 20))
for expression in x total box big; do
  click $((x0 + 512)) $((y0 + 28))
  xdotool key ctrl+a
  xdotool type --delay 20 "$expression"
  xdotool key Return
  sleep 0.5
done
settle
kill -0 "$ide_pid" 2>/dev/null || fail "adding watches ended the IDE"
import -window root "$out/debug-watches.png"
# The watch rows are 14 px high from 81 px below the contents' top; big is
# the fourth. Its paging row follows its ten elements, with Previous and
# Next at 10-90 and 100-180 px of the Value column (150 px in).
watch_y() { echo $((y0 + 81 + 14 * ($1 - 1))); }
value_x=$((x0 + 150))
previous_at="$((value_x + 50)),$(watch_y 15)"
click $((x0 + 12)) "$(watch_y 4)"               # big's expand button
for _ in $(seq 50); do
  import -window root "$tmp/shot.png"
  [[ $(pixel "$tmp/shot.png" "$previous_at") == 2D313B ]] && break
  sleep 0.1
done
[[ $(pixel "$tmp/shot.png" "$previous_at") == 2D313B ]] || fail "expanding the list showed no paging row with Previous disabled"
click $((value_x + 140)) "$(watch_y 15)"        # Next
for _ in $(seq 50); do
  import -window root "$tmp/shot.png"
  [[ $(pixel "$tmp/shot.png" "$previous_at") == 454C5C ]] && break
  sleep 0.1
done
[[ $(pixel "$tmp/shot.png" "$previous_at") == 454C5C ]] || fail "Next did not bring page 2 (Previous stays disabled)"
settle
import -window root "$out/debug-watch-page2.png"
xdotool windowmove "$watch_window" 1290 "$Y"    # aside, off the editor
settle

# 4. Continue to the breakpoint's next hit, then Stop: the session ends and
# the ribbon is idle again (Debug no longer lit), so Debug starts a second one.
# (The log says where the program stopped.)
log_mark
click 650 55                                    # Continue
in_log "[Paused at line 17 of main.kvo." || fail "Continue did not stop at the breakpoint's next hit"
log_mark
click 370 55                                    # Stop
in_log "[KIVO debug session stopped]" 100 || fail "Stop was not logged"
settle
import -window root "$tmp/shot.png"
[[ $(pixel "$tmp/shot.png" 415,35) == 262931 ]] || fail "the ribbon's Debug button is still lit after Stop"
(( $(log_count "[Debug session ended]") == 0 )) || fail "Stop also logged the program's end"
log_mark
click 436 55                                    # Debug
in_log "[Paused at line 17 of main.kvo." 200 || fail "a second Debug did not stop at the breakpoint"

# 5. The breakpoint removed (F9 again on its line), Continue to the end.
click 700 "$(row_y 3)"                          # into the text (it scrolled to the stop line)
xdotool key ctrl+Home
for _ in $(seq 16); do xdotool key Down; done   # to line 17
xdotool key F9
click 650 55
in_log "[Debug session ended]" 200 || fail "the program's end was not logged"
settle
(( $(log_count "[Debug session ended]") == 1 )) || fail "the end was logged more than once"
in_log "total 8" 1 || fail "the program did not run to its end (no \"total 8\")"
"$close_request" "$main" || true
for _ in $(seq 200); do kill -0 "$ide_pid" 2>/dev/null || break; sleep 0.1; done
echo "OK: breakpoint with F9, Debug stopped on it, Step Over and Step Into moved the stop line, watches and the list paged, Stop, a second run to the end; screenshots in $out"
