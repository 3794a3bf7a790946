// One open music tab without its window: the cell texts of the tracker and
// instrument grids (grid coordinates, headers included), the five song
// settings, the cursor and selection, the error map and the undo lists, with
// every edit the editor makes. The window's grids are views over it.
#pragma once

#include "music/InstrumentJson.h"
#include "music/TSongDef.h"
#include "music/TrackerCells.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

// Rows of cells; copies share the rows and their strings until one is written.
using TGridCells = QList<QStringList>;

struct TTrackerSnapshot {
    TGridCells tracker, instruments;
    std::int32_t tempo = 72, volume = 185, rowTicks = 8, loopRow = 0;
    bool loop = true;
    std::int32_t cursorRow = 2, cursorColumn = 1;
    std::uint64_t change = 0;  // the sheet's change counter when taken
};

struct TGridSelection {
    int left = 1, top = 2, right = 1, bottom = 2;
};

class TTrackerSheet {
public:
    static constexpr int kInstrumentColumns = 17;
    static constexpr int kUndoLimit = 100;
    // A bound of ours: the loop row's range.
    static constexpr int kMaxSongRows = 65536;
    enum TIndicatorColour : std::uint32_t { Green = 0x5FB872, Red = 0xE07A72, Grey = 0x9AA0AE, Amber = 0xE8B04A };

    TTrackerSheet();

    // --- document
    void ResetToNewSong();
    // False with the message for text that is no tracker document; the sheet
    // then holds the new song or what was read before the problem.
    bool LoadTrackerText(const QByteArray& utf8, QString& error);
    void TrackerFromJson(const InstrumentJson::Json& root);
    QByteArray TrackerToJson() const;
    std::int64_t RowStartMs(int gridRow) const;

    // --- cells
    int RowCount() const { return static_cast<int>(tracker.size()); }
    int SongRows() const { return RowCount() - TrackerCells::kHeaderRows; }
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    QString InstrumentCell(int column, int row) const;
    void SetInstrumentCell(int column, int row, const QString& text);
    int InstrumentRows() const { return static_cast<int>(instruments.size()); }
    void FillDefaultSong();
    void FillDefaultInstruments();
    void RenumberRows();

    // --- settings (clamped to the ranges of their controls)
    std::int32_t Tempo() const { return tempo; }
    std::int32_t Volume() const { return volume; }
    std::int32_t RowTicks() const { return rowTicks; }
    std::int32_t LoopRow() const { return loopRow; }
    bool Loop() const { return loop; }
    void SetTempo(std::int32_t v);
    void SetVolume(std::int32_t v);
    void SetRowTicks(std::int32_t v);
    void SetLoopRow(std::int32_t v);
    void SetLoop(bool v);

    // --- checks
    void ValidateSong();
    void ShowValidation();
    static std::uint64_t ErrorKey(int column, int row) { return (std::uint64_t(std::uint32_t(column)) << 32) | std::uint32_t(row); }

    // --- editing (grid coordinates)
    void MarkModified();
    void TrackerGridSetEditText(int column, int row, const QString& text);
    QString TrackerGridGetEditText(int column, int row) const;
    void SelectRows(int from, int to);
    void SetCursor(int column, int row);
    void InsertRow();
    void DeleteRows();
    void DuplicateRows();
    void Transpose(int delta);
    void ClearCells();
    QString CopyText();
    void Paste(const QString& text);
    // Backspace ("---") and 1 ("OFF") on a Note cell, then one row down.
    void NoteColumnKey(const QString& text, bool editing);
    // Writes a played note at the cursor; instrumentId -1 when none is known.
    void StepRecord(int note, int instrumentId, bool editing);

    // The status line for the cursor (input octave and piano view from the window).
    QString StatusLineText(int inputOctave, int pianoView) const;
    void InstrumentGridSetEditText(int column, int row, const QString& text);

    // --- undo
    // The opened state as the only undo step.
    void ResetUndo();
    TTrackerSnapshot TakeSnapshot() const;
    void RestoreSnapshot(const TTrackerSnapshot& s);
    void PushUndo();
    void Undo();
    void Redo();

    // --- instruments (instrument grid rows, 1 = first instrument)
    InstrumentJson::TInstrumentRecord ReadInstrumentRow(int row) const;
    void WriteInstrumentRow(int row, const InstrumentJson::TInstrumentRecord& in, const QString& name);
    int NextInstrumentId() const;
    int CountInstrumentUses(int id) const;
    bool FindInstrumentRow(int id, int& row) const;
    QString InstrumentDisplayName(int id) const;
    void AddInstrument();
    void DuplicateInstrument();
    // confirm answers the question before an instrument in use goes (title, text).
    void DeleteInstrument(const std::function<void(const QString&, const QString&)>& inform,
                          const std::function<bool(const QString&, const QString&)>& confirm);
    int instrumentRow = 1;  // the instrument grid's current row

    // Raises EIdeError "instrument N not found" for ids not in the grid.
    std::unique_ptr<TSongDef> BuildAuditionSong(int id, int note) const;

    // --- state the window reads
    int cursorRow = 2, cursorColumn = 1;
    TGridSelection selection;
    int startRow = 0;
    bool mute[5] = {}, solo[5] = {};
    bool modified = false, loading = false, restoring = false;
    bool stepRecord = false;  // keyboard notes are written into the tracker
    QHash<std::uint64_t, QString> errors;
    QList<TTrackerSnapshot> undoList, redoList;
    QString status = "Ready";
    QString indicator;
    std::uint32_t indicatorColour = Green;
    std::uint64_t ChangeCount() const { return change; }
    // Told after every change of the modified flag (caption, Save button).
    std::function<void()> onModifiedChanged;

private:
    void Changed() { ++change; }
    void ShiftLoopRow(int from, int delta);
    void ClampLoopRow();
    void SetLoopRowQuiet(std::int32_t v);
    void InsertEmptyRows(int at, int count);
    QStringList EmptyTrackerRow() const;
    bool bulkSet = false;
    TGridCells tracker, instruments;
    std::int32_t tempo = 72, volume = 185, rowTicks = 8, loopRow = 0;
    bool loop = true;
    std::uint64_t change = 0;
};
