/*
 * Shows the MIDI import options, lets the user hear the conversion first and writes the choices
 * back. ShowMidiImportDialog fills the controls from the options and lends them to a preview
 * controller; both a preview and an accepted dialog read them through ApplyOptions, so the two use
 * the same settings. A preview already changes the caller's options, even if the dialog is
 * cancelled afterwards. Playback is available only when the owner is the music editor, whose
 * preview control is borrowed.
 */
#include "music/widgets/uMidiImportDialog.h"

#include "music/TMusicPreviewControl.h"
#include "music/widgets/uMusicEditor.h"
#include "music/widgets/uPlaceWidget.h"
#include "shell/IdeServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {
// An index outside the list is moved to the nearest end: 5 in a list of three selects item 2. The
// list must not be empty, as the upper bound would then lie below the lower one.
QComboBox* Combo(QWidget* parent, const QStringList& items, int selected, int left, int top, int width, int height) {
    auto* c = Place(parent, new QComboBox, left, top, width, height);
    c->addItems(items);
    c->setCurrentIndex(std::clamp(selected, 0, int(items.size()) - 1));
    return c;
}

QCheckBox* Check(QWidget* parent, const QString& text, bool on, int left, int top, int width) {
    auto* c = Place(parent, new QCheckBox(text), left, top, width, 24);
    c->setChecked(on);
    return c;
}
}  // namespace

// Keeps plain pointers and owns none of them, so the widgets, the options and the preview must
// outlive the controller. The modulation box and the channel targets are handed over separately,
// after construction.
TMidiImportPreviewController::TMidiImportPreviewController(TMusicPreviewControl* preview, const QString& path,
                                                           const QString& name, TMidiImportOptions* options,
                                                           QComboBox* quantization, QComboBox* strategy, QCheckBox* drums,
                                                           QCheckBox* loop, QCheckBox* sustain, QCheckBox* bends,
                                                           QSpinBox* volume)
    : preview(preview), path(path), name(name), options(options), quantization(quantization), strategy(strategy),
      drums(drums), loop(loop), sustain(sustain), bends(bends), volume(volume) {}

// Channels count from 0 to 15; others are ignored. A channel that never gets a combo box is read
// as target 0.
void TMidiImportPreviewController::SetChannelTarget(int channel, QComboBox* combo) {
    if (channel >= 0 && channel < 16) targets[size_t(channel)] = combo;
}

void TMidiImportPreviewController::SetModulationBox(QCheckBox* box) { modulation = box; }

// A missing control leaves its option as it was, except for the channel targets, which become 0.
// The combo index itself is stored, so the order of the items in each list must match the
// numbering of the option.
void TMidiImportPreviewController::ApplyOptions() {
    if (!options) return;
    if (quantization) options->Quantization = quantization->currentIndex();
    if (strategy) options->Strategy = strategy->currentIndex();
    if (volume) options->MasterVolume = volume->value();
    if (drums) options->ImportDrums = drums->isChecked();
    if (sustain) options->SustainPedal = sustain->isChecked();
    if (bends) options->PitchBendSlides = bends->isChecked();
    if (loop) options->Loop = loop->isChecked();
    if (modulation) options->ModulationVibrato = modulation->isChecked();
    for (int i = 0; i < 16; ++i) {
        QComboBox* c = targets[size_t(i)];
        options->ChannelTargets[size_t(i)] = c && c->currentIndex() >= 0 ? c->currentIndex() : 0;
    }
}

// The options are taken over before the preview is checked, so they change even when nothing can
// be played. Conversion and playback share one error text: playback is tried only after a
// successful conversion, so the message comes from the step that failed.
void TMidiImportPreviewController::PreviewClick() {
    ApplyOptions();
    if (!options || !preview) return;
    QString json, summary, error;
    if (ImportMidiFile(path, name, *options, json, summary, error) && preview->PlayImportPreview(json, error)) return;
    uDialogs::ShowMessage("MIDI preview failed", error, TMsgDlgType::mtError);
}

// Silences the output and then ends the preview. Without a preview it does nothing, which lets the
// dialog call it on closing whatever the owner is.
void TMidiImportPreviewController::StopClick() {
    if (!preview) return;
    preview->Output().Stop();
    preview->StopPreview();
}

// Returned by reference so that a test can assign to it. While the function is empty, the dialog
// runs normally.
std::function<bool(QDialog&)>& ShowMidiImportDialogHook() {
    static std::function<bool(QDialog&)> hook;
    return hook;
}

