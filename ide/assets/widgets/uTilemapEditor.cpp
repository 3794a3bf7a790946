/*
 * Lets the user paint a tile map and its layer of cell values, pick tiles from a tileset picture,
 * and open, save, extract and export through the project. The map itself lives in doc; the
 * controls and the two views only show it. A stroke goes from a view's mouse event to the editor,
 * which pushes an undo step, changes doc, marks it modified and repaints. While updating is true,
 * filling the controls from doc does not count as an edit. Code that replaces the whole map clears
 * the history, so that undo cannot bring back the map before it.
 */
#include "assets/widgets/uTilemapEditor.h"

#include "assets/uImageEditorFiles.h"
#include "assets/widgets/uAssetEditorControls.h"
#include "assets/uImageEditorFinalDocument.h"
#include "assets/uSpriteFrames.h"
#include "assets/uTileExtraction.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"
#include "shell/widgets/uIDEThemeWidgets.h"
#include "shell/widgets/uScreenFit.h"

#include <QDockWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

using namespace uAssetEditorControls;

namespace {
const char* const ToolNames[] = {"Brush", "Eraser", "Bucket Fill", "Rect", "Line"};
const char* const Caption = "Tilemap Editor";

// The colour numbers painted with here, those of the document included, are TColor values and not
// Qt's RGB. They pass through this on the way to Qt, and through RgbToTColor on the way back.
QColor toQColor(std::uint32_t c) { return QColor(TColorToRgb(c)); }

// One writer shared by every editor. It is empty until SetPictureWriterForTests fills it, and
// writePicture takes the empty state to mean the normal file writer.
std::function<void(const QImage&, const QString&)>& pictureWriter() {
    static std::function<void(const QImage&, const QString&)> writer;
    return writer;
}

void showError(const QString& text) { uDialogs::ShowMessage(Caption, text, TMsgDlgType::mtError); }
void showInfo(const QString& text) { uDialogs::ShowMessage(Caption, text, TMsgDlgType::mtInformation); }

// The icons of the "Rect" and "Line" buttons, drawn here.
QIcon rectIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(toQColor(0xA85A1E), 2));
    p.setBrush(toQColor(0xF0B060));
    p.drawRect(QRect(2, 3, 12, 10));
    return QIcon(pm);
}

QIcon lineIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(toQColor(0x60D060), 3));
    p.drawLine(2, 14, 14, 2);
    return QIcon(pm);
}

// Appends to both lists in step, so the same index in names and ids means the same node. Folders
// add no entry of their own, only the images below them.
void collectImageNodes(const TNodeList& list, QStringList& names, QVariantList& ids) {
    for (const auto& node : list) {
        if (node->NodeType == pntImage) {
            names << node->Name;
            ids << node->ID;
        } else if (node->NodeType == pntFolder) {
            collectImageNodes(node->Children, names, ids);
        }
    }
}

// The first folder named like that, without regard to case, depth-first.
TProjectNode* findFolderNoCase(const TNodeList& list, const QString& name) {
    for (const auto& node : list) {
        if (node->NodeType != pntFolder) continue;
        // A folder is tested before its children, but its children come before its next sibling.
        // With A/Images and a later top-level Images, the one inside A is returned.
        if (node->Name.compare(name, Qt::CaseInsensitive) == 0) return node.get();
        if (TProjectNode* inner = findFolderNoCase(node->Children, name)) return inner;
    }
    return nullptr;
}

}  // namespace

namespace {
// The tileset as the game draws it: pure black is transparent there (the
// loader's colour key), so it is here too. Made again when the tileset changes.
const QImage& shownTileset(const TTileMapDoc& d) {
    // One keyed copy serves both views. cacheKey changes with the picture's data, so the pass over
    // all pixels runs once for each tileset and not for each tile drawn. The reference returned
    // shows the new picture after the tileset changes, so it is to be used at once and not kept.
    static QImage shown;
    static qint64 from = 0;
    if (d.Tileset().isNull()) return d.Tileset();
    if (d.Tileset().cacheKey() != from || shown.isNull()) {
        shown = uSpriteFrames::WithoutBackground(d.Tileset(), 0x000000);
        from = d.Tileset().cacheKey();
    }
    return shown;
}
}  // namespace

// The map, drawn over the exposed rectangle only.
class TTileMapView : public QWidget {
public:
    explicit TTileMapView(TFormTilemapEditor* form) : QWidget(form), f(form) {
        // Moves without a pressed button must arrive too, for the cell position shown in the
        // status row.
        setMouseTracking(true);
        // Qt does not clear the background for this widget, so paintEvent has to fill the whole
        // exposed rectangle before anything else.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override { f->mapMouseDown(e); }
    void mouseMoveEvent(QMouseEvent* e) override { f->mapMouseMove(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { f->mapMouseUp(e); }
    void wheelEvent(QWheelEvent* e) override {
        // An ignored wheel event goes on to the scroll area around the view, which scrolls; with
        // Ctrl held it is taken here for the zoom.
        if (!(e->modifiers() & Qt::ControlModifier)) return e->ignore();
        f->SetZoom(e->angleDelta().y() > 0 ? f->zoom * 1.2 : f->zoom / 1.2);
        e->accept();
    }

private:
    TFormTilemapEditor* f;
};

// The tileset at its own zoom, where a click selects the tile to paint with or, during a colour
// pick, a pixel's colour. It asks for no mouse tracking, as nothing here follows the pointer.
class TTilePaletteView : public QWidget {
public:
    explicit TTilePaletteView(TFormTilemapEditor* form) : QWidget(form), f(form) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override { f->paletteMouseDown(e); }
    void wheelEvent(QWheelEvent* e) override {
        if (!(e->modifiers() & Qt::ControlModifier)) return e->ignore();
        f->SetPaletteZoom(e->angleDelta().y() > 0 ? f->paletteZoom * 1.2 : f->paletteZoom / 1.2);
        e->accept();
    }

private:
    TFormTilemapEditor* f;
};

// Paints from the bottom up: background, tiles, cell values, grid, and last the outline of a shape
// being dragged. Each layer visits only the cells that touch the exposed rectangle, so a small
// update costs little even on a large map.
void TTileMapView::paintEvent(QPaintEvent* e) {
    const TTileMapDoc& d = f->doc;
    const QRect r = e->rect();
    QPainter p(this);
    p.fillRect(r, toQColor(std::uint32_t(d.backgroundColor)));
    if (d.Tileset().isNull()) {
        // The squares are counted from the widget's origin and not from the exposed rectangle, so
        // a partial repaint joins up with the pattern already on screen.
        for (int sy = r.top() / 16; sy <= r.bottom() / 16; ++sy) {
            for (int sx = r.left() / 16; sx <= r.right() / 16; ++sx) {
                p.fillRect(QRect(sx * 16, sy * 16, 16, 16) & r, toQColor((sx + sy) % 2 == 0 ? 0x696969 : 0x505050));
            }
        }
    }
    const int cw = f->CellWidth(), ch = f->CellHeight();
    if (cw < 1 || ch < 1 || d.mapWidth < 1 || d.mapHeight < 1) return;
    // First and last exposed column, both included: with cells 16 wide and a rectangle from 40 to
    // 100, x0 is 2 and x1 is 6. The limits keep the indices into tiles and cellValues inside the
    // map.
    const int x0 = std::max(0, r.left() / cw), x1 = std::min(d.mapWidth - 1, r.right() / cw);
    const int y0 = std::max(0, r.top() / ch), y1 = std::min(d.mapHeight - 1, r.bottom() / ch);
    // Below this size the digits would cover the cells, so both layers leave their numbers out.
    const bool numbers = f->zoom >= 0.75 && cw >= 16 && ch >= 16;
    QFont font("DejaVu Sans");
    font.setPointSize(std::max(7, int(std::nearbyint(8 * f->zoom))));
    p.setFont(font);
    auto cellRect = [&](int x, int y) { return QRect(x * cw, y * ch, cw, ch); };
    const std::int64_t count = d.TileCount();
    if (!d.Tileset().isNull() && d.mode != TTileMapDoc::mdCellValuesOnly && count > 0) {
        const int columns = d.TilesetColumns();
        const bool showNumbers = f->cbShowTileNumbers->isChecked() && numbers;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const std::uint16_t t = d.tiles[std::size_t(x) + std::size_t(y) * d.mapWidth];
                if (t == TTileMapDoc::EmptyTile) continue;
                // A tile number past the end of the tileset, possible after a change of picture or
                // tile size, draws no picture. Its number can still be shown, so the cell does not
                // look empty.
                if (t < count) {
                    // Tile numbers run along the rows of the tileset: with 5 columns of 16x16
                    // tiles, tile 13 is column 3, row 2, and its pixels start at 48, 32.
                    p.drawImage(cellRect(x, y), shownTileset(d),
                                QRect((t % columns) * d.tileWidth, (t / columns) * d.tileHeight, d.tileWidth, d.tileHeight));
                }
                if (showNumbers) {
                    p.setPen(toQColor(0x00FFFF));
                    p.drawText(cellRect(x, y).adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(t));
                }
            }
        }
    }
    if (f->cbShowCellValues->isChecked() && d.mode != TTileMapDoc::mdTiles) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const std::uint8_t v = d.cellValues[std::size_t(x) + std::size_t(y) * d.mapWidth];
                // Value 0 is the empty value and leaves the cell as it is. The others are hatched
                // and not filled solid, so that the tile below stays visible.
                if (v == 0) continue;
                p.fillRect(cellRect(x, y), QBrush(toQColor(d.valueColors[v]), Qt::BDiagPattern));
                if (numbers) {
                    p.setPen(Qt::white);
                    p.drawText(cellRect(x, y).adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(v));
                }
            }
        }
    }
    if (f->cbShowGrid->isChecked()) {
        p.setPen(QPen(toQColor(0x808080), 1, Qt::DotLine));
        // The product is made in 64 bits and then cut to the exposed rectangle, so the result fits
        // an int again. Lines therefore end at the map's edge or at the edge of the repaint,
        // whichever comes first.
        const int right = std::min<std::int64_t>(std::int64_t(d.mapWidth) * cw, r.right() + 1);
        const int bottom = std::min<std::int64_t>(std::int64_t(d.mapHeight) * ch, r.bottom() + 1);
        for (int x = x0; x <= x1 + 1; ++x) p.drawLine(x * cw, std::max(0, r.top()), x * cw, bottom);
        for (int y = y0; y <= y1 + 1; ++y) p.drawLine(std::max(0, r.left()), y * ch, right, y * ch);
    }
    if (f->shapeDrag) {
        p.setPen(QPen(toQColor(f->shapeErase ? 0x0000FF : 0x00FFFF), 2));
        p.setBrush(Qt::NoBrush);
        // The same cell functions as in mapMouseUp, so the outline shows exactly the cells the
        // release will hand to the document.
        const auto cells = f->tool == TTileMapDoc::tlRect ? TTileMapDoc::RectCells(f->shapeStart, f->shapeEnd)
                                                          : TTileMapDoc::LineCells(f->shapeStart, f->shapeEnd);
        for (const TCell& c : cells) {
            const QRect cr = cellRect(c.x, c.y);
            if (cr.intersects(r)) p.drawRect(QRectF(cr.left() + 1, cr.top() + 1, cr.width() - 1, cr.height() - 1));
        }
    }
}

