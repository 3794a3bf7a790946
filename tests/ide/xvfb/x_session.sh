# Sourced by the scripts that drive a program on a private X server: the
# tools checked, a scratch folder removed at exit with the processes started,
# the X server, a private home and runtime folder, and the sanitizers told
# what Qt's system libraries keep.
# Before sourcing: out (the screenshot folder); screen (WxHxD, 1280x800x24
# unless set). After: tmp, pids, DISPLAY, fail TEXT (prints TEXT, then what
# fail_details prints when the script defines it, and leaves a picture of the
# screen in $out/failure.png), window NAME [TRIES], settle and shot_until.
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
tmp=$(mktemp -d)
pids=()
source "$(dirname "${BASH_SOURCE[0]}")/end_processes.sh"
source "$(dirname "${BASH_SOURCE[0]}")/settle.sh"
cleanup() {
  end_processes "${pids[@]}"
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  if declare -F fail_details >/dev/null; then fail_details >&2 || true; fi
  [[ -n ${DISPLAY:-} ]] && import -window root "$out/failure.png" 2>/dev/null
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
start_x_server "${screen:-1280x800x24}" || fail "Xvfb did not start"
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_CONFIG_HOME=$tmp/home/.config
export XDG_CACHE_HOME=$tmp/home/.cache XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
lsan=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp
export LSAN_OPTIONS="suppressions=$lsan${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Waits (600 tries of 50 ms unless told: a sanitized program starting on a
# loaded machine may take a while) for a visible window whose name
# matches; prints its id.
window() {  # name [tries]
  for _ in $(seq "${2:-600}"); do
    local w
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [[ -n $w ]] && { echo "$w"; return 0; }
    sleep 0.05
  done
  return 1
}
# Screenshots into $tmp/shot.png until the command given holds (tries of
# 100 ms, 15 s): for what a program draws in its own time, such as a game's
# frames or a check run after a pause in typing.
shot_until() {  # command...
  for _ in $(seq 150); do
    import -window root "$tmp/shot.png"
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
