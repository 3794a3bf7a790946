/*
 * Holds a tracker song as two grids of cell texts, song rows and instruments, plus tempo, volume,
 * row length and loop settings, and converts all of it to and from music JSON. Edits follow one
 * path: write the cells, call Changed(), place the cursor and selection, then MarkModified(),
 * which raises the modified flag and pushes an undo snapshot. PushUndo compares change stamps, so
 * Changed() has to come before MarkModified(). The loading and restoring flags silence that path
 * while a file or a snapshot is put in place. Cell errors are kept by grid position, so operations
 * that move rows finish with ValidateSong().
 */
#include "music/TrackerSheet.h"

#include "music/MusicDocument.h"
#include "music/MusicText.h"
#include "shell/IdeServices.h"
#include "shell/JsonMembers.h"

#include <algorithm>

namespace {
using InstrumentJson::Json;
using JsonMembers::Int64;
using JsonMembers::Member;
using MusicText::TryParseInt;
using namespace TrackerCells;

// Indexed by channel number, so the noise entry must stay at kNoiseChannel. These are the JSON
// keys for loading and saving; the two tables below are display text for the status line.
const char* const kChannelKeys[5] = {"ch0", "ch1", "ch2", "ch3", "noise"};
const char* const kChannelNames[5] = {"Tone 0", "Tone 1", "Tone 2", "Tone 3", "Noise"};
const char* const kSubNames[4] = {"Note", "Inst", "Vol", "Dur"};
// The position of each title is the column number that the code below uses as a literal: 3 holds
// the wave or the noise mode, 6 to 9 the envelope, 13 and 14 the triples, 15 the slide. Moving a
// column means changing those literals too.
const char* const kInstrumentHeaders[TTrackerSheet::kInstrumentColumns] = {
    "Id", "Name", "Type", "Wave/Mode", "Volume", "Duty", "Atk ms", "Dec ms", "Sus %",
    "Rel ms", "Vib Dep", "Vib dHz", "Vib dly", "PWM d:r:dly", "Trm d:r:dly", "Slide", "Test"};
// Indexed by the wave and noiseMode numbers of an instrument record. WriteInstrumentRow puts these
// texts into column 3, and TrackerToJson saves that column in lower case, so they are also file
// values.
const char* const kWaveNames[5] = {"square", "triangle", "saw", "pulse", "sine"};
const char* const kModeNames[4] = {"white", "periodic", "short", "dark"};

// Pads without cutting: 7 gives "007" and 1000 stays "1000".
QString Pad3(int v) { return QString::number(v).rightJustified(3, '0'); }

// An instrument cell as a number: the trimmed text, else the default.
std::int32_t IntOr(const QString& text, std::int32_t fallback) {
    std::int32_t v = 0;
    return TryParseInt(text.trimmed(), v) ? v : fallback;
}

// The Slide cell's "target ticks" (or "target:ticks"): missing parts are 0.
void ParseSlide(const QString& text, std::int32_t& target, std::int32_t& ticks) {
    std::int32_t unused = 0;
    ParseTriple(text, target, ticks, unused);
}

// Rows are made at full width because the code indexes row[c] directly, without checking the
// length.
QStringList Blank(int columns) {
    QStringList row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i) row << QString();
    return row;
}
}  // namespace

TTrackerSheet::TTrackerSheet() { ResetToNewSong(); }

// --- document

void TTrackerSheet::ResetToNewSong() {
    // The fields are assigned directly instead of through the setters, so a reset raises no
    // modified flag and pushes no undo step. ResetUndo is left to the caller.
    FillDefaultInstruments();
    FillDefaultSong();
    tempo = 72;
    volume = 185;
    rowTicks = 8;
    loop = true;
    loopRow = 0;
    Changed();
}

QStringList TTrackerSheet::EmptyTrackerRow() const {
    // Columns 1 to 20 get their placeholder texts; the row number and the command stay empty.
    // RenumberRows fills the number later.
    QStringList row = Blank(kColumns);
    for (int c = 1; c <= 20; ++c) row[c] = EmptyCellText(c);
    return row;
}

void TTrackerSheet::FillDefaultSong() {
    // Two blank header rows come first, so song row n lies at grid row n + kHeaderRows. The four
    // rows added next are grid rows 2 to 5, that is song rows 0 to 3.
    tracker = {Blank(kColumns), Blank(kColumns)};
    for (int i = 0; i < 4; ++i) {
        QStringList row = Blank(kColumns);
        for (int c = 0; c < 5; ++c) row[1 + 4 * c] = "---";
        tracker << row;
    }
    tracker[2][1] = "C-4", tracker[2][2] = "00", tracker[2][5] = "C-3", tracker[2][6] = "01";
    tracker[2][kCommandColumn] = "TEMPO 72";
    tracker[3][1] = "E-4", tracker[3][5] = "E-3";
    tracker[5][kCommandColumn] = "END";
    RenumberRows();
    Changed();
}

// Rebuilds the header as row 0 and then four instruments, so instrument rows start at 1. The six
// texts of each entry fill columns 0 to 5, from id to duty.
void TTrackerSheet::FillDefaultInstruments() {
    QStringList header;
    for (const char* h : kInstrumentHeaders) header << h;
    instruments = {header};
    const char* rows[4][6] = {{"0", "Pulse", "tone", "pulse", "154", "18"},
                              {"1", "Bass", "tone", "triangle", "122", "50"},
                              {"2", "Lead", "tone", "saw", "138", "50"},
                              {"3", "Snare", "noise", "white", "113", "50"}};
    for (auto& r : rows) {
        QStringList row = Blank(kInstrumentColumns);
        for (int c = 0; c < 6; ++c) row[c] = r[c];
        instruments << row;
    }
    // Row 4 is the snare; column 7 gives it a decay of 90 ms.
    instruments[4][7] = "90";
    Changed();
}

// Must run after rows are added, removed or moved, since column 0 stores the number as text. Grid
// row 2 becomes "000". It does not call Changed(), so the operation that moved the rows has to.
void TTrackerSheet::RenumberRows() {
    for (int i = kHeaderRows; i < RowCount(); ++i) {
        const QString n = Pad3(i - kHeaderRows);
        if (tracker[i][0] != n) tracker[i][0] = n;
    }
}

// Returns false and fills error when the text is refused; on success error is left as it was. The
// undo lists are not touched, because MarkModified does nothing while loading is set.
bool TTrackerSheet::LoadTrackerText(const QByteArray& utf8, QString& error) {
    loading = true;
    // The reset comes before parsing for two reasons: TrackerFromJson reuses the instrument header
    // row, and a text refused before that call leaves the default song in the sheet, not the
    // previous one.
    ResetToNewSong();
    bool ok = true;
    try {
        const Json root = MusicDocument::ParseMusicJson(utf8);
        if (!root.is_object()) throw EIdeError("music file root must be a JSON object");
        if (JsonMembers::String(root, "format", QString()).toLower() != "tracker")
            throw EIdeError("music file format must be \"tracker\"");
        TrackerFromJson(root);
    } catch (const EIdeError& e) {
        error = e.Message;
        ok = false;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        ok = false;
    }
    loading = false;
    return ok;
}