// Draws the tiles one by one over a checkerboard, then what is left of the picture beside them,
// the grid and the selection. Edges are rounded from tileset pixels times the zoom, and the grid
// and the selection use the same rounding, so they fall on the tiles' borders.
void TTilePaletteView::paintEvent(QPaintEvent* e) {
    const TTileMapDoc& d = f->doc;
    QPainter p(this);
    p.fillRect(e->rect(), toQColor(0x221C1A));
    const int columns = d.TilesetColumns(), rows = d.TilesetRows();
    if (d.Tileset().isNull() || columns < 1) return;
    const double z = f->paletteZoom;
    auto at = [](double v) { return int(std::nearbyint(v)); };
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            // Both edges are rounded from the tile's own borders and not from a rounded width, so
            // neighbours neither overlap nor leave a gap. At zoom 1.2 with tiles 16 wide, column 0
            // covers 0 to 18 and column 1 covers 19 to 37.
            const QRect target(QPoint(at(col * d.tileWidth * z), at(row * d.tileHeight * z)),
                               QPoint(at((col + 1) * d.tileWidth * z) - 1, at((row + 1) * d.tileHeight * z) - 1));
            if (!target.intersects(e->rect())) continue;
            // The checkerboard goes under the tile, and shows wherever the keyed picture is
            // transparent.
            uSpriteFrames::DrawChecker(p, target, std::max(2, int(4 * z)));
            p.drawImage(target, shownTileset(d), QRect(col * d.tileWidth, row * d.tileHeight, d.tileWidth, d.tileHeight));
        }
    }
    // The strips beyond the last whole column and row hold no tile.
    const int wholeW = at(columns * d.tileWidth * z), wholeH = at(rows * d.tileHeight * z);
    const QBrush hatch(toQColor(0x22AFFF), Qt::BDiagPattern);
    if (d.Tileset().width() > columns * d.tileWidth) {
        // The right strip takes the full height, and the bottom strip below stops at wholeW, so
        // the corner is hatched once. Both draw the tileset itself and not the keyed copy, so
        // black stays black there.
        const QRect strip(wholeW, 0, width() - wholeW, height());
        p.drawImage(strip, d.Tileset(), QRect(columns * d.tileWidth, 0, d.Tileset().width() - columns * d.tileWidth,
                                              d.Tileset().height()));
        p.fillRect(strip, hatch);
    }
    if (d.Tileset().height() > rows * d.tileHeight) {
        const QRect strip(0, wholeH, wholeW, height() - wholeH);
        p.drawImage(strip, d.Tileset(), QRect(0, rows * d.tileHeight, columns * d.tileWidth,
                                              d.Tileset().height() - rows * d.tileHeight));
        p.fillRect(strip, hatch);
    }
    if (f->cbShowPaletteGrid->isChecked()) {
        p.setPen(QPen(toQColor(0x808080), 1, Qt::DotLine));
        for (int c = 0; c <= columns; ++c) p.drawLine(at(c * d.tileWidth * z), 0, at(c * d.tileWidth * z), wholeH);
        for (int r = 0; r <= rows; ++r) p.drawLine(0, at(r * d.tileHeight * z), wholeW, at(r * d.tileHeight * z));
    }
    // The selection may lie past the end after a larger tile size has left fewer tiles; then no
    // frame is drawn.
    if (d.selectedTile >= 0 && d.selectedTile < d.TileCount()) {
        const int col = d.selectedTile % columns, row = d.selectedTile / columns;
        p.setPen(QPen(toQColor(0x00FFFF), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(at(col * d.tileWidth * z) + 1, at(row * d.tileHeight * z) + 1),
                         QPoint(at((col + 1) * d.tileWidth * z) - 1, at((row + 1) * d.tileHeight * z) - 1)));
    }
}

