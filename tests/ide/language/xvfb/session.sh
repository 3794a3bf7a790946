# Sourced by the language model's Xvfb scripts: a private X server and home,
# the host started on a project, and the status file's readers.
# Before sourcing: out (the screenshot folder). After: tmp, fail, field,
# await and start_host PROJECT_FILE.
for tool in Xvfb xdotool import; do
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
fail() { echo "FAIL: $*" >&2; [[ -f $tmp/status ]] && cat "$tmp/status" >&2; tail -n 30 "$tmp/host.log" >&2 || true; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $tmp/display ]] && break; sleep 0.05; done
[[ -s $tmp/display ]] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$tmp/display")"
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_CONFIG_HOME=$tmp/home/.config
export XDG_CACHE_HOME=$tmp/home/.cache XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
lsan=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../xvfb" && pwd)/lsan.supp
export LSAN_OPTIONS="suppressions=$lsan${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

start_host() {  # project file
  "$host" "$1" "$tmp/status" >"$tmp/host.log" 2>&1 &
  pids+=($!)
}
# A status line's value, and a wait of up to 10 s for one to match.
field() { sed -n "s/^$1 //p" "$tmp/status" 2>/dev/null | head -1; }
await() {  # key pattern what
  for _ in $(seq 200); do
    [[ $(field "$1") =~ $2 ]] && return 0
    sleep 0.05
  done
  fail "$3 (the status says: $1 $(field "$1"))"
}