// Missing settings take defaults, and a missing instruments or rows array is replaced by the
// default one. Settings pass through the setters and are clamped there, so a tickMs of 300 becomes
// 255.
void TTrackerSheet::TrackerFromJson(const Json& root) {
    // The earlier value is put back at both exits, so a call from LoadTrackerText keeps loading
    // set until that method clears it. An exception skips this, and LoadTrackerText then clears
    // the flag itself.
    const bool wasLoading = loading;
    loading = true;
    auto setting = [&](const char* key, std::int32_t fallback) { return JsonMembers::Int(root, key, fallback); };
    SetTempo(setting("tickMs", 72));
    SetVolume(setting("volume", 185));
    SetRowTicks(setting("rowTicks", 8));
    SetLoop(JsonMembers::Bool(root, "loop", true));
    SetLoopRow(setting("loopStartRow", 0));

    const Json* ins = Member(root, "instruments");
    if (!ins || !ins->is_array()) {
        FillDefaultInstruments();
    } else {
        const std::int64_t songTickMs = Int64(root, "tickMs", 72);
        // Keeps the header row and drops the instruments below it.
        instruments = {instruments.value(0)};
        for (size_t i = 0; i < ins->size(); ++i) {
            // An entry that is not an object still takes up a row, but a blank one. TrackerToJson
            // skips it because its id cell is empty.
            QStringList row = Blank(kInstrumentColumns);
            const Json& e = (*ins)[i];
            if (e.is_object()) {
                auto num = [&](const char* key, std::int64_t fallback) { return Int64(e, key, fallback); };
                auto triple = [&](const char* a, const char* b, const char* c) {
                    return QString("%1:%2:%3").arg(num(a, 0)).arg(num(b, 0)).arg(num(c, 0));
                };
                // An instrument without an id gets its position in the array, starting at 0.
                row[0] = QString::number(num("id", static_cast<std::int64_t>(i)));
                row[1] = JsonMembers::String(e, "name", "Instrument " + QString::number(i));
                row[2] = JsonMembers::String(e, "type", "tone");
                // Column 3 is shared: the noise mode for a noise instrument, the wave for the
                // others. Slide is read for noise alone, duty, vibrato and PWM for the rest, which
                // matches what TrackerToJson writes.
                if (row[2].toLower() == "noise") {
                    row[3] = JsonMembers::String(e, "noiseMode", "white");
                    row[5] = "50";
                    if (num("slideTargetPeriod", 0) > 0)
                        row[15] = QString::number(num("slideTargetPeriod", 0)) + " " + QString::number(num("slideTicks", 0));
                } else {
                    row[3] = JsonMembers::String(e, "wave", "square");
                    row[5] = QString::number(num("duty", 50));
                    // Depth decides whether the effect exists. With a depth of 0 the rate and
                    // delay are dropped and the cells stay blank; PWM, tremolo and slide work the
                    // same way with their first value.
                    if (num("vibratoDepth", 0) > 0) {
                        row[10] = QString::number(num("vibratoDepth", 0));
                        row[11] = QString::number(num("vibratoRate", 0));
                        if (num("vibratoDelay", 0) > 0) row[12] = QString::number(num("vibratoDelay", 0));
                    }
                    if (num("pwmDepth", 0) > 0) row[13] = triple("pwmDepth", "pwmRate", "pwmDelay");
                }
                if (num("tremoloDepth", 0) > 0) row[14] = triple("tremoloDepth", "tremoloRate", "tremoloDelay");
                const std::int64_t env[4] = {num("attackMs", 0), num("decayMs", 0), num("sustain", 0), num("releaseMs", 0)};
                // When no envelope value is positive, a decay given in ticks is turned into
                // milliseconds with the song's tick length: 5 ticks at 72 ms give 360. Saving
                // writes the result as decayMs, so decayTicks does not come back out.
                if (env[0] < 1 && env[1] < 1 && env[2] < 1 && env[3] < 1) {
                    if (num("decayTicks", 0) > 0) row[7] = QString::number(num("decayTicks", 0) * songTickMs);
                } else {
                    for (int k = 0; k < 4; ++k)
                        if (env[k] > 0) row[6 + k] = QString::number(env[k]);
                }
                row[4] = QString::number(num("volume", 192));
            }
            instruments << row;
        }
    }
    Changed();

    const Json* rows = Member(root, "rows");
    if (!rows || !rows->is_array()) {
        FillDefaultSong();
        loading = wasLoading;
        return;
    }
    tracker = {Blank(kColumns), Blank(kColumns)};
    tracker.reserve(static_cast<qsizetype>(rows->size()) + kHeaderRows);
    // Starting from this row means that channels absent from the JSON show their placeholders;
    // cells that are present overwrite their own four columns.
    const QStringList empty = EmptyTrackerRow();
    for (const Json& e : *rows) {
        QStringList row = empty;
        if (e.is_object()) {
            for (int c = 0; c < 5; ++c) {
                const Json* cell = Member(e, kChannelKeys[c]);
                if (!cell || !cell->is_object()) continue;
                QString texts[4];
                JsonCellToTexts(*cell, c == kNoiseChannel, texts);
                for (int k = 0; k < 4; ++k) row[1 + 4 * c + k] = texts[k];
            }
            // A cmds array wins over a single cmd object, even when the array is empty. Saving
            // writes cmds in both cases.
            if (const Json* cmds = Member(e, "cmds"); cmds && cmds->is_array()) {
                QStringList parts;
                for (const Json& c : *cmds)
                    if (c.is_object()) parts << MusicText::TimedCommandToText(&c);
                row[kCommandColumn] = parts.join("; ");
            } else if (const Json* cmd = Member(e, "cmd"); cmd && cmd->is_object()) {
                row[kCommandColumn] = MusicText::CommandToText(cmd);
            }
        }
        tracker << row;
    }
    // The row numbers were left blank above, so this has to follow the last appended row.
    RenumberRows();
    Changed();
    loading = wasLoading;
}