TFormTilemapEditor::TFormTilemapEditor(QWidget* parent) : QWidget(parent) {
    setObjectName("FormTilemapEditor");
    setWindowTitle(Caption);
    // Stays set until the controls are filled. The signals are connected in buildControls, so
    // without it the first values put into the fields would count as edits of the map.
    updating = true;
    buildControls();
    // The tool, the zoom and the undo buttons all write to controls, so these calls must come
    // after buildControls.
    SetTool(TTileMapDoc::tlBrush);
    SetZoom(1.0);
    updateUndoButtons();
    auto shortcut = [this](const char* keys, void (TFormTilemapEditor::*slot)()) {
        auto* s = new QShortcut(QKeySequence(keys), this);
        // The keys act only while the focus is in this window or one of its children, which leaves
        // Ctrl+Z to the other editors.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut("Ctrl+Z", &TFormTilemapEditor::Undo);
    shortcut("Ctrl+Shift+Z", &TFormTilemapEditor::Redo);
    shortcut("Ctrl+Y", &TFormTilemapEditor::Redo);
    doc.InitMap(20, 15);
    fillControlsFromMap();
    refreshDefinitions();
    refreshPaintingLabel();
    resizeViews();
    updating = false;
    SetModified(false);
    // The deleter does nothing because the service only borrows the window; Qt's parent owns it.
    // The destructor has to withdraw it for the same reason, as the shared pointer cannot keep the
    // window alive.
    ProvideService<ITileMapEditorWindow>(std::shared_ptr<ITileMapEditorWindow>(this, [](ITileMapEditorWindow*) {}));
}

TFormTilemapEditor::~TFormTilemapEditor() {
    // Withdraws only its own registration: if another window has been provided since, that one
    // stays.
    if (&Service<ITileMapEditorWindow>() == this) ProvideService<ITileMapEditorWindow>(nullptr);
}

// An empty function brings the normal file writer back.
void TFormTilemapEditor::SetPictureWriterForTests(std::function<void(const QImage&, const QString&)> writer) {
    pictureWriter() = std::move(writer);
}

// Creates and connects the controls but fills nothing from the map; the constructor does that
// afterwards. The choice boxes and check boxes use signals that only the user's action sends,
// while the spin boxes also report values set by code, so their handlers test updating.
void TFormTilemapEditor::buildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* toolbar = new QHBoxLayout();
    btToolBrush = Button(this, "Brush", "Paint tiles using the selected brush");
    btToolEraser = Button(this, "Eraser", "Erase tiles from the map");
    btToolBucket = Button(this, "Fill", "Fill an area with the selected tile");
    btToolRect = Button(this, "Rect",
                        "Fill a rectangle with the selected tile: drag from corner to corner. With the right button it "
                        "erases the rectangle");
    btToolLine = Button(this, "Line",
                        "A line of the selected tile: drag from end to end. With the right button it erases the line");
    btToolRect->setIcon(rectIcon());
    btToolLine->setIcon(lineIcon());
    // The place in this array is the tool's number, which goes to SetTool. The array there and
    // ToolNames have the same order, and a new tool must take the same place in all three, with
    // the limits of the loops and of the clamp raised.
    QToolButton* tools[] = {btToolBrush, btToolEraser, btToolBucket, btToolRect, btToolLine};
    for (int i = 0; i < 5; ++i) {
        toolbar->addWidget(tools[i]);
        connect(tools[i], &QToolButton::clicked, this, [this, i] { SetTool(i); });
    }
    btUndo = Button(this, "Undo", "Undo (Ctrl+Z)");
    btRedo = Button(this, "Redo", "Redo (Ctrl+Y / Ctrl+Shift+Z)");
    btSave = Button(this, "Save", "Save the tilemap");
    btClose = Button(this, "Close", "Close the tilemap editor");
    btGenerateTileset = Button(this, "Generate Tileset");
    btExtractTiles = Button(this, "Extract Tiles");
    btZoomOut = Button(this, "-");
    lblZoom = new QLabel("100%", this);
    btZoomIn = Button(this, "+");
    for (QWidget* w : std::initializer_list<QWidget*>{btUndo, btRedo, btSave, btClose, btGenerateTileset,
                                                      btExtractTiles, btZoomOut, lblZoom, btZoomIn}) {
        toolbar->addWidget(w);
    }
    toolbar->addStretch();
    outer->addLayout(toolbar);
    uIDETheme::StyleButton(btSave, 1);
    connect(btUndo, &QToolButton::clicked, this, &TFormTilemapEditor::Undo);
    connect(btRedo, &QToolButton::clicked, this, &TFormTilemapEditor::Redo);
    connect(btSave, &QToolButton::clicked, this, &TFormTilemapEditor::btSaveClick);
    connect(btClose, &QToolButton::clicked, this, &TFormTilemapEditor::btCloseClick);
    connect(btGenerateTileset, &QToolButton::clicked, this, &TFormTilemapEditor::btGenerateTilesetClick);
    connect(btExtractTiles, &QToolButton::clicked, this, &TFormTilemapEditor::btExtractTilesClick);
    connect(btZoomOut, &QToolButton::clicked, this, [this] { SetZoom(zoom / 1.5); });
    connect(btZoomIn, &QToolButton::clicked, this, [this] { SetZoom(zoom * 1.5); });

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    sbPalette = new QScrollArea(splitter);
    sbPalette->setToolTip("Tile Palette");
    // setWidget makes the scroll area the view's new parent. The view keeps its own pointer to the
    // editor for that reason, and does not look for it through its parent.
    pbPalette = new TTilePaletteView(this);
    sbPalette->setWidget(pbPalette);
    sbPalette->setMinimumWidth(50);
    sbMap = new QScrollArea(splitter);
    sbMap->setToolTip("Map");
    pbMap = new TTileMapView(this);
    sbMap->setWidget(pbMap);

    auto* options = new QWidget(splitter);
    options->setMinimumWidth(50);
    auto* grid = new QGridLayout(options);
    int row = 0;
    grid->addWidget(new QLabel("Image:", options), row, 0);
    cbTilesetSelect = new QComboBox(options);
    grid->addWidget(cbTilesetSelect, row++, 1);
    edTileWidth = Spin(options, 8, 128, 16);
    edTileHeight = Spin(options, 8, 128, 16);
    grid->addWidget(new QLabel("Tile W/H:", options), row, 0);
    auto* tileRow = new QHBoxLayout();
    tileRow->addWidget(edTileWidth);
    tileRow->addWidget(edTileHeight);
    grid->addLayout(tileRow, row++, 1);
    edMapWidth = Spin(options, 1, 256, 20);
    edMapHeight = Spin(options, 1, 256, 15);
    grid->addWidget(new QLabel("Map W/H:", options), row, 0);
    auto* mapRow = new QHBoxLayout();
    mapRow->addWidget(edMapWidth);
    mapRow->addWidget(edMapHeight);
    grid->addLayout(mapRow, row++, 1);
    btnResizeMap = Button(options, "Resize Map", "Change the map size (width and height in tiles)");
    grid->addWidget(btnResizeMap, row++, 1);
    cbMapMode = new QComboBox(options);
    cbMapMode->addItems({"Tiles Only", "Tiles + Cell Values", "Cell Values Only"});
    grid->addWidget(new QLabel("Mode:", options), row, 0);
    grid->addWidget(cbMapMode, row++, 1);
    cbActiveLayer = new QComboBox(options);
    cbActiveLayer->addItems({"Tiles", "Cell Values"});
    grid->addWidget(new QLabel("Layer:", options), row, 0);
    grid->addWidget(cbActiveLayer, row++, 1);

    auto* values = new QGroupBox("Cell Values", options);
    values->setObjectName("gbCellValues");
    auto* vl = new QGridLayout(values);
    vl->addWidget(new QLabel("Defined Values:", values), 0, 0, 1, 2);
    lbCellValues = new QListWidget(values);
    vl->addWidget(lbCellValues, 1, 0, 1, 2);
    edCellValueID = Spin(values, 0, 255, 1);
    vl->addWidget(edCellValueID, 2, 0);
    edCellValueName = new QLineEdit("Wall", values);
    vl->addWidget(edCellValueName, 2, 1);
    shCellValueColor = new QToolButton(values);
    shCellValueColor->setFixedSize(24, 18);
    vl->addWidget(shCellValueColor, 3, 0);
    btnAddCellValue = Button(values, "Add/Edit");
    btnRemoveCellValue = Button(values, "Remove");
    auto* defButtons = new QHBoxLayout();
    defButtons->addWidget(btnAddCellValue);
    defButtons->addWidget(btnRemoveCellValue);
    vl->addLayout(defButtons, 3, 1);
    lblSelectedCellValue = new QLabel(values);
    vl->addWidget(lblSelectedCellValue, 4, 0, 1, 2);
    grid->addWidget(values, row++, 0, 1, 2);

    cbShowGrid = new QCheckBox("Show Map Grid", options);
    cbShowCellValues = new QCheckBox("Show Cell Values", options);
    cbShowPaletteGrid = new QCheckBox("Show Palette Grid", options);
    cbShowTileNumbers = new QCheckBox("Show Tile Numbers", options);
    cbSaveToData = new QCheckBox("Include map in build", options);
    for (QCheckBox* box : {cbShowGrid, cbShowCellValues, cbShowPaletteGrid, cbShowTileNumbers, cbSaveToData}) {
        grid->addWidget(box, row++, 0, 1, 2);
    }
    cbShowGrid->setChecked(true);
    cbShowCellValues->setChecked(true);
    cbShowPaletteGrid->setChecked(true);
    cbSaveToData->setChecked(true);
    shBackgroundColor = new QToolButton(options);
    shBackgroundColor->setFixedSize(24, 18);
    shBackgroundColor->setToolTip("Background colour of the tiles to extract. Pure black (#000000) in a tileset is "
                                  "transparent in the game, and is drawn so here");
    grid->addWidget(new QLabel("Extract background:", options), row, 0);
    grid->addWidget(shBackgroundColor, row++, 1);
    grid->setRowStretch(row, 1);
    SetSwatch(shBackgroundColor, extractionColor);
    // Widget 1 is the map, which takes the extra width when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 600, 300});
    outer->addWidget(splitter, 1);

    auto* status = new QHBoxLayout();
    lblStatus = new QLabel(this);
    lblTileInfo = new QLabel(this);
    status->addWidget(lblStatus, 1);
    status->addWidget(lblTileInfo);
    outer->addLayout(status);

    // activated comes only from a choice by the user, so RefreshTilesetList can set the current
    // item without loading the picture again.
    connect(cbTilesetSelect, &QComboBox::activated, this, [this](int i) {
        if (i >= 0) LoadTileset(cbTilesetSelect->itemData(i).toInt());
    });
    connect(edTileWidth, &QSpinBox::valueChanged, this, [this] { tileSizeChanged(); });
    connect(edTileHeight, &QSpinBox::valueChanged, this, [this] { tileSizeChanged(); });
    // The map size waits for the end of typing, unlike the tile size. Typing 12 over 20 passes
    // through 1, and acting on that would cut the map to a single column.
    connect(edMapWidth, &QSpinBox::editingFinished, this, [this] { applyMapSizeFields(); });
    connect(edMapHeight, &QSpinBox::editingFinished, this, [this] { applyMapSizeFields(); });
    connect(btnResizeMap, &QToolButton::clicked, this, &TFormTilemapEditor::btnResizeMapClick);
    connect(cbMapMode, &QComboBox::activated, this, [this](int i) { SetMapMode(i); });
    // The layer decides what the tools paint; it is not marked as a change to the map.
    connect(cbActiveLayer, &QComboBox::activated, this, [this](int i) {
        doc.activeLayer = i;
        UpdateStatus();
    });
    connect(lbCellValues, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        pickDefinition(lbCellValues->row(item));
    });
    connect(edCellValueID, &QSpinBox::valueChanged, this, [this](int id) {
        if (!updating) showDefinitionOfId(id);
    });
    // The colour chosen goes to the swatch only. The document takes it when Add/Edit is pressed.
    connect(shCellValueColor, &QToolButton::clicked, this, [this] {
        QColor c = toQColor(swatchColor);
        if (uPrompts::GetColor("Color", c)) showCellValueColor(RgbToTColor(c.rgb()));
    });
    connect(btnAddCellValue, &QToolButton::clicked, this, &TFormTilemapEditor::btnAddCellValueClick);
    connect(btnRemoveCellValue, &QToolButton::clicked, this, &TFormTilemapEditor::btnRemoveCellValueClick);
    for (QCheckBox* box : {cbShowGrid, cbShowCellValues, cbShowTileNumbers}) {
        connect(box, &QCheckBox::clicked, pbMap, [this] { pbMap->update(); });
    }
    connect(cbShowPaletteGrid, &QCheckBox::clicked, pbPalette, [this] { pbPalette->update(); });
    connect(cbSaveToData, &QCheckBox::clicked, this, [this](bool on) {
        if (updating) return;
        doc.saveToData = on;
        SetModified(true);
    });
    connect(shBackgroundColor, &QToolButton::clicked, this, &TFormTilemapEditor::startColorPick);
    // Lets eventFilter see the viewport's size change, which an empty palette has to follow.
    sbPalette->viewport()->installEventFilter(this);
}

