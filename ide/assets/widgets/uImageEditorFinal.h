// The dockable "Image Editor": pictures in tabs, each a document drawn and
// edited by its canvas, the tool panel around them, and the pictures' files
// and project nodes. While it exists it is the IDE's IImageEditorWindow.
#pragma once

#include "assets/uAssetEditorWindows.h"
#include "assets/uImageEditorFinalDocument.h"

#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

// Forward declarations are enough for types this header uses only through pointers. The document's
// type is different: destroying a tab record runs the deleter of its unique_ptr, which needs the
// complete class, so its header is included above.
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class TCropAreaControl;
class TImageEditorFinalCanvas;
class TPaletteStrip;
class TProjectNode;

// The state of one tab. The record owns its document and merely points at its widgets, so freeing
// it deletes the document but none of the controls.
struct TImageEditorTabData {
    std::int32_t NodeID = -1;
    std::int32_t TabID = 0;
    QString Name;
    QString FilePath;
    bool SaveToData = true;
    std::int32_t PaletteOption = 1;
    std::int32_t OutWidth = 32, OutHeight = 32;
    std::int32_t LastWidth = 0, LastHeight = 0;
    bool CropMode = false;
    QWidget* TabSheet = nullptr;
    QScrollArea* ScrollBox = nullptr;
    // The canvas holds a plain pointer to Document and clears hooks in it from its own destructor.
    // Delete the canvas, or call SetDocument(nullptr) on it, before this record goes; otherwise
    // that destructor writes to a freed document.
    TImageEditorFinalCanvas* Canvas = nullptr;
    TCropAreaControl* CropControl = nullptr;
    QRectF CropRect{0, 0, 32, 32};  // left, top, width, height in image pixels
    std::unique_ptr<TImageEditorFinalDocument> Document;
};

// QWidget has to stay the first base: with multiple inheritance Qt's meta-object compiler expects
// the QObject branch in front. The interface comes second and adds the calls by which the IDE
// addresses images through their node ids.
class TFormImageEditorFinal : public QWidget, public IImageEditorWindow {
    Q_OBJECT
public:
    explicit TFormImageEditorFinal(QWidget* parent = nullptr);
    ~TFormImageEditorFinal() override;

    // IImageEditorWindow.
    bool IsImageOpen(std::int32_t nodeId) override { return FindTabByNodeID(nodeId) != nullptr; }
    void ShowImageTab(std::int32_t nodeId) override;
    void OpenImageNode(TProjectNode* node) override;
    bool IsImageModified(std::int32_t nodeId) override;
    void NodeRenamed(TProjectNode* node) override;
    void CloseImage(std::int32_t nodeId) override;
    bool QuerySaveAll() override;
    void CloseAll() override;
    bool SaveAll() override;
    void ImportImage(TProjectNode* folder) override;
    void btnNewClick() override;

    // Tabs.
    TImageEditorTabData* CurrentTab() const;
    // Gives nullptr when no tab has the id. IsImageOpen rests on that, so a lookup must not create
    // a tab or fall back to another one.
    TImageEditorTabData* FindTabByNodeID(std::int32_t id) const;
    TImageEditorTabData* FindTabByFile(const QString& path) const;
    TImageEditorTabData* NewTab();
    TImageEditorTabData* OpenImageFile(const QString& path, std::int32_t nodeId);
    QString TabDisplayName(const TImageEditorTabData* tab) const;
    int TabCount() const { return int(tabs.size()); }
    // There is no range check: i must lie in 0..TabCount() - 1, and a negative i turns into a huge
    // index through the cast. The pointer is borrowed and is valid only as long as the tab's
    // record is.
    TImageEditorTabData* Tab(int i) const { return tabs[std::size_t(i)].get(); }