// Builds the file from the cell texts without validating them; numbers that cannot be read become
// defaults. The JSON type keeps insertion order, so the order of the assignments is the order of
// the keys in the file.
QByteArray TTrackerSheet::TrackerToJson() const {
    Json root = Json::object();
    root["version"] = 1;
    root["format"] = "tracker";
    root["tickMs"] = tempo;
    root["volume"] = volume;
    root["loop"] = loop;
    root["loopStartRow"] = loopRow;
    root["rowTicks"] = rowTicks;
    Json list = Json::array();
    for (int r = 1; r < InstrumentRows(); ++r) {
        const QStringList& row = instruments[r];
        // A blank id drops the whole instrument from the file. An id with text that is no number
        // is kept and saved as -1.
        if (row.value(0).trimmed().isEmpty()) continue;
        const std::int32_t id = IntOr(row.value(0), -1);
        QString type = row.value(2).trimmed().toLower();
        if (type.isEmpty()) type = "tone";
        const QString wave = row.value(3).trimmed().toLower();
        auto n = [&](int c, std::int32_t fallback) { return IntOr(row.value(c), fallback); };
        std::int32_t pwm[3], trm[3];
        ParseTriple(row.value(13), pwm[0], pwm[1], pwm[2]);
        ParseTriple(row.value(14), trm[0], trm[1], trm[2]);
        QString name = row.value(1).trimmed();
        if (name.isEmpty()) name = "Instrument " + QString::number(id);
        Json o = Json::object();
        o["id"] = id;
        o["name"] = name.toStdString();
        o["type"] = type.toStdString();
        // Cells that do not apply to the type are ignored, so a duty left in a noise row or a
        // slide left in a tone row is not saved.
        if (type != "noise") {
            o["wave"] = wave.isEmpty() ? "square" : wave.toStdString();
            o["duty"] = n(5, 50);
            if (n(10, 0) > 0) o["vibratoDepth"] = n(10, 0), o["vibratoRate"] = n(11, 0), o["vibratoDelay"] = n(12, 0);
            if (pwm[0] > 0) o["pwmDepth"] = pwm[0], o["pwmRate"] = pwm[1], o["pwmDelay"] = pwm[2];
        } else {
            o["noiseMode"] = wave.isEmpty() ? "white" : wave.toStdString();
            if (!row.value(15).trimmed().isEmpty()) {
                std::int32_t target = 0, ticks = 0;
                ParseSlide(row.value(15), target, ticks);
                if (target > 0) o["slideTargetPeriod"] = target, o["slideTicks"] = ticks;
            }
        }
        if (trm[0] > 0) o["tremoloDepth"] = trm[0], o["tremoloRate"] = trm[1], o["tremoloDelay"] = trm[2];
        // The four envelope values are written together or not at all. A decay of 90 alone gives
        // attackMs 0, decayMs 90, sustain 0 and releaseMs 0.
        if (n(6, 0) > 0 || n(7, 0) > 0 || n(8, 0) > 0 || n(9, 0) > 0)
            o["attackMs"] = n(6, 0), o["decayMs"] = n(7, 0), o["sustain"] = n(8, 0), o["releaseMs"] = n(9, 0);
        o["volume"] = n(4, 192);
        list.push_back(std::move(o));
    }
    root["instruments"] = std::move(list);
    Json rows = Json::array();
    for (int r = kHeaderRows; r < RowCount(); ++r) {
        const QStringList& row = tracker[r];
        Json o = Json::object();
        for (int c = 0; c < 5; ++c) {
            const int k = 1 + 4 * c;
            if (auto cell = CellTextsToJson(row[k], row[k + 1], row[k + 2], row[k + 3], c == kNoiseChannel))
                o[kChannelKeys[c]] = std::move(*cell);
        }
        if (auto cmds = CommandCellToJson(row[kCommandColumn])) o["cmds"] = std::move(*cmds);
        // A row without notes or commands is still written, as an empty object. Leaving it out
        // would move later rows up and make loopStartRow point at another row.
        rows.push_back(std::move(o));
    }
    root["rows"] = std::move(rows);
    return MusicDocument::MusicJsonText(root);
}

// Adds up the lengths of the song rows above gridRow, following tempo commands on the way. The
// first song row starts at 0, and a gridRow past the end gives the length of the whole grid. The
// loop setting plays no part.
std::int64_t TTrackerSheet::RowStartMs(int gridRow) const {
    const std::int64_t ticks = std::max(1, rowTicks);
    // Declared outside the row loop because a tempo command stays in force for the rows that
    // follow it.
    std::int64_t tickMs = std::max(1, tempo);
    const int target = std::min(gridRow, RowCount());
    std::int64_t total = 0;
    struct TTempo {
        std::int64_t tick, ms;
    };
    std::vector<TTempo> tempos;
    for (int r = kHeaderRows; r < target; ++r) {
        tempos.clear();
        const QString& text = tracker[r][kCommandColumn];
        // A cheap text test first, so that rows without a tempo command skip the JSON conversion.
        // A cell that cannot be converted leaves the tempo as it is.
        if (text.contains("tempo", Qt::CaseInsensitive)) {
            if (auto cmds = CommandCellToJson(text)) {
                for (const Json& c : *cmds)
                    if (JsonMembers::String(c, "type", QString()).toLower() == "tempo")
                        tempos.push_back({Int64(c, "tick", 0), Int64(c, "tickMs", tickMs)});
            }
            // Commands may be typed in any order, but the sum below walks through the row from its
            // first tick, so they are put in tick order.
            for (size_t i = 0; i < tempos.size(); ++i)
                for (size_t j = i + 1; j < tempos.size(); ++j)
                    if (tempos[j].tick < tempos[i].tick) std::swap(tempos[i], tempos[j]);
        }
        std::int64_t pos = 0;
        for (const TTempo& t : tempos) {
            // The ticks before a change are counted at the old tempo. With 8 ticks per row at 72
            // ms and a change to 100 ms at tick 4, this adds 4 * 72 = 288, and the line after the
            // loop adds 4 * 100 = 400, 688 ms in all.
            if (pos < t.tick && t.tick <= ticks) total += (t.tick - pos) * tickMs;
            tickMs = std::max<std::int64_t>(1, t.ms);
            pos = std::max(pos, t.tick);
        }
        if (pos < ticks) total += (ticks - pos) * tickMs;
    }
    return total;
}

// --- cells

QString TTrackerSheet::Cell(int column, int row) const {
    // A position outside the grid reads as an empty text, so callers need no bounds check of their
    // own. The header rows count as inside.
    if (row < 0 || row >= RowCount() || column < 0 || column >= kColumns) return {};
    return tracker[row][column];
}

// The basic write: no validation, no modified flag and no undo step, so that one operation can
// write many cells and then call MarkModified once. Equal text returns early and leaves the change
// stamp alone.
void TTrackerSheet::SetCell(int column, int row, const QString& text) {
    if (row < 0 || row >= RowCount() || column < 0 || column >= kColumns) return;
    if (tracker[row][column] == text) return;
    tracker[row][column] = text;
    Changed();
}