// Watches two objects: the palette's viewport, from buildControls, and the dock that holds the
// window, from showEvent. Returning true stops the dock's close event before the dock sees it,
// while a resize is only noted and passed on.
bool TFormTilemapEditor::eventFilter(QObject* watched, QEvent* event) {
    // Closing the dock asks first; a refusal keeps it open.
    if (event->type() == QEvent::Close && watched && watched == HoldingDock(this) && !QuerySaveMap()) {
        event->ignore();
        return true;
    }
    if (watched == sbPalette->viewport() && event->type() == QEvent::Resize) resizeViews();
    return QWidget::eventFilter(watched, event);
}

// The dock is looked up at each show, since the window may have been put into another one.
// Installing the filter again on the same dock is no second filter, as Qt keeps an object once in
// that list. The project may have changed while the window was hidden, so the tileset list is read
// again.
void TFormTilemapEditor::showEvent(QShowEvent* event) {
    // The dock that holds the window asks before it closes.
    if (QDockWidget* dock = HoldingDock(this)) dock->installEventFilter(this);
    RefreshTilesetList();
    refreshDefinitions();
    refreshPaintingLabel();
    UpdateStatus();
    QWidget::showEvent(event);
}

// This covers the window closed on its own; a close of the dock is asked about in eventFilter.
void TFormTilemapEditor::closeEvent(QCloseEvent* event) {
    if (!QuerySaveMap()) return event->ignore();
    QWidget::closeEvent(event);
}

// The keys that reach the window unclaimed (the shortcuts take them first
// while the window is active).
void TFormTilemapEditor::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (ctrl && event->key() == Qt::Key_Z && !shift) return Undo();
    if (ctrl && (event->key() == Qt::Key_Y || (event->key() == Qt::Key_Z && shift))) return Redo();
    QWidget::keyPressEvent(event);
}

// Cells have a whole number of pixels: 16 at zoom 1.2 gives 19. Painting, hit tests and the size
// of the view all use these two results. Multiplying by the zoom elsewhere would drift away from
// the drawn cells, by 4 pixels after 20 columns here.
int TFormTilemapEditor::CellWidth() const { return int(std::nearbyint(doc.tileWidth * zoom)); }
int TFormTilemapEditor::CellHeight() const { return int(std::nearbyint(doc.tileHeight * zoom)); }

// Setting the flag is refused while the controls are being filled, but clearing it always works.
// Code that replaces the map and wants it marked must therefore reset updating before it calls
// this.
void TFormTilemapEditor::SetModified(bool flag) {
    if (flag && updating) return;
    doc.modified = flag;
    restyleSave();
    UpdateStatus();
}

void TFormTilemapEditor::restyleSave() {
    const QString caption = doc.modified ? QString::fromUtf8("Save \u25CF") : QString("Save");
    if (btSave->text() != caption) btSave->setText(caption);
    btSave->setToolTip(doc.modified ? "Save map - unsaved changes" : "Save map - no changes");
}

// Overwrites whatever the status row says, and SetModified calls it. A message of one's own has to
// be written after both, as afterRestore and btExtractTilesClick do.
void TFormTilemapEditor::UpdateStatus() {
    const bool tiles = doc.activeLayer == TTileMapDoc::lyTiles;
    QString text = QString(tiles ? "Tool: %1 | Layer: %2 | Selected tile: %3" : "Tool: %1 | Layer: %2 | Cell value: %3")
                       .arg(ToolNames[tool], tiles ? "Tiles" : "Cell Values")
                       .arg(tiles ? doc.selectedTile : int(doc.paintingValue));
    if (doc.modified) text += " *";
    lblStatus->setText(text);
}

void TFormTilemapEditor::SetTool(int newTool) {
    tool = std::clamp(newTool, 0, 4);
    QToolButton* tools[] = {btToolBrush, btToolEraser, btToolBucket, btToolRect, btToolLine};
    for (int i = 0; i < 5; ++i) uIDETheme::StyleButton(tools[i], 5, i == tool);
    // A change of tool during a drag drops the shape. Otherwise the release would apply the start
    // and end cells with the new tool's shape.
    shapeDrag = false;
    UpdateStatus();
}

// Limits the zoom to 25% up to 400%, so the callers can multiply or divide without looking at the
// ends. The view is resized before the repaint because its size follows from the new cell size.
void TFormTilemapEditor::SetZoom(double z) {
    zoom = std::clamp(z, 0.25, 4.0);
    lblZoom->setText(QString::number(zoom * 100, 'f', 0) + "%");
    resizeViews();
    redraw();
}

void TFormTilemapEditor::SetPaletteZoom(double z) {
    paletteZoom = std::clamp(z, 0.25, 4.0);
    resizeViews();
    pbPalette->update();
}

