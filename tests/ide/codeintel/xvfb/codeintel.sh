#!/usr/bin/env bash
# Go to definition and the two hints on a real X server (Xvfb), tried as a new
# user would on a copy of the hopper example with main.kvo open: Ctrl+click on
# Hero in "this.hero = Hero(" opens actors.kvo on "class Hero" (a screenshot);
# back in main.kvo the mouse resting on Display.open shows its hover hint (a
# screenshot); on a new line "rgb(1, " shows the signature hint with green
# bold (a screenshot); Esc hides it and typing goes on in the editor.
# The screenshots are left in OUT_DIR for a reviewer.
# Usage: codeintel.sh HOST EXAMPLES_FOLDER OUT_DIR
set -euo pipefail
host=$1 examples=$2 out=$3
source "$(dirname "$0")/../../xvfb/x_session.sh"
fail_details() {
  [[ -f $tmp/status ]] && cat "$tmp/status"
  tail -n 30 "$tmp/host.log" 2>/dev/null
  true
}

mkdir -p "$tmp/hopper/Code"
cp "$examples"/hopper/hopper.kpr "$tmp/hopper/"
cp "$examples"/hopper/Code/*.kvo "$tmp/hopper/Code/"
"$host" "$tmp/hopper/hopper.kpr" "$tmp/status" >"$tmp/host.log" 2>&1 &
pids+=($!)

# A status line's value, and a wait of up to 10 s for one to match.
field() { sed -n "s/^$1 //p" "$tmp/status" 2>/dev/null | head -1; }
await() {  # key pattern what
  for _ in $(seq 200); do
    [[ $(field "$1") =~ $2 ]] && return 0
    sleep 0.05
  done
  fail "$3 (the status says: $1 $(field "$1"))"
}
await tab '^main\.kvo$' "main.kvo did not open"
await hero '^[0-9]+ [0-9]+$' "no place for Hero"
settle

# 1. Ctrl+click on Hero.
read -r x y <<<"$(field hero)"
xdotool mousemove "$x" "$y"
settle
xdotool keydown ctrl
settle
xdotool click 1
xdotool keyup ctrl
await tab '^actors\.kvo$' "Ctrl+click on Hero did not open actors.kvo"
await text '^class Hero' "the caret is not on class Hero"
settle
import -window root "$out/definition.png"

# 2. Back in main.kvo, the mouse resting on Display.open.
# The history holds the target file's first line too: Back until main.kvo.
read -r x y <<<"$(field prev)"
for _ in 1 2 3; do
  xdotool mousemove "$x" "$y" click 1
  sleep 0.3
  [[ $(field tab) == main.kvo ]] && break
done
await tab '^main\.kvo$' "Back did not return to main.kvo"
settle
read -r x y <<<"$(field open)"
xdotool mousemove "$x" "$y"
settle
xdotool mousemove "$((x + 1))" "$y"
await hover '^shown func Display\.open\(width, height\)\|.+\|Declared in module Display$' "no hover hint on Display.open"
settle
import -window root "$out/hover.png"

# 3. On a new line at the end, "rgb(1, ".
read -r x y <<<"$(field editor)"
xdotool mousemove "$x" "$y" click 1
settle
xdotool key ctrl+End Return
xdotool type --delay 40 "rgb(1, "
await signature '^shown rgb\(red,  green , blue\)$' "no signature hint for rgb"
settle
import -window root "$out/signature.png"

# 4. Esc hides it; typing goes on in the editor.
xdotool key Escape
await signature '^hidden$' "Esc did not hide the signature hint"
xdotool type --delay 40 "2, 3)"
await text 'rgb\(1, 2, 3\)$' "typing after Esc did not reach the editor"
await focus '^editor$' "the editor lost the focus"
echo "OK: definition, hover and signature hints under Xvfb; screenshots in $out"