QString TTrackerSheet::InstrumentCell(int column, int row) const {
    if (row < 0 || row >= InstrumentRows() || column < 0 || column >= kInstrumentColumns) return {};
    return instruments[row][column];
}

void TTrackerSheet::SetInstrumentCell(int column, int row, const QString& text) {
    if (row < 0 || row >= InstrumentRows() || column < 0 || column >= kInstrumentColumns) return;
    if (instruments[row][column] == text) return;
    instruments[row][column] = text;
    Changed();
}

void TTrackerSheet::InstrumentGridSetEditText(int column, int row, const QString& text) {
    // Column 16 is the Test column, which takes no text.
    if (column == 16) return;
    SetInstrumentCell(column, row, text);
    MarkModified();
}

// --- settings

namespace {
// Tells the setters whether the value really changed. Setting the same value again then causes
// neither a callback nor an undo step.
template <typename T>
bool Assign(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace

void TTrackerSheet::SetTempo(std::int32_t v) {
    // The value is clamped before the comparison, so 300 on a tempo already at 255 is no change.
    // The comma keeps both calls under the if, with Changed() first because MarkModified takes the
    // snapshot.
    if (Assign(tempo, std::clamp(v, 1, 255))) Changed(), MarkModified();
}
void TTrackerSheet::SetVolume(std::int32_t v) {
    if (Assign(volume, std::clamp(v, 0, 255))) Changed(), MarkModified();
}
void TTrackerSheet::SetRowTicks(std::int32_t v) {
    if (Assign(rowTicks, std::clamp(v, 1, 65535))) Changed(), MarkModified();
}
void TTrackerSheet::SetLoopRow(std::int32_t v) {
    if (Assign(loopRow, std::clamp(v, 0, 65535))) Changed(), MarkModified();
}
void TTrackerSheet::SetLoop(bool v) {
    if (Assign(loop, v)) Changed(), MarkModified();
}

// Borrows the loading flag to hold back MarkModified. Row operations move the loop row as part of
// a larger edit; without this, a snapshot of the half-finished edit would land on the undo list.
void TTrackerSheet::SetLoopRowQuiet(std::int32_t v) {
    const bool was = loading;
    loading = true;
    SetLoopRow(v);
    loading = was;
}

// Call it with the song row, not the grid row, where rows were inserted. Inserting one row at song
// row 2 moves a loop row of 4 to 5 and leaves a loop row of 1 alone.
void TTrackerSheet::ShiftLoopRow(int from, int delta) {
    if (loopRow >= from) SetLoopRowQuiet(loopRow + delta);
}

// The inner max keeps the upper bound from falling below 0, since std::clamp needs its bounds in
// order.
void TTrackerSheet::ClampLoopRow() { SetLoopRowQuiet(std::clamp(loopRow, 0, std::max(0, SongRows() - 1))); }

// --- checks

void TTrackerSheet::ValidateSong() {
    // Rebuilt from nothing because the keys are grid positions: after an insertion or deletion an
    // old key would mark a different cell.
    errors.clear();
    for (int r = kHeaderRows; r < RowCount(); ++r) {
        const QStringList& row = tracker[r];
        for (int c = 1; c <= kCommandColumn; ++c) {
            const QString& text = row[c];
            // Empty cells count as valid and are not passed to the checks. TrackerGridSetEditText
            // has no such shortcut and passes empty text on.
            if (text.isEmpty()) continue;
            const QString message = c == kCommandColumn ? CheckCommandCell(text, rowTicks)
                                                        : CheckCellText(ChannelOf(c) == kNoiseChannel, SubColumnOf(c), text);
            if (!message.isEmpty()) errors.insert(ErrorKey(c, r), message);
        }
    }
    ShowValidation();
}

void TTrackerSheet::ShowValidation() {
    if (errors.isEmpty()) {
        indicator = "● ok";
        indicatorColour = Green;
    } else {
        indicator = errors.size() == 1 ? QString("● 1 error") : QString("● %1 errors").arg(errors.size());
        indicatorColour = Red;
    }
}

// --- editing

void TTrackerSheet::MarkModified() {
    // While loading, nothing happens at all. While restoring, the flag and the callback still
    // work, but no snapshot is pushed.
    if (loading) return;
    modified = true;
    if (onModifiedChanged) onModifiedChanged();
    if (!restoring) PushUndo();
}

// Clamps to the grid and collapses the selection to the one cell. Call it after rows have been
// added, or the new row is clamped away.
void TTrackerSheet::SetCursor(int column, int row) {
    cursorColumn = std::clamp(column, 0, kColumns - 1);
    cursorRow = std::clamp(row, 0, std::max(0, RowCount() - 1));
    selection = {cursorColumn, cursorRow, cursorColumn, cursorRow};
}

// Writes one typed text and checks it at once. If the cell lies inside a selection of several
// rows, the text fills that column over all selected rows; the other selected columns are not
// touched.
void TTrackerSheet::TrackerGridSetEditText(int column, int row, const QString& text) {
    // bulkSet turns away a nested call that arrives while the loop below is writing. Row numbers
    // and header rows cannot be edited here.
    if (bulkSet || row < kHeaderRows || row >= RowCount() || column < 1 || column > kCommandColumn) return;
    int top = row, bottom = row;
    const int selTop = std::min(selection.top, selection.bottom), selBottom = std::max(selection.top, selection.bottom);
    const int selLeft = std::min(selection.left, selection.right), selRight = std::max(selection.left, selection.right);
    if (selBottom > selTop && row >= selTop && row <= selBottom && column >= selLeft && column <= selRight)
        top = selTop, bottom = selBottom;
    // A selection may reach into the header rows, so the range is cut back to song rows.
    top = std::clamp(top, kHeaderRows, RowCount() - 1);
    bottom = std::clamp(bottom, kHeaderRows, RowCount() - 1);
    bulkSet = true;
    QString firstMessage;
    int firstRow = -1, written = 0;
    for (int r = top; r <= bottom; ++r) {
        SetCell(column, r, text);
        const QString message = column == kCommandColumn
                                    ? CheckCommandCell(text, rowTicks)
                                    : CheckCellText(ChannelOf(column) == kNoiseChannel, SubColumnOf(column), text);
        // The error map is updated for the written cells alone, which spares a check of the whole
        // song. This works because no row moves here.
        if (message.isEmpty()) {
            errors.remove(ErrorKey(column, r));
        } else {
            errors.insert(ErrorKey(column, r), message);
            if (firstRow < 0) firstRow = r, firstMessage = message;
        }
        ++written;
    }
    bulkSet = false;
    MarkModified();
    // The first error takes priority over the count of rows. A valid text in a single cell leaves
    // the status line as it was.
    if (firstRow >= 0)
        status = QString("Row %1 Col %2   |   %3").arg(Pad3(firstRow - kHeaderRows)).arg(column).arg(firstMessage);
    else if (written >= 2)
        status = QString("Set %1 on %2 row(s)").arg(ColumnTitle(column)).arg(written);
    ShowValidation();
}

QString TTrackerSheet::TrackerGridGetEditText(int column, int row) const {
    const QString text = Cell(column, row);
    // Cleared and inserted cells hold an empty text; the editor is offered the column's
    // placeholder instead. The stored cell stays empty.
    if (row >= kHeaderRows && IsChannelColumn(column) && text.isEmpty()) return EmptyCellText(column);
    return text;
}

void TTrackerSheet::SelectRows(int from, int to) {
    if (SongRows() < 1) return;
    // The ends may come in either order, and the cursor goes to the second one. From 6 to 3 puts
    // the cursor on grid row 3, selects 3 to 6 and reports rows 001 to 004.
    const int a = std::clamp(from, kHeaderRows, RowCount() - 1), b = std::clamp(to, kHeaderRows, RowCount() - 1);
    cursorRow = b;
    cursorColumn = 1;
    selection = {1, std::min(a, b), kCommandColumn, std::max(a, b)};
    status = QString("Selected row %1 to %2").arg(Pad3(std::min(a, b) - kHeaderRows), Pad3(std::max(a, b) - kHeaderRows));
}

void TTrackerSheet::InsertEmptyRows(int at, int count) {
    tracker.insert(at, count, Blank(kColumns));
    Changed();
}

void TTrackerSheet::InsertRow() {
    // The new row goes below the cursor, or becomes the first song row when the cursor is in the
    // header. With the cursor on grid row 4 it is grid row 5, song row 3.
    const int target = std::clamp(cursorRow >= kHeaderRows ? cursorRow + 1 : kHeaderRows, kHeaderRows, RowCount());
    InsertEmptyRows(target, 1);
    RenumberRows();
    ShiftLoopRow(target - kHeaderRows, 1);
    SetCursor(std::max(1, cursorColumn), target);
    // Comes after SetCursor because the snapshot also stores the cursor, and a redo should return
    // to the new row.
    MarkModified();
    ValidateSong();
}

void TTrackerSheet::DeleteRows() {
    if (SongRows() < 2) return;
    int first = std::min(selection.top, selection.bottom), last = std::max(selection.top, selection.bottom);
    first = std::clamp(first, kHeaderRows, RowCount() - 1);
    last = std::clamp(last, kHeaderRows, RowCount() - 1);
    // At least one song row must remain. With all of 4 rows selected, count is 3 and the last row
    // is kept.
    const int count = std::min(last - first + 1, SongRows() - 1);
    if (count <= 0) return;
    last = first + count - 1;
    const int firstSong = first - kHeaderRows, lastSong = last - kHeaderRows;
    int l = loopRow;
    // A loop row below the deleted block moves up with its row: deleting song rows 2 and 3 turns 5
    // into 3. A loop row inside the block goes to the row before it, here 1, or to 0 when the
    // block starts the song.
    if (l > lastSong) l -= count;
    else if (l >= firstSong) l = firstSong > 0 ? firstSong - 1 : 0;
    SetLoopRowQuiet(l);
    tracker.remove(first, count);
    Changed();
    RenumberRows();
    ClampLoopRow();
    const int row = std::clamp(first, kHeaderRows, RowCount() - 1);
    cursorRow = row;
    cursorColumn = std::max(1, cursorColumn);
    selection = {1, row, kCommandColumn, row};
    status = QString("Deleted %1 row(s)").arg(count);
    MarkModified();
    ValidateSong();
}

void TTrackerSheet::DuplicateRows() {
    if (SongRows() < 1) return;
    int first = std::min(selection.top, selection.bottom), last = std::max(selection.top, selection.bottom);
    first = std::clamp(first, kHeaderRows, RowCount() - 1);
    last = std::clamp(last, kHeaderRows, RowCount() - 1);
    const int n = last - first + 1;
    // Copied before the insertion, while the row indexes still hold.
    const TGridCells copies = tracker.mid(first, n);
    InsertEmptyRows(last + 1, n);
    // The copies go below the block, so a loop row inside the block stays on the original. For a
    // block of song rows 0 and 1, a loop row of 2 becomes 4.
    ShiftLoopRow(last + 1 - kHeaderRows, n);
    for (int i = 0; i < n; ++i)
        for (int c = 1; c <= kCommandColumn; ++c) tracker[last + 1 + i][c] = copies[i][c];
    RenumberRows();
    // The copies become the selection, so repeating the command adds another block below them.
    cursorRow = last + 1;
    cursorColumn = std::max(1, cursorColumn);
    selection = {1, last + 1, kCommandColumn, last + n};
    status = QString("Duplicated %1 row(s)").arg(n);
    MarkModified();
    ValidateSong();
}

// Changes the notes of the selected cells on the tone channels, that is columns 1, 5, 9 and 13;
// noise cells and texts that are no note name stay as they are. Clamping loses information: 120 up
// by 12 gives 127, and down by 12 again gives 115.
void TTrackerSheet::Transpose(int delta) {
    const int top = std::max(kHeaderRows, std::min(selection.top, selection.bottom));
    const int bottom = std::min(RowCount() - 1, std::max(selection.top, selection.bottom));
    const int left = std::min(selection.left, selection.right), right = std::max(selection.left, selection.right);
    for (int r = top; r <= bottom; ++r)
        for (int c = std::max(1, left); c <= std::min(right, 20); ++c) {
            if (SubColumnOf(c) != 0 || ChannelOf(c) == kNoiseChannel) continue;
            int note = 0;
            if (ParseNoteText(tracker[r][c], note)) SetCell(c, r, NoteToText(std::clamp(note + delta, 0, 127)));
        }
    MarkModified();
    ValidateSong();
}

void TTrackerSheet::ClearCells() {
    const int top = std::max(kHeaderRows, std::min(selection.top, selection.bottom));
    const int bottom = std::min(RowCount() - 1, std::max(selection.top, selection.bottom));
    const int left = std::max(1, std::min(selection.left, selection.right));
    const int right = std::min(kCommandColumn, std::max(selection.left, selection.right));
    int count = 0;
    // Cells are set to an empty text, not to a placeholder. The count includes cells that were
    // already empty.
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) SetCell(c, r, QString()), ++count;
    status = QString("Cleared %1 cell(s)").arg(count);
    MarkModified();
    ValidateSong();
}

// Joins cells with tabs and ends each row with a line break, the form that Paste reads. Row
// numbers and headers are left out; a selection inside the header alone gives an empty text and a
// count of 0 rows.
QString TTrackerSheet::CopyText() {
    const int top = std::max(kHeaderRows, std::min(selection.top, selection.bottom));
    const int bottom = std::min(RowCount() - 1, std::max(selection.top, selection.bottom));
    const int left = std::max(1, std::min(selection.left, selection.right));
    const int right = std::min(kCommandColumn, std::max(selection.left, selection.right));
    QString text;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (c > left) text += '\t';
            text += tracker[r][c];
        }
        text += "\r\n";
    }
    status = QString("Copied %1 row(s) × %2 col(s) to clipboard").arg(std::max(0, bottom - top + 1)).arg(std::max(0, right - left + 1));
    return text;
}

