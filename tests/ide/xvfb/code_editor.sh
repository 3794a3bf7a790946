#!/usr/bin/env bash
# The code editor window on a real X server (Xvfb), on a copy of the hello
# example: main.kvo opens in a tab; a typed line and Ctrl+S reach the disk
# with the file's other bytes unchanged; typing again and the Close Tab
# button bring the "Unsaved changes" box (a screenshot), Cancel keeps the
# tab, No closes it; the Open File dialog brings the saved text back,
# highlighted, with the minimap (a screenshot, beside the committed
# code-editor.png, with a keyword's and the minimap's pixels checked).
# Usage: code_editor.sh EDITOR_HOST EXAMPLE_PROJECT OUT_DIR
set -euo pipefail
host=$1 example=$2 out=$3
source "$(dirname "$0")/x_session.sh"
fail_details() { [[ -f $tmp/host.log ]] && tail -n 30 "$tmp/host.log"; true; }

gone() {
  for _ in $(seq 200); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}
field() { sed -n "s/^$1 //p" "$tmp/status"; }
wait_tabs() {  # count
  for _ in $(seq 100); do
    [[ $(field tabs | cut -d' ' -f1) == "$1" ]] && return 0
    sleep 0.05
  done
  fail "the editor has $(field tabs) tabs, not $1"
}
click() { xdotool mousemove --sync $1 click 1; }

cp -r "$example" "$tmp/project"
main=$tmp/project/main.kvo
cp "$main" "$tmp/original.kvo"
"$host" "$tmp/project/$(basename "$example").kpr" "$tmp/status" >"$tmp/host.log" 2>&1 &
pids+=($!)
editor=$(window '^Code Editor$') || fail "no code editor window"
for _ in $(seq 100); do [[ -s $tmp/status ]] && break; sleep 0.05; done
wait_tabs 1
[[ $(field tabs) == "1 main.kvo" ]] || fail "the tab is $(field tabs)"
settle

# A line typed at the end, then Ctrl+S.
click "$(field editor)"
xdotool key --clearmodifiers ctrl+End
xdotool type --delay 20 'println("typed");'
xdotool key --clearmodifiers ctrl+s
settle
expected=$tmp/expected.kvo
{ cat "$tmp/original.kvo"; printf 'println("typed");'; } >"$expected"
cmp -s "$main" "$expected" || fail "the saved file is not the original plus the typed line"
[[ $(field tabs) == "1 main.kvo" ]] || fail "after Ctrl+S the tab is $(field tabs)"

# Typing again, then Close Tab: the question; Cancel keeps the tab.
xdotool type --delay 20 ' // more'
settle
[[ $(field tabs) == "1 main.kvo *" ]] || fail "after typing the tab is $(field tabs)"
click "$(field close)"
box=$(window '^Unsaved changes$') || fail "no Unsaved changes box"
settle
import -window root "$out/unsaved-changes.png"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Escape
gone '^Unsaved changes$' || fail "Cancel left the box open"
wait_tabs 1

# No closes the tab without saving.
click "$(field close)"
box=$(window '^Unsaved changes$') || fail "no Unsaved changes box the second time"
xdotool windowfocus --sync "$box" 2>/dev/null || true
settle
xdotool key --clearmodifiers alt+n
gone '^Unsaved changes$' || fail "No left the box open"
wait_tabs 0
cmp -s "$main" "$expected" || fail "No changed the file"

# Open File brings the saved text back.
click "$(field open)"
dialog=$(window '^Open File$') || fail "no Open File dialog"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
settle
xdotool type --delay 10 "$main"
xdotool key --clearmodifiers Return
gone '^Open File$' || fail "the dialog stayed"
wait_tabs 1
settle
import -window root "$out/code-editor.png"

# The keyword "func" of line 2 holds the keyword colour; the minimap shows text.
read -r kx ky kh <<<"$(field keyword)"
convert "$out/code-editor.png" -crop "40x${kh}+${kx}+${ky}" -unique-colors txt:- | grep -i 'C86EC8' >/dev/null ||
  fail "no keyword colour #C86EC8 where func is drawn"
read -r mx my mw mh <<<"$(field minimap)"
colours=$(convert "$out/code-editor.png" -crop "${mw}x${mh}+${mx}+${my}" -unique-colors txt:- | grep -c '#')
(( colours > 4 )) || fail "the minimap shows $colours colours"
echo "OK"
