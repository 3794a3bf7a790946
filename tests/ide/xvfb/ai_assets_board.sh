#!/usr/bin/env bash
# What the user sees of an AI assistant's asset and board tools: the real
# KivoIDE under Xvfb on a copy of the hopper example with the AI connection
# on, driven through the official MCP client and the real kivo-mcp.
# - draw_image makes a tileset, create_map a map of it, and map_set_cells
#   paints a floor: the open Tilemap Editor shows the floor in the tile's
#   colour where there was none.
# - board_run on a board (the fake chip on a pseudo-terminal, listed as
#   ttyUSB9) asks the user first: the consent dialog is on the screen, the
#   user clicks No, and the call answers the No text.
# Leaves ai-tilemap-cells.png and ai-board-dialog.png in OUT_DIR.
# Usage: ai_assets_board.sh KIVOIDE KIVO_MCP EXAMPLES MCP_CLIENT_DIR FAKECHIP GEN_ESP32PART MKLITTLEFS OUT_DIR
set -euo pipefail
ide=$1 bridge=$2 examples=$3 client=$4 fakechip=$5 gen_esp32part=$6 mklittlefs=$7 out=$8
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
source "$(dirname "$0")/ide_session.sh"
source "$(dirname "$0")/ai_session.sh"

project=$(ai_example hopper)

# The board tools and the KIVO VM's files, as the board tests lay them out.
tools=$tmp/boardtools vm=$tmp/vm
mkdir -p "$tools" "$vm/ESP32/boot" "$vm/ESP32/firmware"
ln -s "$fakechip/esptool" "$tools/esptool"
ln -s "$gen_esp32part" "$tools/gen_esp32part"
ln -s "$mklittlefs" "$tools/mklittlefs"
printf '%s\n' 'nvs, data, nvs, 0x9000, 0x5000,' 'otadata, data, ota, 0xe000, 0x2000,' \
  'app0, app, factory, 0x10000, 0x280000,' 'storage, data, littlefs, 0x290000, {LITTLEFS_SIZE},' \
  >"$vm/ESP32/partitions_template.csv"
head -c 20000 /dev/urandom >"$vm/ESP32/boot/bootloader_dio_40m.bin"
head -c 300000 /dev/urandom >"$vm/ESP32/firmware/firmware.bin"
# The fake board: its first line is its pseudo-terminal.
mkfifo "$tmp/chip.out"
python3 "$fakechip/fake_esp32.py" --chip esp32 --flash-mb 4 --flash "$tmp/flash.bin" >"$tmp/chip.out" &
pids+=($!)
read -r -t 10 chip_port <"$tmp/chip.out" || fail "the fake chip did not start"
export KIVO_SERIAL_DEV_DIR=$tmp/dev
mkdir -p "$KIVO_SERIAL_DEV_DIR"
ln -s "$chip_port" "$KIVO_SERIAL_DEV_DIR/ttyUSB9"
port=$KIVO_SERIAL_DEV_DIR/ttyUSB9

ai_config "PathBoardTools=$tools" "PathESP32VM=$vm"
mkdir -p "$XDG_DATA_HOME/KivoIDE/HWProfiles"
cat >"$XDG_DATA_HOME/KivoIDE/HWProfiles/Test Board.khp" <<'JSON'
{"profile_version": "1.0", "target_chip": "ESP32",
 "boot_config": {"bootloader_index": 0, "bootloader_name": "40MHz-DIO", "baud_rate_index": 4}}
JSON
open_project "$project/hopper.kpr" 300

# A tileset of two 16 x 16 tiles: 0 dark grey, 1 pink.
dark=$(printf 'k%.0s' {1..16}) pink=$(printf 'p%.0s' {1..16})
rows=
for _ in {1..16}; do rows+="\"$dark$pink\","; done
ok_call draw_image "{\"image\":\"Floor\",\"palette\":{\"k\":\"#303030\",\"p\":\"#E040C0\"},\"rows\":[${rows%,}]}" \
  "Created Images/Floor.bmp"
