#!/usr/bin/env bash
# KivoIDE started without a project shows its project wizard; an AI client's
# open_project through the real kivo-mcp fills it, closes it, and answers once
# the main window has opened the project.
# Arguments: KivoIDE, kivo-mcp, the examples folder.
set -euo pipefail
ide=$1 bridge=$2 examples=$3
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
tmp=$(mktemp -d)
pids=()
source "$(dirname "$0")/../../xvfb/end_processes.sh"
cleanup() {
  end_processes "${pids[@]}"
  rm -rf "$tmp"
}
trap cleanup EXIT
source "$(dirname "$0")/../../xvfb/x_server.sh"
start_x_server 1280x800x24 || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
unset SDL_VIDEODRIVER QT_QPA_PLATFORM

# A private home whose configuration has the AI connection on.
mkdir -p "$tmp/data/KivoIDE" "$tmp/run"
chmod 700 "$tmp/run"
cat >"$tmp/data/KivoIDE/ide_config.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<CONFIG><Settings><Claude><Enabled Value="True"/></Claude><General><CheckForUpdates Value="False"/></General></Settings></CONFIG>
XML
cp -r "$examples/hello" "$tmp/hello"
export HOME=$tmp XDG_DATA_HOME=$tmp/data XDG_RUNTIME_DIR=$tmp/run KIVO_MCP_PIPE=$tmp/run/ide.sock

"$ide" >"$tmp/ide.log" 2>&1 &
pids+=($!)
found=
for _ in $(seq 300); do
  if xdotool search --onlyvisible --name '^Project Wizard$' >/dev/null 2>&1; then found=1; break; fi
  sleep 0.1
done
[[ -n $found ]] || { echo "FAIL: the project wizard did not show" >&2; cat "$tmp/ide.log" >&2; exit 1; }

python3 - "$bridge" "$tmp/hello/hello.kpr" <<'PY'
import json, subprocess, sys
bridge, kpr = sys.argv[1], sys.argv[2]
p = subprocess.Popen([bridge], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
def send(message):
    p.stdin.write((json.dumps(message) + "\n").encode())
    p.stdin.flush()
    return json.loads(p.stdout.readline())
def call(n, tool, args):
    reply = send({"jsonrpc": "2.0", "id": n, "method": "tools/call", "params": {"name": tool, "arguments": args}})
    result = reply["result"]
    return result["content"][0]["text"], result.get("isError", False)
send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
      "params": {"protocolVersion": "2025-03-26", "capabilities": {}, "clientInfo": {"name": "wizard-test", "version": "1"}}})
p.stdin.write(b'{"jsonrpc":"2.0","method":"notifications/initialized"}\n')
p.stdin.flush()
failures = []
# Behind the wizard every other tool waits; the project tools fill it.
text, error = call(2, "open_project", {"project": kpr})
if error or not text.startswith("Opened the project hello.\n\nProject: hello\n"):
    failures.append("open_project: " + text)
text, error = call(3, "project_info", {})
if error or "  main.kvo  (code, main file)" not in text:
    failures.append("project_info: " + text)
p.stdin.close()
p.wait()
for f in failures:
    print("FAIL:", f, file=sys.stderr)
sys.exit(1 if failures else 0)
PY
if xdotool search --onlyvisible --name '^Project Wizard$' >/dev/null 2>&1; then
  echo "FAIL: the project wizard is still shown" >&2
  exit 1
fi
echo "ok"
