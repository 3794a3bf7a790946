#!/usr/bin/env bash
# What an AI assistant reads of a room the user is editing: the real KivoIDE
# under Xvfb with the AI connection on, Level.scn double-clicked in the
# explorer and changed in its creation-code dialog without saving; then
# get_resource through the official MCP client and the real kivo-mcp reports
# the room as open with changes not saved, with the new line of code, and a
# picture of the room at its size. The file on disk is untouched. Leaves
# ai-get-resource-ide.png (the IDE) and ai-get-resource-picture.png (the
# picture the tool returned) in OUT_DIR.
# Usage: ai_get_resource.sh KIVOIDE KIVO_MCP FIXTURE_PROJECT MCP_CLIENT_DIR OUT_DIR
set -euo pipefail
ide=$1 bridge=$2 fixture=$3 client=$4 out=$5
command -v node >/dev/null || { echo "SKIP: node is not installed"; exit 77; }
[[ -d $client/node_modules/@modelcontextprotocol/sdk ]] || { echo "SKIP: the MCP client is not installed (scripts/install-deps)"; exit 77; }
source "$(dirname "$0")/ide_session.sh"

project=$tmp/scenes
cp -r "$fixture" "$project"
before=$(sha256sum "$project/Scenes/Level.scn")
mkdir -p "$XDG_DATA_HOME/KivoIDE"
cat >"$XDG_DATA_HOME/KivoIDE/ide_config.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<CONFIG><Settings><Claude><Enabled Value="True"/></Claude><General><CheckForUpdates Value="False"/></General></Settings></CONFIG>
XML
export KIVO_MCP_PIPE=$XDG_RUNTIME_DIR/ide.sock
call() { node "$client/call_tool.mjs" "$bridge" "$@"; }

open_project "$project/scenes.kpr"
open_first_file 471                                 # Scenes/Level.scn
click 1090 608                                            # Creation code, below the side panel
code=$(window '^Creation code - Level$') || fail "no creation-code dialog"
xdotool windowactivate --sync "$code" 2>/dev/null || true
settle
xdotool type --delay 20 'println("the AI reads this")'
eval "$(xdotool getwindowgeometry --shell "$code")"
click $((X + WIDTH - 50)) $((Y + HEIGHT - 25))            # Close: keeps the text, not saved
settle

call get_resource '{"name":"Level"}' >"$tmp/reply.json" || fail "the client call failed"
node - "$tmp/reply.json" "$out/ai-get-resource-picture.png" <<'JS' || fail "the reply: $(head -c 2000 "$tmp/reply.json")"
const fs = require('fs');
const [replyFile, pictureFile] = process.argv.slice(2);
const r = JSON.parse(fs.readFileSync(replyFile, 'utf8'));
const text = r.content[0].text;
const lines = text.split('\n');
const want = 'Scene Level (Scenes/Level.scn): open in the Scene Editor, with changes not saved yet';
if (r.isError || lines[0] !== want) { console.error(`first line: ${lines[0]}`); process.exit(1); }
if (!text.includes('println("the AI reads this")')) { console.error('the unsaved code is not in the reply'); process.exit(1); }
const picture = r.content.find((c) => c.type === 'image');
if (!picture) { console.error('no picture'); process.exit(1); }
const png = Buffer.from(picture.data, 'base64');
// 320 x 240 is enlarged twice.
if (png.readUInt32BE(16) !== 640 || png.readUInt32BE(20) !== 480) { console.error('picture size'); process.exit(1); }
fs.writeFileSync(pictureFile, png);
JS
import -window root "$out/ai-get-resource-ide.png"
[[ $(sha256sum "$project/Scenes/Level.scn") == "$before" ]] || fail "get_resource changed the room's file"
# The room's background (#FF3333) fills the picture where nothing is.
bg=$(pixel "$out/ai-get-resource-picture.png" 630,470)
[[ ${bg:0:6} == FF3333 ]] || fail "the picture does not show the room's background"
# The IDE ends before its X server does.
end_processes "$ide_pid"
echo "PASS"
