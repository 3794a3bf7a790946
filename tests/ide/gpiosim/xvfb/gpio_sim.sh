#!/usr/bin/env bash
# The GPIO simulator as a new user tries it, on real KivoIDE under Xvfb with a
# board project: "GPIO Sim" from the ribbon, pins added through the dialog, a
# push button, a red LED on the PWM pin, a 16 x 16 WS2812 matrix, a signal
# generator playing a CSV and an oscilloscope wired through the list; Run; a
# click on the button reaches the program, whose line appears in the log; a
# screenshot shows the LED lit red, the matrix's pattern and the scope's
# trace (gpio-sim-running.png); closing and reopening the project brings the
# same pins and cards back (gpio-sim-reopened.png). The screenshots are left
# in OUT_DIR; the reviewed copies sit in tests/ide/xvfb.
# Usage: gpio_sim.sh KIVOIDE CLOSE_REQUEST BOARD_PROJECT OUT_DIR
set -euo pipefail
ide=$1 close_request=$2 fixture=$3 out=$4
screen=1366x860x24
source "$(dirname "$0")/../../xvfb/x_session.sh"
fail_details() { [[ -f $tmp/log.txt ]] && tail -n 20 "$tmp/log.txt"; true; }
export KIVO_UPDATE_URL=$tmp/no-version.json KIVO_SPLASH_MS=0
# The IDE and the VM it starts share a block of this test's own.
export KIVO_SIM_MEMORY=/kivo-gpio-xvfb-$$
export KIVO_LOG_COPY=$tmp/log.txt

