// The tracker row text the music tools read: notes, cells, rows and the text
// of a rows file, in the notation get_resource prints. Pure text work, so it
// can be fuzzed alone.
#include "ai/uMcpResources.h"

#include "music/MusicTables.h"
#include "music/MusicText.h"

#include <QRegularExpression>

using namespace MusicText;

namespace {

// A whole number lo..hi, nothing else around it.
bool WholeIn(const QString& text, int lo, int hi, int& value) {
    // value is written only on success, so a caller's preset stays when the text is no number or
    // is out of range.
    std::int32_t v = 0;
    if (!MusicText::TryParseInt(MusicText::TrimText(text), v) || v < lo || v > hi) return false;
    value = v;
    return true;
}

// One parser object, built on first use, that lets row commands name a slide target the way
// SlideTargetMilliHz reads it, as a note or in Hz.
const MusicText::TTargetParser& SlideParser() {
    static const MusicText::TTargetParser parser = [](const QString& word, std::int64_t& milliHz) {
        return SlideTargetMilliHz(word, milliHz);
    };
    return parser;
}

}  // namespace

// Octaves start at C and MIDI note 60 is C4: 60 % 12 = 0 picks C, and 60 / 12 - 1 = 4. Outside 0
// to 127 the answer is "?".
QString NoteName(int note) {
    static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (note < 0 || note > 127) return "?";
    return QString(names[note % 12]) + QString::number(note / 12 - 1);
}

// Takes a MIDI number or a letter with an octave. A number is stored before its range is checked,
// so note counts only when the result is true.
bool ParseNote(const QString& text, int& note) {
    const QString t = TrimText(text);
    if (t.isEmpty()) return false;
    std::int32_t number = 0;
    if (TryParseInt(t, number)) {
        note = number;
        return number >= 0 && number <= 127;
    }
    // Semitones above C, indexed by letter from A, because octaves are counted from C: A is 9 and
    // B is 11.
    static const int bases[] = {9, 11, 0, 2, 4, 5, 7};  // A to G
    const QChar first = t[0].toUpper();
    if (first < 'A' || first > 'G' || t.size() < 2) return false;
    int base = bases[first.unicode() - 'A'];
    int at = 1;
    // base may leave 0..11 here, and the sum below then crosses the octave by itself: Cb4 is 60 -
    // 1 = 59, the same as B3, and B#4 is 60 + 12 = 72. The dash in C-4 only fills the place of the
    // sharp, it is no minus sign. The flat must be a small b.
    if (t[1] == '#') base += 1, at = 2;
    else if (t[1] == 'b') base -= 1, at = 2;
    else if (t[1] == '-') at = 2;
    std::int32_t octave = 0;
    if (!TryParseInt(t.mid(at), octave) || octave < 0 || octave > 9) return false;
    const int n = (octave + 1) * 12 + base;
    // Octave 9 does not fit whole: G9 is 10 * 12 + 7 = 127, the last one allowed, and G#9 is
    // refused.
    if (n < 0 || n > 127) return false;
    note = n;
    return true;
}

QString DurationListText() {
    QStringList items;
    // Codes are walked from 1 until one has no ticks, so the error text follows the table without
    // a list of its own.
    for (int code = 1; MusicTables::DurationTicks(code) > 0; ++code)
        items << QString::number(MusicTables::DurationTicks(code));
    if (items.size() < 2) return items.join("");
    const QString last = items.takeLast();
    return items.join(", ") + " or " + last;
}

// A result of 0 means failure, whichever way the text was read. The text is put in lower case
// first, so Hz, HZ and hz are the same.
bool SlideTargetMilliHz(const QString& text, std::int64_t& milliHz) {
    milliHz = 0;
    const QString t = MusicText::TrimText(text).toLower();
    // The size test leaves a bare "hz" to the note branch, which refuses it, as H is no note
    // letter.
    if (t.size() > 2 && t.endsWith("hz")) {
        if (!MusicText::ParseMilliHz(MusicText::TrimText(t.left(t.size() - 2)), milliHz)) milliHz = 0;
    } else {
        int note = 0;
        if (ParseNote(t, note)) milliHz = MusicTables::NoteMilliHz(note);
    }
    return milliHz > 0;
}