// Has to follow each change of map size, tile size, zoom or tileset, as the scroll areas take
// their range from the size of the views. The extra pixel holds the last grid line: 20 columns of
// 16 pixels give a width of 321.
void TFormTilemapEditor::resizeViews() {
    const std::int64_t w = std::int64_t(doc.mapWidth) * std::max(0, CellWidth()) + 1;
    const std::int64_t h = std::int64_t(doc.mapHeight) * std::max(0, CellHeight()) + 1;
    // The products are made in 64 bits and cut to the largest size Qt allows a widget.
    pbMap->resize(int(std::min<std::int64_t>(w, QWIDGETSIZE_MAX)), int(std::min<std::int64_t>(h, QWIDGETSIZE_MAX)));
    if (!doc.Tileset().isNull() && doc.TilesetColumns() >= 1) {
        pbPalette->resize(int(std::nearbyint(doc.Tileset().width() * paletteZoom)) + 1,
                          int(std::nearbyint(doc.Tileset().height() * paletteZoom)) + 1);
    } else {
        // Without a tileset the palette fills its viewport, so the background is painted
        // everywhere in it.
        pbPalette->resize(sbPalette->viewport()->size());
    }
}

void TFormTilemapEditor::redraw() {
    pbMap->update();
    pbPalette->update();
}

void TFormTilemapEditor::updateUndoButtons() {
    btUndo->setEnabled(doc.UndoCount() > 0);
    btRedo->setEnabled(doc.RedoCount() > 0);
}

// Must run before the change it is meant to take back. While updating is set, no step is stored.
void TFormTilemapEditor::PushUndo() {
    if (updating) return;
    doc.PushUndo();
    updateUndoButtons();
}

void TFormTilemapEditor::Undo() {
    if (doc.Undo()) afterRestore(QString("Undo (%1 left, %2 redo)").arg(doc.UndoCount()).arg(doc.RedoCount()));
}

void TFormTilemapEditor::Redo() {
    if (doc.Redo()) afterRestore(QString("Redo (%1 left, %2 undo)").arg(doc.RedoCount()).arg(doc.UndoCount()));
}

// A restored step may have another map size or mode, so the controls and the size of the views are
// renewed as well as the picture. The map counts as modified even when the step leads back to the
// saved state. The text comes last, because SetModified writes its own status.
void TFormTilemapEditor::afterRestore(const QString& status) {
    fillControlsFromMap();
    updateUndoButtons();
    resizeViews();
    redraw();
    SetModified(true);
    lblStatus->setText(status);
}

void TFormTilemapEditor::ClearHistory() {
    doc.ClearHistory();
    updateUndoButtons();
}

// Setting a spin box sends its signal, and updating keeps the handlers from taking that for an
// edit. The former value is put back, and not simply false, because OpenMap, SetupMap and the
// constructor call this with updating already set and need it to stay so.
void TFormTilemapEditor::fillControlsFromMap() {
    const bool was = updating;
    updating = true;
    edTileWidth->setValue(doc.tileWidth);
    edTileHeight->setValue(doc.tileHeight);
    edMapWidth->setValue(doc.mapWidth);
    edMapHeight->setValue(doc.mapHeight);
    cbSaveToData->setChecked(doc.saveToData);
    cbMapMode->setCurrentIndex(doc.mode);
    // Runs with updating still set, so the call of SetModified inside it does nothing.
    cbMapModeChange();
    updating = was;
}

// Brings the document and the controls in line with the mode box. The layer can be chosen freely
// only when the map has both tiles and values.
void TFormTilemapEditor::cbMapModeChange() {
    // An empty choice, index -1, becomes mode 0.
    doc.mode = std::clamp(cbMapMode->currentIndex(), 0, 2);
    cbActiveLayer->setEnabled(doc.mode == TTileMapDoc::mdTilesCellValues);
    cbShowCellValues->setEnabled(doc.mode != TTileMapDoc::mdTiles);
    findChild<QGroupBox*>("gbCellValues")->setEnabled(doc.mode != TTileMapDoc::mdTiles);
    // The document settles the active layer for the mode first; the box then shows the result.
    doc.ApplyModeLayer();
    cbActiveLayer->setCurrentIndex(doc.activeLayer);
    SetModified(true);
    redraw();
}

// Both the mode box and outside callers come through here. A mode out of range, or one the
// document turns down, changes nothing. updating is put back before cbMapModeChange, so that this
// time the map is marked modified.
void TFormTilemapEditor::SetMapMode(std::int32_t mode) {
    if (mode < 0 || mode > 2 || !doc.SetMapMode(mode)) return;
    const bool was = updating;
    updating = true;
    cbMapMode->setCurrentIndex(mode);
    updating = was;
    cbMapModeChange();
    updateUndoButtons();
}

void TFormTilemapEditor::tileSizeChanged() {
    if (updating) return;
    doc.tileWidth = edTileWidth->value();
    doc.tileHeight = edTileHeight->value();
    // The number of columns and rows depends on the tile size, and resizeViews asks for the
    // columns, so the count comes first. The tiles in the map keep their numbers.
    doc.RecountTileset();
    resizeViews();
    SetModified(true);
    redraw();
}

void TFormTilemapEditor::btnResizeMapClick() { applyMapSizeFields(); }

// Called at the end of editing in either field and by the button. Ending an edit by clicking the
// button can bring two calls, and the second finds the size already applied and stops. A field
// also ends its editing when it loses the focus as the window is hidden, where no question should
// appear.
void TFormTilemapEditor::applyMapSizeFields() {
    // A new map not saved yet is resized as a saved one is.
    if (updating || !isVisible()) return;
    const int w = edMapWidth->value(), h = edMapHeight->value();
    if (w == doc.mapWidth && h == doc.mapHeight) return;
    // Only a loss is asked about: going from 20x15 to 10x15 asks if something is painted in
    // columns 10 to 19, while growing the map or cutting off empty cells goes through at once.
    if (doc.HasContentOutside(w, h)) {
        const QString text = QString("The map goes from %1x%2 to %3x%4 tiles, and what is painted outside is deleted "
                                     "(Undo brings it back). Resize it?")
                                 .arg(doc.mapWidth)
                                 .arg(doc.mapHeight)
                                 .arg(w)
                                 .arg(h);
        if (!uPrompts::Confirm("Resize Map", text)) {
            // After a refusal the fields show the map's real size again, so the next end of
            // editing does not repeat the question.
            fillControlsFromMap();
            return;
        }
    }
    ResizeMapTo(w, h);
}

// Resizes without asking. A caller who wants to warn about lost cells has to call
// HasContentOutside first, as applyMapSizeFields does.
void TFormTilemapEditor::ResizeMapTo(std::int32_t width, std::int32_t height) {
    if (!doc.ResizeMap(width, height)) return;
    fillControlsFromMap();
    updateUndoButtons();
    resizeViews();
    SetModified(true);
    redraw();
}

void TFormTilemapEditor::SetTileSize(std::int32_t width, std::int32_t height) {
    // The same size is no edit, so it does not mark the map.
    if ((width == doc.tileWidth && height == doc.tileHeight) || !TileSizeInRange(width, height)) return;
    doc.tileWidth = width;
    doc.tileHeight = height;
    // Filling the fields keeps tileSizeChanged quiet, so the recount and the repaint have to be
    // done here.
    fillControlsFromMap();
    doc.RecountTileset();
    resizeViews();
    SetModified(true);
    redraw();
}

// Value definitions.

void TFormTilemapEditor::refreshDefinitions() {
    const bool was = updating;
    updating = true;
    lbCellValues->clear();
    // The rows have the order of valueDefinitions, and pickDefinition and the Remove button use
    // the row directly as its index. Sorting the list on screen would break both.
    for (const auto& d : doc.valueDefinitions) lbCellValues->addItem(QString("%1: %2").arg(d.id).arg(d.name));
    // A value that is painted with but has no definition gives -1, which leaves no row selected.
    const int i = doc.IndexOfValueDefinition(doc.paintingValue);
    lbCellValues->setCurrentRow(i);
    updating = was;
}

void TFormTilemapEditor::refreshPaintingLabel() {
    lblSelectedCellValue->setText(QString("Painting: %1 (%2)").arg(doc.paintingValue).arg(doc.ValueName(doc.paintingValue)));
    showCellValueColor(doc.valueColors[doc.paintingValue]);
}

void TFormTilemapEditor::showCellValueColor(std::uint32_t colour) {
    swatchColor = colour;
    SetSwatch(shCellValueColor, colour);
}

// Fills the name and the swatch for a number typed into the field, and does not change the value
// painted with. A number without a definition, say 7, is offered as "Value 7" with the colour the
// document holds for it.
void TFormTilemapEditor::showDefinitionOfId(int id) {
    const int i = doc.IndexOfValueDefinition(id);
    edCellValueName->setText(i >= 0 ? doc.valueDefinitions[i].name : QString("Value %1").arg(id));
    showCellValueColor(i >= 0 ? doc.valueDefinitions[i].color : doc.valueColors[std::uint8_t(id)]);
}

