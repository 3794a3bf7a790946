/*
 * Looks up durations, note names and frequencies in small fixed tables; a value outside them gives
 * 0, false or "---" instead of an exception.
 */
#include "music/MusicTables.h"

#include <cmath>

namespace MusicTables {
namespace {
constexpr int kDurations[15] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 48, 64};
const char* const kPitches[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

// Computed once, on the first NoteMilliHz call; the largest entry, note 127, is about 12,543,854
// and fits 32 bits.
struct NoteTable {
    std::uint32_t mHz[128];
    NoteTable() {
        for (int n = 0; n < 128; ++n)
            mHz[n] = static_cast<std::uint32_t>(std::nearbyint(440.0 * std::pow(2.0, (n - 69) / 12.0) * 1000.0));
    }
};
}  // namespace

int DurationTicks(int code) { return code >= 1 && code <= 15 ? kDurations[code - 1] : 0; }

int DurationCode(int ticks) {
    for (int i = 0; i < 15; ++i)
        if (kDurations[i] == ticks) return i + 1;
    return 0;
}

std::uint32_t NoteMilliHz(int note) {
    static const NoteTable table;
    return note >= 0 && note <= 127 ? table.mHz[note] : 0;
}

bool ParseNoteName(const QString& text, int& note) {
    const QString t = text.trimmed().toUpper();
    if (t.size() < 3) return false;
    int pitch = -1;
    for (int i = 0; i < 12; ++i)
        if (t.startsWith(QLatin1String(kPitches[i]))) pitch = i;
    if (pitch < 0) return false;
    bool ok = false;
    const int octave = t.mid(2).toInt(&ok);
    if (!ok || octave < -2 || octave > 10) return false;
    // Note 0 is C of octave -1, so "A-4" gives 9 + 12 * 5 = 69 and "G-9" is the top at 127. Octave
    // -2 passes the test above but ends below 0 here.
    const int n = pitch + 12 * (octave + 1);
    if (n < 0 || n > 127) return false;
    note = n;
    return true;
}

QString NoteName(int note) {
    if (note < 0 || note > 127) return QStringLiteral("---");
    return QLatin1String(kPitches[note % 12]) + QString::number(note / 12 - 1);
}
}  // namespace MusicTables
