# Sourced by the scripts that drive the real KivoIDE on a private X server:
# the X server and private home of x_session.sh, the IDE's test switches
# (no splash, no update check, the log copied to $tmp/log.txt), and the
# helpers the scripts share.
# Before sourcing: out (the screenshot folder). After: what x_session.sh
# gives, start_ide PROJECT_FILE (sets ide_pid), open_project, open_first_file,
# project_folder, project_file, hall_main, click, log_mark, in_log, log_count,
# pixel, has_colour and tap_key.
screen=${screen:-1366x860x24}
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
# The log's end and the IDE's own output go with a failure.
fail_details() {
  [[ -f $tmp/log.txt ]] && tail -n 20 "$tmp/log.txt"
  [[ -f $tmp/ide.log ]] && tail -n 20 "$tmp/ide.log"
  true
}
export KIVO_UPDATE_URL=$tmp/no-version.json KIVO_SPLASH_MS=0 KIVO_LOG_COPY=$tmp/log.txt

start_ide() {  # project file
  : >"$tmp/log.txt"
  log_from=0
  "$ide" "$1" >>"$tmp/ide.log" 2>&1 &
  ide_pid=$!
  pids+=($ide_pid)
}
click() { xdotool mousemove "$1" "$2" click "${3:-1}"; settle; }
# KivoIDE started on a project, its main window ($main) shown and the
# project opened (in_log's tries unless told).
open_project() {  # project file [tries]
  start_ide "$1"
  main=$(window '^KIVO IDE') || fail "no main window"
  in_log "Project opened" ${2:+"$2"} || fail "the project did not open"
  settle
}
# The project tree's folder whose arrow is on row y (Scenes 471, Music 445,
# the folders above it closed) opened, and its first file with it.
open_first_file() {  # y
  click 10 "$1"
  xdotool mousemove 100 $(($1 + 26)) click --repeat 2 --delay 80 1
  settle
}
# A project file's nodes: a folder of the project's root, and a file in one.
project_folder() {  # id name [children]
  echo "{\"id\": $1, \"name\": \"$2\", \"filename\": \"\", \"filepathrelative\": \"$2\", \"filesize\": 0,
    \"nodetype\": 0, \"metadata\": {}${3:+, \"children\": [$3]}}"
}
project_file() {  # id folder name type
  echo "{\"id\": $1, \"name\": \"$3\", \"filename\": \"$3\", \"filepathrelative\": \"$2\\\\$3\", \"filesize\": 0,
    \"nodetype\": $4, \"metadata\": {}}"
}
# A game's main file that shows the room Hall on a #203040 background until
# ESC; the lines given, after its use line, open the display and import the
# room's code.
hall_main() {  # file line...
  {
    echo "use Display, Draw, Input"
    printf '%s\n' "${@:2}"
    cat <<'KVO'
Input.map(15, "ESC")
var room = HallLoad(nil)
while (not Input.pressed(15))
    Draw.colorBG = 0x203040
    Draw.cls()
    room.scene.update()
    HallResolve(room)
    HallDraw(room)
    Display.update()
end
Display.close()
KVO
  } >"$1"
}
# The log copy holds the whole log each time it is written: in_log and
# log_count read only what came after the last log_mark.
log_from=0
log_mark() { log_from=$(wc -l <"$tmp/log.txt"); }
log_since() { tail -n "+$((log_from + 1))" "$tmp/log.txt" 2>/dev/null; }
# Waits for a text in the log (tries of 100 ms, 10 s unless told).
in_log() {  # text [tries]
  for _ in $(seq "${2:-100}"); do
    log_since | grep -F -- "$1" >/dev/null && return 0
    sleep 0.1
  done
  return 1
}
log_count() { log_since | grep -cF -- "$1" || true; }
# A screenshot's pixel as RRGGBB, and whether a colour is anywhere in a box.
pixel() {  # picture x,y
  local got
  got=$(convert "$1" -format "%[hex:p{$2}]" info:)
  echo "${got^^}"
}
# (grep -q would stop reading at the first match, and under pipefail the
# writer's broken pipe would then read as no match.)
has_colour() {  # picture WxH+X+Y RRGGBB
  convert "$1" -crop "$2" +repage -unique-colors txt:- | grep -i "#$3" >/dev/null
}
# A key pressed in a window and held a fifth of a second, as a hand does: a
# game reads the keyboard's state once a frame, so a press and release sent
# back to back can both fall between two reads. The press may end the
# program at once: with its window gone, the key is let go where the focus
# is now, so it is never left held down for the windows that come next.
tap_key() {  # window key
  xdotool keydown --window "$1" "$2"
  sleep 0.2
  xdotool keyup --window "$1" "$2" 2>/dev/null || xdotool keyup "$2"
}
# Waits (300 tries of 100 ms) for the running program's window (class
# KivoVM); prints its id.
program_window() {
  for _ in $(seq 300); do
    local w
    w=$(xdotool search --onlyvisible --class KivoVM 2>/dev/null | head -1 || true)
    [[ -n $w ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
