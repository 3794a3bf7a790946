#!/usr/bin/env bash
# Hearing music in the real KivoIDE under Xvfb, on a copy of the hopper
# example, with SDL's disk audio driver standing in for the sound card (sox
# reads what the device was given): Music/theme.kms opened; F5 plays it (the
# playing row green, music-playing.png) and the device gets sound; F8 stops
# it; "MIDI" with a file made by mido (an independent MIDI writer) typed into
# the file dialog opens the import options (midi-import-dialog.png); Import
# puts its notes into the tab, and one Ctrl+Z brings the theme back; "Edit"
# on an instrument opens its dialog (instrument-editor.png: the envelope
# curve), a click on its keyboard sounds, and Escape closes it.
# The screenshots are left in OUT_DIR beside the committed references here.
# Usage: music_preview.sh KIVOIDE EXAMPLE_PROJECT OUT_DIR
set -euo pipefail
ide=$1 example=$2 out=$3
source "$(dirname "$0")/ide_session.sh"
command -v sox >/dev/null || { echo "SKIP: sox is not installed"; exit 77; }
py=
for p in python3 /usr/bin/python3; do
  if command -v "$p" >/dev/null && "$p" -c 'import mido' 2>/dev/null; then py=$p; break; fi
done
[[ -n $py ]] || { echo "SKIP: python3-mido is not installed"; exit 77; }

project=$tmp/hopper
cp -r "$example" "$project"
"$py" - "$tmp/tune.mid" <<'PY'
import mido, sys
song = mido.MidiFile(type=1, ticks_per_beat=96)
track = mido.MidiTrack()
song.tracks.append(track)
track.append(mido.MetaMessage("set_tempo", tempo=500000))
track.append(mido.Message("program_change", program=80, channel=0))
for note in (72, 74, 76, 77, 79, 81, 83, 84):
    track.append(mido.Message("note_on", note=note, velocity=100, time=0))
    track.append(mido.Message("note_off", note=note, velocity=0, time=48))
song.save(sys.argv[1])
PY
audio=$tmp/audio.raw
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$audio
shot() { settle; import -window root "$tmp/shot.png"; }
# What the device was given after a mark: its loudest sample (0..1).
mark=0
audio_mark() { mark=$(stat -c %s "$audio" 2>/dev/null || echo 0); }
loudest_since_mark() {
  tail -c "+$((mark + 1))" "$audio" >"$tmp/part.raw"
  [[ -s $tmp/part.raw ]] || { echo 0; return; }
  sox -t raw -r 22050 -e signed -b 16 -c 2 "$tmp/part.raw" -n stat 2>&1 | awk '/^Maximum amplitude/ {print $3}'
}
louder() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
saved_rows() {  # prints the row count and row 0's first note of the saved theme
  "$py" - "$project/Music/theme.kms" <<'PY'
import json, sys
rows = json.load(open(sys.argv[1]))["rows"]
print(len(rows), rows[0].get("ch0", {}).get("note"))
PY
}
# The grid at 1366x860 below the toolbar's two rows: its header's top, song
# row 000, the note column of Tone 0.
head_y=268
first_row_y=$((head_y + 53)) tone0_note_x=689

open_project "$project/hopper.kpr"
open_first_file 445                # the Music folder's first file
read -r rows note < <(saved_rows)
[[ $rows == 33 && $note == 72 ]] || fail "unexpected theme.kms ($rows rows, first note $note)"

# F5 from the grid: the song plays on the device.
click $tone0_note_x $((first_row_y + 22))
audio_mark
xdotool key F5
sounds_since_mark() { louder "$(loudest_since_mark)" "$1"; }
until_sound() {  # level: waits up to 15 s for the device to be given more
  for _ in $(seq 150); do sounds_since_mark "$1" && return 0; sleep 0.1; done
  return 1
}
until_sound 0.05 || fail "the device was given silence while the song played"
shot_until has_colour "$tmp/shot.png" "600x170+660+$head_y" 558822 || fail "no green playing row"
cp "$tmp/shot.png" "$out/music-playing.png"
xdotool key F8
settle
# Then listened to for a while: nothing more may sound.
audio_mark
sleep 0.6
louder "$(loudest_since_mark)" 0 && fail "the device still sounds after F8"

# MIDI import: the file dialog, the options, Import, the summary box.
click 493 168
settle
xdotool type --delay 20 "$tmp/tune.mid"
xdotool key Return
window 'Import MIDI' >/dev/null || fail "no MIDI import dialog"
shot
cp "$tmp/shot.png" "$out/midi-import-dialog.png"
xdotool key Return                 # Import, the default button
summary=$(window 'MIDI import complete') || fail "no import summary"
# The box takes the keys once it is shown and focused; until it is gone, OK again.
for _ in $(seq 20); do
  xdotool search --onlyvisible --name 'MIDI import complete' >/dev/null 2>&1 || break
  sleep 0.3
  xdotool windowactivate --sync "$summary" >/dev/null 2>&1 || true
  xdotool key Return
done
settle
click $tone0_note_x $first_row_y
xdotool key ctrl+s
settle
read -r rows note < <(saved_rows)
[[ $rows == 18 && $note == 72 ]] || fail "the tab does not hold the imported notes ($rows rows, first note $note)"
xdotool key ctrl+z
settle
xdotool key ctrl+s
settle
read -r rows note < <(saved_rows)
[[ $rows == 33 && $note == 72 ]] || fail "Ctrl+Z did not bring the theme back ($rows rows)"

# Edit on the selected instrument: the dialog, a key of its keyboard, Escape.
click 1069 406                     # the instruments' Edit, below the grid
window '^Edit instrument$' >/dev/null || fail "no instrument dialog"
settle
shot
cp "$tmp/shot.png" "$out/instrument-editor.png"
has_colour "$tmp/shot.png" "270x80+648+165" 7FC8FF || fail "no envelope curve in the instrument dialog"
audio_mark
xdotool mousemove 404 620 mousedown 1
sleep 0.6                          # held, as a hand does
xdotool mouseup 1
until_sound 0.02 || fail "a key of the instrument dialog gave no sound"
xdotool key Escape
settle
xdotool search --onlyvisible --name '^Edit instrument$' >/dev/null 2>&1 && fail "Escape did not close the instrument dialog"
echo "PASS"
