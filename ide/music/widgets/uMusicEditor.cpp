/*
 * Runs the music editor window, with one tab per open song showing a tracker grid, instruments and
 * a keyboard over the tab's TTrackerSheet. Edits go to the sheet first, and AfterEdit then copies
 * its state back into the widgets. One preview control plays for all tabs; it reaches the widgets
 * through callbacks set in the constructor, and a timer drives it. Keys from the grids and their
 * cell editors pass through eventFilter to FormKeyDown. BuildTab registers a tab and CloseFile
 * takes it apart in a fixed order.
 */
#include "music/widgets/uMusicEditor.h"

#include "music/uMusicResourceCompiler.h"
#include "music/uMidiImporter.h"
#include "shell/JsonReader.h"
#include "music/widgets/uMusicEditorSeams.h"
#include "music/widgets/uMusicGrids.h"
#include "music/widgets/uMusicStatusBar.h"
#include "music/widgets/uVirtualKeyboard.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"
#include "shell/widgets/uExplorerForm.h"
#include "shell/widgets/uFlowLayout.h"
#include "shell/widgets/uIDEThemeWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// A QPointer, so it turns null when the window is destroyed and callers can test it before use.
QPointer<TFormMusicEditor> FormMusicEditor;

namespace {
using namespace TrackerCells;

// Holds the replacement for file writing. While it is empty, WriteMusicFile writes to disk itself.
std::function<bool(const QString&, const QByteArray&, QString&)>& FileWriter() {
    static std::function<bool(const QString&, const QByteArray&, QString&)> writer;
    return writer;
}

bool WriteMusicFile(const QString& path, const QByteArray& bytes, QString& error) {
    // A replacement writer takes over completely: no folder is made and nothing is written here.
    if (FileWriter()) return FileWriter()(path, bytes, error);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return TryWriteFileAtomically(path, bytes, error);
}

// A button of the bar, which wraps onto a second row in a narrow window.
QToolButton* Button(QWidget* parent, const QString& text, const QString& hint, int w) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setFixedSize(w, 38);
    uIDETheme::StyleButton(b, 0);
    // The parent must already have its layout. The buttons appear on the bar in the order of these
    // calls.
    parent->layout()->addWidget(b);
    return b;
}

// REC shows itself pressed while notes are recorded.
constexpr TColor kRecordOn = uIDETheme::RGB(0xB4544E);

// The y given is that of the label beside the field; the box starts 4 pixels higher because it is
// taller. A y of 40 gives a box from 36 to 62.
QSpinBox* Spin(QWidget* parent, int low, int high, int y) {
    auto* s = new QSpinBox(parent);
    s->setRange(low, high);
    s->setGeometry(120, y - 4, 96, 26);
    return s;
}

const char* const kHelp =
    "Shortcuts:\r\n  Ctrl+S save · F9 validate\r\n  F5 play · F6 pause · F8 stop\r\n  Ctrl+F5 loop selection\r\n"
    "  Ins add row below / Shift+Del delete row\r\n  Ctrl+D duplicate · Ctrl+L loop\r\n"
    "  Shift+↑/↓ pitch · Shift+PgUp/Dn oct\r\n  Ctrl+Up/Down input octave\r\n  Ctrl+Left/Right piano view\r\n"
    "  Ctrl+C/V/X / Del clear cells\r\n  Alt+1..4 mute · Shift+Alt+1..4 solo\r\n\r\n"
    "Note entry: Z S X D C V G B H N J M\r\n            Q 2 W 3 E R 5 T 6 Y 7 U";
}  // namespace

// The writer is shared by the whole process, so it applies to every tab; passing an empty function
// restores the normal write.
void TFormMusicEditor::SetMusicFileWriter(std::function<bool(const QString&, const QByteArray&, QString&)> writer) {
    FileWriter() = std::move(writer);
}

QString TFormMusicEditor::PreviewFolder() {
    // One private folder per running IDE, removed when it exits.
    static std::unique_ptr<QTemporaryDir> folder;
    // QTemporaryDir replaces the X characters with random ones, so two running IDEs get different
    // folders.
    if (!folder) folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kivo-music-XXXXXX");
    return folder->isValid() ? folder->path() : QString();
}