void TTrackerSheet::Paste(const QString& text) {
    QString normal = text;
    // Brings all line ends to '\n' and then drops one at the end. CopyText ends its last row with
    // a line break, and without the chop that would paste as one more line with an empty field,
    // clearing a cell.
    normal.replace("\r\n", "\n");
    normal.replace('\r', '\n');
    if (normal.endsWith('\n')) normal.chop(1);
    if (text.isEmpty()) return;
    const qsizetype lineCount = normal.count('\n') + 1;
    const int originRow = std::max(kHeaderRows, cursorRow), originColumn = std::max(1, cursorColumn);
    // Checked before anything is written, so a refused paste changes nothing but the status line.
    if (originRow - kHeaderRows + lineCount > kMaxSongRows) {
        status = QString("Paste would make more than %1 rows").arg(kMaxSongRows);
        return;
    }
    const QStringList lines = normal.split('\n');
    // The number of grid rows required: three lines pasted at grid row 4 need 7. Missing rows are
    // added at the end, so the loop row needs no shift.
    const int need = originRow + static_cast<int>(lines.size());
    if (RowCount() < need) {
        InsertEmptyRows(RowCount(), need - RowCount());
        RenumberRows();
    }
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split('\t');
        // Fields beyond the command column are dropped. An empty field clears its cell, and
        // shorter lines leave the cells to their right alone.
        for (int j = 0; j < fields.size() && originColumn + j < kColumns; ++j)
            SetCell(originColumn + j, originRow + i, fields[j]);
    }
    cursorRow = originRow;
    cursorColumn = originColumn;
    selection = {originColumn, originRow, originColumn, originRow};
    MarkModified();
    ValidateSong();
}

