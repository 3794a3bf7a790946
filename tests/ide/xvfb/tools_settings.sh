#!/usr/bin/env bash
# The command-line tools and KivoIDE on one machine, as a user who has both:
#  1. no window-free tool links the IDE's reader or writer of its settings,
#     and every tool, run on a game with an I2C gamepad and an ESP32-S3
#     profile with an I2C bus in a home where KivoIDE never ran, leaves
#     nothing under the IDE's settings folder;
#  2. KivoIDE, whose settings name a compiler and a VM where there are none
#     (the tools' own folder), says so, takes the ones beside it, compiles the
#     same game on Compile and runs it on Run: ESC ends it;
#  3. the scene files of the IDE's build are byte for byte those kivo-scenegen
#     wrote for a copy of the game (the gamepad's I2C start-up included).
# The window with those log lines is left in OUT_DIR/tools-settings.png.
# Usage: tools_settings.sh KIVOIDE OUT_DIR SCENEGEN SCENECHECK SCENEINSPECT SCENERENDER ASSETS MUSIC BOARDTOOL LINT
set -euo pipefail
ide=$1 out=$2 scenegen=$3 scenecheck=$4 sceneinspect=$5 scenerender=$6 assets=$7 music=$8 boardtool=$9 lint=${10}
source "$(dirname "$0")/ide_session.sh"
settings=$XDG_DATA_HOME/KivoIDE

game=$tmp/projects/pad
mkdir -p "$game"/{Code,Images,Sprites,Maps,Music,Scenes,Config/ESP32}
cat >"$game/Scenes/Game.json" <<'JSON'
{"version": 1, "gamepad": {"enable": true, "type": "seesaw"},
 "controls": [{"name": "fire", "id": 0, "key": "SPACE", "pad": "A"}]}
JSON
cat >"$game/Config/ESP32/device_profiles.json" <<'JSON'
{"profiles": [{"profile_id": "s3kit", "name": "S3 kit", "chip": "ESP32-S3",
               "config": {"i2c": {"port": 0, "sda": 8, "scl": 9, "freq": 100000}}}]}
JSON
cat >"$game/Scenes/Hall.scn" <<'JSON'
{"version": 2, "name": "Hall", "viewWidth": 160, "viewHeight": 120, "backgroundColor": 4210720,
 "layers": [{"name": "Objects", "kind": "entities",
             "elements": [{"id": 1, "kind": "marker", "name": "door", "x": 80, "y": 60}]}]}
JSON
hall_main "$game/Code/main.kvo" 'import "Hall.gen.kvo"' 'Display.open(160, 120)'
cat >"$game/pad.kpr" <<JSON
{"projectname": "pad", "mainfilename": "Code\\\\main.kvo", "mainfileid": 6, "target_id": "windows",
 "active_esp32_profile_id": "s3kit", "active_esp32_chip": "ESP32-S3",
 "nodes": [$(project_folder 0 Code "$(project_file 6 Code main.kvo 1)"), $(project_folder 1 Images),
           $(project_folder 2 Sprites), $(project_folder 3 Maps), $(project_folder 4 Music),
           $(project_folder 5 Scenes "$(project_file 10 Scenes Hall.scn 7)")]}
JSON
copy=$tmp/projects/pad-tool
cp -r "$game" "$copy"

# 1. The tools, in a home where KivoIDE never ran (that none of them links
# the IDE's reader and writer of its settings is the test tools_window_free).
[[ ! -e $settings ]] || fail "the IDE's settings folder is there before any tool ran"
run_tool() {  # name command...
  local name=$1
  shift
  "$@" >"$tmp/$name.out" 2>&1 || { cat "$tmp/$name.out" >&2; fail "$name failed"; }
  [[ ! -e $settings ]] || fail "$name wrote into the IDE's settings folder: $(find "$settings" | head -5)"
}
run_tool kivo-scenegen "$scenegen" "$copy/pad.kpr"
grep -F 'I2C.init(0, 8, 9, 100000)    // profile "S3 kit"' "$copy/Code/SceneRuntime.gen.kvo" >/dev/null ||
  fail "kivo-scenegen did not start the gamepad on the profile's I2C bus"
run_tool kivo-scenecheck "$scenecheck" --project "$copy/pad.kpr" "$copy/Scenes/Hall.scn"
run_tool kivo-sceneinspect "$sceneinspect" tree --project "$copy/pad.kpr" "$copy/Scenes/Hall.scn"
run_tool kivo-scenerender env QT_QPA_PLATFORM=offscreen "$scenerender" "$copy/Scenes/Hall.scn" 1 "$tmp/hall.png"
run_tool kivo-assets "$assets" actors "$copy/pad.kpr"
run_tool kivo-music "$music" template 1
run_tool kivo-board-tool "$boardtool" device-id 24:0A:C4:12:34:56
run_tool kivo-lint "$lint" "$copy/Code/main.kvo"
if [[ -e $XDG_CONFIG_HOME/KivoIDE ]]; then fail "a tool wrote $XDG_CONFIG_HOME/KivoIDE"; fi

# 2. Settings that name a compiler and a VM in the tools' folder, where there are none.
tools=$(cd "$(dirname "$scenegen")" && pwd)
[[ ! -e $tools/KivoCompiler && ! -e $tools/KivoVM ]] || fail "the tools' folder holds a compiler or a VM"
mkdir -p "$settings"
cat >"$settings/ide_config.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<CONFIG><Settings><Paths><PathCompiler Value="$tools/KivoCompiler"/><PathVM Value="$tools/KivoVM"/></Paths><General><CheckForUpdates Value="False"/></General></Settings></CONFIG>
XML
beside=$(cd "$(dirname "$ide")" && pwd)
open_project "$game/pad.kpr"
for what in "compiler $tools/KivoCompiler" "VM $tools/KivoVM"; do
  grep -F "The settings name the $what, which is not there: using $beside/" "$tmp/log.txt" >/dev/null ||
    fail "the log does not say which ${what%% *} the IDE took"
done
settle
# The log's lines about the compiler and the VM, for a reviewer.
import -window root "$out/tools-settings.png"
# The Build tab, then Compile on it.
click 99 11
click 271 55
for _ in $(seq 600); do [[ -f $game/Build/Flash/main.kxr ]] && break; sleep 0.1; done
[[ -f $game/Build/Flash/main.kxr ]] || fail "Compile wrote no program"
in_log "Build completed successfully" 300 || fail "the build did not end well"
log_since | grep -F "Could not start the compiler" >/dev/null && fail "the compiler did not start"
click 334 55
win=$(program_window) || fail "Run opened no game window"
settle
xdotool windowfocus --sync "$win" 2>/dev/null || true
tap_key "$win" Escape
for _ in $(seq 200); do
  xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 || break
  sleep 0.05
done
xdotool search --onlyvisible --class KivoVM >/dev/null 2>&1 && fail "ESC left the game's window open"

# 3. The same files from the IDE's build and from kivo-scenegen.
for f in Code/Hall.gen.kvo Code/SceneRuntime.gen.kvo Code/Drivers/DRV_SEESAW_GAMEPAD.kvo; do
  [[ -f $game/$f ]] || fail "the IDE's build wrote no $f"
  cmp -s "$game/$f" "$copy/$f" || { diff "$game/$f" "$copy/$f" | head -20 >&2; fail "$f differs between the IDE and kivo-scenegen"; }
done
echo "OK: the tools left the settings alone; KivoIDE found its compiler and VM, built and ran the game; its scene files are kivo-scenegen's"