TFormMusicEditor::TFormMusicEditor(QWidget* parent) : QWidget(parent) {
    setObjectName("FormMusicEditor");
    setWindowTitle("Music Editor");
    resize(1373, 800);
    // A value of -1 means that the key is not held. Any other value is the note the key started,
    // which FormKeyUp needs on release.
    std::fill(std::begin(heldKeys), std::end(heldKeys), -1);
    setStyleSheet("TFormMusicEditor { background: #262931; color: #D6DAE2; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    auto* top = new QWidget(this);
    top->setObjectName("pnMusicBar");
    top->setAttribute(Qt::WA_StyledBackground);
    top->setStyleSheet("#pnMusicBar { background: #333846; }");
    auto* flow = new TFlowLayout(top, 6);
    flow->setContentsMargins(8, 8, 8, 8);
    btnNew = Button(top, "New", "Create new music", 80);
    btnMidi = Button(top, "MIDI", "Import MIDI into active music", 74);
    btnValidate = Button(top, "Validate", "Validate and compile preview (F9)", 96);
    btnSave = Button(top, "Save", "Save .kms file (Ctrl+S)", 80);
    uIDETheme::StyleButton(btnSave, 1);
    btnClose = Button(top, "Close Tab", "Close active music tab", 104);
    btnPlay = Button(top, "►", "Play preview (F5)", 48);
    btnPlay->setCheckable(true);
    btnPause = Button(top, "▌▌", "Pause preview (F6)", 48);
    btnStop = Button(top, "■", "Stop preview (F8)", 48);
    btnRecord = Button(top, "REC", "Step record keyboard notes into the tracker", 63);
    btnRecord->setCheckable(true);
    auto* insert = Button(top, "+Row", "Insert row below current (Ins)", 54);
    auto* remove = Button(top, "-Row", "Delete selected row (Shift+Del)", 54);
    auto* duplicate = Button(top, "Dup", "Duplicate selected row(s) (Ctrl+D)", 54);
    auto* up = Button(top, "Pitch +", "Transpose selection +1 semitone (Shift+Up)", 72);
    auto* down = Button(top, "Pitch -", "Transpose selection -1 semitone (Shift+Down)", 70);
    auto* octUp = Button(top, "+12", "Transpose selected tracker notes +12 semitones (Shift+PgUp)", 58);
    auto* octDown = Button(top, "-12", "Transpose selected tracker notes -12 semitones (Shift+PgDn)", 62);
    auto* range = new QWidget(top);
    auto* rangeColumn = new QVBoxLayout(range);
    rangeColumn->setContentsMargins(0, 0, 0, 0);
    rangeColumn->setSpacing(0);
    auto* piano = new QLabel("Piano", range);
    piano->setStyleSheet("color: #9AA0AE; font-weight: bold;");
    octaveEdit = new QSpinBox(range);
    // The keyboard shows one of four ranges. The < and > buttons and Ctrl+Left/Right simply add or
    // subtract 1, and the limits of this box stop them at either end.
    octaveEdit->setRange(0, 3);
    octaveEdit->setValue(3);
    octaveEdit->setToolTip("Visible piano range. Use Ctrl+Left/Ctrl+Right to move it");
    octaveEdit->setMinimumWidth(64);
    rangeColumn->addWidget(piano);
    rangeColumn->addWidget(octaveEdit);
    flow->addWidget(range);
    layout->addWidget(top);
    pages = new QTabWidget(this);
    layout->addWidget(pages, 1);
    statusBar = new TMusicStatusBar(this);
    layout->addWidget(statusBar);

    // Created before the timer and the button handlers, which use it without a null check. The
    // callbacks below are its only link to the widgets.
    preview = std::make_unique<TMusicPreviewControl>(MusicPreviewSeams::OutputFactory()());
    preview->view.indicate = [this](const QString& t, std::uint32_t c) { ShowIndicator(t, c); };
    // The preview knows sheets, not tabs, so the callbacks find the tab by comparing sheet
    // addresses. A sheet that belongs to no open tab is ignored.
    preview->view.repaintGrid = [this](TTrackerSheet& s) {
        for (TMusicEditorTabData* tab : order)
            if (&tab->Sheet == &s) tab->Tracker->viewport()->update(), tab->TrackerHeader->viewport()->update();
    };
    preview->view.keyboardOf = [this](TTrackerSheet& s) -> IVirtualKeyboard* {
        for (TMusicEditorTabData* tab : order)
            if (&tab->Sheet == &s) return tab->Keyboard;
        return nullptr;
    };
    preview->view.visibleRows = [this](TTrackerSheet& s, int& topRow, int& visible) {
        for (TMusicEditorTabData* tab : order)
            if (&tab->Sheet == &s) {
                // This is a grid row, counted with the hidden header rows, and scrollTo expects
                // the same counting.
                topRow = tab->Tracker->rowAt(0);
                // Whole rows that fit: a viewport 440 pixels high with rows of 22 gives 20. The
                // lower limit of 1 avoids a division by zero.
                visible = tab->Tracker->viewport()->height() / std::max(1, tab->Tracker->verticalHeader()->defaultSectionSize());
            }
    };
    preview->view.scrollTo = [this](TTrackerSheet& s, int topRow) {
        for (TMusicEditorTabData* tab : order)
            if (&tab->Sheet == &s) tab->Tracker->verticalScrollBar()->setValue(topRow - kHeaderRows);  // counts shown rows
    };
    preview->view.repaintStatusBar = [this] {
        for (int c = 0; c < 5; ++c) statusBar->levels[c] = preview->Level(c);
        statusBar->update();
    };
    preview->view.setPlayButton = [this](bool down) {
        btnPlay->setChecked(down);
        // Shown pressed after the click that started playing, which toggles it.
        if (down) QTimer::singleShot(0, btnPlay, [this] {
            // Playback may have ended before this queued call runs, so the player is checked again
            // instead of pressing the button blindly.
            if (preview->HasPlayer()) btnPlay->setChecked(true);
        });
    };
    preview->view.updatePauseButton = [this](bool playing) {
        btnPause->setText(playing ? "▌▌" : "►");
        btnPause->setToolTip(playing ? "Pause preview (F6)" : "Resume preview (F6)");
    };
    // Without a project manager both strings keep the values the caller put in.
    preview->boardProfile = [](QString& folder, QString& id) {
        if (ProjectManager) folder = ProjectManager->ProjectFolder, id = ProjectManager->ActiveESP32ProfileID;
    };

    timer = new QTimer(this);
    timer->setInterval(200);
    // After each tick the preview sets the pace of the next one, and the timer stops once the
    // preview no longer needs it. Code that starts a sound therefore has to start the timer again.
    connect(timer, &QTimer::timeout, this, [this] {
        preview->TimerTick();
        timer->setInterval(preview->TimerInterval());
        if (!preview->TimerEnabled()) timer->stop();
    });
    timer->start();
    // Called after Play, which may have started nothing; the preview decides whether ticks are
    // needed and how often.
    auto startTimer = [this] {
        if (preview->TimerEnabled()) timer->start(preview->TimerInterval());
    };

    connect(btnNew, &QToolButton::clicked, this, &TFormMusicEditor::btnNewMusicClick);
    connect(btnMidi, &QToolButton::clicked, this, &TFormMusicEditor::btnImportMidiClick);
    connect(btnValidate, &QToolButton::clicked, this, &TFormMusicEditor::btnValidateClick);
    connect(btnSave, &QToolButton::clicked, this, &TFormMusicEditor::btnSaveClick);
    connect(btnClose, &QToolButton::clicked, this, &TFormMusicEditor::btnCloseMusicTabClick);
    connect(btnPlay, &QToolButton::clicked, this, [this, startTimer] {
        if (TMusicEditorTabData* tab = ActiveTab()) preview->Play(tab->Sheet), startTimer();
        // The click has already toggled the button, so it is set from the actual state; if playing
        // failed to start, it comes up again.
        btnPlay->setChecked(preview->HasPlayer());
        if (TMusicEditorTabData* tab = ActiveTab()) tab->Tracker->viewport()->update();
    });
    connect(btnPause, &QToolButton::clicked, this, [this] { preview->PauseOrResume(); });
    connect(btnStop, &QToolButton::clicked, this, [this] { preview->Stop(); });
    connect(btnRecord, &QToolButton::clicked, this, &TFormMusicEditor::KeyboardWriteButtonClick);
    // Wraps a sheet command for a button. The tab is looked up at the time of the click, not when
    // the button is connected, and AfterEdit follows so that the views show the result. Without an
    // open tab the click does nothing.
    auto sheetCommand = [this](std::function<void(TTrackerSheet&)> f) {
        return [this, f] {
            if (TMusicEditorTabData* tab = ActiveTab()) f(tab->Sheet), AfterEdit(tab);
        };
    };
    connect(insert, &QToolButton::clicked, this, sheetCommand([](TTrackerSheet& s) { s.InsertRow(); }));
    connect(remove, &QToolButton::clicked, this, sheetCommand([](TTrackerSheet& s) { s.DeleteRows(); }));
    connect(duplicate, &QToolButton::clicked, this, sheetCommand([](TTrackerSheet& s) { s.DuplicateRows(); }));
    connect(up, &QToolButton::clicked, this, sheetCommand([](TTrackerSheet& s) { s.Transpose(1); }));
    connect(down, &QToolButton::clicked, this, sheetCommand([](TTrackerSheet& s) { s.Transpose(-1); }));
    connect(octUp, &QToolButton::clicked, this, sheetCommand([](TTrackerSheet& s) { s.Transpose(12); }));
    connect(octDown, &QToolButton::clicked, this, sheetCommand([](TTrackerSheet& s) { s.Transpose(-12); }));
    // The range box is shared by the tabs, so a change goes to each open keyboard; BuildTab gives
    // a new one the current value.
    connect(octaveEdit, &QSpinBox::valueChanged, this, [this](int v) {
        for (TMusicEditorTabData* tab : order) tab->Keyboard->SetOctave(v);
        UpdateStatusLine();
    });
    // These displays belong to the active tab and are refreshed on a switch. The signal also comes
    // while a first page is added or the current one removed, so ActiveTab must give a correct
    // answer at those moments.
    connect(pages, &QTabWidget::currentChanged, this, [this] {
        UpdateRecordButton();
        UpdateSaveButton();
        UpdateStatusLine();
    });
    UpdateSaveButton();
    UpdateRecordButton();
    ShowIndicator("", 0x9AA0AE);
}

// The preview goes first, while the tabs still exist: it can refer to a sheet, and its callbacks
// search the tab list.
TFormMusicEditor::~TFormMusicEditor() {
    preview.reset();
    qDeleteAll(order);
}

void TFormMusicEditor::closeEvent(QCloseEvent* event) {
    // Closing only hides the window; its tabs stay.
    event->ignore();
    hide();
}

// Null when no page is open. A page is found only while it is in the registry, which BuildTab and
// CloseFile rely on.
TMusicEditorTabData* TFormMusicEditor::ActiveTab() const { return registry.value(pages->currentWidget(), nullptr); }

TMusicEditorTabData* TFormMusicEditor::TabOf(std::int32_t nodeId) const {
    for (TMusicEditorTabData* tab : order)
        if (tab->NodeId == nodeId) return tab;
    return nullptr;
}

QString TFormMusicEditor::ValidationText() const { return validationText; }
QString TFormMusicEditor::StatusText() const { return statusBar->status; }

void TFormMusicEditor::ShowIndicator(const QString& text, std::uint32_t colour) {
    validationText = text;
    validationColour = colour;
    statusBar->validation = text;
    statusBar->validationColour = colour;
    // The bar shortens the indicator to its corner; its hint has the whole text.
    statusBar->setToolTip(text);
    statusBar->update();
}

// --- the IDE's operations

bool TFormMusicEditor::IsFileOpen(TProjectNode* node) const { return node && TabOf(node->ID); }

void TFormMusicEditor::ShowFile(TProjectNode* node) {
    // The condition covers a null node as well as a node without a tab; both leave the current
    // page as it is.
    if (TMusicEditorTabData* tab = node ? TabOf(node->ID) : nullptr) {
        pages->setCurrentWidget(tab->Page);
        UpdateRecordButton();
    }
}

// Opens the song in a tab or brings its existing tab forward, so a node never gets two tabs here.
// The new tab is registered before loading, and the sheet is filled before SyncTab copies its
// contents into the views.
void TFormMusicEditor::OpenFile(TProjectNode* node) {
    if (!node || node->NodeType != pntMusic) return;
    if (IsFileOpen(node)) {
        ShowFile(node);
        return;
    }
    TMusicEditorTabData* tab = BuildTab(node);
    LoadTrackerFile(tab);
    // Reading the file is not an edit, so whatever loading did to this flag is cleared before the
    // caption is drawn.
    tab->Sheet.modified = false;
    UpdateTabCaption(tab);
    pages->setCurrentWidget(tab->Page);
    tab->Sheet.ValidateSong();
    // Validation leaves its result in the sheet; the status bar shows it only when it is copied
    // over here.
    ShowIndicator(tab->Sheet.indicator, tab->Sheet.indicatorColour);
    tab->Sheet.ResetUndo();
    SyncTab(tab);
    UpdateRecordButton();
    UpdateSaveButton();
    UpdateKeyLabels();
    UpdateStatusLine();
}

// A tab remains in either case. A missing file leaves the new sheet without a message; a file that
// cannot be read or is not tracker data brings a warning, and the file on disk stays untouched
// until the user saves.
void TFormMusicEditor::LoadTrackerFile(TMusicEditorTabData* tab) {
    QString error;
    bool exists = false;
    const auto text = JsonReader::TryReadFile(tab->FilePath, JsonReader::Song, &error, &exists);
    // Text together with exists being false means that there is no file yet, which is not an
    // error.
    if (text && !exists) return;
    if (!text || !tab->Sheet.LoadTrackerText(*text, error))
        uDialogs::ShowMessage("Music file could not be opened as tracker data",
                              error + "\n" + "A new tracker view was created; save only if you want to replace the file.",
                              TMsgDlgType::mtWarning);
}

// The node keeps its ID, so the tab is still found by it. The next save goes to the new path;
// unsaved edits and their mark stay.
void TFormMusicEditor::FileRenamed(TProjectNode* node) {
    TMusicEditorTabData* tab = node ? TabOf(node->ID) : nullptr;
    if (!tab) return;
    tab->Name = node->Name;
    tab->FilePath = QDir::fromNativeSeparators(node->FullPath);
    tab->RelativePath = node->FilePathRelative;
    UpdateTabCaption(tab);
}

bool TFormMusicEditor::IsFileModified(std::int32_t nodeId) const {
    const TMusicEditorTabData* tab = TabOf(nodeId);
    return tab && tab->Sheet.modified;
}

// With ask set, Cancel or a failed save keeps the tab, so a caller that needs to know must check
// IsFileOpen afterwards. Without it, unsaved changes are dropped without a question.
void TFormMusicEditor::CloseFile(std::int32_t nodeId, bool ask) {
    TMusicEditorTabData* tab = TabOf(nodeId);
    if (!tab) return;
    if (ask && tab->Sheet.modified) {
        const auto answer = uPrompts::AskYesNoCancel(
            "Save music", "There are unsaved changes in \"" + tab->Name + "\". Save before closing?");
        if (answer == uPrompts::TAnswer::Cancel) return;
        if (answer == uPrompts::TAnswer::Yes && !SaveTab(tab)) return;
    }
    // The preview has to let go of the sheet while it still exists; the tab, and the sheet with
    // it, is deleted at the end.
    preview->SheetClosing(tab->Sheet);
    // Taken out of the registry and the list before the page goes, since removeTab can change the
    // current page, and the handlers for that must no longer find this tab.
    registry.remove(tab->Page);
    order.removeOne(tab);
    QWidget* page = tab->Page;
    pages->removeTab(pages->indexOf(page));
    // removeTab does not delete the page. The page goes before the tab because its models and
    // delegates refer to the tab's sheet.
    delete page;
    delete tab;
    UpdateRecordButton();
    UpdateSaveButton();
}

// A failed save does not stop the loop, so the remaining songs are still written; the result is
// true only if none failed.
bool TFormMusicEditor::SaveAllFiles() {
    bool all = true;
    for (TMusicEditorTabData* tab : order)
        if (tab->Sheet.modified && !SaveTab(tab)) all = false;
    return all;
}

// Asks once for the modified songs together. No returns true but leaves them marked as modified,
// so the closing that follows must not ask again, as CloseAllFiles does not. On Yes, the first
// failed save ends the loop and keeps the project open; songs saved before it stay saved.
bool TFormMusicEditor::ConfirmCloseAll() {
    QStringList names;
    QList<TMusicEditorTabData*> modified;
    for (TMusicEditorTabData* tab : order)
        if (tab->Sheet.modified) names << tab->Name, modified << tab;
    if (names.isEmpty()) return true;
    const auto answer = uPrompts::AskYesNoCancel("Unsaved changes", AskSaveChangesText("music files", names));
    if (answer == uPrompts::TAnswer::No) return true;
    if (answer == uPrompts::TAnswer::Cancel) return false;
    for (TMusicEditorTabData* tab : modified)
        if (!SaveTab(tab)) return false;
    return true;
}

void TFormMusicEditor::CloseAllFiles() {
    QList<std::int32_t> ids;
    // The IDs are copied first, because CloseFile removes entries from the list that would
    // otherwise be walked.
    for (TMusicEditorTabData* tab : order) ids << tab->NodeId;
    for (std::int32_t id : ids) CloseFile(id, false);
}

// --- saving

bool TFormMusicEditor::SaveTab(TMusicEditorTabData* tab) {
    // The second test only compares pointers, so a tab that has been closed and deleted meanwhile
    // is refused without being read.
    if (!tab || !order.contains(tab)) return false;
    const QByteArray bytes = tab->Sheet.TrackerToJson();
    QString error;
    if (!WriteMusicFile(tab->FilePath, bytes, error)) {
        if (tab == ActiveTab()) ShowIndicator("● not saved", TTrackerSheet::Red);
        uDialogs::ShowMessage("Error saving music", error, TMsgDlgType::mtError);
        return false;
    }
    // Cleared only after the write has succeeded, so a failed save keeps the star and the enabled
    // Save button.
    tab->Sheet.modified = false;
    UpdateTabCaption(tab);
    UpdateSaveButton();
    try {
        if (TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(tab->NodeId) : nullptr) {
            // The project stores the size of the file with its node, so it is saved too. A false
            // result from this part means that the project could not be saved, while the song
            // itself is already on disk.
            node->FileSize = bytes.size();
            ProjectManager->SaveProject();
        }
    } catch (const EIdeError& e) {
        uDialogs::ShowMessage("Error saving music", e.Message, TMsgDlgType::mtError);
        return false;
    }
    return true;
}

void TFormMusicEditor::btnSaveClick() {
    // With no tab open SaveTab gets null and returns false, so nothing is shown.
    if (SaveTab(ActiveTab())) ShowIndicator("● saved", TTrackerSheet::Green);
}

void TFormMusicEditor::btnNewMusicClick() {
    if (!FormExplorer) {
        uDialogs::ShowMessage("New music", "The project explorer is not available.", TMsgDlgType::mtError);
        return;
    }
    // The explorer creates the file and its project node, so its own command is used here.
    FormExplorer->btnNewMusicClick();
}

void TFormMusicEditor::btnCloseMusicTabClick() {
    if (TMusicEditorTabData* tab = ActiveTab()) CloseFile(tab->NodeId, true);
}

// Picks a MIDI file, analyses it, asks for the options, converts it and only then replaces the
// active song. Leaving at any point before the last step, by cancelling or through an error, does
// not change the sheet. The result stays unsaved until the user saves the tab.
void TFormMusicEditor::btnImportMidiClick() {
    TMusicEditorTabData* tab = ActiveTab();
    if (!tab) {
        uDialogs::ShowMessage("Import MIDI", "Open or create a music file before importing MIDI.", TMsgDlgType::mtInformation);
        return;
    }
    TMidiImportOptions options = DefaultMidiImportOptions();
    // Loop and volume start from the current song, so the dialog suggests its settings instead of
    // the general defaults.
    options.Loop = tab->Loop->isChecked();
    options.MasterVolume = tab->Volume->value();
    const QString path = uMusicEditorSeams::PickMidiFile()(this, "Import MIDI into " + tab->Name);
    if (path.isEmpty()) return;
    uMusicEditorSeams::TMidiFileSummary file;
    QString error;
    if (!AnalyseMidiFile(path, file.channels, file.format, file.tracks, file.ppq, file.notes, file.tempos, file.sustains, error)) {
        uDialogs::ShowMessage("MIDI analysis failed", error, TMsgDlgType::mtError);
        return;
    }
    // Only the last extension is removed: "theme.v2.kms" gives "theme.v2".
    const QString songName = QFileInfo(tab->Name).completeBaseName();
    if (!uMusicEditorSeams::ShowMidiImportOptions()(this, path, songName, file, options)) return;
    QString json, summary;
    if (!ImportMidiFile(path, songName, options, json, summary, error)) {
        uDialogs::ShowMessage("MIDI import failed", error, TMsgDlgType::mtError);
        return;
    }
    try {
        // The generated text is parsed and checked before the sheet is touched, so bad JSON leaves
        // the song, its undo steps and a running preview alone.
        const InstrumentJson::Json root = JsonReader::Parse<InstrumentJson::Json>(json.toUtf8(), JsonReader::Song);
        if (!root.is_object()) throw std::runtime_error("Generated music JSON is not an object");
        preview->StopPreview();
        // Playback has been stopped by now, as its rows are about to be replaced. The undo step is
        // taken before the new content goes in, so that Undo can bring the old song back.
        tab->Sheet.PushUndo();
        tab->Sheet.TrackerFromJson(root);
        RebuildKeyboardInstruments(tab);
        tab->Sheet.MarkModified();
        tab->Sheet.ValidateSong();
    } catch (const std::exception& e) {
        uDialogs::ShowMessage("MIDI import failed", QString::fromUtf8(e.what()), TMsgDlgType::mtError);
        return;
    }
    AfterEdit(tab);
    ShowIndicator("MIDI imported", TTrackerSheet::Green);
    uDialogs::ShowMessage("MIDI import complete", summary, TMsgDlgType::mtInformation);
}

// Checks in two stages: the sheet's cell checks come first, because they can mark the cells at
// fault, and then the real compiler runs over the JSON that a save would write. The song file
// itself is neither written nor marked as saved.
void TFormMusicEditor::btnValidateClick() {
    TMusicEditorTabData* tab = ActiveTab();
    if (!tab) return;
    tab->Sheet.ValidateSong();
    ShowIndicator(tab->Sheet.indicator, tab->Sheet.indicatorColour);
    tab->Tracker->viewport()->update();
    if (!tab->Sheet.errors.isEmpty()) {
        uDialogs::ShowMessage("Music validation failed",
                              QString("%1 cell error(s). See red underlined cells.").arg(tab->Sheet.errors.size()),
                              TMsgDlgType::mtError);
        return;
    }
    // For "theme.kms" this is "theme.kmu" in the private temporary folder, so a later check of the
    // same song overwrites the file and the project gets no output.
    const QString out = PreviewFolder() + "/" + QFileInfo(QFileInfo(tab->Name).fileName()).completeBaseName() + ".kmu";
    QString error;
    if (!uMusicResourceCompiler::CompileMusicText(QString::fromUtf8(tab->Sheet.TrackerToJson()), out, error)) {
        ShowIndicator("● compile failed", TTrackerSheet::Red);
        uDialogs::ShowMessage("Music validation failed", error, TMsgDlgType::mtError);
        return;
    }
    const qint64 size = QFileInfo(out).size();
    ShowIndicator(QString("valid - %1 bytes").arg(size), TTrackerSheet::Green);
    // The message goes through the sheet's status, which ShowSheetStatus displays and clears, so
    // it disappears with the next action.
    tab->Sheet.status = QString("Music is valid. Preview compiled: %1 bytes").arg(size);
    ShowSheetStatus(tab);
}

int TFormMusicEditor::heightForWidth(int width) const {
    const QWidget* bar = findChild<QWidget*>("pnMusicBar", Qt::FindDirectChildrenOnly);
    if (!bar || !bar->hasHeightForWidth()) return QWidget::heightForWidth(width);
    // The button bar needs more height as its buttons wrap. Only that extra is added to the
    // window's minimum: if the bar's minimum is 54 and it needs 98 at this width, 44 is added.
    return minimumSizeHint().height() + std::max(0, bar->heightForWidth(width) - bar->minimumSizeHint().height());
}

// --- tab building and upkeep

TMusicEditorTabData* TFormMusicEditor::BuildTab(TProjectNode* node) {
    // Builds the page from left to right and top to bottom, connects it to the sheet and registers
    // the tab at the end. The handlers capture the tab pointer; they stop with the widgets that
    // CloseFile deletes before the tab.
    auto* tab = new TMusicEditorTabData;
    tab->NodeId = node->ID;
    tab->Name = node->Name;
    tab->FilePath = QDir::fromNativeSeparators(node->FullPath);
    tab->RelativePath = node->FilePathRelative;
    // While this flag is set, the setting handlers further down ignore value changes, so filling
    // the boxes does not count as editing.
    tab->Sheet.loading = true;
    auto* page = new QWidget;
    tab->Page = page;
    // Painting is off until the page is complete, so it is never drawn half built.
    page->setUpdatesEnabled(false);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QWidget(page);
    left->setFixedWidth(240);
    left->setStyleSheet("background: #262931; color: #D6DAE2;");
    auto* title = new QLabel("SONG SETTINGS", left);
    title->setGeometry(12, 10, 200, 18);
    title->setStyleSheet("font-weight: bold;");
    auto* settings = new QWidget(left);
    settings->setGeometry(6, 32, 228, 196);
    settings->setStyleSheet("background: #2D313B;");
    const char* labels[5] = {"Tempo (ms)", "Volume", "Row ticks", "Loop song", "Loop row"};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(labels[i], settings);
        // The labels lie 32 pixels apart: index 2 is at 8 + 64 = 72, the y given for the "Row
        // ticks" box. A new setting has to move both the labels and the fields.
        l->setGeometry(12, 8 + 32 * i, 100, 20);
        l->setStyleSheet("color: #9AA0AE;");
    }
    tab->Tempo = Spin(settings, 1, 255, 8);
    tab->Volume = Spin(settings, 0, 255, 40);
    tab->RowTicks = Spin(settings, 1, 65535, 72);
    tab->Loop = new QCheckBox("enabled", settings);
    tab->Loop->setGeometry(120, 102, 96, 22);
    tab->LoopRow = Spin(settings, 0, 65535, 136);
    auto* copyMs = new QToolButton(settings);
    copyMs->setText("Copy ms (seekMusic)");
    copyMs->setToolTip("Copy the cursor row start time (ms) for Sound.seekMusic()");
    copyMs->setGeometry(12, 162, 204, 26);
    uIDETheme::StyleButton(copyMs, 0);
    auto* help = new QLabel(kHelp, left);
    help->setGeometry(12, 244, 220, 190);
    help->setWordWrap(true);
    help->setStyleSheet("color: #9AA0AE; font-size: 8pt;");
    row->addWidget(left);

    // The grid takes what the dock leaves; the panels below give way in a small dock.
    auto* centre = new QSplitter(Qt::Vertical, page);
    centre->setChildrenCollapsible(false);
    // The header rows are a second view over the same model above the song
    // rows, so they stay when the song scrolls.
    auto* trackerBox = new QWidget(page);
    auto* trackerLayout = new QVBoxLayout(trackerBox);
    trackerLayout->setContentsMargins(0, 0, 0, 0);
    trackerLayout->setSpacing(0);
    tab->TrackerHeader = new QTableView(trackerBox);
    tab->Tracker = new QTableView(trackerBox);
    // Both views share this model, so an edit shows up in each. The model is a child of the song
    // grid and is deleted with the page.
    tab->TrackerModel = new TSheetGridModel(tab->Sheet, TSheetGridModel::Tracker, tab->Tracker);
    const TTrackerPaintState paintState{
        [this, tab] { return preview->Previewed() == &tab->Sheet ? preview->PlayingRow() : -1; },
        [this, tab] { return ActiveTab() == tab; }};
    for (QTableView* view : {tab->TrackerHeader, tab->Tracker}) {
        view->setModel(tab->TrackerModel);
        SetupTrackerGrid(*view);
        auto* delegate = new TTrackerGridDelegate(tab->Sheet, *view, paintState);
        // Cell editors are filtered too, so that commands such as F5 or Ctrl+S work while a cell
        // is being typed in.
        delegate->editorMade = [this](QWidget* editor) { editor->installEventFilter(this); };
        view->setItemDelegate(delegate);
        view->installEventFilter(this);
        // Key events arrive at the view but mouse events at its viewport, so eventFilter has to
        // watch both.
        view->viewport()->installEventFilter(this);
    }
    tab->TrackerHeader->setFixedHeight(2 * 22);
    tab->TrackerHeader->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tab->TrackerHeader->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The header must not take the focus, or the tracker keys, which test for the song grid, would
    // stop working after a click on it.
    tab->TrackerHeader->setFocusPolicy(Qt::NoFocus);
    tab->TrackerHeader->setSelectionMode(QAbstractItemView::NoSelection);
    tab->TrackerHeader->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The song grid hides the two rows that the header view shows. A model reset can bring them
    // back, so they are hidden again after each one.
    auto hideHeaders = [tab] {
        tab->Tracker->setRowHidden(0, true);
        tab->Tracker->setRowHidden(1, true);
    };
    hideHeaders();
    connect(tab->TrackerModel, &QAbstractItemModel::modelReset, this, hideHeaders);
    // The header has no scroll bar of its own to use, so it follows the song grid sideways and the
    // columns stay aligned.
    connect(tab->Tracker->horizontalScrollBar(), &QScrollBar::valueChanged, tab->TrackerHeader->horizontalScrollBar(),
            &QScrollBar::setValue);
    tab->Tracker->setMinimumHeight(66);  // three rows: the grid gives way first
    trackerLayout->addWidget(tab->TrackerHeader);
    trackerLayout->addWidget(tab->Tracker, 1);
    centre->addWidget(trackerBox);

    auto* instrumentsPanel = new QWidget(page);
    instrumentsPanel->setMinimumHeight(90);
    auto* ip = new QVBoxLayout(instrumentsPanel);
    ip->setContentsMargins(0, 0, 0, 0);
    auto* header = new QWidget(instrumentsPanel);
    header->setFixedHeight(30);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(12, 0, 4, 0);
    auto* it = new QLabel("INSTRUMENTS", header);
    it->setStyleSheet("font-weight: bold;");
    hl->addWidget(it);
    hl->addStretch();
    QToolButton* headerButtons[4];
    const char* names[4][2] = {{"Edit", "Edit the selected instrument visually"},
                               {"Add", "Add a new instrument"},
                               {"Dup", "Duplicate selected instrument"},
                               {"Del", "Delete selected instrument"}};
    for (int i = 0; i < 4; ++i) {
        headerButtons[i] = new QToolButton(header);
        headerButtons[i]->setText(names[i][0]);
        headerButtons[i]->setToolTip(names[i][1]);
        headerButtons[i]->setFixedWidth(52);
        uIDETheme::StyleButton(headerButtons[i], 0);
        hl->addWidget(headerButtons[i]);
    }
    ip->addWidget(header);
    tab->Instruments = new QTableView(instrumentsPanel);
    tab->InstrumentModel = new TSheetGridModel(tab->Sheet, TSheetGridModel::Instruments, tab->Instruments);
    tab->Instruments->setModel(tab->InstrumentModel);
    SetupInstrumentGrid(*tab->Instruments);
    tab->Instruments->setItemDelegate(new TInstrumentGridDelegate(tab->Sheet, *tab->Instruments));
    ip->addWidget(tab->Instruments, 1);
    centre->addWidget(instrumentsPanel);

    auto* keyboardPanel = new QWidget(page);
    keyboardPanel->setMinimumHeight(100);  // keys 50 px high
    auto* kl = new QLabel("KEYBOARD", keyboardPanel);
    kl->setGeometry(12, 10, 76, 18);
    kl->setStyleSheet("font-weight: bold;");
    auto* lower = new QToolButton(keyboardPanel);
    lower->setText("<");
    lower->setToolTip("Show lower keyboard range");
    lower->setGeometry(92, 5, 28, 26);
    auto* higher = new QToolButton(keyboardPanel);
    higher->setText(">");
    higher->setToolTip("Show higher keyboard range");
    higher->setGeometry(124, 5, 28, 26);
    tab->KeyboardInstrument = new QComboBox(keyboardPanel);
    tab->KeyboardInstrument->setGeometry(164, 5, 200, 26);
    tab->KeyboardInstrument->setToolTip("Instrument used by the keyboard preview");
    tab->Keyboard = new TVirtualKeyboardCtrl(keyboardPanel);
    auto* keyboardLayout = new QVBoxLayout(keyboardPanel);
    keyboardLayout->setContentsMargins(12, 40, 12, 10);
    keyboardLayout->addWidget(tab->Keyboard);
    tab->Keyboard->SetOctave(octaveEdit->value());
    centre->addWidget(keyboardPanel);
    // The grid and the instruments give way; the keyboard keeps its keys.
    centre->setStretchFactor(0, 2);
    centre->setStretchFactor(1, 1);
    centre->setSizes({478, 200, 122});
    row->addWidget(centre, 1);

    // Wiring: every edit goes to the sheet, then the views follow it.
    tab->TrackerModel->edited = [this, tab] { AfterEdit(tab); };
    tab->InstrumentModel->edited = [this, tab] {
        RebuildKeyboardInstruments(tab);
        AfterEdit(tab);
    };
    // The caption belongs to this tab and is always updated; the Save button describes the active
    // tab and is left alone for others.
    tab->Sheet.onModifiedChanged = [this, tab] {
        UpdateTabCaption(tab);
        if (tab == ActiveTab()) UpdateSaveButton();
    };
    // Makes the handler for a settings control. During loading or a sync the value comes from the
    // sheet itself, so passing it back would count as a user's edit. The value is generic because
    // the same wrapper serves the spin boxes and the check box.
    auto setting = [this, tab](auto apply) {
        return [this, tab, apply](auto value) {
            if (tab->Sheet.loading) return;
            apply(tab->Sheet, value);
            AfterEdit(tab);
        };
    };
    connect(tab->Tempo, &QSpinBox::valueChanged, this, setting([](TTrackerSheet& s, int v) { s.SetTempo(v); }));
    connect(tab->Volume, &QSpinBox::valueChanged, this, setting([](TTrackerSheet& s, int v) { s.SetVolume(v); }));
    connect(tab->RowTicks, &QSpinBox::valueChanged, this, setting([](TTrackerSheet& s, int v) { s.SetRowTicks(v); }));
    connect(tab->LoopRow, &QSpinBox::valueChanged, this, setting([](TTrackerSheet& s, int v) { s.SetLoopRow(v); }));
    connect(tab->Loop, &QCheckBox::toggled, this, setting([](TTrackerSheet& s, bool v) { s.SetLoop(v); }));
    connect(copyMs, &QToolButton::clicked, this, [this, tab] {
        // A cursor still in the header area counts as the first song row, so the copied time
        // always belongs to a row of the song.
        const int r = std::max(kHeaderRows, tab->Sheet.cursorRow);
        const qint64 ms = tab->Sheet.RowStartMs(r);
        QGuiApplication::clipboard()->setText(QString::number(ms));
        tab->Sheet.status = QString("Copied %1 ms (row %2) to clipboard for Sound.seekMusic")
                                .arg(ms)
                                .arg(QString::number(r - kHeaderRows).rightJustified(3, '0'));
        ShowSheetStatus(tab);
    });
    connect(headerButtons[0], &QToolButton::clicked, this, [this, tab] {
        TTrackerSheet& s = tab->Sheet;
        const int row = s.instrumentRow;
        // Row 0 of the instrument grid holds the headings, so instruments start at 1.
        if (row < 1 || row >= s.InstrumentRows()) {
            s.status = "Select an instrument to edit";
            AfterEdit(tab);
            return;
        }
        // The dialog works on a copy of the row and its name. The sheet is written only after
        // confirmation, so Cancel leaves it unchanged.
        auto record = s.ReadInstrumentRow(row);
        QString name = s.InstrumentCell(1, row);
        if (name.isEmpty()) name = "Instrument " + s.InstrumentCell(0, row);
        const bool confirmed = uMusicEditorSeams::ShowInstrumentEditor()(
            this, record, name,
            [this, tab](const InstrumentJson::TInstrumentRecord& in, int note) { preview->DialogPreviewNote(&tab->Sheet, in, note); },
            [this] { preview->DialogPreviewStop(); });
        // A note tried out in the dialog may still be sounding, so it is stopped whichever way the
        // dialog was left.
        if (preview->HasPlayer()) preview->StopPreview();
        if (!confirmed) return;
        s.WriteInstrumentRow(row, record, name);
        s.MarkModified();
        s.status = "Edited instrument " + s.InstrumentCell(0, row);
        RebuildKeyboardInstruments(tab);
        AfterEdit(tab);
    });
    connect(headerButtons[1], &QToolButton::clicked, this, [this, tab] {
        tab->Sheet.AddInstrument();
        RebuildKeyboardInstruments(tab);
        AfterEdit(tab);
    });
    connect(headerButtons[2], &QToolButton::clicked, this, [this, tab] {
        tab->Sheet.DuplicateInstrument();
        RebuildKeyboardInstruments(tab);
        AfterEdit(tab);
    });
    connect(headerButtons[3], &QToolButton::clicked, this, [this, tab] {
        // The sheet decides whether to show a message or ask for confirmation; the window only
        // lends it the dialogs.
        tab->Sheet.DeleteInstrument(
            [](const QString& t, const QString& m) { uDialogs::ShowMessage(t, m, TMsgDlgType::mtInformation); },
            [](const QString& t, const QString& m) { return uPrompts::ConfirmDestructive(t, m); });
        RebuildKeyboardInstruments(tab);
        AfterEdit(tab);
    });
    // At the lowest range the box keeps its value, so the click has no effect there; the same
    // holds for the button below at the highest.
    connect(lower, &QToolButton::clicked, this, [this] { octaveEdit->setValue(octaveEdit->value() - 1); });
    connect(higher, &QToolButton::clicked, this, [this] { octaveEdit->setValue(octaveEdit->value() + 1); });
    tab->Keyboard->OnNote = [this, tab](int note) {
        preview->PlayKeyboardNote(&tab->Sheet, note, SelectedKeyboardInstrument(tab), Editing(tab));
        AfterEdit(tab);
    };
    connect(tab->Tracker->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, tab](const QModelIndex& current) {
                // Moves made by the user in the grid reach the sheet here, so its commands act on
                // the visible cursor. SyncCursor covers the opposite direction.
                tab->Sheet.cursorRow = current.row();
                tab->Sheet.cursorColumn = current.column();
                // A move the sheet made keeps the status its command set.
                if (!syncing) UpdateStatusLine();
                tab->Tracker->viewport()->update();
                tab->TrackerHeader->viewport()->update();  // the cursor's channel is lit there
            });
    connect(tab->Tracker->selectionModel(), &QItemSelectionModel::selectionChanged, this, [tab] {
        const QModelIndexList picked = tab->Tracker->selectionModel()->selectedIndexes();
        // An empty selection is ignored, so the sheet keeps its last range and commands still have
        // something to work on.
        if (picked.isEmpty()) return;
        // The sheet stores one rectangle, so the picked cells are reduced to the one around them:
        // column 2, row 4 and column 5, row 6 give left 2, top 4, right 5, bottom 6.
        TGridSelection s{picked[0].column(), picked[0].row(), picked[0].column(), picked[0].row()};
        for (const QModelIndex& i : picked) {
            s.left = std::min(s.left, i.column()), s.right = std::max(s.right, i.column());
            s.top = std::min(s.top, i.row()), s.bottom = std::max(s.bottom, i.row());
        }
        tab->Sheet.selection = s;
        tab->Tracker->viewport()->update();
    });
    connect(tab->Instruments->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [tab](const QModelIndex& current) {
                tab->Sheet.instrumentRow = current.row();
                tab->Instruments->viewport()->update();
            });
    connect(tab->Instruments, &QTableView::pressed, this, [this, tab](const QModelIndex& index) {
        // Only a press on column 16 below the heading row plays the instrument; other presses just
        // select.
        if (index.column() != 16 || index.row() < 1) return;
        std::int32_t id = -1;
        // An ID that is not a number is passed on as -1, whatever the failed parse left in the
        // variable.
        if (!MusicText::TryParseInt(tab->Sheet.InstrumentCell(0, index.row()).trimmed(), id)) id = -1;
        preview->AuditionInstrument(&tab->Sheet, id, -1, false);
        if (preview->TimerEnabled()) timer->start(preview->TimerInterval());
    });

    page->setUpdatesEnabled(true);
    // Registered before addTab, because adding the first page changes the current page at once,
    // and the handlers for that look this tab up in the registry.
    registry.insert(page, tab);
    order << tab;
    pages->addTab(page, tab->Name);
    return tab;
}