void TFormTilemapEditor::pickDefinition(int row) {
    if (row < 0 || row >= int(doc.valueDefinitions.size())) return;
    const TCellValueDef& d = doc.valueDefinitions[row];
    doc.paintingValue = d.id;
    // Setting the number would otherwise run showDefinitionOfId, which is meant for numbers typed
    // by the user.
    const bool was = updating;
    updating = true;
    edCellValueID->setValue(d.id);
    updating = was;
    edCellValueName->setText(d.name);
    refreshPaintingLabel();
    // refreshPaintingLabel has just put the entry of valueColors into the swatch; the definition's
    // own colour takes its place.
    showCellValueColor(d.color);
    UpdateStatus();
}

void TFormTilemapEditor::btnAddCellValueClick() {
    // The field's range is 0 to 255, so the cast loses nothing.
    const bool added = doc.AddOrEditValueDefinition(std::uint8_t(edCellValueID->value()), edCellValueName->text(),
                                                    swatchColor);
    refreshDefinitions();
    SetModified(true);
    if (added) refreshPaintingLabel();
    redraw();
}

void TFormTilemapEditor::btnRemoveCellValueClick() {
    const int row = lbCellValues->currentRow();
    if (row < 0 || row >= int(doc.valueDefinitions.size())) return;
    // Value 0 stands for an empty cell, so its definition has to stay.
    if (doc.valueDefinitions[row].id == 0) {
        showInfo("Cannot remove the Empty (0) value definition.");
        return;
    }
    // Only the definition goes: the cells that hold the value keep their number, and no undo step
    // is stored.
    doc.valueDefinitions.erase(doc.valueDefinitions.begin() + row);
    refreshDefinitions();
    if (!doc.valueDefinitions.empty()) {
        // Selecting a row from code sends no itemClicked, so pickDefinition is called as well. It
        // also moves painting on to a value that is still defined.
        lbCellValues->setCurrentRow(0);
        pickDefinition(0);
    }
    SetModified(true);
}

// The map view's tools.

bool TFormTilemapEditor::cellAt(QPoint p, TCell& cell) const {
    const int cw = CellWidth(), ch = CellHeight();
    // Negative positions are refused before the division, because it rounds towards zero: -5 / 16
    // is 0 and would pass for the first column. They do occur, when a drag leaves the view to the
    // left or upwards.
    if (cw < 1 || ch < 1 || p.x() < 0 || p.y() < 0) return false;
    cell = {p.x() / cw, p.y() / ch};
    return doc.Inside(cell.x, cell.y);
}

// One step of a stroke. The right button erases whatever the tool is; Rect and Line do nothing
// with the left button, as their cells are applied on release. The map is marked and repainted
// only if the document reports a change, so painting a cell with what it already holds costs
// nothing.
void TFormTilemapEditor::applyToolAt(TCell cell, Qt::MouseButton mouse) {
    bool changed = false;
    if (mouse == Qt::RightButton) {
        changed = doc.EraseCell(cell.x, cell.y);
    } else if (mouse == Qt::LeftButton) {
        if (tool == TTileMapDoc::tlBrush) changed = doc.PaintCell(cell.x, cell.y);
        if (tool == TTileMapDoc::tlEraser) changed = doc.EraseCell(cell.x, cell.y);
        if (tool == TTileMapDoc::tlBucket) changed = doc.BucketFill(cell.x, cell.y);
    }
    if (!changed) return;
    SetModified(true);
    pbMap->update();
}

void TFormTilemapEditor::mapMouseDown(QMouseEvent* e) {
    TCell c;
    if (!cellAt(e->position().toPoint(), c)) return;
    const Qt::MouseButton b = e->button();
    const bool paintButton = b == Qt::LeftButton || b == Qt::RightButton;
    // One step for the whole stroke, taken before its first cell changes. The moves that follow
    // store none, so a single undo takes back the stroke.
    if (paintButton) PushUndo();
    stroke = true;
    lastCell = c;
    if (paintButton && (tool == TTileMapDoc::tlRect || tool == TTileMapDoc::tlLine)) {
        shapeDrag = true;
        // The button is remembered from the press, since the release does not look at which one
        // was let go.
        shapeErase = b == Qt::RightButton;
        // Start and end are the same at first, so a click without a drag gives a shape of one
        // cell.
        shapeStart = shapeEnd = c;
        pbMap->update();
        return;
    }
    applyToolAt(c, b);
}

void TFormTilemapEditor::mapMouseMove(QMouseEvent* e) {
    TCell c;
    // Outside the map nothing is updated, so a shape keeps the last cell inside it as its end.
    if (!cellAt(e->position().toPoint(), c)) return;
    lblTileInfo->setText(QString("Tile: %1, %2").arg(c.x).arg(c.y));
    if (shapeDrag) {
        if (!(c == shapeEnd)) {
            shapeEnd = c;
            pbMap->update();
        }
        return;
    }
    // Several moves usually fall in the same cell; only entering another one paints.
    if (!stroke || c == lastCell) return;
    lastCell = c;
    if (e->buttons() & Qt::LeftButton) {
        // The bucket is left out: it fills once at the press, and dragging on would flood each
        // area the pointer crosses.
        if (tool == TTileMapDoc::tlBrush || tool == TTileMapDoc::tlEraser) applyToolAt(c, Qt::LeftButton);
    } else if (e->buttons() & Qt::RightButton) {
        applyToolAt(c, Qt::RightButton);
    }
}

void TFormTilemapEditor::mapMouseUp(QMouseEvent*) {
    stroke = false;
    if (!shapeDrag) return;
    // Cleared before the repaint, so the outline is gone when the finished cells are drawn.
    shapeDrag = false;
    // The end is the last cell seen by mapMouseMove, and not the place of the release, which may
    // lie outside the map.
    const auto cells = tool == TTileMapDoc::tlRect ? TTileMapDoc::RectCells(shapeStart, shapeEnd)
                                                   : TTileMapDoc::LineCells(shapeStart, shapeEnd);
    if (doc.ApplyShape(cells, shapeErase)) SetModified(true);
    pbMap->update();
}

void TFormTilemapEditor::paletteMouseDown(QMouseEvent* e) {
    const QPointF p = e->position();
    // During a colour pick a click selects no tile. The left button takes the pixel under it, or
    // nothing beside the picture, and the right button cancels; both end the pick.
    if (colorPick) {
        if (e->button() == Qt::LeftButton) {
            // From widget to tileset pixels: at zoom 2 a click at 50 reads pixel 25. The colour
            // comes from the tileset itself and not from the keyed copy, so black can be picked
            // too.
            const int x = int(p.x() / paletteZoom), y = int(p.y() / paletteZoom);
            if (doc.Tileset().rect().contains(x, y)) SetExtractionColor(RgbToTColor(doc.Tileset().pixel(x, y)));
        }
        if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) endColorPick();
        return;
    }
    if (e->button() != Qt::LeftButton || doc.tileWidth < 1 || doc.tileHeight < 1) return;
    // With 16x16 tiles at zoom 2 and 5 columns, a click at 70, 40 is column 2, row 1, which makes
    // tile 7. Clicks on the strips beside the whole tiles fail the next test and leave the
    // selection alone.
    const int col = int(p.x() / (doc.tileWidth * paletteZoom)), row = int(p.y() / (doc.tileHeight * paletteZoom));
    if (col < 0 || row < 0 || col >= doc.TilesetColumns() || row >= doc.TilesetRows()) return;
    doc.selectedTile = col + row * doc.TilesetColumns();
    pbPalette->update();
    UpdateStatus();
}

void TFormTilemapEditor::SetExtractionColor(std::uint32_t colour) {
    // Only the three colour bytes are kept, so that alpha plays no part in the comparison with the
    // background.
    extractionColor = colour & 0xFFFFFF;
    SetSwatch(shBackgroundColor, extractionColor);
    pbPalette->update();
}

void TFormTilemapEditor::startColorPick() {
    if (doc.Tileset().isNull()) {
        showInfo("First, you must load a tileset to select a color from the palette.");
        return;
    }
    colorPick = true;
    pbPalette->setCursor(Qt::CrossCursor);
    // This text stays until endColorPick calls UpdateStatus.
    lblStatus->setText("Click on the palette to select the tileset background color...");
}

