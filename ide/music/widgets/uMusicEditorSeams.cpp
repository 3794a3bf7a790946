/*
 * Keeps one replaceable callable for each dialog, built on first use with the real dialog. Each
 * function returns it by reference, so assigning to the result changes what later calls run.
 */
#include "music/widgets/uMusicEditorSeams.h"

#include "music/widgets/uMidiImportDialog.h"
#include "music/widgets/uMusicInstrumentDialog.h"
#include "shell/IdeServices.h"

#include <QFileDialog>

namespace uMusicEditorSeams {
TInstrumentEditor& ShowInstrumentEditor() {
    static TInstrumentEditor editor = ShowInstrumentEditorDialog;
    return editor;
}

std::function<QString(QWidget*, const QString&)>& PickMidiFile() {
    static std::function<QString(QWidget*, const QString&)> pick = [](QWidget* owner, const QString& title) {
        // Cancelling returns a null string, for which isEmpty is true.
        return QFileDialog::getOpenFileName(owner, title, QString(), "MIDI files (*.mid *.midi);;All files (*)");
    };
    return pick;
}

TMidiOptionsDialog& ShowMidiImportOptions() {
    static TMidiOptionsDialog dialog = ShowMidiImportDialog;
    return dialog;
}
}  // namespace uMusicEditorSeams