// Copies the sheet's settings into the controls. The loading flag keeps their signals from writing
// back, and its earlier value is restored at the end, not simply false, since a sync may run while
// the tab is still loading.
void TFormMusicEditor::SyncSettings(TMusicEditorTabData* tab) {
    const bool was = tab->Sheet.loading;
    tab->Sheet.loading = true;
    tab->Tempo->setValue(tab->Sheet.Tempo());
    tab->Volume->setValue(tab->Sheet.Volume());
    tab->RowTicks->setValue(tab->Sheet.RowTicks());
    tab->LoopRow->setValue(tab->Sheet.LoopRow());
    tab->Loop->setChecked(tab->Sheet.Loop());
    tab->Sheet.loading = was;
}

void TFormMusicEditor::SyncCursor(TMusicEditorTabData* tab) {
    const TTrackerSheet& s = tab->Sheet;
    QItemSelectionModel* m = tab->Tracker->selectionModel();
    const QModelIndex current = tab->TrackerModel->index(s.cursorRow, s.cursorColumn);
    // NoUpdate moves the cursor without touching the selection, which is set separately below. An
    // unchanged position is skipped.
    if (m->currentIndex() != current) m->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    // The sheet's range may run backwards, for example top 9 and bottom 5 after selecting upwards,
    // so it is put in order for the view.
    const QItemSelection selection(tab->TrackerModel->index(std::min(s.selection.top, s.selection.bottom),
                                                            std::min(s.selection.left, s.selection.right)),
                                   tab->TrackerModel->index(std::max(s.selection.top, s.selection.bottom),
                                                            std::max(s.selection.left, s.selection.right)));
    const TGridSelection keep = s.selection;
    m->select(selection, QItemSelectionModel::ClearAndSelect);
    // The select call triggers the handler that writes the ordered rectangle into the sheet.
    // Restoring the saved range keeps its direction, so top 9 and bottom 5 do not turn into 5 and
    // 9.
    tab->Sheet.selection = keep;
}

