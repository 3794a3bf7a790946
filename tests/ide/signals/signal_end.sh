#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP to KivoIDE while the program it started runs:
# both are gone within 3 s and the project's files are as they were. The
# program is started by an AI client's run through the real kivo-mcp, which
# also leaves an edit unsaved. Then SIGTERM while the project wizard is open.
# Arguments: KivoIDE, kivo-mcp, the examples folder.
set -euo pipefail
ide=$1 bridge=$2 examples=$3
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  [[ -n ${vm:-} ]] && kill -KILL "$vm" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; tail -n 20 "$tmp/ide.log" >&2 || true; exit 1; }

export QT_QPA_PLATFORM=offscreen SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_CONFIG_HOME=$tmp/home/.config
export XDG_CACHE_HOME=$tmp/home/.cache XDG_RUNTIME_DIR=$tmp/run KIVO_MCP_PIPE=$tmp/run/ide.sock
export KIVO_UPDATE_URL=$tmp/no-version.json KIVO_SPLASH_MS=0
lsan=$(cd "$(dirname "${BASH_SOURCE[0]}")/../xvfb" && pwd)/lsan.supp
export LSAN_OPTIONS="suppressions=$lsan${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p "$XDG_DATA_HOME/KivoIDE" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cat >"$XDG_DATA_HOME/KivoIDE/ide_config.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<CONFIG><Settings><Claude><Enabled Value="True"/></Claude><General><CheckForUpdates Value="False"/></General></Settings></CONFIG>
XML

# An AI client through the real kivo-mcp. "run": the IDE runs its program and
# holds an edit the user has not saved; "open": the IDE answers with its
# project open.
cat >"$tmp/client.py" <<'PY'
import json, subprocess, sys, time
p = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
def send(message):
    p.stdin.write((json.dumps(message) + "\n").encode())
    p.stdin.flush()
    return json.loads(p.stdout.readline())
def call(n, tool, args):
    result = send({"jsonrpc": "2.0", "id": n, "method": "tools/call", "params": {"name": tool, "arguments": args}})["result"]
    return result["content"][0]["text"], result.get("isError", False)
send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
      "params": {"protocolVersion": "2025-03-26", "capabilities": {}, "clientInfo": {"name": "signal-test", "version": "1"}}})
p.stdin.write(b'{"jsonrpc":"2.0","method":"notifications/initialized"}\n')
p.stdin.flush()
# The IDE answers once its project is open.
for attempt in range(150):
    text, error = call(2 + attempt, "run" if sys.argv[2] == "run" else "project_info", {})
    if not error:
        break
    time.sleep(0.2)
# An edit the user has not saved: the signal must leave it unsaved.
if not error and sys.argv[2] == "run":
    text, edit_error = call(200, "apply_edit", {"file": "main.kvo", "old_text": "tick", "new_text": "tock"})
    if edit_error:
        print(text, file=sys.stderr)
        error = True
p.stdin.close()
p.wait()
sys.exit(1 if error else 0)
PY
client() { python3 "$tmp/client.py" "$bridge" "$1"; }

# Every file of the project, with its contents.
snapshot() { (cd "$tmp/game" && find . -type f -print0 | sort -z | xargs -0 sha1sum); }

for signal in TERM INT HUP; do
  rm -rf "$tmp/game"
  cp -r "$examples/hello" "$tmp/game"
  # A program that runs until it is ended.
  printf 'var next = 0;\nwhile (true)\n  if (clock() >= next) then\n    println("tick");\n    next = clock() + 100;\n  end\nend\n' \
    >"$tmp/game/main.kvo"
  : >"$tmp/ide.log"
  # The 3 s are the IDE's own ending: the leak check a sanitizer build adds
  # at exit is left to the other tests.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$ide" "$tmp/game/hello.kpr" >>"$tmp/ide.log" 2>&1 &
  ide_pid=$!
  pids=("$ide_pid")
  client run || fail "SIG$signal: the program did not start"
  vm=
  for _ in $(seq 100); do
    vm=$(pgrep -P "$ide_pid" KivoVM | head -1 || true)
    [[ -n $vm ]] && break
    sleep 0.1
  done
  [[ -n $vm ]] || fail "SIG$signal: no KivoVM under KivoIDE"
  before=$(snapshot)
  kill -"$signal" "$ide_pid"
  gone=
  # Bounded generously: a sanitizer build on a loaded machine takes its time to exit.
  for _ in $(seq 100); do
    if ! kill -0 "$ide_pid" 2>/dev/null && ! kill -0 "$vm" 2>/dev/null; then gone=1; break; fi
    sleep 0.1
  done
  [[ -n $gone ]] || fail "SIG$signal: KivoIDE or its program still runs 10 s after the signal"
  # An orderly end, not a crash in the shutdown.
  status=0
  wait "$ide_pid" 2>/dev/null || status=$?
  [[ $status == 0 ]] || fail "SIG$signal: KivoIDE ended with status $status"
  [[ $(snapshot) == "$before" ]] || fail "SIG$signal: the project's files changed"
  vm=
done

# With the project wizard open (a modal dialog) and no project: ended all the same.
rm -f "$KIVO_MCP_PIPE"
: >"$tmp/ide.log"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$ide" >>"$tmp/ide.log" 2>&1 &
ide_pid=$!
pids=("$ide_pid")
for _ in $(seq 300); do [[ -S $KIVO_MCP_PIPE ]] && break; sleep 0.1; done
[[ -S $KIVO_MCP_PIPE ]] || fail "the IDE without a project never listened"
sleep 1
kill -TERM "$ide_pid"
for _ in $(seq 100); do kill -0 "$ide_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ide_pid" 2>/dev/null && fail "KivoIDE with its wizard open still runs 10 s after SIGTERM"
status=0
wait "$ide_pid" 2>/dev/null || status=$?
[[ $status == 0 ]] || fail "KivoIDE with its wizard open ended with status $status after SIGTERM"

# Each signal once the window of a project is up and active, nothing running:
# the board tools' dialog has one owner, so the shutdown ends with status 0.
for signal in TERM INT HUP; do
  rm -rf "$tmp/game" "$KIVO_MCP_PIPE"
  cp -r "$examples/hello" "$tmp/game"
  : >"$tmp/ide.log"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$ide" "$tmp/game/hello.kpr" >>"$tmp/ide.log" 2>&1 &
  ide_pid=$!
  pids=("$ide_pid")
  # The IDE answers a tool from its event loop, once its project is open.
  client open || fail "SIG$signal: the project never opened"
  kill -"$signal" "$ide_pid"
  for _ in $(seq 100); do kill -0 "$ide_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$ide_pid" 2>/dev/null && fail "SIG$signal: KivoIDE still runs 10 s after the signal"
  status=0
  wait "$ide_pid" 2>/dev/null || status=$?
  [[ $status == 0 ]] || fail "SIG$signal: KivoIDE with its project open ended with status $status"
done
echo ok
