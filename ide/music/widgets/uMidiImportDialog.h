// The options dialog of the MIDI import: quantisation, voices, the switches,
// and one target per MIDI channel next to what the file holds on it.
#pragma once

#include "music/widgets/uMusicEditorSeams.h"

#include <array>
#include <functional>

class QDialog;

class QCheckBox;
class QComboBox;
class QSpinBox;
class TMusicPreviewControl;

// The dialog's Preview and Stop preview: copies the controls into the options
// and plays the conversion on the editor's preview without touching the tab.
class TMidiImportPreviewController {
public:
    TMidiImportPreviewController(TMusicPreviewControl* preview, const QString& path, const QString& name,
                                 TMidiImportOptions* options, QComboBox* quantization, QComboBox* strategy,
                                 QCheckBox* drums, QCheckBox* loop, QCheckBox* sustain, QCheckBox* bends,
                                 QSpinBox* volume);
    void SetChannelTarget(int channel, QComboBox* combo);
    void SetModulationBox(QCheckBox* box);
    void ApplyOptions();
    void PreviewClick();
    void StopClick();

private:
    TMusicPreviewControl* preview;
    QString path, name;
    TMidiImportOptions* options;
    QComboBox *quantization, *strategy;
    QCheckBox *drums, *loop, *sustain, *bends, *modulation = nullptr;
    QSpinBox* volume;
    std::array<QComboBox*, 16> targets{};
};

// Tests drive the dialog here in place of exec(): the answer is accepted or not.
std::function<bool(QDialog&)>& ShowMidiImportDialogHook();

bool ShowMidiImportDialog(QWidget* owner, const QString& path, const QString& songName,
                          const uMusicEditorSeams::TMidiFileSummary& file, TMidiImportOptions& options);