void TFormMusicEditor::SyncTab(TMusicEditorTabData* tab) {
    // Marks cursor moves that come from the sheet, so the handler in BuildTab does not replace a
    // command's message with the cursor line. The old value returns on leaving, even after an
    // exception.
    const QScopedValueRollback<bool> guard(syncing, true);
    // The models come first: the cursor and the selection are set through their indexes, which
    // must already match the sheet's current rows.
    tab->TrackerModel->Sync();
    tab->InstrumentModel->Sync();
    SyncSettings(tab);
    SyncCursor(tab);
    RebuildKeyboardInstruments(tab);
    tab->Tracker->viewport()->update();
    tab->TrackerHeader->viewport()->update();
    tab->Instruments->viewport()->update();
}

// To be called after each change to a sheet that the user should see. The status message comes
// last, since the steps before it may not use it up.
void TFormMusicEditor::AfterEdit(TMusicEditorTabData* tab) {
    SyncTab(tab);
    ShowIndicator(tab->Sheet.indicator, tab->Sheet.indicatorColour);
    UpdateTabCaption(tab);
    UpdateSaveButton();
    ShowSheetStatus(tab);
}

void TFormMusicEditor::UpdateTabCaption(TMusicEditorTabData* tab) {
    const int i = pages->indexOf(tab->Page);
    // The index is -1 while the page is not in the tab bar, and then there is no caption to set.
    if (i >= 0) pages->setTabText(i, tab->Name + (tab->Sheet.modified ? "*" : ""));
}

