// The dockable "Tilemap Editor": the tileset palette, the map view, the
// painting tools, the value definitions, and the map's place in the project.
// It edits one TTileMapDoc; while it exists it is the IDE's
// ITileMapEditorWindow.
#pragma once

#include "assets/uAssetEditorWindows.h"
#include "assets/uTileMapDoc.h"

#include <QLabel>
#include <QWidget>
#include <functional>

// Forward declarations are enough here because these classes appear only as pointers. Code that
// calls into a control through one of those pointers must include its Qt header itself. QWidget is
// a base class, so it needs the full include.
class QCheckBox;
class QComboBox;
class QListWidget;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QToolButton;
class TProjectNode;

// QWidget has to stay first in the base list: moc requires the QObject-derived base before any
// plain interface.
class TFormTilemapEditor : public QWidget, public ITileMapEditorWindow {
    Q_OBJECT
public:
    // A non-null parent takes ownership, as for any QWidget, and deletes this window along with
    // its other children.
    explicit TFormTilemapEditor(QWidget* parent = nullptr);
    ~TFormTilemapEditor() override;

    // ITileMapEditorWindow.
    void OpenMap(TProjectNode* node) override;
    bool IsMapOpen(TProjectNode* node) override;
    void CloseMap() override;
    void NodeRenamed(TProjectNode* node) override;
    // Refreshes the tileset list and nothing else; rereading the map is a separate call,
    // ReloadMap.
    void ProjectFilesChanged() override { RefreshTilesetList(); }
    void ReloadMap() override;
    bool SaveIfModified() override;
    bool QuerySaveMap() override;
    // The flag lives in the document, with no second copy in the window, so a change made through
    // EditDoc shows here at once.
    bool IsModified() override { return doc.modified; }
    TProjectNode* CurrentNode() override;
    TMapInfo GetMapInfo() override;
    TTileSettings GetTileSettings() override;
    int SetCells(bool tileLayer, const std::vector<std::int32_t>& positions,
                 const std::vector<std::int32_t>& values) override;
    bool SetupMap(std::int32_t width, std::int32_t height, std::int32_t tileW, std::int32_t tileH,
                  std::int32_t mode) override;
    bool HasContentOutside(std::int32_t width, std::int32_t height) override;
    bool LayerHasContent(bool tiles) override;
    // The count is 64-bit because a product of two 32-bit sizes can overflow 32 bits: 70,000 by
    // 70,000 cells is 4,900,000,000, above the limit of 2,147,483,647.
    std::int64_t CountTilesFrom() override;
    void ResizeMapTo(std::int32_t width, std::int32_t height) override;
    void SetTileSize(std::int32_t width, std::int32_t height) override;
    bool SelectTileset(std::int32_t nodeId) override;
    void SetMapMode(std::int32_t mode) override;

    // The window's own operations.
    void SetModified(bool flag);
    void PushUndo();
    void Undo();
    void Redo();
    void ClearHistory();
    void UpdateStatus();
    void SetTool(int tool);
    void SetZoom(double zoom);
    void SetPaletteZoom(double zoom);
    bool SaveMapAs();
    void btSaveClick();
    void btCloseClick();
    void btExtractTilesClick();
    void btGenerateTilesetClick();
    void btnResizeMapClick();
    void btnAddCellValueClick();
    void btnRemoveCellValueClick();
    void LoadTileset(std::int32_t nodeId);
    void RefreshTilesetList();

    // Test seam: the PNG writer of "Extract Tiles" and "Generate Tileset";
    // raises EIdeError with the reason.
    static void SetPictureWriterForTests(std::function<void(const QImage&, const QString&)> writer);

    const TTileMapDoc& Doc() const { return doc; }
    // Gives write access to the same object that Doc returns read-only. Writing through this
    // reference does not itself call PushUndo, SetModified or redraw, so the caller has to. The
    // reference dies with the window.
    TTileMapDoc& EditDoc() { return doc; }
    QString FileName() const { return fileName; }
    double Zoom() const { return zoom; }
    double PaletteZoom() const { return paletteZoom; }
    int Tool() const { return tool; }
    std::uint32_t ExtractionColor() const { return extractionColor; }
    void SetExtractionColor(std::uint32_t colour);
    int CellWidth() const;
    int CellHeight() const;

