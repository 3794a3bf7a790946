#!/usr/bin/env bash
# The music editor in the real KivoIDE under Xvfb, on a copy of the hopper
# example: Music/theme.kms double-clicked in the explorer opens its tab
# (music-editor.png: a note cell's colour, the header gradient, the M
# buttons); c#4 typed into row 001's opened cell of Tone 0; H-4 typed beside it into Tone 1
# gets the red underline (music-editor-error.png) and Ctrl+Z takes it back;
# Ctrl+S writes note 61 into row 1 and nothing into its Tone 1; "New" with
# the template "Chiptune lead" and the name lead writes Music/lead.kms with
# its 10 rows and opens it in a second tab.
# The screenshots are left in OUT_DIR beside the committed references here.
# Usage: music_editor.sh KIVOIDE EXAMPLE_PROJECT OUT_DIR
set -euo pipefail
ide=$1 example=$2 out=$3
source "$(dirname "$0")/ide_session.sh"
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }

project=$tmp/hopper
cp -r "$example" "$project"
shot() { settle; import -window root "$tmp/shot.png"; }
# The grid at 1366x860 with the explorer and output docks, below the
# toolbar's two rows: its header's top, row y of song row N, column x of a cell.
head_y=268
row_y() { echo $((head_y + 53 + 22 * $1)); }
tone0_note_x=689 tone1_note_x=869

open_project "$project/hopper.kpr"
open_first_file 445                # the Music folder's first file
shot
cp "$tmp/shot.png" "$out/music-editor.png"
has_colour "$tmp/shot.png" "40x14+845+$(($(row_y 0) - 7))" 7FE0FF || fail "no tone note colour in row 000 of Tone 1"
has_colour "$tmp/shot.png" "16x16+802+$((head_y + 1))" 634E3A || fail "no M button of Tone 0"
top=$(pixel "$tmp/shot.png" "760,$head_y") bottom=$(pixel "$tmp/shot.png" "760,$((head_y + 18))")
[[ $top != "$bottom" ]] || fail "the header row is not a gradient ($top)"

# A note key on a note cell plays a note: the cell's editor opens with F2.
click $tone0_note_x "$(row_y 1)"
xdotool key F2
settle
xdotool type --delay 30 'c#4'
xdotool key Return
click $tone1_note_x "$(row_y 1)"
xdotool key F2
settle
xdotool type --delay 30 'H-4'
xdotool key Return
shot
cp "$tmp/shot.png" "$out/music-editor-error.png"
has_colour "$tmp/shot.png" "56x4+842+$(($(row_y 1) + 7))" E85F5F || fail "no red underline under H-4"
xdotool key ctrl+z
settle
xdotool key ctrl+s
settle
python3 - "$project/Music/theme.kms" <<'PY' || fail "the saved theme.kms does not hold the typed note"
import json, sys
rows = json.load(open(sys.argv[1]))["rows"]
assert rows[1]["ch0"]["note"] == 61, rows[1]
assert "ch1" not in rows[1], rows[1]
assert rows[2]["ch0"]["note"] == 76, rows[2]
PY
click 409 168                      # the editor's New
dialog=$(window 'pick a template') || fail "no template dialog"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool key Down Down
settle
xdotool key Return
window 'New Music' >/dev/null || fail "no name question"
settle
xdotool type --delay 30 'lead'
xdotool key Return
for _ in $(seq 50); do [[ -f $project/Music/lead.kms ]] && break; sleep 0.1; done
python3 - "$project/Music/lead.kms" <<'PY' || fail "Music/lead.kms is not the Chiptune lead template"
import json, sys
doc = json.load(open(sys.argv[1]))
assert len(doc["rows"]) == 10 and doc["rowTicks"] == 6, doc
PY
settle
shot
cp "$tmp/shot.png" "$out/music-editor-new.png"
echo "PASS"
