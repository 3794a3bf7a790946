# Sourced by the scripts that drive the real KivoIDE on a private X server:
# the X server, a private home and runtime folder, the IDE's test switches
# (no splash, no update check, the log copied to $tmp/log.txt), and the
# helpers the scripts share.
# Before sourcing: out (the screenshot folder). After: tmp, pids, fail,
# start_ide PROJECT_FILE (sets ide_pid), window, click, log_mark, in_log,
# log_count, pixel and has_colour.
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
# The log's end, the IDE's own output and a picture of the screen go with a failure.
fail() {
  echo "FAIL: $*" >&2
  [[ -f $tmp/log.txt ]] && tail -n 20 "$tmp/log.txt" >&2
  [[ -f $tmp/ide.log ]] && tail -n 20 "$tmp/ide.log" >&2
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
# Under the sanitizers: what Qt's system libraries keep is not ours to report.
lsan=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp
export LSAN_OPTIONS="suppressions=$lsan${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

start_ide() {  # project file
  : >"$tmp/log.txt"
  log_from=0
  "$ide" "$1" >>"$tmp/ide.log" 2>&1 &
  ide_pid=$!
  pids+=($ide_pid)
}
# Waits up to 10 s for a visible window whose name matches; prints its id.
window() {
  for _ in $(seq 200); do
    local w
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [[ -n $w ]] && { echo "$w"; return 0; }
    sleep 0.05
  done
  return 1
}
click() { xdotool mousemove "$1" "$2" click "${3:-1}"; sleep 0.3; }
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