    // Controls, by the names the window's handlers use.
    QToolButton *btToolBrush, *btToolEraser, *btToolBucket, *btToolRect, *btToolLine;
    // None of these control pointers has an initialiser, so they hold garbage until construction
    // assigns them and must not be read earlier.
    QToolButton *btUndo, *btRedo, *btSave, *btClose, *btGenerateTileset, *btExtractTiles;
    QToolButton *btnResizeMap, *btZoomOut, *btZoomIn;
    QLabel *lblZoom, *lblStatus, *lblTileInfo, *lblSelectedCellValue;
    QComboBox *cbTilesetSelect, *cbMapMode, *cbActiveLayer;
    QSpinBox *edTileWidth, *edTileHeight, *edMapWidth, *edMapHeight, *edCellValueID;
    QListWidget* lbCellValues;
    QLineEdit* edCellValueName;
    QToolButton *shCellValueColor, *shBackgroundColor;
    QToolButton *btnAddCellValue, *btnRemoveCellValue;
    QCheckBox *cbShowGrid, *cbShowCellValues, *cbShowPaletteGrid, *cbShowTileNumbers, *cbSaveToData;
    QWidget *pbMap, *pbPalette;
    QScrollArea *sbMap, *sbPalette;

protected:
    // Qt calls this only for objects on which this window was installed as a filter. Returning
    // true stops the event from reaching the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The two views need friendship to reach the private mouse handlers and drag state below.
    friend class TTileMapView;
    friend class TTilePaletteView;

    void buildControls();
    // Setting a spin box or combo box from code emits the same change signals as a user's edit, so
    // filling the fields can re-enter the change handlers.
    void fillControlsFromMap();
    void cbMapModeChange();
    void applyMapSizeFields();
    void tileSizeChanged();
    void refreshDefinitions();
    void refreshPaintingLabel();
    void showDefinitionOfId(int id);
    void pickDefinition(int row);
    void resizeViews();
    void redraw();
    void updateUndoButtons();
    void afterRestore(const QString& status);
    void restyleSave();
    void setCaption();
    void saveToFile();
    void showCellValueColor(std::uint32_t colour);
    void startColorPick();
    void endColorPick();
    bool writePicture(const QImage& image, const QString& path);

    // Map view input.
    void mapMouseDown(QMouseEvent* e);
    void mapMouseMove(QMouseEvent* e);
    void mapMouseUp(QMouseEvent* e);
    void paletteMouseDown(QMouseEvent* e);
    // The result comes in two parts: the cell through the reference, and a bool that the caller
    // must test before using it.
    bool cellAt(QPoint p, TCell& cell) const;
    void applyToolAt(TCell cell, Qt::MouseButton button);

    TTileMapDoc doc;
    // An id is stored rather than a TProjectNode pointer, so a deleted node leaves no dangling
    // pointer here.
    std::int32_t currentNodeId = -1;
    QString fileName;
    // The starting value comes from TTileMapDoc, so the window and the document share one
    // numbering of tools.
    int tool = TTileMapDoc::tlBrush;
    double zoom = 1.0, paletteZoom = 1.0;
    bool updating = false, prompting = false, colorPick = false;
    std::uint32_t extractionColor = 0;
    std::uint32_t swatchColor = 0x0000FF;
    // The stroke and the shape being dragged.
    bool stroke = false;
    // A set of flags, empty at first, that can hold several buttons at once, while applyToolAt
    // takes a single one. In a mouse move event Qt's button() is always NoButton, so the pressed
    // button has to come from elsewhere.
    Qt::MouseButtons strokeButtons;
    TCell lastCell;
    bool shapeDrag = false, shapeErase = false;
    // A drag may run up or left, for example from column 5 to column 2, so shapeStart is not
    // necessarily the smaller corner.
    TCell shapeStart, shapeEnd;
};
