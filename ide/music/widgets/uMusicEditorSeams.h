// The music editor's dialogs that come with the synthesiser: the instrument
// editor and the MIDI import. Until they exist the stand-ins say so.
#pragma once

#include "music/InstrumentJson.h"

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
// The stand-in changes nothing and answers false.
TInstrumentEditor& ShowInstrumentEditor();
// The "MIDI" button; the stand-in says the import is not built yet.
std::function<void(TFormMusicEditor& editor)>& ImportMidi();
}  // namespace uMusicEditorSeams
