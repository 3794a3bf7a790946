/*
 * Converts tracker cells between the text shown in the grid and the JSON stored in the song, and
 * checks typed text. The check functions return an empty string for good text, else a message to
 * show. CellTextsToJson and JsonCellToTexts are the two directions for a channel's four
 * sub-columns, with "---" and ".." standing for nothing set. The command column is left to
 * MusicText, which gets this code's frequency parser for slide targets. The remaining helpers name
 * columns and format small numbers and triples.
 */
#include "music/TrackerCells.h"

#include "music/MusicTables.h"
#include "shell/JsonMembers.h"

#include <QStringList>

namespace TrackerCells {
namespace {
using MusicText::TryParseInt;

const char* const kChannelNames[5] = {"Tone 0", "Tone 1", "Tone 2", "Tone 3", "Noise"};
const char* const kSubNames[4] = {"Note", "Inst", "Vol", "Dur"};

// Both limits are included, and ".." passes as an unset value.
QString RangeCheck(const QString& text, int low, int high, const char* notNumber, const char* outOfRange) {
    if (text == "..") return {};
    std::int32_t v = 0;
    if (!TryParseInt(text, v)) return notNumber;
    return v < low || v > high ? QString(outOfRange) : QString();
}

// A value read as text and then as an integer, as the grid shows numbers.
std::optional<std::int32_t> IntOfValue(const Json& value) {
    // The string "12" counts as 12, but a fraction does not count. An integer outside 32 bits
    // gives nothing instead of wrapping round.
    std::int32_t v = 0;
    if (value.is_number_integer()) {
        const auto n = JsonMembers::AsInt64(value);
        if (n && *n >= INT32_MIN && *n <= INT32_MAX) return static_cast<std::int32_t>(*n);
        return std::nullopt;
    }
    if (value.is_string() && TryParseInt(QString::fromStdString(value.get_ref<const std::string&>()), v)) return v;
    return std::nullopt;
}

QString TextOfValue(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
    // With the replace handler, invalid UTF-8 inside the value becomes a substitute character; the
    // default handler would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// 5 becomes "05"; longer numbers such as 123 stay whole.
QString TwoDigits(std::int32_t v) { return QString::number(v).rightJustified(2, '0'); }
}  // namespace

QString NoteToText(int note) { return MusicTables::NoteName(note); }

bool ParseNoteText(const QString& text, int& note) {
    // The shared reader trims; a cell with blanks around it holds no name.
    if (text.size() < 3 || text.trimmed() != text) return false;
    return MusicTables::ParseNoteName(text.toUpper(), note);
}

// Takes three forms, tried in this order: a frequency such as "440hz", a note name, and a note
// number 0..127. The suffix comes first because it settles the form; a bare "hz" is too short for
// it and fails the other two.
bool ParseFrequencyText(const QString& text, std::int64_t& milliHz) {
    const QString t = text.toLower();
    if (t.isEmpty()) return false;
    if (t.size() > 2 && t.endsWith("hz")) return MusicText::ParseMilliHz(t.left(t.size() - 2), milliHz);
    int note = -1;
    std::int32_t v = 0;
    if (!ParseNoteText(t, note)) {
        if (!TryParseInt(t, v) || v < 0 || v > 127) return false;
        note = v;
    }
    const std::uint32_t f = MusicTables::NoteMilliHz(note);
    // Zero means the note has no frequency, so it cannot be a slide target.
    if (f == 0) return false;
    milliHz = f;
    return true;
}

const MusicText::TTargetParser& FrequencyParser() {
    // Static, because callers get a reference that must outlive the call.
    static const MusicText::TTargetParser parser = ParseFrequencyText;
    return parser;
}

QString CheckCellText(bool noise, int subColumn, const QString& text) {
    if (text.isEmpty()) return {};
    std::int32_t v = 0;
    switch (subColumn) {
    case 0: {
        if (text == "---" || text.toUpper() == "OFF") return {};
        // Noise takes a period, either as "N8" or as "8". A tone takes a note name first and then
        // a number 0..127.
        if (noise) {
            if (text.size() >= 2 && (text[0] == 'N' || text[0] == 'n')) {
                if (!TryParseInt(text.mid(1), v)) return "Noise period must be Nxx where xx is integer";
                return v < 0 || v > 65535 ? "Noise period out of range" : QString();
            }
            return TryParseInt(text, v) ? QString() : "Noise note must be Nxx or integer";
        }
        int note = 0;
        if (ParseNoteText(text, note)) return {};
        if (!TryParseInt(text, v)) return "Invalid note (use C-4, F#3, OFF or ---)";
        return v < 0 || v > 127 ? "Note MIDI out of range" : QString();
    }
    case 1: return RangeCheck(text, 0, 255, "Instrument must be number or ..", "Instrument out of range (0..255)");
    case 2: return RangeCheck(text, 0, 255, "Volume must be number or ..", "Volume out of range (0..255)");
    case 3: return RangeCheck(text, 1, 15, "Duration must be 01..15 or ..", "Duration out of range (01..15)");
    default: return {};
    }
}

QString CheckCommandCell(const QString& text, int rowTicks) {
    QString error;
    // An empty command cell is good and is not parsed.
    if (!text.isEmpty()) MusicText::CheckCommandsText(error, text, rowTicks, FrequencyParser());
    return error;
}

std::optional<Json> CommandCellToJson(const QString& text) { return MusicText::CommandsFromText(text, FrequencyParser()); }

// Texts are trimmed first, and nothing is returned when no member results, so an empty cell leaves
// no empty object in the song.
std::optional<Json> CellTextsToJson(const QString& noteText, const QString& instText, const QString& volumeText,
                                    const QString& durationText, bool noise) {
    const QString note = noteText.trimmed().toUpper(), inst = instText.trimmed(), vol = volumeText.trimmed(),
                  dur = durationText.trimmed();
    auto none = [](const QString& t) { return t.isEmpty() || t == ".."; };
    if (note.isEmpty() && inst.isEmpty() && vol.isEmpty() && dur.isEmpty()) return std::nullopt;
    if (note == "---" && none(inst) && none(vol) && none(dur)) return std::nullopt;
    Json cell = Json::object();
    std::int32_t v = 0;
    if (!note.isEmpty() && note != "---") {
        int n = 0;
        // The first form that fits wins: for a tone a name, then a number; for noise "N12" or
        // "12", both stored as period 12. Text that fits none is stored as it stands, so a
        // mistyped tone note is still there to be shown and corrected.
        if (note == "OFF") cell["off"] = true;
        else if (!noise && ParseNoteText(note, n)) cell["note"] = n;
        else if (!noise && TryParseInt(note, v)) cell["note"] = v;
        else if (!noise) cell["note"] = note.toStdString();
        else if (note.size() >= 2 && note[0] == 'N' && TryParseInt(note.mid(1), v)) cell["period"] = v;
        else if (TryParseInt(note, v)) cell["period"] = v;
        else cell["period"] = note.toStdString();
    }
    // Unlike the note, an unreadable instrument, volume or duration is left out.
    if (!none(inst) && TryParseInt(inst, v)) cell["inst"] = v;
    if (!none(vol) && TryParseInt(vol, v)) cell["volume"] = v;
    // A duration needs something to apply to: "---" with only "04" gives no cell, while instrument
    // 3 with "04" gives both members.
    if (!none(dur) && TryParseInt(dur, v) && !cell.empty()) cell["dur"] = v;
    if (cell.empty()) return std::nullopt;
    return cell;
}

void JsonCellToTexts(const Json& cell, bool noise, QString texts[4]) {
    // The empty texts are set first, so members that are missing or unreadable simply leave them
    // in place.
    texts[0] = "---";
    texts[1] = texts[2] = texts[3] = "..";
    if (!cell.is_object()) return;
    const Json* off = JsonMembers::Member(cell, "off");
    // Only a real true counts; a number or a string in "off" is ignored, and the note is shown.
    if (off && off->is_boolean() && off->get<bool>()) {
        texts[0] = "OFF";
    } else if (noise) {
        const Json* v = JsonMembers::Member(cell, "period");
        // A noise cell without a period may hold its value under "note".
        if (!v) v = JsonMembers::Member(cell, "note");
        if (v) {
            auto n = IntOfValue(*v);
            // The compiler plays a period written "N12"; so must the grid.
            if (!n && v->is_string()) {
                const QString t = TextOfValue(*v);
                std::int32_t p = 0;
                if (t.size() >= 2 && (t[0] == 'N' || t[0] == 'n') && TryParseInt(t.mid(1), p)) n = p;
            }
            // A negative period leaves "---"; 7 shows as "N07".
            if (n && *n >= 0) texts[0] = "N" + TwoDigits(*n);
        }
    } else if (const Json* v = JsonMembers::Member(cell, "note")) {
        const auto n = IntOfValue(*v);
        // A number from 0 up shows as a note name. Anything else shows as stored, so a bad note
        // stays visible in the grid.
        texts[0] = n && *n >= 0 ? NoteToText(*n) : TextOfValue(*v);
    }
    // Instrument and duration are padded to two digits, volume is not: 7 shows as "07", "7" and
    // "07" in the three columns.
    if (const Json* v = JsonMembers::Member(cell, "inst"); v && IntOfValue(*v)) texts[1] = TwoDigits(*IntOfValue(*v));
    if (const Json* v = JsonMembers::Member(cell, "volume"); v && IntOfValue(*v)) texts[2] = QString::number(*IntOfValue(*v));
    if (const Json* v = JsonMembers::Member(cell, "dur"); v && IntOfValue(*v)) texts[3] = TwoDigits(*IntOfValue(*v));
}

QString ColumnTitle(int column) {
    if (column == kCommandColumn) return "Cmd";
    if (IsChannelColumn(column))
        return QString(kChannelNames[ChannelOf(column)]) + " " + kSubNames[SubColumnOf(column)];
    return QString("Col %1").arg(column);
}

QString EmptyCellText(int column) {
    if (!IsChannelColumn(column)) return {};
    return SubColumnOf(column) == 0 ? "---" : "..";
}

// Splits at colons or blanks; missing or unreadable parts become 0 and parts after the third are
// ignored. "4:6" gives 4, 6, 0 and "4:x:2" gives 4, 0, 2. Empty parts are skipped, so "5::7" gives
// 5, 7, 0.
void ParseTriple(const QString& text, std::int32_t& a, std::int32_t& b, std::int32_t& c) {
    QString spaced = text;
    spaced.replace(':', ' ');
    const QStringList parts = spaced.split(' ', Qt::SkipEmptyParts);
    std::int32_t* out[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        *out[i] = 0;
        if (i < parts.size() && !TryParseInt(parts[i], *out[i])) *out[i] = 0;
    }
}

QString FormatTriple(std::int32_t a, std::int32_t b, std::int32_t c) {
    // Empty only when no value is above zero: 0, 5, 0 still gives "0:5:0", which keeps the 5 in
    // its place when read back.
    if (a <= 0 && b <= 0 && c <= 0) return {};
    return QString("%1:%2:%3").arg(a).arg(b).arg(c);
}

// Zero and negative values show as an empty cell.
QString IntCellText(std::int32_t value) { return value > 0 ? QString::number(value) : QString(); }
}  // namespace TrackerCells