void TTrackerSheet::NoteColumnKey(const QString& text, bool editing) {
    if (editing || cursorRow < kHeaderRows || !IsChannelColumn(cursorColumn) || SubColumnOf(cursorColumn) != 0) return;
    SetCell(cursorColumn, cursorRow, text);
    MarkModified();
    // Runs the check and fills a selection of several rows. For a single cell the text is already
    // there, so the change stamp stays the same and the MarkModified inside adds no second undo
    // step.
    TrackerGridSetEditText(cursorColumn, cursorRow, text);
    if (cursorRow + 1 < RowCount()) SetCursor(cursorColumn, cursorRow + 1);
}

// Records a played note at the cursor, with its instrument where the kinds match, and moves down
// one row. It does nothing while a cell is being edited or when the cursor is outside a Note
// column.
void TTrackerSheet::StepRecord(int note, int instrumentId, bool editing) {
    if (editing || cursorRow < kHeaderRows || !IsChannelColumn(cursorColumn) || SubColumnOf(cursorColumn) != 0) return;
    const bool noiseColumn = ChannelOf(cursorColumn) == kNoiseChannel;
    // Noise has twelve values, N01 to N12, taken from the position in the octave: note 60 gives
    // N01 and 71 gives N12. The extra + 12 keeps a negative note in range, so -1 also gives N12.
    const QString text = noiseColumn ? "N" + QString::number(((note % 12) + 12) % 12 + 1).rightJustified(2, '0')
                                     : NoteToText(std::clamp(note, 0, 127));
    SetCell(cursorColumn, cursorRow, text);
    int row = 0;
    // A negative or unknown id records the note alone. If a tone instrument meets the noise
    // channel, or the reverse, the note still goes in, the Inst cell keeps its old text and the
    // status says why.
    if (instrumentId >= 0 && FindInstrumentRow(instrumentId, row)) {
        const bool noiseInstrument = InstrumentCell(2, row) == "noise";
        if (noiseInstrument && !noiseColumn)
            status = "Note recorded without instrument — pick a tone instrument for this channel";
        else if (!noiseInstrument && noiseColumn)
            status = "Note recorded without instrument — pick a noise instrument for this channel";
        else
            SetCell(cursorColumn + 1, cursorRow, QString::number(instrumentId).rightJustified(2, '0'));
    }
    MarkModified();
    TrackerGridSetEditText(cursorColumn, cursorRow, text);
    if (cursorRow + 1 < RowCount()) SetCursor(cursorColumn, cursorRow + 1);
}

QString TTrackerSheet::StatusLineText(int inputOctave, int pianoView) const {
    if (cursorRow < kHeaderRows)
        return QString("Input octave %1   |   Ctrl+Up/Down=input octave  Ctrl+Left/Right=piano view").arg(inputOctave);
    // The last song row's number: RowCount() less the two header rows, less one because numbering
    // starts at 0.
    const int r = cursorRow - kHeaderRows, last = RowCount() - 3;
    QString s;
    if (IsChannelColumn(cursorColumn))
        s = QString("Row %1 / %2   |   %3 · %4")
                .arg(Pad3(r), Pad3(last), kChannelNames[ChannelOf(cursorColumn)], kSubNames[SubColumnOf(cursorColumn)]);
    else if (cursorColumn == kCommandColumn)
        s = QString("Row %1 / %2   |   Cmd").arg(Pad3(r), Pad3(last));
    else
        s = "Row " + Pad3(r);
    if (IsChannelColumn(cursorColumn) && SubColumnOf(cursorColumn) == 0) {
        const QString cell = Cell(cursorColumn, cursorRow);
        int note = 0;
        if (!cell.isEmpty() && cell != "---")
            s += ParseNoteText(cell, note) ? QString("   |   %1 (note %2)").arg(cell).arg(note) : "   |   " + cell;
    }
    s += QString("   |   Cursor %1 ms").arg(RowStartMs(cursorRow));
    s += QString("   |   Tempo %1ms   |   Input oct %2   |   Piano view %3").arg(tempo).arg(inputOctave).arg(pianoView);
    return s;
}

// --- undo

void TTrackerSheet::ResetUndo() {
    // The list starts with the present state as its baseline. Without it, the first edit could not
    // be undone, because Undo needs an earlier entry to return to.
    undoList = {TakeSnapshot()};
    redoList.clear();
}