void TFormMusicEditor::UpdateSaveButton() {
    TMusicEditorTabData* tab = ActiveTab();
    const bool modified = tab && tab->Sheet.modified;
    btnSave->setEnabled(modified);
    btnSave->setText(modified ? "Save ●" : "Save");
    btnSave->setToolTip(modified ? "Save .kms file (Ctrl+S) - unsaved changes" : "Save .kms file (Ctrl+S) - no changes");
}

void TFormMusicEditor::UpdateRecordButton() {
    TMusicEditorTabData* tab = ActiveTab();
    btnRecord->setEnabled(tab);
    const bool on = tab && tab->Sheet.stepRecord;
    // Recording is a property of each sheet, so the button is set from the active one and can
    // change with a tab switch. Without a tab it is off and disabled.
    btnRecord->setChecked(on);
    uIDETheme::TButtonLook look = uIDETheme::ButtonLook(0, false);
    if (on) look.Normal.Background = look.Hover.Background = kRecordOn, look.Normal.Text = uIDETheme::SlateWhite;
    uIDETheme::SetButtonLook(btnRecord, look);
    btnRecord->setToolTip(!tab ? "Step record keyboard notes into the tracker"
                          : tab->Sheet.stepRecord ? "Step recording: keyboard writes notes into the tracker"
                                                  : "Preview only: keyboard does not write notes");
}