click() { xdotool mousemove "$1" "$2" click 1; settle; }
in_log() {  # text [tries of 100 ms]
  for _ in $(seq "${2:-100}"); do
    grep -qF -- "$1" "$tmp/log.txt" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# How many pixels of a region are within 5% of a colour.
count() {  # picture WxH+X+Y RRGGBB
  convert "$1" -crop "$2" +repage -fuzz 5% -fill black +opaque "#$3" -fill white -opaque "#$3" \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}

project=$tmp/board
cp -r "$fixture" "$project"
start_ide() {
  : >"$tmp/log.txt"
  "$ide" "$project/board.kpr" >>"$tmp/ide.log" 2>&1 &
  ide_pid=$!
  pids+=($ide_pid)
  main=$(window '^KIVO IDE') || fail "no main window"
  in_log "Project opened" || fail "the project did not open"
  settle
}
stop_ide() {
  "$close_request" "$main" || fail "the close request could not be sent"
  for _ in $(seq 200); do kill -0 "$ide_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$ide_pid" 2>/dev/null && fail "the close request did not end the IDE"
  wait "$ide_pid" || fail "the IDE ended with an error"
}

# The simulator's dock, floated and given most of the screen (the ribbon
# stays in sight), so that the list's columns and the cards all show.
float_simulator() {
  click 99 11                                   # the Build tab
  click 779 55                                  # GPIO Sim
  window '^KIVO GPIO Simulator$' 10 >/dev/null 2>&1 && return 0
  xdotool mousemove 600 127 click --repeat 2 --delay 80 1
  local sim
  sim=$(window '^KIVO GPIO Simulator$') || fail "the simulator's dock did not float"
  # The dock places its new window itself once it is shown: moved again until
  # it stays.
  for _ in $(seq 20); do
    xdotool windowsize "$sim" 1366 725 windowmove "$sim" 0 135
    settle
    eval "$(xdotool getwindowgeometry --shell "$sim")"
    [[ "$X,$Y ${WIDTH}x$HEIGHT" == "0,135 1366x725" ]] && return 0
  done
  fail "the simulator's window stays at $X,$Y ${WIDTH}x$HEIGHT"
}
# Chooses an entry of a drop-down: a click opens a card's; a list cell's
# shows it closed, and Alt+Down opens it.
choose() {  # x y index [cell]
  click "$1" "$2"
  [[ ${4:-} == cell ]] && xdotool key alt+Down
  settle
  xdotool key Home
  for _ in $(seq "$3"); do xdotool key Down; sleep 0.05; done
  xdotool key Return
  settle
}

# 1. "GPIO Sim" from the ribbon; five pins through the Add GPIO dialog.
start_ide
float_simulator
for gpio in 15 4 5 34 13; do
  click 190 827                                 # Add GPIO Pin
  window '^Add GPIO$' >/dev/null || fail "no Add GPIO dialog"
  settle
  xdotool type --delay 30 "$gpio"
  xdotool key Return
  for _ in $(seq 60); do xdotool search --onlyvisible --name '^Add GPIO$' >/dev/null 2>&1 || break; sleep 0.05; done
done

# 2. The devices through each row's "Connected to" drop-down: a push button,
# a red LED on the PWM pin, a WS2812 strip laid out 16 x 16, a signal
# generator playing a CSV ramp, and an oscilloscope; then Run.
# The cards stack in the order they were chosen: the push button, then the
# generator (both in sight at the top), the LED, the strip, the scope.
for wiring in 0:4 3:10 1:1 2:11 4:8; do  # row:device (Pushbutton, Signal generator, Red LED, WS2812 Strip, Oscilloscope)
  choose 640 $((208 + 50 * ${wiring%%:*})) "${wiring##*:}" cell
done
# A control that takes the focus may scroll the cards: back to the top
# before each step.
cards_top() {
  xdotool mousemove 1060 500
  for _ in $(seq 15); do xdotool click 4; done
  settle
}
cards_top
choose 1107 744 2                               # the strip's Layout: 16 x 16
cards_top
choose 818 326 1                                # the generator's mode: CSV
click 1152 354                                  # CSV...
window '^Load signal CSV$' >/dev/null || fail "no CSV file dialog"
settle
xdotool type --delay 10 "$project/ramp.csv"
xdotool key Return
settle
click 884 326                                   # Play
cards_top
click 313 55                                    # Run
in_log "button pressed" 1 && fail "the program saw a press before any click"

# 3. The push button held down until the program sees the pin go low, however
# long it takes to start.
xdotool mousemove 805 226 mousedown 1
in_log "button pressed" 300 || { xdotool mouseup 1; fail "the program never saw the button"; }
xdotool mouseup 1
# To the end of the cards: the LED, the strip and the scope in sight.
xdotool mousemove 1060 500
for _ in $(seq 15); do xdotool click 5; done

# 4. The screenshot: the LED lit red, the matrix's diagonal, the scope's trace.
# The scope's trace grows as the generator plays.
cards=575x700+768+160
running_shown() { (( $(count "$tmp/shot.png" $cards 40FF40) >= 200 )); }
shot_until running_shown || fail "the scope shows no trace"
shot=$out/gpio-sim-running.png
cp "$tmp/shot.png" "$shot"
(( $(count "$shot" $cards FE5A5A) >= 40 )) || fail "the LED is not lit red"
(( $(count "$shot" $cards FFFF00) >= 100 )) || fail "the matrix shows no diagonal"
click 370 55                                    # Stop

# 5. Closed and opened again: the same pins and cards.
stop_ide
grep -q '"Signal generator"' "$project/Config/kivo_sim.json" || fail "the pins were not saved"
start_ide
float_simulator
# The rows as the saved pins have them, once the list has read them back.
rows_at=(640,208:333300 640,258:330000 640,308:440044 700,358:003300)
row_colour() { convert "$tmp/shot.png" -format "%[hex:p{${1%%:*}}]" info:; }
rows_back() {
  local at got
  for at in "${rows_at[@]}"; do
    got=$(row_colour "$at")
    [[ ${got^^} == "${at##*:}" ]] || return 1
  done
}
shot_until rows_back || true
shot=$out/gpio-sim-reopened.png
cp "$tmp/shot.png" "$shot"
for at in "${rows_at[@]}"; do
  got=$(row_colour "$at")
  [[ ${got^^} == "${at##*:}" ]] || fail "the row at ${at%%:*} is #$got, not #${at##*:}, after reopening"
done
# The cards' borders: the push button's blue, the strip's magenta.
(( $(count "$shot" 4x100+766+170 50A0FF) >= 60 )) || fail "no push button card after reopening"
(( $(count "$shot" 4x250+766+400 FF40FF) >= 150 )) || fail "no WS2812 card after reopening"
stop_ide
echo "OK: pins added, devices wired, the button reached the program, LED, matrix and scope shown, pins and cards back after reopening; screenshots in $out"