TTrackerSnapshot TTrackerSheet::TakeSnapshot() const {
    // The values are given by position, so their order has to match the members of
    // TTrackerSnapshot.
    return {tracker, instruments, tempo, volume, rowTicks, loopRow, loop, cursorRow, cursorColumn, change};
}

void TTrackerSheet::RestoreSnapshot(const TTrackerSnapshot& s) {
    // restoring stays set until the end, through the callback and the validation. A push in
    // between would append to the list that s may refer into and clear the redo list.
    restoring = loading = true;
    tracker = s.tracker;
    instruments = s.instruments;
    tempo = s.tempo, volume = s.volume, rowTicks = s.rowTicks, loopRow = s.loopRow, loop = s.loop;
    // The state is that snapshot again, so an edit that changes nothing is no step.
    change = s.change;
    // A stored cursor that does not fit the restored grid is ignored, and the current one stays.
    if (s.cursorRow >= 0 && s.cursorRow < RowCount()) cursorRow = s.cursorRow;
    if (s.cursorColumn >= 0 && s.cursorColumn < kColumns) cursorColumn = s.cursorColumn;
    selection = {cursorColumn, cursorRow, cursorColumn, cursorRow};
    loading = false;
    modified = true;
    if (onModifiedChanged) onModifiedChanged();
    ValidateSong();
    restoring = false;
}

void TTrackerSheet::PushUndo() {
    if (restoring || loading) return;
    // An equal stamp means that nothing has changed since the last snapshot. A new step clears the
    // redo list, since those states no longer follow from the current one.
    if (!undoList.isEmpty() && undoList.last().change == change) return;
    undoList.append(TakeSnapshot());
    while (undoList.size() > kUndoLimit) undoList.removeFirst();
    redoList.clear();
}

void TTrackerSheet::Undo() {
    // The last entry is the current state, so a single entry means there is nothing to undo. Undo
    // moves that entry to the redo list and restores the one before it; Redo moves it back.
    if (undoList.size() < 2) return;
    redoList.append(undoList.takeLast());
    RestoreSnapshot(undoList.last());
    status = QString("Undo (%1 steps left, %2 redo)").arg(undoList.size() - 1).arg(redoList.size());
}

void TTrackerSheet::Redo() {
    if (redoList.isEmpty()) return;
    undoList.append(redoList.takeLast());
    RestoreSnapshot(undoList.last());
    status = QString("Redo (%1 steps left, %2 undo)").arg(redoList.size()).arg(undoList.size() - 1);
}

// --- instruments

InstrumentJson::TInstrumentRecord TTrackerSheet::ReadInstrumentRow(int row) const {
    auto in = InstrumentJson::DefaultInstrument();
    auto cell = [&](int c) { return InstrumentCell(c, row); };
    in.id = IntOr(cell(0), -1);
    in.kind = cell(2).trimmed().toLower() == "noise" ? InstrumentJson::ikNoise : InstrumentJson::ikTone;
    in.wave = InstrumentJson::WaveIndex(cell(3));
    in.noiseMode = InstrumentJson::NoiseModeIndex(cell(3));
    in.volume = IntOr(cell(4), 192);
    in.duty = IntOr(cell(5), 50);
    if (in.duty < 1) in.duty = 50;
    in.attackMs = IntOr(cell(6), 0);
    in.decayMs = IntOr(cell(7), 0);
    in.sustain = IntOr(cell(8), 0);
    in.releaseMs = IntOr(cell(9), 0);
    in.vibratoDepth = IntOr(cell(10), 0);
    in.vibratoRate = IntOr(cell(11), 0);
    in.vibratoDelay = IntOr(cell(12), 0);
    ParseTriple(cell(13), in.pwmDepth, in.pwmRate, in.pwmDelay);
    ParseTriple(cell(14), in.tremoloDepth, in.tremoloRate, in.tremoloDelay);
    if (!cell(15).isEmpty()) ParseSlide(cell(15), in.slideTargetPeriod, in.slideTicks);
    return in;
}

void TTrackerSheet::WriteInstrumentRow(int row, const InstrumentJson::TInstrumentRecord& in, const QString& name) {
    // Row 0 is the header. The id in column 0 is not written here, so tracker cells keep pointing
    // at the instrument, and the caller has to call MarkModified.
    if (row < 1 || row >= InstrumentRows()) return;
    auto set = [&](int c, const QString& text) { SetInstrumentCell(c, row, text); };
    set(1, name);
    set(4, QString::number(in.volume));
    set(6, IntCellText(in.attackMs));
    set(7, IntCellText(in.decayMs));
    set(8, IntCellText(in.sustain));
    set(9, IntCellText(in.releaseMs));
    if (in.kind != InstrumentJson::ikNoise) {
        set(2, "tone");
        set(3, in.wave >= 0 && in.wave <= 4 ? kWaveNames[in.wave] : "square");
        set(5, QString::number(in.duty));
        set(10, IntCellText(in.vibratoDepth));
        set(11, IntCellText(in.vibratoRate));
        set(12, IntCellText(in.vibratoDelay));
        set(13, FormatTriple(in.pwmDepth, in.pwmRate, in.pwmDelay));
        set(14, FormatTriple(in.tremoloDepth, in.tremoloRate, in.tremoloDelay));
        set(15, QString());
    } else {
        set(2, "noise");
        set(3, in.noiseMode >= 0 && in.noiseMode <= 3 ? kModeNames[in.noiseMode] : "white");
        // Cells that do not apply to noise are blanked, so values from an earlier tone setting do
        // not come back when the type is switched. The tone branch clears the slide for the same
        // reason.
        for (int c : {5, 10, 11, 12, 13}) set(c, QString());
        set(14, FormatTriple(in.tremoloDepth, in.tremoloRate, in.tremoloDelay));
        set(15, in.slideTargetPeriod < 1 ? QString()
                                         : QString("%1:%2").arg(in.slideTargetPeriod).arg(in.slideTicks));
    }
}

int TTrackerSheet::NextInstrumentId() const {
    // Starts at -1, so a list without readable ids gives 0. The sum is done in 64 bits because the
    // highest typed id may already be INT32_MAX.
    std::int64_t top = -1;
    for (int r = 1; r < InstrumentRows(); ++r) top = std::max<std::int64_t>(top, IntOr(instruments[r][0], -1));
    return static_cast<int>(std::min<std::int64_t>(top + 1, INT32_MAX));
}

int TTrackerSheet::CountInstrumentUses(int id) const {
    int count = 0;
    for (int r = kHeaderRows; r < RowCount(); ++r)
        for (int c = 0; c < 5; ++c) {
            std::int32_t v = 0;
            // Compares numbers, not texts, so an Inst cell of "01" counts as id 1. The Inst
            // columns are 2, 6, 10, 14 and 18.
            if (TryParseInt(tracker[r][2 + 4 * c].trimmed(), v) && v == id) ++count;
        }
    return count;
}