// The message of the action just done, else the cursor's line: a message
// is shown once, never again after a later action that has none.
void TFormMusicEditor::ShowSheetStatus(TMusicEditorTabData* tab) {
    statusBar->status = tab->Sheet.status.isEmpty() ? tab->Sheet.StatusLineText(inputOctave, octaveEdit->value())
                                                    : tab->Sheet.status;
    tab->Sheet.status.clear();
    statusBar->update();
}

void TFormMusicEditor::UpdateStatusLine() {
    TMusicEditorTabData* tab = ActiveTab();
    // Shows the cursor line and leaves a message waiting in the sheet alone; ShowSheetStatus is
    // the one that displays and clears it.
    statusBar->status = tab ? tab->Sheet.StatusLineText(inputOctave, octaveEdit->value()) : QString("Ready");
    statusBar->update();
}

void TFormMusicEditor::UpdateKeyLabels() {
    // The position in this string is the distance in semitones, so it must keep the same order as
    // the table in NoteKeyOffset. With input octave 4, Z is labelled on note 60 and Q, at position
    // 12, on 72.
    static const char keys[] = "ZSXDCVGBHNJMQ2W3ER5T6Y7U";
    for (TMusicEditorTabData* tab : order) {
        tab->Keyboard->ClearKeyLabels();
        for (int k = 0; k < 24; ++k) tab->Keyboard->SetKeyLabel(12 * (inputOctave + 1) + k, QString(QChar(keys[k])));
    }
}

