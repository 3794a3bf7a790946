#!/usr/bin/env bash
# A room loaded by name from the rooms table, in a real KivoVM window on
# Xvfb: SceneDraw paints a repeated image layer, the scene with its map, a
# tile layer with parallax,
# a layer's shape and a Decor row, with the camera at x 100; the pixels are
# checked and rooms-data-draw.png left in OUT. A key rule fires once per
# press: holding the key adds nothing more, a second press does, with the
# keys pressed while the VM holds at chosen frames (KIVO_FRAME_GATE).
# With "source" the same room is played from its own room file instead
# (Code/Draw.gen.kvo, DrawLoad/DrawUpdate/DrawDraw) and must paint alike.
# Usage: rooms_data_draw.sh SCENEGEN COMPILER VM FIXTURE OUT [source]
set -euo pipefail
gen=$(realpath "$1") compiler=$(realpath "$2") vm=$(realpath "$3") fixture=$(realpath "$4") out=$(realpath -m "$5")
source "$(dirname "$0")/x_session.sh"

game=$tmp/game
cp -r "$fixture" "$game"
picture=rooms-data-draw.png
if [[ ${6:-} == source ]]; then
  picture=rooms-source-draw.png
  sed -e 's/^import "SceneRuntime.gen.kvo"$/&\nimport "Draw.gen.kvo"/' -e 's/SceneLoad("Draw", nil)/DrawLoad(nil)/' \
      -e 's/Scene\(Update\|Resolve\|Draw\)(room)/Draw\1(room)/' "$fixture/Code/main.kvo" >"$game/Code/main.kvo"
  grep -q "SceneLoad(\|SceneUpdate(\|SceneDraw(" "$game/Code/main.kvo" && fail "main.kvo still loads the room as data"
fi
# What the resource build would have written beside the program: the
# pictures as BMP, the tile map as the VM's grid map.
python3 - "$game/Build/Flash" <<'EOF'
import os, struct, sys
flash = sys.argv[1]
def bmp(path, w, h, pixel):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    row = (w * 3 + 3) & ~3
    data = b"".join(b"".join(struct.pack("BBB", *pixel(x, h - 1 - y)[::-1]) for x in range(w)).ljust(row, b"\0")
                    for y in range(h))
    head = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    open(path, "wb").write(head + info + data)
bmp(flash + "/Images/sky.bmp", 32, 16, lambda x, y: (0, 0, 255))
bmp(flash + "/Images/tree.bmp", 8, 8, lambda x, y: (255, 255, 0))
bmp(flash + "/Images/tiles.bmp", 32, 16, lambda x, y: (0, 255, 0))
# 40 x 10 cells of 16 px, 255 for no tile; tile 0 only in columns 10 and
# 11 of row 8.
cells = bytearray([255]) * (40 * 10)
cells[8 * 40 + 10] = cells[8 * 40 + 11] = 0
os.makedirs(flash + "/Maps", exist_ok=True)
head = b"GMAP" + bytes([1, 40, 0, 10, 0, 16, 16, 0])
open(flash + "/Maps/ground_tiles.gmap", "wb").write(head + bytes(cells))
# The scene's own map, painted with the sprites: empty.
open(flash + "/Maps/back_tiles.gmap", "wb").write(head + bytes([255]) * (40 * 10))
EOF
"$gen" "$game/Draw.kpr" >"$tmp/gen.log" 2>&1 || fail "kivo-scenegen: $(cat "$tmp/gen.log")"
grep -q "^warning" "$tmp/gen.log" && fail "kivo-scenegen warned: $(cat "$tmp/gen.log")"
"$compiler" -i "$game/Code/main.kvo" -o "$game/Build/Flash/main.kxr" >"$tmp/compile.log" 2>&1 ||
  fail "the game does not compile: $(tail -20 "$tmp/compile.log")"

declare -A script=([20]="+space" [30]="" [32]="-space" [35]="+space" [40]="-space" [45]="")
gates=$(printf '%s\n' "${!script[@]}" | sort -n | paste -sd,)
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy KIVO_FRAME_STEP_MS=20 KIVO_FRAME_GATE=$gates
export KIVO_SIM_MEMORY=/kivo-rooms-draw-$$
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
cd "$game/Build/Flash"
coproc GAME { exec "$vm" main.kxr 2>&1; }
pids+=("$GAME_PID")
declare -A score
wid=""
wait_for() {
  local line
  while IFS= read -r -t 60 -u "${GAME[0]}" line; do
    [[ $line == at\ * ]] && score[$(cut -d' ' -f2 <<<"$line")]=$(cut -d' ' -f3 <<<"$line")
    [[ $line == "$1" ]] && return 0
  done
  fail "no '$1' from KivoVM"
}
for frame in $(tr , ' ' <<<"$gates"); do
  wait_for "frame $frame"
  if [[ -z $wid ]]; then
    wid=$(xdotool search --sync --class KivoVM | head -1)
    xdotool windowfocus --sync "$wid"
  fi
  [[ $frame == 45 ]] && import -window "$wid" "$out/$picture"
  for key in ${script[$frame]}; do
    if [[ ${key:0:1} == + ]]; then xdotool keydown "${key:1}"; wait_for "key 44 down"
    else xdotool keyup "${key:1}"; wait_for "key 44 up"; fi
  done
  echo >&"${GAME[1]}"
done

[[ ${score[20]} == 0 && ${score[30]} == 1 && ${score[35]} == 1 && ${score[45]} == 2 ]] ||
  fail "the key rule's score at frames 20, 30, 35, 45: ${score[20]} ${score[30]} ${score[35]} ${score[45]}"
# The window may be the view scaled up; pixels are asked for in view units.
python3 - "$out/$picture" "$tmp" <<'EOF' || fail "the picture is wrong"
import subprocess, sys
shot, tmp = sys.argv[1], sys.argv[2]
subprocess.run(["convert", shot, "-depth", "8", tmp + "/shot.ppm"], check=True)
data = open(tmp + "/shot.ppm", "rb").read()
parts = data.split(maxsplit=4)
w, h, pixels = int(parts[1]), int(parts[2]), parts[4]
scale = w // 320
def at(x, y):
    i = ((y * scale + scale // 2) * w + x * scale + scale // 2) * 3
    return tuple(pixels[i:i + 3])
checks = [
    ((5, 5), (0, 0, 255), "the sky, repeated from the left edge"),
    ((310, 12), (0, 0, 255), "the sky, repeated up to the right edge"),
    ((115, 136), (0, 255, 0), "the tiles at half the camera's motion"),
    ((70, 136), (0, 0, 0), "nothing where the tiles would be without parallax"),
    ((110, 45), (255, 255, 255), "the layer's rectangle"),
    ((54, 84), (255, 255, 0), "the Decor row"),
]
bad = [f"{what} at {p}: {at(*p)}, not {c}" for p, c, what in checks if max(abs(a - b) for a, b in zip(at(*p), c)) > 24]
print("\n".join(bad) if bad else "every layer painted in its place")
sys.exit(1 if bad else 0)
EOF
