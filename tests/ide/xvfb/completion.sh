#!/usr/bin/env bash
# Completion on a real X server (Xvfb), in a copy of the example game, as a
# new user tries it: on a new line after Display.open(320, 240); the typed
# "Display." and Ctrl+Space show Display's members (a screenshot); "up"
# narrows the list to update (a screenshot) and Enter makes the line
# "Display.update"; Ctrl+Space on an empty line shows the file's constants
# and classes, the imported files' classes, the modules, the built-ins and
# the keywords (a screenshot).
# Usage: completion.sh EDITOR_HOST EXAMPLE_PROJECT OUT_DIR
set -euo pipefail
host=$1 example=$2 out=$3
source "$(dirname "$0")/x_session.sh"
fail_details() { [[ -f $tmp/host.log ]] && tail -n 30 "$tmp/host.log"; true; }

field() { sed -n "s/^$1 //p" "$tmp/status"; }
# Waits until a status field matches a pattern.
wait_field() {  # name pattern what
  for _ in $(seq 100); do
    [[ $(field "$1") =~ $2 ]] && return 0
    sleep 0.05
  done
  fail "$3 (the $1 field reads: $(field "$1"))"
}
rows() { field completion | cut -d' ' -f2- | tr '|' '\n'; }
has_row() { rows | grep -x "$1" >/dev/null || fail "no row $1 in: $(field completion | cut -c1-300)"; }

cp -r "$example" "$tmp/project"
"$host" "$tmp/project/$(basename "$example").kpr" "$tmp/status" >"$tmp/host.log" 2>&1 &
pids+=($!)
window '^Code Editor$' >/dev/null || fail "no code editor window"
for _ in $(seq 100); do [[ -s $tmp/status ]] && break; sleep 0.05; done
wait_field tabs '^1 main.kvo' "main.kvo did not open"
settle

line=$(grep -n 'Display.open(320, 240);' "$tmp/project/Code/main.kvo" | head -1 | cut -d: -f1)
[[ -n $line ]] || fail "no Display.open line in main.kvo"
xdotool mousemove --sync $(field editor) click 1
xdotool key --clearmodifiers ctrl+Home
xdotool key --clearmodifiers --repeat $((line - 1)) Down
xdotool key --clearmodifiers End Return
xdotool type --delay 30 'Display.'
xdotool key --clearmodifiers ctrl+space
wait_field completion '^1 ' "Ctrl+Space opened no popup"
for m in open update loadTFT fps viewWidth; do has_row "$m"; done
rows | grep -x println >/dev/null && fail "the vocabulary shows after a dot"
settle
import -window root "$out/completion-members.png"

xdotool type --delay 60 'up'
wait_field completion '^1 update$' "typing up did not narrow the list to update"
settle
import -window root "$out/completion-narrowed.png"
xdotool key --clearmodifiers Return
wait_field caretline '^Display.update$' "Enter did not insert update"
wait_field completion '^0' "the popup stayed open"

xdotool key --clearmodifiers End Return
xdotool key --clearmodifiers ctrl+space
wait_field completion '^1 ' "Ctrl+Space on an empty line opened no popup"
# The file's constants and classes, the imported files' classes, modules,
# built-ins and keywords.
for r in VIEW_W Game Keys Hero Slime Level Display Sprite println rgb while class; do has_row "$r"; done
settle
import -window root "$out/completion-words.png"

# The popup is drawn: its dark background inside the blue frame.
pixel() { convert "$out/completion-words.png" -crop "1x1+$1+$2" txt:- | tail -1; }
read -r px py pw ph <<<"$(field popup)"
[[ $(pixel $((px + pw - 40)) $((py + ph / 2))) == *'#2D313B'* ]] || fail "no popup background #2D313B"
[[ $(pixel "$px" $((py + ph / 2))) == *'#4B91D7'* ]] || fail "no popup frame #4B91D7"
echo "OK"