ok_call create_map '{"name":"Room","width":20,"height":8,"tileset":"Floor.bmp","mode":"tiles"}' "Created Maps/Room.map"
settle
import -window root "$tmp/map-before.png"
ok_call map_set_cells '{"map":"Room","rects":[[2,6,16,2,1]]}' "Changed 32 cells of Maps/Room.map"
settle
import -window root "$out/ai-tilemap-cells.png"
# Pink before the call only in the editor's tileset palette; after it, also
# right of the palette, in a box of 16 x 2 tiles.
palette=$(box_of "$tmp/map-before.png" E040C0) || fail "the Tilemap Editor does not show the tileset"
read -r pw _ px _ <<<"$palette"
read -r sw sh _ <<<"${screen//x/ }"
right="$((sw - px - pw - 1)) $sh $((px + pw + 1)) 0"
box_of "$tmp/map-before.png" E040C0 "$right" >/dev/null && fail "pink on the map before map_set_cells"
floor=$(box_of "$out/ai-tilemap-cells.png" E040C0 "$right") || fail "the painted floor is not on the screen"
read -r fw fh fx fy <<<"$floor"
(( fh >= 8 && fw >= 8 * fh - 4 && fw <= 8 * fh + 4 )) || fail "the floor on the screen is ${fw}x${fh}, not 8 to 1"
[[ $(pixel "$out/ai-tilemap-cells.png" $((fx + fw / 2)),$((fy - 2))) != E040C0 ]] || fail "pink above the floor"
# And on disk, as the editor saved it.
node - "$project/Maps/Room.map" <<'JS' || fail "the saved map: $(head -c 400 "$project/Maps/Room.map")"
const m = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
for (let y = 0; y < 8; ++y)
  for (let x = 0; x < 20; ++x) {
    const want = y >= 6 && x >= 2 && x < 18 ? 1 : 65535;  // the rest empty
    if (m.tiles[y * m.mapWidth + x] !== want) { console.error(`cell ${x},${y}: ${m.tiles[y * m.mapWidth + x]}`); process.exit(1); }
  }
JS

# The board: added from the profile on the fake's port, and the build target.
ok_call board_add "{\"profile\":\"Test Board\",\"name\":\"Desk\",\"port\":\"$port\"}" 'Added the board "Desk" to the project'
ok_call set_build_target '{"target":"Desk"}' ""
call board_run '{}' >"$tmp/run.json" &
runner=$!
pids+=("$runner")
dialog=$(window ' asks to send the program to a board' 400) || fail "no consent dialog"
settle
import -window root "$out/ai-board-dialog.png"
kill -0 "$runner" 2>/dev/null || fail "board_run answered without asking: $(cat "$tmp/run.json")"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# The dialog is drawn over the editor: its texts and buttons changed a
# fifth of its box at least since the floor's screenshot.
changed=$(compare -metric AE -crop "${WIDTH}x${HEIGHT}+$X+$Y" "$out/ai-tilemap-cells.png" "$out/ai-board-dialog.png" \
  null: 2>&1 || true)
(( ${changed%%.*} * 5 > WIDTH * HEIGHT )) || fail "the dialog's box shows what was there before ($changed pixels changed)"
click $((X + 22 + 170 + 12 + 40)) $((Y + HEIGHT - 64))   # No
for _ in $(seq 100); do kill -0 "$runner" 2>/dev/null || break; sleep 0.1; done
wait "$runner" || fail "the client call failed"
node - "$tmp/run.json" <<'JS' || fail "board_run: $(head -c 2000 "$tmp/run.json")"
const r = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
const want = 'The user answered No in the dialog of KIVO IDE: nothing was sent to the board. Do not call '
  + 'board_run again unless the user asks for it.';
if (!r.isError || r.content[0].text !== want) process.exit(1);
JS
window ' asks to send the program to a board' 2 >/dev/null && fail "the dialog stayed open"
built=$(find "$project/Build" \( -path '*/Deploy/*' -o -name '*.kxr' \) -type f 2>/dev/null || true)
[[ -z $built ]] || fail "something was built for the board after No: $built"
# The IDE ends before its X server does.
end_processes "$ide_pid"
echo "PASS"
