// The music editor's dialogs as seams tests can answer: the instrument
// editor, the MIDI file picker and the import options.
#pragma once

#include "music/InstrumentJson.h"
#include "music/uMidiImporter.h"

#include <QString>
#include <functional>

class QWidget;
class TFormMusicEditor;

namespace uMusicEditorSeams {
using TPreviewNote = std::function<void(const InstrumentJson::TInstrumentRecord& instrument, int note)>;
using TPreviewStop = std::function<void()>;
// True when the user confirmed; the record and the name are changed in place.
using TInstrumentEditor = std::function<bool(QWidget* owner, InstrumentJson::TInstrumentRecord& instrument, QString& name,
                                             const TPreviewNote& previewNote, const TPreviewStop& previewStop)>;
// The "Edit instrument" dialog.
TInstrumentEditor& ShowInstrumentEditor();
// The MIDI file to import; empty when the user cancelled.
std::function<QString(QWidget* owner, const QString& title)>& PickMidiFile();

struct TMidiFileSummary {
    std::array<TMidiChannelStats, 16> channels{};
    int format = 0, tracks = 0, ppq = 0, notes = 0, tempos = 0, sustains = 0;
};
// True when the user pressed "Import"; the options then hold the controls' values.
using TMidiOptionsDialog = std::function<bool(QWidget* owner, const QString& path, const QString& songName,
                                              const TMidiFileSummary& file, TMidiImportOptions& options)>;
TMidiOptionsDialog& ShowMidiImportOptions();
}  // namespace uMusicEditorSeams
