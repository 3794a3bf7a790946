#!/usr/bin/env bash
# Two generated rooms in a real KivoVM window on Xvfb, their platform and
# top-down controls driven by keys that xdotool presses while the VM holds
# at chosen frames (KIVO_FRAME_GATE), so what each frame shows depends on
# frame numbers alone. Shows: the platform control jumps once per press,
# holding the key does not jump again on landing; top-down with four
# directions and up + right held moves right only at full speed, with eight
# each axis moves at 0.7071 of it. Leaves scene-behaviours.png in OUT.
# Usage: scene_behaviour_keys.sh SCENEGEN COMPILER VM FIXTURE OUT
set -euo pipefail
gen=$(realpath "$1") compiler=$(realpath "$2") vm=$(realpath "$3") fixture=$(realpath "$4") out=$(realpath -m "$5")
source "$(dirname "$0")/x_session.sh"

cp -r "$fixture" "$tmp/game"
"$gen" "$tmp/game/Keys.kpr" >"$tmp/gen.log" 2>&1 || fail "kivo-scenegen: $(cat "$tmp/gen.log")"
"$compiler" -i "$tmp/game/Code/main.kvo" -o "$tmp/game/Code/main.kxr" >"$tmp/compile.log" 2>&1 ||
  fail "the harness does not compile: $(tail -20 "$tmp/compile.log")"

# frame: the keys pressed or released there ("+space" down, "-space" up).
declare -A script=([60]="+space" [150]="-space" [155]="+space" [160]="-space" [200]="+Up +Right" [210]="" [220]="-Up -Right")
declare -A codes=([space]=44 [Up]=82 [Right]=79)
gates=$(printf '%s\n' "${!script[@]}" | sort -n | paste -sd,)

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy KIVO_FRAME_STEP_MS=20 KIVO_FRAME_GATE=$gates
export KIVO_SIM_MEMORY=/kivo-scene-keys-$$
# SDL's X11 libraries keep memory past their unloading.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
cd "$tmp/game/Code"
coproc GAME { exec "$vm" main.kxr 2>&1; }
pids+=("$GAME_PID")
declare -A at
wid=""
wait_for() {  # a line equal to $1, the "at" lines kept on the way
  local line
  while IFS= read -r -t 60 -u "${GAME[0]}" line; do
    [[ $line == at\ * ]] && at[$(cut -d' ' -f2 <<<"$line")]=$line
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
  [[ $frame == 220 ]] && import -window "$wid" "$out/scene-behaviours.png"
  for key in ${script[$frame]}; do
    name=${key:1}
    if [[ ${key:0:1} == + ]]; then xdotool keydown "$name"; wait_for "key ${codes[$name]} down"
    else xdotool keyup "$name"; wait_for "key ${codes[$name]} up"; fi
  done
  echo >&"${GAME[1]}"
done

field() { cut -d' ' -f"$2" <<<"${at[$1]}"; }  # frame, field (3 height, 4 jumps, 5.. places)
[[ $(field 60 3) == 96 ]] || fail "the platform control did not stand on the floor: ${at[60]}"
[[ $(field 150 4) == 1 ]] || fail "holding the jump jumped again: ${at[150]}"
(( $(field 150 3) == 96 )) || fail "it did not land while the key was held: ${at[150]}"
[[ $(field 200 4) == 2 ]] || fail "a second press did not jump again: ${at[200]}"
close() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d < 0.05 && d > -0.05) }'; }
d() { awk -v a="$(field 220 "$1")" -v b="$(field 210 "$1")" 'BEGIN { printf "%.4f", a - b }'; }
# Ten frames of 0.02 s at 80 px/s.
close "$(d 5)" 16 && close "$(d 6)" 0 || fail "four directions: up + right moved $(d 5), $(d 6)"
close "$(d 7)" 11.3136 && close "$(d 8)" -11.3136 || fail "eight directions: up + right moved $(d 7), $(d 8)"
echo "at 220: ${at[220]}"
echo "the platform jumped once per press; top-down moved $(d 5),$(d 6) and $(d 7),$(d 8)"
