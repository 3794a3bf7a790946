#!/usr/bin/env python3
"""Writes the MIDI importer's test files with mido, a MIDI writer of its own.

make_midi.py OUT_FOLDER writes:
  song_type1_480.mid  type 1, PPQ 480: a tempo track and three channel tracks
  song_type0_96.mid   the same music as one type 0 track at PPQ 96
  plain_type0.mid     a short melody for the running-status comparison
  held_bass.mid       a bass note held for a bar under a moving melody
"""
import os
import sys

import mido


def track(events, name=None):
    """events: (absolute tick, message); returns a track with delta times."""
    t = mido.MidiTrack()
    if name:
        t.append(mido.MetaMessage("track_name", name=name, time=0))
    now = 0
    for tick, msg in sorted(events, key=lambda e: e[0]):
        t.append(msg.copy(time=tick - now))
        now = tick
    t.append(mido.MetaMessage("end_of_track", time=0))
    return t


def note(ch, key, start, length, velocity=100):
    return [(start, mido.Message("note_on", channel=ch, note=key, velocity=velocity)),
            (start + length, mido.Message("note_off", channel=ch, note=key, velocity=0))]


def cc(ch, control, value, at):
    return (at, mido.Message("control_change", channel=ch, control=control, value=value))


def song_events(q):
    """The song at q ticks a quarter note, one list per track."""
    tempo = [(0, mido.MetaMessage("set_tempo", tempo=500000)),
             (4 * q, mido.MetaMessage("set_tempo", tempo=400000))]
    melody = [(0, mido.Message("program_change", channel=0, program=40)),
              cc(0, 7, 100, 0), cc(0, 11, 127, 0),
              # Pitch bend range 12 semitones through RPN 0.
              cc(0, 101, 0, 0), cc(0, 100, 0, 0), cc(0, 6, 12, 0)]
    melody += note(0, 60, 0, q) + note(0, 62, q, q) + note(0, 64, 2 * q, q // 2)
    melody += note(0, 67, 3 * q, q)
    melody += [(3 * q + q // 2, mido.Message("pitchwheel", channel=0, pitch=8191)),
               (4 * q, mido.Message("pitchwheel", channel=0, pitch=0))]
    melody += note(0, 72, 4 * q, q)
    drums = []
    for beat, key in enumerate([36, 38, 36, 38]):
        drums += note(9, key, beat * q, q // 8)
    bass = [(0, mido.Message("program_change", channel=1, program=33))]
    bass += note(1, 36, 0, q // 2)
    # Released at 5/4 of a beat, held by the pedal to 15/8.
    bass += [cc(1, 64, 127, q // 2 + q // 4)] + note(1, 43, q, q // 4) + [cc(1, 64, 0, q + q // 2 + q // 4 + q // 8)]
    # A second note-on of the same key ends the first.
    bass += [(2 * q, mido.Message("note_on", channel=1, note=40, velocity=90)),
             (2 * q + q // 2, mido.Message("note_on", channel=1, note=40, velocity=90)),
             (3 * q, mido.Message("note_off", channel=1, note=40, velocity=0))]
    return tempo, melody, drums, bass


def write_song(folder):
    tempo, melody, drums, bass = song_events(480)
    f1 = mido.MidiFile(type=1, ticks_per_beat=480)
    f1.tracks += [track(tempo, "Tempo"), track(melody, "Melody"), track(drums, "Drums"), track(bass, "Bass")]
    f1.save(os.path.join(folder, "song_type1_480.mid"))

    everything = []
    for part in song_events(96):
        everything += part
    f0 = mido.MidiFile(type=0, ticks_per_beat=96)
    f0.tracks.append(track(everything))
    f0.save(os.path.join(folder, "song_type0_96.mid"))


def write_plain(folder):
    events = [(0, mido.Message("program_change", channel=0, program=0))]
    for i, key in enumerate([60, 64, 67, 72]):
        events += note(0, key, i * 24, 24, velocity=80 + i)
    f = mido.MidiFile(type=0, ticks_per_beat=96)
    f.tracks.append(track(events))
    f.save(os.path.join(folder, "plain_type0.mid"))


def write_held_bass(folder):
    """C-3 held for four beats on channel 0, a melody of quarter notes above
    it on the same channel, one beat apart."""
    q = 96
    events = [(0, mido.Message("program_change", channel=0, program=0))]
    events += note(0, 48, 0, 4 * q)
    for i, key in enumerate([72, 74, 76, 77]):
        events += note(0, key, i * q, q)
    f = mido.MidiFile(type=0, ticks_per_beat=q)
    f.tracks.append(track(events))
    f.save(os.path.join(folder, "held_bass.mid"))


if __name__ == "__main__":
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_song(out)
    write_plain(out)
    write_held_bass(out)
