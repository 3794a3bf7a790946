// The tables every music reader and writer shares: note names, the duration
// codes of the compiled resource and the note frequencies. One copy, here.
#pragma once

#include <QString>
#include <cstdint>

namespace MusicTables {
// Ticks of duration code 1..15 (1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32,
// 48, 64); 0 for any other code.
int DurationTicks(int code);
// The code of a tick count in the table; 0 when it is not there.
int DurationCode(int ticks);
// MIDI note 0..127 in milli-hertz (440 Hz is note 69); 0 for any other note.
std::uint32_t NoteMilliHz(int note);
// "C-4" is 60: one of "C-", "C#", ... "B-" (any letter case) and an octave,
// also negative, after trimming; false for shorter texts, anything else, and
// names outside 0..127.
bool ParseNoteName(const QString& text, int& note);
// The name of note 0..127 ("C-4", "C--1"), "---" for any other note.
QString NoteName(int note);
}  // namespace MusicTables