bool ShowMidiImportDialog(QWidget* owner, const QString& path, const QString& songName,
                          const uMusicEditorSeams::TMidiFileSummary& file, TMidiImportOptions& options) {
    QDialog d(owner);
    d.setObjectName("MidiImportDialog");
    d.setWindowTitle("Import MIDI");
    d.setFixedSize(690, 620);
    Place(&d, new QLabel("Quantization"), 16, 18, 120, 22);
    QComboBox* quantization = Combo(&d, {QuantizationLabel(0), QuantizationLabel(1), QuantizationLabel(2)},
                                    options.Quantization, 150, 14, 200, 26);
    Place(&d, new QLabel("Voice strategy"), 16, 54, 120, 22);
    QComboBox* strategy = Combo(&d, {StrategyLabel(0), StrategyLabel(1), StrategyLabel(2)}, options.Strategy, 150, 50, 200, 26);
    auto* summary = Place(&d, new QLabel(QString("MIDI type %1, %2 track(s), PPQ %3, %4 note(s), %5 tempo event(s), %6 sustain event(s)")
                                              .arg(file.format).arg(file.tracks).arg(file.ppq).arg(file.notes)
                                              .arg(file.tempos).arg(file.sustains)),
                          380, 16, 280, 48);
    summary->setWordWrap(true);
    Place(&d, new QLabel("Master volume"), 16, 90, 120, 22);
    auto* volume = Place(&d, new QSpinBox, 150, 86, 80, 26);
    volume->setRange(0, 255);
    volume->setValue(std::clamp(options.MasterVolume, 0, 255));
    QCheckBox* drums = Check(&d, "Import MIDI drums", options.ImportDrums, 150, 122, 200);
    QCheckBox* loop = Check(&d, "Loop imported song", options.Loop, 150, 150, 200);
    QCheckBox* sustain = Check(&d, "Apply sustain pedal", options.SustainPedal, 150, 178, 200);
    QCheckBox* bends = Check(&d, "Import pitch bend as slides", options.PitchBendSlides, 380, 122, 250);
    QCheckBox* modulation = Check(&d, "Import modulation as vibrato", options.ModulationVibrato, 380, 150, 250);

    auto* grid = Place(&d, new QTableWidget(16, 5), 16, 214, 500, 360);
    grid->setHorizontalHeaderLabels({"MIDI Ch", "Notes", "Range", "Program", "Suggested"});
    grid->verticalHeader()->hide();
    // Rows of 20 pixels keep the grid in line with the target boxes beside it, which are placed 20
    // pixels apart. Changing one means changing the other.
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setFixedHeight(22);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[5] = {62, 62, 78, 70, 132};
    for (int c = 0; c < 5; ++c) grid->setColumnWidth(c, widths[c]);
    Place(&d, new QLabel("Target"), 528, 214, 120, 22);
    QStringList targets;
    // The position in this list is the target number stored in the options, so the labels have to
    // stay in order from 0 to 6.
    for (int t = 0; t <= 6; ++t) targets << ChannelTargetLabel(t);
    QComboBox* targetBoxes[16];
    for (int i = 0; i < 16; ++i) {
        const TMidiChannelStats& s = file.channels[size_t(i)];
        const std::array<QString, 5> cells = MidiChannelCells(s, i);
        for (int c = 0; c < 5; ++c) grid->setItem(i, c, new QTableWidgetItem(cells[c]));
        // The first box lies at the grid's top plus its header, 214 + 22 = 236; channel index 3
        // therefore sits at 236 + 60 = 296, next to its row.
        targetBoxes[i] = Combo(&d, targets, options.ChannelTargets[size_t(i)], 528, 236 + 20 * i, 132, 21);
    }

    auto* import = Place(&d, new QPushButton("Import"), 484, 580, 80, 28);
    import->setDefault(true);
    QObject::connect(import, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(Place(&d, new QPushButton("Cancel"), 580, 580, 80, 28), &QPushButton::clicked, &d, &QDialog::reject);
    // Any other owner, or none, gives null; the preview and stop buttons are then disabled, while
    // importing still works.
    auto* editor = dynamic_cast<TFormMusicEditor*>(owner);
    // Declared after the dialog, so it is destroyed first, while the controls it points to still
    // exist. The button handlers refer to it and run only while the dialog is open.
    TMidiImportPreviewController controller(editor ? &editor->Preview() : nullptr, path, songName, &options, quantization,
                                            strategy, drums, loop, sustain, bends, volume);
    for (int i = 0; i < 16; ++i) controller.SetChannelTarget(i, targetBoxes[i]);
    controller.SetModulationBox(modulation);
    auto* preview = Place(&d, new QPushButton("Preview"), 16, 580, 96, 28);
    preview->setObjectName("MidiPreview");
    auto* stop = Place(&d, new QPushButton("Stop preview"), 120, 580, 96, 28);
    stop->setObjectName("MidiStopPreview");
    preview->setEnabled(editor != nullptr);
    stop->setEnabled(editor != nullptr);
    QObject::connect(preview, &QPushButton::clicked, &d, [&controller] { controller.PreviewClick(); });
    QObject::connect(stop, &QPushButton::clicked, &d, [&controller] { controller.StopClick(); });

    const bool accepted = ShowMidiImportDialogHook() ? ShowMidiImportDialogHook()(d) : d.exec() == QDialog::Accepted;
    // The preview stops before the import (or the cancel) goes on.
    controller.StopClick();
    if (!accepted) return false;
    // Read again on acceptance, since the controls may have changed after the last preview, or no
    // preview was played at all.
    controller.ApplyOptions();
    return true;
}