// Fills the instrument choice from the sheet while keeping the chosen instrument by its ID, not
// its position. With IDs 0, 1, 2 and 2 chosen, deleting 1 leaves 0, 2 and the selection moves to
// index 1. If the chosen ID is gone, the first instrument is taken, or none when the list is
// empty.
void TFormMusicEditor::RebuildKeyboardInstruments(TMusicEditorTabData* tab) {
    const int remembered = tab->KeyboardInstrument->currentIndex() >= 0 && tab->KeyboardInstrument->currentIndex() < tab->KeyboardIds.size()
                               ? tab->KeyboardIds[tab->KeyboardInstrument->currentIndex()]
                               : -1;
    QStringList items;
    QList<int> ids;
    int keep = -1;
    for (int r = 1; r < tab->Sheet.InstrumentRows(); ++r) {
        std::int32_t id = -1;
        // Rows whose ID is not a number, or is negative, cannot be played from the keyboard and
        // are left out.
        if (!MusicText::TryParseInt(tab->Sheet.InstrumentCell(0, r).trimmed(), id) || id < 0) continue;
        if (id == remembered) keep = static_cast<int>(ids.size());
        items << QString("%1 - %2").arg(id).arg(tab->Sheet.InstrumentDisplayName(id));
        ids << id;
    }
    QStringList now;
    for (int i = 0; i < tab->KeyboardInstrument->count(); ++i) now << tab->KeyboardInstrument->itemText(i);
    // This runs after each edit, so the box is refilled only when its texts have changed, and
    // without signals while it is briefly empty.
    if (now != items) {
        const QSignalBlocker block(tab->KeyboardInstrument);
        tab->KeyboardInstrument->clear();
        tab->KeyboardInstrument->addItems(items);
    }
    // Entry i of this list is the ID behind entry i of the box, so the two must always be replaced
    // together.
    tab->KeyboardIds = ids;
    tab->KeyboardInstrument->setEnabled(!items.isEmpty());
    tab->KeyboardInstrument->setCurrentIndex(keep >= 0 ? keep : items.isEmpty() ? -1 : 0);
}

int TFormMusicEditor::SelectedKeyboardInstrument(TMusicEditorTabData* tab) {
    const int i = tab->KeyboardInstrument->currentIndex();
    if (i < 0 || i >= tab->KeyboardIds.size()) {
        // The index does not fit the list, so the list is rebuilt once and read again. If there is
        // still no usable entry the result is -1, meaning no instrument.
        RebuildKeyboardInstruments(tab);
        const int again = tab->KeyboardInstrument->currentIndex();
        return again >= 0 && again < tab->KeyboardIds.size() ? tab->KeyboardIds[again] : -1;
    }
    return tab->KeyboardIds[i];
}

void TFormMusicEditor::KeyboardWriteButtonClick() {
    TMusicEditorTabData* tab = ActiveTab();
    if (!tab) return;
    tab->Sheet.stepRecord = !tab->Sheet.stepRecord;
    // While recording, typed letters are notes, so a key press alone must not open a cell editor;
    // double click and the edit key still do. With recording off, typing into a cell opens it
    // again.
    tab->Tracker->setEditTriggers(tab->Sheet.stepRecord ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                        : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                              QAbstractItemView::AnyKeyPressed);
    UpdateRecordButton();
    statusBar->status = tab->Sheet.stepRecord ? "Keyboard step recording on" : "Keyboard preview only";
    statusBar->update();
}

void TFormMusicEditor::SetInputOctave(int octave) {
    // The limits keep the 24 typing keys inside the MIDI range: octave 7 starts at 12 * 8 = 96 and
    // its last key gives 96 + 23 = 119, below 127.
    const int o = std::clamp(octave, 0, 7);
    if (o == inputOctave) return;
    inputOctave = o;
    UpdateKeyLabels();
    UpdateStatusLine();
}

// Gives the distance in semitones from Z: C is 4, Q is 12 and U is 23. The offset is left
// unchanged when the key is not a note key.
bool TFormMusicEditor::NoteKeyOffset(int key, int& offset) {
    static const int keys[24] = {Qt::Key_Z, Qt::Key_S, Qt::Key_X, Qt::Key_D, Qt::Key_C, Qt::Key_V, Qt::Key_G, Qt::Key_B,
                                 Qt::Key_H, Qt::Key_N, Qt::Key_J, Qt::Key_M, Qt::Key_Q, Qt::Key_2, Qt::Key_W, Qt::Key_3,
                                 Qt::Key_E, Qt::Key_R, Qt::Key_5, Qt::Key_T, Qt::Key_6, Qt::Key_Y, Qt::Key_7, Qt::Key_U};
    for (int i = 0; i < 24; ++i)
        if (keys[i] == key) {
            offset = i;
            return true;
        }
    return false;
}

bool TFormMusicEditor::Editing(TMusicEditorTabData* tab) const {
    // An open cell editor is a child of the grid holding the focus.
    QWidget* focus = QApplication::focusWidget();
    // Focus on the grid itself or its viewport does not count as editing; it has to be on a widget
    // inside them.
    return tab && focus && focus != tab->Tracker && focus != tab->Tracker->viewport() && tab->Tracker->isAncestorOf(focus);
}

// --- keys