void TFormTilemapEditor::endColorPick() {
    colorPick = false;
    pbPalette->unsetCursor();
    UpdateStatus();
}

// The map in the project.

TProjectNode* TFormTilemapEditor::CurrentNode() {
    // Only the node's ID is kept, never a pointer to it, so a node that has left the project
    // cannot be used by mistake. The callers have to expect null.
    return currentNodeId >= 0 && ProjectManager ? ProjectManager->FindNodeById(currentNodeId) : nullptr;
}

bool TFormTilemapEditor::IsMapOpen(TProjectNode* node) { return node && currentNodeId >= 0 && node->ID == currentNodeId; }

void TFormTilemapEditor::setCaption() {
    TProjectNode* node = CurrentNode();
    setWindowTitle(node ? QString(Caption) + " - " + node->Name : QString(Caption));
    if (QDockWidget* dock = HoldingDock(this)) dock->setWindowTitle(windowTitle());
}

void TFormTilemapEditor::OpenMap(TProjectNode* node) {
    if (!node || !QuerySaveMap()) return;
    bool read = false;
    QString reason;
    // Set before the read, since loading the tileset further down would mark the map as modified.
    // Each way out has to reset it.
    updating = true;
    // The read takes the file only when all of it is sound: a bad file
    // leaves the map that was open, with its node and file.
    if (!doc.LoadMapFile(node->FullPath, read, reason)) {
        updating = false;
        showError("Could not open the map \"" + node->Name + "\": " + reason);
        return;
    }
    currentNodeId = node->ID;
    fileName = node->FullPath;
    // The load can succeed without having read a map. The document then starts empty, at the size
    // it has now and with the default value definitions.
    if (!read) {
        doc.InitMap(doc.mapWidth, doc.mapHeight);
        doc.SetDefaultValueDefinitions();
    } else {
        // The tileset's ID is kept aside while the old picture is released and the new one loaded,
        // and is then written back even if the image could not be loaded. The map so keeps its
        // link to the image and a later save does not lose it. Releasing first makes sure that the
        // previous map's picture does not stay after a failed load.
        const std::int32_t id = doc.tilesetNodeID;
        doc.ReleaseTileset();
        if (id >= 1) LoadTileset(id);
        doc.tilesetNodeID = id;
    }
    fillControlsFromMap();
    RefreshTilesetList();
    refreshDefinitions();
    refreshPaintingLabel();
    updating = false;
    SetModified(false);
    // The stored steps belong to the map that was open before.
    ClearHistory();
    setCaption();
    resizeViews();
    redraw();
    if (QDockWidget* dock = HoldingDock(this)) {
        dock->show();
        dock->raise();
    }
    show();
    raise();
}

// Throws away what is open without asking; btCloseClick asks first. The document goes back to an
// empty 20x15 map with no file or node, the state of a new window, so it can be used at once when
// shown again.
void TFormTilemapEditor::CloseMap() {
    currentNodeId = -1;
    fileName.clear();
    doc.ReleaseTileset();
    doc.tilesetNodeID = -1;
    doc.InitMap(20, 15);
    doc.SetDefaultValueDefinitions();
    ClearHistory();
    updating = true;
    fillControlsFromMap();
    RefreshTilesetList();
    refreshDefinitions();
    refreshPaintingLabel();
    updating = false;
    SetModified(false);
    setCaption();
    resizeViews();
    redraw();
    if (QDockWidget* dock = HoldingDock(this)) {
        dock->hide();
    } else {
        hide();
    }
}

void TFormTilemapEditor::ReloadMap() {
    TProjectNode* node = CurrentNode();
    if (!node) return;
    // Clearing the flag first keeps OpenMap from asking about the changes, which the reload is
    // meant to discard.
    SetModified(false);
    OpenMap(node);
}

void TFormTilemapEditor::NodeRenamed(TProjectNode* node) {
    if (!node || node->ID != currentNodeId) return;
    // The next save has to go to the node's new path, and not create the old file again.
    fileName = node->FullPath;
    setCaption();
}

void TFormTilemapEditor::saveToFile() {
    // A failed save throws EIdeError, so the next line is reached only after the file has been
    // written and the map stays marked otherwise.
    doc.SaveMapFile(fileName);
    SetModified(false);
}

// True means that nothing stands in the way of going on, not that a file was written: a map that
// has no file yet is passed over. QuerySaveMap therefore sends such a map to SaveMapAs.
bool TFormTilemapEditor::SaveIfModified() {
    if (!doc.modified || fileName.isEmpty()) return true;
    try {
        saveToFile();
        return true;
    } catch (const EIdeError& e) {
        showError(e.Message);
        return false;
    }
}

// True lets the caller go on and discard the map; false, after Cancel or a save that failed, means
// it must stay open.
bool TFormTilemapEditor::QuerySaveMap() {
    // The question is still on screen when another close request comes in; that one is refused, so
    // there is never a second dialog.
    if (prompting) return false;
    if (!doc.modified) return true;
    prompting = true;
    const QString name = fileName.isEmpty() ? QString() : QFileInfo(fileName).fileName();
    const auto answer = uPrompts::AskYesNoCancel(
        "Save Changes", "The map \"" + name + "\" has unsaved changes. Do you want to save the changes?");
    bool result = false;
    if (answer == uPrompts::TAnswer::Yes) {
        result = fileName.isEmpty() ? SaveMapAs() : SaveIfModified();
    } else if (answer == uPrompts::TAnswer::No) {
        // The flag is cleared on No, so that a close passing through both the dock and the window
        // asks only once.
        SetModified(false);
        result = true;
    }
    prompting = false;
    return result;
}

void TFormTilemapEditor::btSaveClick() {
    if (fileName.isEmpty()) {
        SaveMapAs();
    } else {
        try {
            saveToFile();
        } catch (const EIdeError& e) {
            showError(e.Message);
        }
    }
}

void TFormTilemapEditor::btCloseClick() {
    if (QuerySaveMap()) CloseMap();
}

// Saves a map that has no file yet: asks for a name, writes the file into "Maps" and then adds its
// node to the project. The map takes over the node and the path only after both have worked. After
// any failure it is still a modified map without a file, and the result is false, which stops a
// close that was waiting for it.
bool TFormTilemapEditor::SaveMapAs() {
    TProjectNode* folder = ProjectManager && !ProjectManager->ProjectFolder.isEmpty()
                               ? ProjectManager->FindFolderByName("Maps")
                               : nullptr;
    if (!folder) {
        uDialogs::ShowMessage("Save Map", "There is no \"Maps\" folder to save the map in: open a project first.",
                              TMsgDlgType::mtError);
        return false;
    }
    QString name;
    if (!uPrompts::InputQuery("Save Map",
                              "This map has no file yet. Enter the map file name (it goes in \"Maps\"):", name)) {
        return false;
    }
    // The name is trimmed, checked and given its extension before it is compared with the folder,
    // so "level" is found to clash with an existing "level.map".
    name = name.trimmed();
    if (name.isEmpty() || !IsValidFileName(name)) {
        uDialogs::ShowMessage("Save Map", "Invalid file name.", TMsgDlgType::mtError);
        return false;
    }
    EnsureExtension(name, ".map");
    const QString path = ProjectManager->ResolveProjectPath(folder->FilePathRelative + "\\" + name);
    // A file on disk that the project does not list is no free name either.
    if (TProjectManager::FolderHasFile(name, folder) || path.isEmpty() || QFileInfo::exists(path)) {
        uDialogs::ShowMessage("Save Map",
                              "A file with that name already exists in the folder \"" + folder->Name + "\".",
                              TMsgDlgType::mtError);
        return false;
    }
    QDir().mkpath(QFileInfo(path).path());
    try {
        doc.SaveMapFile(path);
    } catch (const EIdeError& e) {
        showError(e.Message);
        return false;
    }
    TProjectNode* node = nullptr;
    // An exception and a null node are treated alike and lead to the same message.
    try {
        node = ProjectManager->AddTilemapFile(path, folder->ID);
    } catch (const EIdeError&) {
        node = nullptr;
    }
    if (!node) {
        uDialogs::ShowMessage("Save Map", "Could not create the tilemap node in the Project Manager.",
                              TMsgDlgType::mtError);
        return false;
    }
    currentNodeId = node->ID;
    fileName = path;
    SetModified(false);
    setCaption();
    return true;
}

// The tileset.