bool TTrackerSheet::FindInstrumentRow(int id, int& row) const {
    // With duplicate ids the topmost row wins. The output parameter is left alone when nothing is
    // found.
    for (int r = 1; r < InstrumentRows(); ++r) {
        std::int32_t v = 0;
        if (TryParseInt(instruments[r][0].trimmed(), v) && v == id) {
            row = r;
            return true;
        }
    }
    return false;
}

QString TTrackerSheet::InstrumentDisplayName(int id) const {
    int row = 0;
    if (FindInstrumentRow(id, row) && !instruments[row][1].isEmpty()) return instruments[row][1];
    return "Instrument " + QString::number(id);
}

void TTrackerSheet::AddInstrument() {
    const int id = NextInstrumentId();
    QStringList row = Blank(kInstrumentColumns);
    row[0] = QString::number(id);
    row[1] = "Instrument " + QString::number(id);
    row[2] = "tone", row[3] = "pulse", row[4] = "128", row[5] = "50";
    instruments << row;
    // Must come before MarkModified, or the undo list would see no change and skip the new
    // instrument.
    Changed();
    instrumentRow = InstrumentRows() - 1;
    status = QString("Added instrument %1").arg(id);
    MarkModified();
}

void TTrackerSheet::DuplicateInstrument() {
    if (instrumentRow < 1 || instrumentRow >= InstrumentRows()) {
        status = "Select an instrument to duplicate";
        return;
    }
    const int id = NextInstrumentId();
    QStringList row = instruments[instrumentRow];
    // The copy needs an id of its own, because tracker cells refer to instruments by id.
    row[0] = QString::number(id);
    row[1] = row[1] + " copy";
    instruments << row;
    Changed();
    instrumentRow = InstrumentRows() - 1;
    status = QString("Duplicated to instrument %1").arg(id);
    MarkModified();
}

void TTrackerSheet::DeleteInstrument(const std::function<void(const QString&, const QString&)>& inform,
                                     const std::function<bool(const QString&, const QString&)>& confirm) {
    if (instrumentRow < 1 || instrumentRow >= InstrumentRows()) {
        status = "Select an instrument to delete";
        return;
    }
    // Two rows are the header and one instrument, the least a song may have.
    if (InstrumentRows() <= 2) {
        if (inform) inform("Instruments", "A song must keep at least one instrument.");
        return;
    }
    const int id = IntOr(instruments[instrumentRow][0], -1);
    QString name = instruments[instrumentRow][1];
    if (name.isEmpty()) name = "Instrument " + QString::number(id);
    // An unreadable id reads as -1, which stands for no id here, so such a row is deleted without
    // a question.
    const int uses = id == -1 ? 0 : CountInstrumentUses(id);
    if (uses > 0) {
        const QString text = QString("\"%1\" (id %2) is used in %3 tracker cell(s).\r\n"
                                     "Those cells will keep id %2 but it will no longer exist.\r\n\r\nDelete it anyway?")
                                 .arg(name)
                                 .arg(id)
                                 .arg(uses);
        // Without a confirm callback, an instrument in use is not deleted. The tracker cells that
        // use it are not changed in either case.
        if (!confirm || !confirm("Delete instrument", text)) return;
    }
    instruments.removeAt(instrumentRow);
    Changed();
    // Keeps the selection at the same place, now the next instrument, or moves it up when the last
    // one was deleted.
    instrumentRow = std::max(1, std::min(instrumentRow, InstrumentRows() - 1));
    status = QString("Deleted instrument %1").arg(id);
    MarkModified();
    ValidateSong();
}

// Makes a short song that plays one instrument, straight from the grid and without touching the
// document. Throws EIdeError when no row has the id within 0 to 255.
std::unique_ptr<TSongDef> TTrackerSheet::BuildAuditionSong(int id, int note) const {
    if (InstrumentRows() < 1) throw EIdeError("instrument grid is not available");
    // Only the document's id range: a typed id of 99999 allocates nothing.
    const QString notFound = "instrument " + QString::number(id) + " not found";
    int top = -1;
    for (int r = 1; r < InstrumentRows(); ++r) {
        const std::int32_t v = IntOr(instruments[r][0], -1);
        if (v >= 0 && v <= 255) top = std::max(top, v);
    }
    if (id < 0 || id > top) throw EIdeError(notFound);
    auto song = std::make_unique<TSongDef>();
    song->tickMs = tempo;
    song->volume = volume;
    song->rowTicks = 24;
    song->loop = false;
    song->loopStartRow = 0;
    // The player's list is indexed by id, so gaps are filled with default instruments. Ids 0, 2
    // and 5 give six entries, three of them defaults.
    song->instruments.assign(static_cast<size_t>(top + 1), MusicText::DefaultSongInstrument());
    bool found = false, noise = false;
    for (int r = 1; r < InstrumentRows(); ++r) {
        const std::int32_t v = IntOr(instruments[r][0], -1);
        if (v < 0 || v > top) continue;
        const auto in = ReadInstrumentRow(r);
        TSongInstrument s = MusicText::MakeSongInstrument(
            instruments[r][2].trimmed().toLower(), instruments[r][3].trimmed().toLower(), instruments[r][3].trimmed().toLower(),
            in.volume, IntOr(instruments[r][5], 50), 0, 0, 0, in.attackMs, in.decayMs, in.sustain, in.releaseMs,
            in.vibratoDepth, in.vibratoRate, in.vibratoDelay, in.pwmDepth, in.pwmRate, in.pwmDelay, in.tremoloDepth,
            in.tremoloRate, in.tremoloDelay);
        if (s.isNoise && in.slideTargetPeriod >= 1) s.slideTargetPeriod = in.slideTargetPeriod, s.slideTicks = in.slideTicks;
        // With duplicate ids the lowest row in the grid wins here, since it overwrites the slot.
        song->instruments[static_cast<size_t>(v)] = s;
        if (v == id) found = true, noise = s.isNoise;
    }
    if (!found) throw EIdeError(notFound);
    // The first row carries the note and the second stays empty, which gives it time to sound: 2 *
    // 24 ticks, at 72 ms 3456 ms.
    song->rows.resize(2);
    TSongCell& cell = song->rows[0].cells[noise ? 4 : 0];
    cell.hasNote = true;
    cell.inst = id;
    // A negative note asks for the default, 8 for noise and 60 for tone. Otherwise noise uses the
    // position in the octave, as StepRecord does: 60 gives 1 and 71 gives 12.
    if (noise) cell.period = note < 0 ? 8 : note % 12 + 1;
    else cell.note = note < 0 ? 60 : std::min(note, 127);
    return song;
}