bool TFormMusicEditor::eventFilter(QObject* watched, QEvent* event) {
    TMusicEditorTabData* tab = ActiveTab();
    // False for events from an open cell editor, although it lies inside the grid. FormKeyDown
    // uses this to leave the clipboard and note keys to the editor.
    const bool gridFocused = tab && (watched == tab->Tracker || watched == tab->Tracker->viewport());
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true consumes the key, so neither the grid nor the cell editor acts on it a
        // second time.
        if (FormKeyDown(key, gridFocused, Editing(tab))) return true;
    } else if (event->type() == QEvent::KeyRelease) {
        if (FormKeyUp(static_cast<QKeyEvent*>(event))) return true;
    } else if (tab && (watched == tab->Tracker->viewport() || watched == tab->TrackerHeader->viewport()) &&
               (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        QTableView* view = watched == tab->TrackerHeader->viewport() ? tab->TrackerHeader : tab->Tracker;
        const QModelIndex index = view->indexAt(mouse->position().toPoint());
        // A click beside the cells is swallowed in the header but passed on in the song grid.
        if (!index.isValid()) return view == tab->TrackerHeader;
        // The mute and solo buttons are painted into the fourth sub-column of each channel in the
        // top header row, so they are tested by position and not as widgets.
        if (index.row() == 0 && IsChannelColumn(index.column()) && SubColumnOf(index.column()) == 3) {
            const QRect cell = view->visualRect(index);
            const int c = ChannelOf(index.column());
            // The second argument selects the button: false for mute, true for solo. The delegate
            // supplies the rectangle, so drawing and clicking use the same place.
            if (TTrackerGridDelegate::ChannelButton(cell, false).contains(mouse->position().toPoint())) {
                preview->ToggleMute(tab->Sheet, c);
                tab->TrackerHeader->viewport()->update();
                return true;
            }
            if (TTrackerGridDelegate::ChannelButton(cell, true).contains(mouse->position().toPoint())) {
                preview->ToggleSolo(tab->Sheet, c);
                tab->TrackerHeader->viewport()->update();
                return true;
            }
        }
        // The header takes no other clicks, so it never gets a cursor or a selection of its own.
        if (view == tab->TrackerHeader) return true;
        if (index.column() == 0 && index.row() >= kHeaderRows) {
            if (event->type() == QEvent::MouseButtonDblClick) {
                // Stored as a song row counted from 0: the first row below the headers becomes 0.
                tab->Sheet.startRow = index.row() - kHeaderRows;
                ShowIndicator(QString("► start row %1").arg(tab->Sheet.startRow), TTrackerSheet::Green);
                tab->Tracker->viewport()->update();
            } else {
                const bool shift = mouse->modifiers() & Qt::ShiftModifier;
                // Shift extends from the cursor row: with the cursor on row 5, a Shift+click on
                // row 9 passes 5 and 9. Without Shift, or with the cursor still in the headers,
                // only the clicked row is selected.
                tab->Sheet.SelectRows(shift && tab->Sheet.cursorRow >= kHeaderRows ? tab->Sheet.cursorRow : index.row(),
                                      index.row());
                SyncCursor(tab);
                ShowSheetStatus(tab);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true for keys it has used. The order of the tests matters: saving, checking and
// transport keys work even without a tab or inside a cell editor, then come commands for the
// active tab, and last the keys that need the song grid's focus.
bool TFormMusicEditor::FormKeyDown(QKeyEvent* e, bool gridFocused, bool editing) {
    const int key = e->key();
    const auto mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier, alt = mods & Qt::AltModifier;
    TMusicEditorTabData* tab = ActiveTab();
    // Runs a sheet command, updates the views and reports the key as used, so that a command fits
    // on one line.
    auto run = [&](auto f) {
        if (tab) f(tab->Sheet), AfterEdit(tab);
        return true;
    };
    auto startTimer = [this] {
        if (preview->TimerEnabled()) timer->start(preview->TimerInterval());
    };
    if (ctrl && key == Qt::Key_S) return btnSaveClick(), true;
    if (key == Qt::Key_F9) return btnValidateClick(), true;
    if (key == Qt::Key_F5) {
        if (tab) {
            if (ctrl) preview->PlayLoopSelection(tab->Sheet);
            else preview->Play(tab->Sheet);
            startTimer();
            tab->Tracker->viewport()->update();
        }
        return true;
    }
    if (key == Qt::Key_F8) return preview->Stop(), true;
    if (key == Qt::Key_F6) return preview->PauseOrResume(), true;
    if (!tab) return false;
    // Combinations with Ctrl or Alt go on to the commands below, even while a cell is open.
    if (editing && !ctrl && !alt) return false;  // the cell editor's own keys
    if (ctrl && !alt && (key == Qt::Key_Left || key == Qt::Key_Right))
        return octaveEdit->setValue(octaveEdit->value() + (key == Qt::Key_Right ? 1 : -1)), true;
    if (ctrl && !alt && (key == Qt::Key_Up || key == Qt::Key_Down))
        return SetInputOctave(inputOctave + (key == Qt::Key_Up ? 1 : -1)), true;
    if (ctrl && key == Qt::Key_Z && !shift) return run([](TTrackerSheet& s) { s.Undo(); });
    if (ctrl && (key == Qt::Key_Y || (key == Qt::Key_Z && shift))) return run([](TTrackerSheet& s) { s.Redo(); });
    // Toggles the check box instead of the sheet, so the change takes the same path as a click,
    // through the setting handler.
    if (ctrl && key == Qt::Key_L) return tab->Loop->toggle(), true;
    // Plain Delete needs the grid's focus, so that elsewhere it keeps its usual meaning.
    // Shift+Delete, handled below, removes whole rows.
    if (key == Qt::Key_Delete && !mods && gridFocused) return run([](TTrackerSheet& s) { s.ClearCells(); });
    if (key == Qt::Key_Insert && !mods) return run([](TTrackerSheet& s) { s.InsertRow(); });
    if (key == Qt::Key_Delete && shift && !ctrl) return run([](TTrackerSheet& s) { s.DeleteRows(); });
    if (ctrl && key == Qt::Key_D) return run([](TTrackerSheet& s) { s.DuplicateRows(); });
    if (alt && !ctrl) {
        const int scan = e->nativeScanCode();
        int channel = -1;
        if (key >= Qt::Key_1 && key <= Qt::Key_4) channel = key - Qt::Key_1;
        // Shift turns the main row's digits into other characters.
        if (key == Qt::Key_Exclam) channel = 0;
        if (key == Qt::Key_At) channel = 1;
        if (key == Qt::Key_NumberSign) channel = 2;
        if (key == Qt::Key_Dollar) channel = 3;
        (void)scan;
        if (channel >= 0) {
            // Mute and solo belong to the preview, so no AfterEdit follows and the song is not
            // treated as edited here.
            if (shift) preview->ToggleSolo(tab->Sheet, channel);
            else preview->ToggleMute(tab->Sheet, channel);
            return true;
        }
    }
    // Taken before the grid sees them, so Shift with the arrows transposes the notes instead of
    // extending the selection.
    if (shift && !ctrl) {
        if (key == Qt::Key_PageUp) return run([](TTrackerSheet& s) { s.Transpose(12); });
        if (key == Qt::Key_PageDown) return run([](TTrackerSheet& s) { s.Transpose(-12); });
        if (key == Qt::Key_Up) return run([](TTrackerSheet& s) { s.Transpose(1); });
        if (key == Qt::Key_Down) return run([](TTrackerSheet& s) { s.Transpose(-1); });
    }
    // From here on only the song grid counts. In a cell editor Ctrl+C, Ctrl+V and Ctrl+X pass
    // through, so they work on its text and not on the tracker cells.
    if (!gridFocused) return false;
    // The tracker grid's own keys.
    if (ctrl && !alt && key == Qt::Key_C) {
        QGuiApplication::clipboard()->setText(tab->Sheet.CopyText());
        // Copying changes nothing in the song, so only the status message is shown and the views
        // are not synced.
        ShowSheetStatus(tab);
        return true;
    }
    if (ctrl && !alt && key == Qt::Key_V) return run([](TTrackerSheet& s) { s.Paste(QGuiApplication::clipboard()->text()); });
    if (ctrl && !alt && key == Qt::Key_X) {
        // The text has to be taken before the cells are cleared.
        QGuiApplication::clipboard()->setText(tab->Sheet.CopyText());
        return run([](TTrackerSheet& s) { s.ClearCells(); });
    }
    // Remaining combinations must not reach the note keys below, or Ctrl or Alt with a letter
    // would play a note.
    if (ctrl || alt) return false;
    if (key == Qt::Key_Backspace) return run([](TTrackerSheet& s) { s.NoteColumnKey("---", false); });
    // The first sub-column of a channel holds the note; the cursor must also be below the header
    // rows.
    const bool noteColumn = IsChannelColumn(tab->Sheet.cursorColumn) && SubColumnOf(tab->Sheet.cursorColumn) == 0 &&
                            tab->Sheet.cursorRow >= kHeaderRows;
    // The digit 1 is not among the note keys, so it is free to enter OFF in this column.
    if (key == Qt::Key_1 && noteColumn) return run([](TTrackerSheet& s) { s.NoteColumnKey("OFF", false); });
    // Inst, Vol and Dur hold numbers: a digit typed there is that digit
    // (it opens the cell's editor), not a note.
    const bool numberColumn = IsChannelColumn(tab->Sheet.cursorColumn) && SubColumnOf(tab->Sheet.cursorColumn) > 0 &&
                              tab->Sheet.cursorRow >= kHeaderRows;
    // Passing the digit on lets the grid open its editor with it. While recording it goes on as a
    // key instead, so 2 is the note 13 semitones above Z.
    if (numberColumn && !tab->Sheet.stepRecord && key >= Qt::Key_0 && key <= Qt::Key_9) return false;
    int offset = 0;
    if (NoteKeyOffset(key, offset)) {
        // A held key repeats, but plays and writes its note only once: repeats are ignored until
        // the release clears the slot. They still count as used, so the grid does not react to
        // them.
        if (!e->isAutoRepeat() && (key & 0xFF) < 256 && heldKeys[key & 0xFF] < 0) NoteKey(tab, key);
        return true;
    }
    return false;
}

void TFormMusicEditor::NoteKey(TMusicEditorTabData* tab, int key) {
    int offset = 0;
    if (!NoteKeyOffset(key, offset)) return;
    // With input octave 4 and the key E, at offset 16, this is 12 * 5 + 16 = 76.
    const int note = 12 * (inputOctave + 1) + offset;
    // The note itself is remembered, because the input octave may change before the key is
    // released.
    heldKeys[key & 0xFF] = note;
    preview->PlayKeyboardNote(&tab->Sheet, note, SelectedKeyboardInstrument(tab), Editing(tab));
    // The note may have started playback while the timer was stopped, so the timer is started
    // again if the preview wants ticks.
    if (preview->TimerEnabled()) timer->start(preview->TimerInterval());
    tab->Keyboard->SetKeyPressed(note, true);
    AfterEdit(tab);
}

bool TFormMusicEditor::FormKeyUp(QKeyEvent* e) {
    // Some platforms send releases between the repeats of a held key. Taking them as real ones
    // would free the slot and let the note play again.
    if (e->isAutoRepeat()) return false;
    const int slot = e->key() & 0xFF;
    int offset = 0;
    // Only a release whose press played a note is used up; others go on, for example to an open
    // cell editor.
    if (!NoteKeyOffset(e->key(), offset) || heldKeys[slot] < 0) return false;
    // The stored note is released, not a newly calculated one, so the right key goes dark even
    // after a change of the input octave.
    if (TMusicEditorTabData* tab = ActiveTab()) tab->Keyboard->SetKeyPressed(heldKeys[slot], false);
    heldKeys[slot] = -1;
    return true;
}