// No value comes back both for an empty cell and for a bad one. Only message tells them apart: it
// is empty for the first and filled for the second.
std::optional<McpJson> ParseMusicCell(const QString& cellText, bool noise, QString& message) {
    message.clear();
    QString t = MusicText::TrimText(cellText);
    if (t.isEmpty() || t == "-" || t == "---") return std::nullopt;
    const QString quoted = "\"" + cellText + "\"";
    int volume = -1, ticks = -1, inst = -1;
    bool hasVolume = false, hasTicks = false, hasInst = false;
    // The parts are cut off from the right, so their order is fixed: note, /instrument, :ticks,
    // @volume. C4/3@200 leaves C4/3 after this step and C4 after the slash. With the volume before
    // the ticks, as in C4@200:12, the text after @ is 200:12, which is no number, and the cell is
    // refused.
    if (const qsizetype at = t.indexOf('@'); at >= 0) {
        if (!WholeIn(t.mid(at + 1), 0, 255, volume)) {
            message = quoted + ": after @ goes the volume of the note, 0 to 255";
            return std::nullopt;
        }
        hasVolume = true;
        t = t.left(at);
    }
    if (const qsizetype colon = t.indexOf(':'); colon >= 0) {
        // Text that is no number goes on as -1 to the same check as a number without a duration
        // code, so one message serves both.
        if (!WholeIn(t.mid(colon + 1), 0, 1 << 30, ticks)) ticks = -1;
        if (MusicTables::DurationCode(ticks) == 0) {
            message = quoted + ": after : goes how many ticks the note lasts before it stops by itself, which can be " +
                      DurationListText();
            return std::nullopt;
        }
        hasTicks = true;
        t = t.left(colon);
    }
    if (const qsizetype slash = t.indexOf('/'); slash >= 0) {
        if (!WholeIn(t.mid(slash + 1), 0, 255, inst)) {
            message = quoted + ": after / goes the id of the instrument, a number";
            return std::nullopt;
        }
        hasInst = true;
        t = MusicText::TrimText(t.left(slash));
    }
    McpJson cell = McpJson::object();
    // The text may be empty by now: @64 alone is a cell that holds a volume and no note.
    if (t.compare("off", Qt::CaseInsensitive) == 0) {
        cell["off"] = true;
    } else if (!t.isEmpty()) {
        if (!noise) {
            int note = 0;
            if (!ParseNote(t, note)) {
                message = quoted +
                          " is not a note: write it as C4, F#3 or Bb2 (C4 is the middle C), or as its MIDI number, 0 "
                          "to 127";
                return std::nullopt;
            }
            cell["note"] = note;
        } else {
            // The N may be left out: N12 and 12 both give period 12.
            if (t.startsWith('N') || t.startsWith('n')) t.remove(0, 1);
            int period = 0;
            if (!WholeIn(t, 1, 255, period)) {
                message = quoted + ": a note of the noise channel is N and its period, 1 to 255, such as N12";
                return std::nullopt;
            }
            cell["period"] = period;
        }
    }
    if (hasInst) cell["inst"] = inst;
    if (hasVolume) cell["volume"] = volume;
    // The cell keeps the code of the duration, while the text gives its ticks.
    if (hasTicks) cell["dur"] = MusicTables::DurationCode(ticks);
    if (cell.empty()) {
        message = quoted + " is not a cell";
        return std::nullopt;
    }
    return cell;
}

// The place of a cell picks its channel, so a silent channel before a filled one needs a dash: "C4
// - E4" fills ch0 and ch2 and leaves ch1 out of the row.
std::optional<McpJson> ParseMusicRow(const QString& rowText, int rowTicks, QString& message) {
    message.clear();
    QString cells = rowText, commands;
    if (const qsizetype bar = rowText.indexOf('|'); bar >= 0) {
        cells = rowText.left(bar);
        commands = MusicText::TrimText(rowText.mid(bar + 1));
    }
    const QStringList pieces = cells.split(QRegularExpression("[ \\t]+"), Qt::SkipEmptyParts);
    if (pieces.size() > 5) {
        message = QString::asprintf(
            "it has %d cells, and a row has 5 at most: channels 0 to 3 and the noise channel", int(pieces.size()));
        return std::nullopt;
    }
    static const char* const keys[] = {"ch0", "ch1", "ch2", "ch3", "noise"};
    McpJson row = McpJson::object();
    for (int i = 0; i < pieces.size(); ++i) {
        auto cell = ParseMusicCell(pieces[i], i == 4, message);
        // The message is tested and not the cell, since an empty cell has no value either and must
        // not end the row.
        if (!message.isEmpty()) return std::nullopt;
        if (cell) row[keys[i]] = std::move(*cell);
    }
    if (!commands.isEmpty()) {
        QString error;
        // The check comes first because it gives the error text and knows the row's length in
        // ticks. The conversion after it gets no rowTicks.
        MusicText::CheckCommandsText(error, commands, rowTicks, SlideParser());
        if (!error.isEmpty()) {
            message = "in its commands, " + error;
            return std::nullopt;
        }
        if (auto cmds = MusicText::CommandsFromText(commands, SlideParser()); cmds && !cmds->empty())
            row["cmds"] = std::move(*cmds);
    }
    return row;
}

// rows and lineNumbers run in parallel, with numbers counted from 1 over all lines of the file, so
// that a message can name the right one. A comment, a blank line and then C4 give one row with
// number 3.
void SplitRowsText(QByteArray bytes, QStringList& rows, std::vector<int>& lineNumbers) {
    rows.clear();
    lineNumbers.clear();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const QStringList lines = QString::fromUtf8(bytes).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = MusicText::TrimText(lines[i]);
        if (line.isEmpty() || line.startsWith('#')) continue;
        rows << line;
        lineNumbers.push_back(i + 1);
    }
}