void TFormTilemapEditor::RefreshTilesetList() {
    QStringList names;
    QVariantList ids;
    if (ProjectManager) collectImageNodes(ProjectManager->RootNodes, names, ids);
    QStringList shown;
    QVariantList shownIds;
    for (int i = 0; i < cbTilesetSelect->count(); ++i) {
        shown << cbTilesetSelect->itemText(i);
        shownIds << cbTilesetSelect->itemData(i);
    }
    // The box is filled again only when its names or IDs no longer match the project, so a refresh
    // without changes does not disturb it.
    if (AssignItemsIfChanged(shown, names, &shownIds, &ids)) {
        cbTilesetSelect->clear();
        for (int i = 0; i < names.size(); ++i) cbTilesetSelect->addItem(names[i], ids[i]);
    }
    // An image that is not in the list gives -1, and the box then shows no choice at all.
    cbTilesetSelect->setCurrentIndex(doc.tilesetNodeID >= 1 ? cbTilesetSelect->findData(doc.tilesetNodeID) : -1);
}

// Leaves the present tileset as it was if the node is missing, is no image or cannot be read, and
// says nothing about it. SelectTileset has to look at the document afterwards to learn the
// outcome.
void TFormTilemapEditor::LoadTileset(std::int32_t nodeId) {
    if (nodeId < 1 || !ProjectManager) return;
    TProjectNode* node = ProjectManager->FindNodeById(nodeId);
    if (!node || node->NodeType != pntImage || node->FullPath.isEmpty() || !QFileInfo(node->FullPath).isFile()) return;
    QImageReader reader(node->FullPath);
    const QImage image = reader.read();
    if (image.isNull()) return;
    doc.SetTileset(image.convertToFormat(QImage::Format_ARGB32));
    doc.tilesetNodeID = nodeId;
    const int viewport = sbPalette->viewport()->width();
    // The palette opens at the largest whole zoom that fits the viewport, from 1 to 4. A viewport
    // 300 wide and an image 128 wide give 296 / 128 = 2; for a wider image the division gives 0,
    // which becomes 1. A viewport of 32 pixels or less, as before the layout is done, leaves the
    // zoom alone.
    if (image.width() > 0 && viewport > 32) paletteZoom = std::clamp((viewport - 4) / image.width(), 1, 4);
    resizeViews();
    doc.selectedTile = 0;
    SetModified(true);
    redraw();
}

bool TFormTilemapEditor::SelectTileset(std::int32_t nodeId) {
    LoadTileset(nodeId);
    RefreshTilesetList();
    return !doc.Tileset().isNull() && doc.tilesetNodeID == nodeId;
}

// Shows the error itself, so the callers only have to stop when the result is false.
bool TFormTilemapEditor::writePicture(const QImage& image, const QString& path) {
    try {
        if (pictureWriter()) {
            pictureWriter()(image, path);
        } else {
            uImageEditorFiles::WritePicture(image, path);
        }
        return true;
    } catch (const EIdeError& e) {
        showError(e.Message);
        return false;
    }
}

// Finds the tiles on a sheet with a plain background, packs them into a new image, adds that to
// the project and makes it the map's tileset. Each stage stops with a message when it fails, and
// nothing is written before the packed image is complete.
void TFormTilemapEditor::btExtractTilesClick() {
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) return showInfo("No project is loaded.");
    if (doc.Tileset().isNull()) return showInfo("First, load a tileset image.");
    if (doc.tileWidth < 1 || doc.tileHeight < 1) return showInfo("Tile size must be greater than zero.");
    const auto found = FindTiles(doc.Tileset(), extractionColor, doc.tileWidth, doc.tileHeight);
    if (found.empty()) {
        return showInfo(QString("No %1x%2 tiles were found using the selected background color.")
                            .arg(doc.tileWidth)
                            .arg(doc.tileHeight));
    }
    TProjectNode* source = ProjectManager->FindNodeById(doc.tilesetNodeID);
    // A tileset whose node is gone still has its picture in the document, so the extraction works
    // and only the file name falls back to "Tileset".
    const QString base = source ? QFileInfo(source->FileName).completeBaseName() : QString("Tileset");
    const QString folderPath = QDir(ProjectManager->ProjectFolder).filePath("Images");
    QDir().mkpath(folderPath);
    const QString path = NextExtractFileName(folderPath, base, doc.tileWidth, doc.tileHeight);
    QString reason;
    const QImage packed = ComposeTiles(doc.Tileset(), found, extractionColor, doc.tileWidth, doc.tileHeight, reason);
    if (packed.isNull()) return showError(reason);
    if (!writePicture(packed, path)) return;
    TProjectNode* images = findFolderNoCase(ProjectManager->RootNodes, "Images");
    TProjectNode* node = nullptr;
    try {
        // Without an "Images" folder in the project tree, -1 is passed as the parent.
        node = ProjectManager->AddImageFile(path, images ? images->ID : -1);
    } catch (const EIdeError& e) {
        return showError(e.Message);
    }
    if (!node) return showError("Error creating the image node in the project.");
    // The list is refreshed twice: the first time brings the new image into it, and the second,
    // after LoadTileset has changed the document's tileset ID, selects it.
    RefreshTilesetList();
    LoadTileset(node->ID);
    RefreshTilesetList();
    SetModified(true);
    lblStatus->setText(QString("Extracted %1 tiles of %2x%3 to %4")
                           .arg(found.size())
                           .arg(doc.tileWidth)
                           .arg(doc.tileHeight)
                           .arg(QFileInfo(path).fileName()));
}

// Exports the map as a picture wherever the user chooses. Unlike an extraction it adds no node to
// the project and leaves the open map as it is.
void TFormTilemapEditor::btGenerateTilesetClick() {
    if (doc.Tileset().isNull()) return showInfo("No tileset loaded.");
    QString reason;
    const QImage picture = RenderMapImage(doc, reason);
    if (picture.isNull()) return showError(reason);
    QString path;
    const QString folder = ProjectManager ? ProjectManager->ProjectFolder : QString();
    if (!uPrompts::GetSaveFileName("Save Generated Tileset", folder, "PNG Image (*.png)", "png", path)) return;
    if (!writePicture(picture, path)) return;
    showInfo("Tileset saved successfully in: " + path);
}

// The AI tools' calls.

TMapInfo TFormTilemapEditor::GetMapInfo() {
    return {doc.mapWidth, doc.mapHeight, doc.Tileset().isNull() ? 0 : doc.TileCount(), doc.mode};
}

TTileSettings TFormTilemapEditor::GetTileSettings() {
    // The ID is reported only together with a loaded picture. OpenMap can keep the ID of an image
    // it could not load, and the caller then gets -1.
    return {doc.tileWidth, doc.tileHeight, doc.Tileset().isNull() ? -1 : doc.tilesetNodeID};
}

int TFormTilemapEditor::SetCells(bool tileLayer, const std::vector<std::int32_t>& positions,
                                 const std::vector<std::int32_t>& values) {
    // The document does the whole batch and returns how many cells changed. PushUndo is not called
    // here; the buttons are only brought in line with the document's history.
    const int changed = doc.SetCells(tileLayer, positions, values);
    if (changed > 0) {
        updateUndoButtons();
        SetModified(true);
        pbMap->update();
    }
    return changed;
}

bool TFormTilemapEditor::SetupMap(std::int32_t width, std::int32_t height, std::int32_t tileW, std::int32_t tileH,
                                  std::int32_t mode) {
    // Covers the refilling of the controls below. A refused set-up has to reset it too, or later
    // edits would no longer be noticed.
    updating = true;
    if (!doc.SetupMap(width, height, tileW, tileH, mode)) {
        updating = false;
        return false;
    }
    fillControlsFromMap();
    RefreshTilesetList();
    refreshDefinitions();
    refreshPaintingLabel();
    resizeViews();
    updating = false;
    // The set-up cannot be undone, and nobody is asked here; a caller who wants to warn can use
    // LayerHasContent first.
    ClearHistory();
    // Only now, with updating reset, does the flag take effect.
    SetModified(true);
    redraw();
    return true;
}

bool TFormTilemapEditor::HasContentOutside(std::int32_t width, std::int32_t height) {
    return doc.HasContentOutside(width, height);
}
bool TFormTilemapEditor::LayerHasContent(bool tiles) { return doc.LayerHasContent(tiles); }
std::int64_t TFormTilemapEditor::CountTilesFrom() { return doc.CountTilesFrom(); }
