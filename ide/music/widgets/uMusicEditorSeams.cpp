#include "music/widgets/uMusicEditorSeams.h"

#include "shell/IdeServices.h"

namespace uMusicEditorSeams {
TInstrumentEditor& ShowInstrumentEditor() {
    static TInstrumentEditor editor = [](QWidget*, InstrumentJson::TInstrumentRecord&, QString&, const TPreviewNote&,
                                         const TPreviewStop&) { return false; };
    return editor;
}

std::function<void(TFormMusicEditor&)>& ImportMidi() {
    static std::function<void(TFormMusicEditor&)> import = [](TFormMusicEditor&) {
        uDialogs::ShowMessage("Import MIDI", "MIDI import is not built yet.", TMsgDlgType::mtInformation);
    };
    return import;
}
}  // namespace uMusicEditorSeams