    // Files.
    bool SaveTab(TImageEditorTabData* tab, bool saveAs);
    // newFile: the target must not exist, up to the final rename (imports).
    bool WriteImageFile(TImageEditorTabData* tab, const QString& path, bool apply, bool newFile = false);
    bool ImportTabToProject(TImageEditorTabData* tab);
    bool ImportTabAs(TImageEditorTabData* tab, const QString& name);
    void SyncNode(TImageEditorTabData* tab);
    bool AskSaveTab(TImageEditorTabData* tab);
    void btnCloseTabClick();
    void btnImportClick();
    void btnOpenClick();

    // View and state.
    void RefreshControls();
    void UpdateStatus();
    void UpdateTabCaption(TImageEditorTabData* tab);
    double FitZoom(const TImageEditorTabData* tab) const;
    void RefreshView(TImageEditorTabData* tab, bool fit, bool centre, bool full);
    void SetCropMode(TImageEditorTabData* tab, bool on);
    void ResetCropRect(TImageEditorTabData* tab);
    void UpdateCropEdits(TImageEditorTabData* tab);
    void CropSettingsChanged();
    void SelectTool(int tool);
    void RefreshPaletteStrip();
    // Hands out the member itself, not a copy. A caller that keeps the reference sees later
    // changes to the list, and its iterators may become invalid when the list is refilled.
    const std::vector<std::uint32_t>& PaletteColors() const { return paletteColors; }
    void PaletteStripClick(int x, Qt::MouseButton button);
    // Ctrl+wheel over the tab's scroll box at a point of its viewport.
    void WheelZoom(TImageEditorTabData* tab, QPoint at, int delta);
    void btnResizeCanvasClick();

    // Controls.
    QToolButton *btnNew, *btnResizeCanvas, *btnRotateLeft, *btnRotateRight, *btnFlipHorizontal, *btnFlipVertical;
    QToolButton *btnGrayscale, *btnInvert, *btnOpen, *btnSave, *btnSaveAs, *btnCloseTab, *btnUndo, *btnRedo;
    QToolButton *btnZoomOut, *btnZoom100, *btnZoomIn, *btnImport, *btnCropArea;
    QToolButton* toolButtons[8];
    QLineEdit* EditFileName;
    QSpinBox *EdLeft, *EdTop, *EdWidth, *EdHeight, *spBrushSize, *EdOutWidth, *EdOutHeight, *TileSizeEdit;
    QCheckBox *chkShowGrid, *chkFilledShapes, *cbSaveToData, *TilesCheck;
    QToolButton *pnlForegroundColor, *pnlBackgroundColor;
    QRadioButton* paletteOptions[3];
    QLabel *StatusBar1, *lblEmptyTitle, *lblEmptyHint;
    QWidget* pnBackgroundTab;
    QTabWidget* PageControl1;
    TPaletteStrip* PaletteStrip;

protected:
    // In Qt a true result stops the event from reaching the watched object, so return true just
    // for events that were fully handled.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void documentChanged(TImageEditorTabData* tab);
    void updateUndoRedo();
    void updateColorPanels();
    void showPageOrEmpty();
    void centerView(TImageEditorTabData* tab);
    void setupCropControl(TImageEditorTabData* tab, bool reset);
    void removeTab(TImageEditorTabData* tab);
    bool handleKey(QKeyEvent* event);
    TImageEditorTabData* tabOfPage(QWidget* page) const;
    void zoomBy(double factor);
    void afterRotate();

    // Records are held by unique_ptr so that the raw pointers given out by Tab and the lookups
    // stay valid when the vector grows. Erasing an element frees the record and its document,
    // after which such pointers must not be used.
    std::vector<std::unique_ptr<TImageEditorTabData>> tabs;
    int currentTool = 0;
    bool updating = false, zooming = false;
    // Starts above the TabID default of 0, so counting up from here keeps numbered tabs apart from
    // a record that has no id yet.
    int nextTabID = 1;
    int lastNewWidth = 32, lastNewHeight = 32;
    QTimer *fitTimer, *paletteTimer;
    std::vector<std::uint32_t> paletteColors;
};
