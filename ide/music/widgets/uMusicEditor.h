// The music editor window: a toolbar, one tab per open .kms file (the
// tracker grid, the instruments, the song settings and the keyboard) and the
// painted status bar. Each tab's document is its sheet; the grids and
// controls are views over it.
#pragma once

#include "music/TMusicPreviewControl.h"
#include "music/TrackerSheet.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class TMusicStatusBar;
class TProjectNode;
class TSheetGridModel;
class TVirtualKeyboardCtrl;

struct TMusicEditorTabData {
    std::int32_t NodeId = 0;
    QString Name, FilePath, RelativePath;
    TTrackerSheet Sheet;
    QWidget* Page = nullptr;
    QTableView* Tracker = nullptr;
    QTableView* TrackerHeader = nullptr;  // the two header rows, kept in view
    QTableView* Instruments = nullptr;
    TSheetGridModel* TrackerModel = nullptr;
    TSheetGridModel* InstrumentModel = nullptr;
    QSpinBox *Tempo = nullptr, *Volume = nullptr, *RowTicks = nullptr, *LoopRow = nullptr;
    QCheckBox* Loop = nullptr;
    QComboBox* KeyboardInstrument = nullptr;
    QList<int> KeyboardIds;
    TVirtualKeyboardCtrl* Keyboard = nullptr;
};

class TFormMusicEditor : public QWidget {
public:
    explicit TFormMusicEditor(QWidget* parent = nullptr);
    ~TFormMusicEditor() override;
    // The bar's rows at this width and the rest at its least: in a low dock
    // the grid gives way rather than the keyboard scrolling out of view.
    int heightForWidth(int width) const override;

    // --- the IDE's operations on music files
    bool IsFileOpen(TProjectNode* node) const;
    void ShowFile(TProjectNode* node);
    void OpenFile(TProjectNode* node);
    void FileRenamed(TProjectNode* node);
    bool IsFileModified(std::int32_t nodeId) const;
    void CloseFile(std::int32_t nodeId, bool ask);
    // False when any tab's save failed; the others are saved all the same.
    bool SaveAllFiles();
    bool ConfirmCloseAll();
    void CloseAllFiles();

    // --- commands
    bool SaveTab(TMusicEditorTabData* tab);
    void btnNewMusicClick();
    void btnSaveClick();
    void btnValidateClick();
    void btnImportMidiClick();
    void btnCloseMusicTabClick();
    void KeyboardWriteButtonClick();
    void SetInputOctave(int octave);
    static bool NoteKeyOffset(int key, int& offset);

    TMusicEditorTabData* ActiveTab() const;
    QList<TMusicEditorTabData*> Tabs() const { return order; }
    TMusicPreviewControl& Preview() { return *preview; }
    QTabWidget* PageControl() const { return pages; }
    QToolButton* SaveButton() const { return btnSave; }
    QToolButton* PlayButton() const { return btnPlay; }
    TMusicStatusBar* StatusBar() const { return statusBar; }
    QString ValidationText() const;
    QString StatusText() const;
    int InputOctave() const { return inputOctave; }
    // The folder Validate writes its compiled preview to (made on first use).
    static QString PreviewFolder();
    // Tests replace the file writer; null restores it.
    static void SetMusicFileWriter(std::function<bool(const QString& path, const QByteArray& bytes, QString& error)> writer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TMusicEditorTabData* BuildTab(TProjectNode* node);
    TMusicEditorTabData* TabOf(std::int32_t nodeId) const;
    void LoadTrackerFile(TMusicEditorTabData* tab);
    void SyncTab(TMusicEditorTabData* tab);
    void SyncSettings(TMusicEditorTabData* tab);
    void SyncCursor(TMusicEditorTabData* tab);
    void UpdateTabCaption(TMusicEditorTabData* tab);
    void UpdateSaveButton();
    void UpdateRecordButton();
    void UpdateStatusLine();
    void ShowSheetStatus(TMusicEditorTabData* tab);
    void UpdateKeyLabels();
    void RebuildKeyboardInstruments(TMusicEditorTabData* tab);
    int SelectedKeyboardInstrument(TMusicEditorTabData* tab);
    void ShowIndicator(const QString& text, std::uint32_t colour);
    void AfterEdit(TMusicEditorTabData* tab);
    bool FormKeyDown(QKeyEvent* event, bool gridFocused, bool editing);
    bool FormKeyUp(QKeyEvent* event);
    bool Editing(TMusicEditorTabData* tab) const;
    void NoteKey(TMusicEditorTabData* tab, int key);

    QTabWidget* pages = nullptr;
    QToolButton *btnNew = nullptr, *btnMidi = nullptr, *btnValidate = nullptr, *btnSave = nullptr, *btnClose = nullptr,
                *btnPlay = nullptr, *btnPause = nullptr, *btnStop = nullptr, *btnRecord = nullptr;
    QSpinBox* octaveEdit = nullptr;
    TMusicStatusBar* statusBar = nullptr;
    QTimer* timer = nullptr;
    QMap<QWidget*, TMusicEditorTabData*> registry;
    QList<TMusicEditorTabData*> order;
    std::unique_ptr<TMusicPreviewControl> preview;
    QString validationText;
    std::uint32_t validationColour = 0x9AA0AE;
    int inputOctave = 3;
    int heldKeys[256];
    bool syncing = false;
};

extern QPointer<TFormMusicEditor> FormMusicEditor;
