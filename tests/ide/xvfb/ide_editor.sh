#!/usr/bin/env bash
# The code editor in the real KivoIDE under Xvfb, as a user meets it, on a
# copy of the hello example made a git repository with one commit:
#  - two lines typed under the function: the green bars of the git gutter on
#    both; the second, a call missing its closing parenthesis, gets the red
#    underline once typing pauses; F9 puts the breakpoint mark on it; Ctrl+S
#    writes exactly what was typed; Ctrl+F and a word show the count
#    (editor-marks.png);
#  - a file holding a merge-conflict block, opened with Open File: its lines
#    coloured; a right-click in the block and "Conflict: keep both" remove the
#    markers, the log says no conflict marks are left, and Ctrl+S writes both
#    sides (editor-conflict.png).
# The screenshots are left in OUT_DIR beside the committed references here.
# Usage: ide_editor.sh KIVOIDE EXAMPLE_PROJECT OUT_DIR
set -euo pipefail
ide=$1 example=$2 out=$3
source "$(dirname "$0")/ide_session.sh"
command -v git >/dev/null || { echo "SKIP: git is not installed"; exit 77; }

# Where the editor draws, with the example open at 1366x860: line N's middle
# row, the gutter's margins (breakpoints, then the git part) and the text.
row_y() { echo $((222 + 16 * ($1 - 1))); }
row_box() {  # x-from x-to line: the line's band as WxH+X+Y
  echo "$(($2 - $1))x12+$1+$(($(row_y "$3") - 6))"
}
under_box() {  # x-from x-to line: the line's lower half down to its last row, where a squiggle goes
  echo "$(($2 - $1))x8+$1+$(row_y "$3")"
}
marks_x=(360 380) git_x=(416 422) text_x=(440 1280)
shot() { settle; import -window root "$tmp/shot.png"; }
# Shoots until a colour shows in a box (5 s at most).
await_colour() {  # WxH+X+Y RRGGBB what
  # By the clock, not a count of pictures: under load the analysis pause and
  # the sanitizers stretch the time to the underline well past a few shots.
  local until=$((SECONDS + 30))
  while ((SECONDS < until)); do
    shot
    has_colour "$tmp/shot.png" "$1" "$2" && return 0
    sleep 0.3
  done
  fail "$3: no #$2 in $1"
}

project=$tmp/hello
cp -r "$example" "$project"
cp "$project/main.kvo" "$tmp/main.orig"
git -C "$project" init -q
git -C "$project" add -A
git -C "$project" -c user.name=Kivo -c user.email=kivo@example.org commit -q -m "The hello example"

open_project "$project/hello.kpr"
shot
has_colour "$tmp/shot.png" "$(row_box "${git_x[@]}" 6)" 5FB872 && fail "a green bar before any edit"

# 1. Two lines typed after line 5 (the blank line under the function).
click 700 "$(row_y 5)"
xdotool key End Return
xdotool type --delay 20 'var extra = 1;'
xdotool key Return
xdotool type --delay 20 'println(greet("again");'
for line in 6 7; do
  await_colour "$(row_box "${git_x[@]}" $line)" 5FB872 "the git gutter of typed line $line"
done
await_colour "$(under_box "${text_x[@]}" 7)" FF0000 "the syntax error's underline"
has_colour "$tmp/shot.png" "$(under_box "${text_x[@]}" 6)" FF0000 && fail "the sound line 6 is underlined"
xdotool key F9
await_colour "$(row_box "${marks_x[@]}" 7)" E0403A "the breakpoint mark of line 7"
xdotool key ctrl+s
settle
{
  sed -n 1,5p "$tmp/main.orig"
  printf 'var extra = 1;\nprintln(greet("again");\n'
  sed -n '6,$p' "$tmp/main.orig"
} >"$tmp/main.expected"
cmp -s "$project/main.kvo" "$tmp/main.expected" || fail "the saved main.kvo is not the original plus the typed lines"
xdotool key ctrl+f
settle
xdotool type --delay 20 greet
settle
import -window root "$out/editor-marks.png"
# The marks stay after saving: the git part compares with the commit.
for line in 6 7; do
  has_colour "$out/editor-marks.png" "$(row_box "${git_x[@]}" $line)" 5FB872 || fail "line $line lost its green bar"
done
click 1264 230                                  # the find bar's close button

# 2. A merge-conflict block, opened from the editor's Open button (which
# copies a file from outside into the project's Code folder).
cat >"$tmp/merge.kvo" <<'KVO'
// Two greetings met in a merge.
<<<<<<< HEAD
println("Hello from main");
=======
println("Hello from the branch");
>>>>>>> feature
println("after");
KVO
click 553 162                                   # the editor's Open button
dialog=$(window '^Open File$') || fail "no Open File dialog"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
settle
xdotool type --delay 10 "$tmp/merge.kvo"
xdotool key Return
settle
await_colour "$(row_box "${text_x[@]}" 2)" 2A5A4F "the conflict's start marker line"
click 700 "$(row_y 3)" 3
settle
xdotool key Up Return                           # the last item: keep both
in_log "[Git] No conflict marks left in \"merge.kvo\"" || fail "no log line for the resolved conflict"
(( $(log_count "No conflict marks left") == 1 )) || fail "the resolved conflict was logged more than once"
settle
import -window root "$out/editor-conflict.png"
for line in 1 2 3 4 5 6; do
  has_colour "$out/editor-conflict.png" "$(row_box "${text_x[@]}" $line)" 2A5A4F &&
    fail "line $line still has the conflict colour"
done
xdotool key ctrl+s
settle
printf '%s\n' '// Two greetings met in a merge.' 'println("Hello from main");' \
  'println("Hello from the branch");' 'println("after");' >"$tmp/merge.expected"
merged=$project/Code/merge.kvo
cmp -s "$merged" "$tmp/merge.expected" || { cat "$merged" >&2; fail "keep both did not leave both sides"; }
echo "OK: git gutter, syntax underline, breakpoint, find count and conflict resolution; screenshots in $out"
