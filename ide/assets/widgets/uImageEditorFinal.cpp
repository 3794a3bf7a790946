/*
 * Runs a tabbed picture editor in which one toolbar and side panel serve whichever tab is in
 * front. A tab owns its document, and its page holds the canvas and the crop control that display
 * it. Edits go to the document, whose OnChange leads to documentChanged, which redraws the view
 * and reloads the panel through RefreshControls. While code fills the panel it sets `updating`, so
 * the handlers can tell its changes from the user's. Saving goes through SaveTab to
 * WriteImageFile, and SyncNode then copies the result to the project node. A tab's page has to be
 * deleted before its data, because the canvas points at the document.
 */
#include "assets/widgets/uImageEditorFinal.h"

#include "assets/uImageEditorFiles.h"
#include "assets/widgets/uAssetEditorControls.h"
#include "assets/widgets/uFormNewFinalImage.h"
#include "assets/widgets/uImageEditorFinalCanvas.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"
#include "shell/widgets/uIDEThemeWidgets.h"
#include "shell/widgets/uScreenFit.h"

#include <QDockWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

using namespace uAssetEditorControls;

namespace {
const char* const Caption = "Image Editor";
const char* const ImagesMissing = "Error: The default \"Images\" folder was not found in the project.";

void showError(const QString& text) { uDialogs::ShowMessage(Caption, text, TMsgDlgType::mtError); }
void showInfo(const QString& text) { uDialogs::ShowMessage(Caption, text, TMsgDlgType::mtInformation); }

// Both paths are made absolute first, so a relative and a full spelling of one file match. Case is
// ignored: "C:/Img/A.bmp" equals "c:/img/a.bmp".
bool samePath(const QString& a, const QString& b) {
    return QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

// Null means that pictures cannot be imported: no project manager, no open project, or no folder
// called "Images". The folder is looked up again on each call, so the answer follows the project
// that is open now.
TProjectNode* imagesFolder() {
    return ProjectManager && !ProjectManager->ProjectFolder.isEmpty() ? ProjectManager->FindFolderByName("Images")
                                                                      : nullptr;
}

// The new picture's node; an error box when it cannot be made.
TProjectNode* addImageNode(const QString& path, TProjectNode* folder) {
    TProjectNode* node = nullptr;
    // A refused file arrives as an EIdeError. Turning it into null leaves the callers one thing to
    // test, and the message box has been shown by the time they see it. The folder is dereferenced
    // here, so it must not be null.
    try {
        node = ProjectManager->AddImageFile(path, folder->ID);
    } catch (const EIdeError&) {
        node = nullptr;
    }
    if (!node) showError("Error creating the image node in the project.");
    return node;
}

// The Select tool's icon: white dashes along a rectangle on the list's key colour.
QIcon selectIcon() {
    const int w = 16, h = 16;
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(qRgb(255, 0, 255));
    // Dashes are two pixels long with two-pixel gaps. For a width of 16, x takes 3, 7 and 11, so
    // the last dash covers 11 and 12, and 12 is also the column (w - 4) of the right side.
    for (int x = 3; x < w - 3; x += 4) {
        for (int dx : {0, 1}) {
            img.setPixel(x + dx, 4, qRgb(255, 255, 255));
            img.setPixel(x + dx, h - 5, qRgb(255, 255, 255));
        }
    }
    for (int y = 4; y < h - 4; y += 4) {
        for (int dy : {0, 1}) {
            img.setPixel(3, y + dy, qRgb(255, 255, 255));
            img.setPixel(w - 4, y + dy, qRgb(255, 255, 255));
        }
    }
    QPixmap pm = QPixmap::fromImage(img);
    // Pixels of the magenta key colour become transparent, which leaves just the white dashes in
    // the icon.
    pm.setMask(pm.createMaskFromColor(QColor(255, 0, 255)));
    return QIcon(pm);
}
}  // namespace

// The crop area over the picture: one free-aspect rectangle in image pixels,
// moved by dragging inside, resized by its corners and edges.
class TCropAreaControl : public QWidget {
public:
    // Mouse tracking delivers move events with no button held as well, which is why mouseMoveEvent
    // begins by testing `dragging`.
    explicit TCropAreaControl(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }
    void SetBitmap(const QImage& image) {
        bitmap = image;
        update();
    }
    // Sets the rectangle without calling OnAreaChanged, so values typed into the crop boxes do not
    // come straight back to them. The rectangle is taken as given; setupCropControl is what limits
    // it to the picture.
    void SetArea(const QRectF& rect) {
        area = rect;
        update();
    }
    QRectF Area() const { return area; }
    // While false, mouse presses are ignored. setupCropControl turns it on in crop mode, and
    // leaving crop mode turns it off.
    bool Editing = false;
    // Called on a press that starts a drag and on the moves that follow, but not by SetArea. The
    // owning tab uses it to copy the area into its crop boxes.
    std::function<void()> OnAreaChanged;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x22, 0x1C, 0x1A));
        // The picture is drawn inside a two-pixel margin on each side, which is the extra 4 that
        // setupCropControl adds to the control's width and height.
        const QRect inner = rect().adjusted(border, border, -border, -border);
        if (!bitmap.isNull()) p.drawImage(inner, bitmap);
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        p.drawRect(inner.adjusted(0, 0, -1, -1));
        if (bitmap.isNull()) return;
        const QRectF a = toControl(area);
        p.fillRect(QRectF(inner).adjusted(0, 0, 0, 0), QColor(0, 0, 0, 0));
        p.setPen(QPen(Qt::white, 2));
        p.drawRect(a);
        p.setBrush(Qt::white);
        for (QPointF c : {a.topLeft(), a.topRight(), a.bottomLeft(), a.bottomRight()}) p.drawRect(QRectF(c - QPointF(3, 3), QSizeF(6, 6)));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (!Editing || bitmap.isNull() || e->button() != Qt::LeftButton) return;
        const QRectF a = toControl(area);
        const QPointF p = e->position();
        // The hit edges are collected as bits: 1 left, 2 right, 4 top, 8 bottom; two bits together
        // mean a corner. With the left edge at 100 and the top at 50, a press at (103, 48) is
        // within 5 of both and gives 1 | 4 = 5, the top-left corner.
        edges = 0;
        if (std::abs(p.x() - a.left()) <= 5) edges |= 1;
        if (std::abs(p.x() - a.right()) <= 5) edges |= 2;
        if (std::abs(p.y() - a.top()) <= 5) edges |= 4;
        if (std::abs(p.y() - a.bottom()) <= 5) edges |= 8;
        // An edge takes precedence over the inside, so a press just within the border resizes the
        // area and does not move it.
        moving = edges == 0 && a.contains(p);
        if (edges == 0 && !moving) {
            // A press outside starts a new area there.
            area = QRectF(toImage(p), QSizeF(1, 1));
            // The new one-pixel area is stretched by its right and bottom edges, so it grows from
            // the pressed point. Dragging up or left works too, because mouseMoveEvent normalizes
            // the result.
            edges = 2 | 8;
        }
        pressAt = toImage(p);
        // Moves are worked out from the area as it was at the press, not from the previous move.
        // Rounding therefore does not add up during a long drag, and going back to the start
        // restores the first rectangle.
        startArea = area;
        dragging = true;
        changed();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragging) return;
        const QPointF at = toImage(e->position());
        QRectF a = startArea;
        if (moving) {
            // The shift is rounded to whole image pixels, so the size is kept and the area steps
            // along the pixel grid. At a scale of 4, a drag of 9 screen pixels is 2.25 image
            // pixels and moves the area by 2.
            a.translate(std::round(at.x() - pressAt.x()), std::round(at.y() - pressAt.y()));
        } else {
            if (edges & 1) a.setLeft(std::round(at.x()));
            if (edges & 2) a.setRight(std::round(at.x()));
            if (edges & 4) a.setTop(std::round(at.y()));
            if (edges & 8) a.setBottom(std::round(at.y()));
        }
        // An edge dragged past its opposite gives a negative size. With the right edge at 20 and
        // the left dragged to 30 the width is -10; normalizing turns that into an area from 20 to
        // 30.
        area = a.normalized();
        changed();
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragging = false; }

private:
    // Shared by painting and by both coordinate conversions, so changing it also means changing
    // the 4 that setupCropControl adds.
    static constexpr int border = 2;
    // The scale comes from the control's real size and not from the document's zoom, so mouse
    // positions fit what is painted. Without a picture it is 1, which keeps toImage from dividing
    // by zero.
    double scaleX() const { return bitmap.isNull() ? 1 : double(width() - 2 * border) / bitmap.width(); }
    double scaleY() const { return bitmap.isNull() ? 1 : double(height() - 2 * border) / bitmap.height(); }
    // Image pixels to control pixels; toImage is the inverse. With a scale of 4, image x 10
    // becomes 2 + 40 = 42, and toImage turns 42 back into (42 - 2) / 4 = 10.
    QRectF toControl(const QRectF& r) const {
        return QRectF(border + r.left() * scaleX(), border + r.top() * scaleY(), r.width() * scaleX(), r.height() * scaleY());
    }
    QPointF toImage(QPointF p) const { return QPointF((p.x() - border) / scaleX(), (p.y() - border) / scaleY()); }
    void changed() {
        update();
        if (OnAreaChanged) OnAreaChanged();
    }
    QImage bitmap;
    // Both rectangles are in image pixels, so a change of zoom leaves them valid.
    QRectF area, startArea;
    QPointF pressAt;
    int edges = 0;
    bool moving = false, dragging = false;
};

// The colours most used in the picture, as 14-pixel squares 18 pixels apart.
class TPaletteStrip : public QWidget {
public:
    // The strip keeps no colours of its own: it reads the form's list when painting and hands
    // clicks back to the form. The form must therefore outlive it.
    explicit TPaletteStrip(TFormImageEditorFinal* form) : QWidget(form), f(form) {
        setFixedHeight(14);
        setCursor(Qt::PointingHandCursor);
        setToolTip("Colors in the image, most used first: click for the foreground color, right click for the "
                   "background color");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A reference to the form's own list. RefreshPaletteStrip replaces the list and then asks
        // for a repaint, so the squares and the list that a click indexes agree.
        const auto& colors = f->PaletteColors();
        for (std::size_t k = 0; k < colors.size(); ++k) {
            const QRect square(int(18 * k), 0, 14, 14);
            p.fillRect(square, QColor(TColorToRgb(colors[k])));
            p.setPen(QColor(60, 66, 80));
            p.drawRect(square.adjusted(0, 0, -1, -1));
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override { f->PaletteStripClick(int(e->position().x()), e->button()); }

private:
    TFormImageEditorFinal* f;
};

// The timers come first, because filling the controls starts paletteTimer. The event filter comes
// after buildControls, because eventFilter asks for the current tab and that needs PageControl1.
TFormImageEditorFinal::TFormImageEditorFinal(QWidget* parent) : QWidget(parent) {
    setObjectName("FormImageEditorFinal");
    setWindowTitle(Caption);
    fitTimer = new QTimer(this);
    fitTimer->setSingleShot(true);
    // resizeEvent restarts this timer, so dragging the window's border leads to one further
    // centring, 150 ms after the last size change.
    fitTimer->setInterval(150);
    connect(fitTimer, &QTimer::timeout, this, [this] {
        if (TImageEditorTabData* tab = CurrentTab()) RefreshView(tab, false, true, false);
    });
    paletteTimer = new QTimer(this);
    paletteTimer->setSingleShot(true);
    // RefreshControls restarts this timer, so a burst of edits has its colours gathered once, 200
    // ms after the last of them, and not after each brush step.
    paletteTimer->setInterval(200);
    connect(paletteTimer, &QTimer::timeout, this, &TFormImageEditorFinal::RefreshPaletteStrip);
    buildControls();
    // Filtering the whole application lets handleKey see a key before the focused child control
    // uses it. The destructor removes the filter again.
    qApp->installEventFilter(this);
    RefreshControls();
    // The service holder wants a shared pointer, but this widget's life is not governed by it. The
    // empty deleter keeps the last release from deleting the window; the destructor withdraws the
    // service instead.
    ProvideService<IImageEditorWindow>(std::shared_ptr<IImageEditorWindow>(this, [](IImageEditorWindow*) {}));
}

TFormImageEditorFinal::~TFormImageEditorFinal() {
    // Withdrawn only while this window is the one registered, so another window that has taken
    // over the service stays registered.
    if (&Service<IImageEditorWindow>() == this) ProvideService<IImageEditorWindow>(nullptr);
    qApp->removeEventFilter(this);
    // Pages (and their canvases) go before the documents they show.
    for (auto& tab : tabs) delete tab->TabSheet;
    tabs.clear();
}

// Builds the toolbar, the two-column side panel (`row` is the next free grid line) and the page
// area, then connects them. The handlers look up the current tab when they run, so nothing has to
// be reconnected when tabs open or close.
void TFormImageEditorFinal::buildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout();
    btnNew = Button(this, "New");
    btnResizeCanvas = Button(this, "Resize");
    btnRotateLeft = Button(this, QString::fromUtf8("\u21B6"), "Rotate -");
    btnRotateRight = Button(this, QString::fromUtf8("\u21B7"), "Rotate +");
    btnFlipHorizontal = Button(this, QString::fromUtf8("\u21D4"), "Flip H");
    btnFlipVertical = Button(this, QString::fromUtf8("\u21D5"), "Flip V");
    btnGrayscale = Button(this, "Gray", "Gray Scale");
    btnInvert = Button(this, "Inv", "Invert Colors");
    btnOpen = Button(this, "Open");
    btnSave = Button(this, "Save");
    btnSaveAs = Button(this, "Save As");
    btnCloseTab = Button(this, "Close");
    btnUndo = Button(this, QString::fromUtf8("\u21BA"), "Undo");
    btnRedo = Button(this, QString::fromUtf8("\u21BB"), "Redo");
    btnZoomOut = Button(this, "-");
    btnZoom100 = Button(this, "1:1", "Zoom 100%: one image pixel per screen pixel. The zoom in use is in the status bar");
    btnZoomIn = Button(this, "+");
    for (QToolButton* b : {btnNew, btnResizeCanvas, btnRotateLeft, btnRotateRight, btnFlipHorizontal, btnFlipVertical,
                           btnGrayscale, btnInvert, btnOpen, btnSave, btnSaveAs, btnCloseTab, btnUndo, btnRedo,
                           btnZoomOut, btnZoom100, btnZoomIn}) {
        bar->addWidget(b);
    }
    bar->addStretch();
    outer->addLayout(bar);
    uIDETheme::StyleButton(btnSave, 1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* panelTools = new QScrollArea(splitter);
    panelTools->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelTools->setWidgetResizable(true);
    auto* tools = new QWidget(panelTools);
    panelTools->setWidget(tools);
    auto* g = new QGridLayout(tools);
    int row = 0;
    g->addWidget(new QLabel("File / Status", tools), row++, 0, 1, 2);
    g->addWidget(new QLabel("File", tools), row, 0);
    EditFileName = new QLineEdit(tools);
    EditFileName->setReadOnly(true);
    g->addWidget(EditFileName, row++, 1);
    btnImport = Button(tools, "Import");
    btnCropArea = Button(tools, "Crop");
    btnCropArea->setCheckable(true);
    g->addWidget(btnImport, row, 0);
    g->addWidget(btnCropArea, row++, 1);
    g->addWidget(new QLabel("Crop", tools), row++, 0, 1, 2);
    EdLeft = Spin(tools, 0, 65535);
    EdTop = Spin(tools, 0, 65535);
    EdWidth = Spin(tools, 0, 65535);
    EdHeight = Spin(tools, 0, 65535);
    const char* cropLabels[] = {"Left", "Top", "Width", "Height"};
    QSpinBox* cropFields[] = {EdLeft, EdTop, EdWidth, EdHeight};
    for (int i = 0; i < 4; ++i) {
        g->addWidget(new QLabel(cropLabels[i], tools), row, 0);
        g->addWidget(cropFields[i], row++, 1);
        // valueChanged also fires when code sets a value; CropSettingsChanged ignores those calls
        // by testing `updating`.
        connect(cropFields[i], &QSpinBox::valueChanged, this, &TFormImageEditorFinal::CropSettingsChanged);
    }
    g->addWidget(new QLabel("Tools", tools), row++, 0, 1, 2);
    const char* toolNames[] = {"Pencil", "Eraser", "Line", "Rectangle", "Ellipse", "Fill", "Eyedropper", "Select"};
    for (int i = 0; i < 8; ++i) {
        toolButtons[i] = Button(tools, toolNames[i]);
        toolButtons[i]->setCheckable(true);
        toolButtons[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Eight tools in two columns: index 5, Fill, lands on line row + 2, column 1. The index is
        // also the tool number passed to SelectTool and on to the canvas, so the order of
        // toolNames matters.
        g->addWidget(toolButtons[i], row + i / 2, i % 2);
        connect(toolButtons[i], &QToolButton::clicked, this, [this, i] { SelectTool(i); });
    }
    toolButtons[7]->setIcon(selectIcon());
    toolButtons[7]->setToolTip("Select a rectangle and drag it to move it (the arrows nudge it one pixel). Ctrl+C "
                               "copies, Ctrl+X cuts, Ctrl+V pastes over the selection: drag the pasted part into place. "
                               "Ctrl+A selects all, Delete clears it, Esc or Enter drops it");
    row += 4;
    g->addWidget(new QLabel("Brush Size", tools), row, 0);
    spBrushSize = Spin(tools, 1, 64);
    g->addWidget(spBrushSize, row++, 1);
    chkShowGrid = new QCheckBox("Show Grid", tools);
    chkFilledShapes = new QCheckBox("Fill with background", tools);
    chkFilledShapes->setToolTip("Rectangles and ellipses are filled with the Background Color and outlined with the "
                                "Foreground Color (the right button swaps them)");
    g->addWidget(chkShowGrid, row, 0);
    g->addWidget(chkFilledShapes, row++, 1);
    TilesCheck = new QCheckBox("Tiles", tools);
    TilesCheck->setToolTip("A brighter line every so many pixels: the tile size of a tileset");
    TileSizeEdit = Spin(tools, 2, 256);
    TileSizeEdit->setValue(16);
    TileSizeEdit->setToolTip("Tile size in pixels");
    g->addWidget(TilesCheck, row, 0);
    g->addWidget(TileSizeEdit, row++, 1);
    g->addWidget(new QLabel("Foreground Color", tools), row, 0);
    g->addWidget(new QLabel("Background Color", tools), row++, 1);
    pnlForegroundColor = new QToolButton(tools);
    pnlBackgroundColor = new QToolButton(tools);
    for (QToolButton* panel : {pnlForegroundColor, pnlBackgroundColor}) panel->setFixedSize(60, 24);
    g->addWidget(pnlForegroundColor, row, 0);
    g->addWidget(pnlBackgroundColor, row++, 1);
    auto* keyNote = new QLabel("Pure black (#000000) is transparent in the game, and is shown so here.", tools);
    keyNote->setObjectName("lblBlackIsTransparent");
    keyNote->setWordWrap(true);
    keyNote->setStyleSheet("color: #9AA0AE;");
    g->addWidget(keyNote, row++, 0, 1, 2);
    PaletteStrip = new TPaletteStrip(this);
    // The strip is built with the form, because that is the object it asks for colours, and is
    // then moved into the scrolling panel where it is shown.
    PaletteStrip->setParent(tools);
    g->addWidget(PaletteStrip, row++, 0, 1, 2);
    g->addWidget(new QLabel("Output", tools), row++, 0, 1, 2);
    EdOutWidth = Spin(tools, 1, 65535);
    EdOutHeight = Spin(tools, 1, 65535);
    g->addWidget(new QLabel("Width", tools), row, 0);
    g->addWidget(EdOutWidth, row++, 1);
    g->addWidget(new QLabel("Height", tools), row, 0);
    g->addWidget(EdOutHeight, row++, 1);
    cbSaveToData = new QCheckBox("Include in Build", tools);
    g->addWidget(cbSaveToData, row++, 0, 1, 2);
    g->addWidget(new QLabel("Palette", tools), row++, 0, 1, 2);
    const char* paletteNames[] = {"Original", "256 Colors", "Unified"};
    for (int i = 0; i < 3; ++i) {
        paletteOptions[i] = new QRadioButton(paletteNames[i], tools);
        g->addWidget(paletteOptions[i], row++, 0, 1, 2);
        // `clicked` answers the user alone; setChecked in RefreshControls does not raise it.
        connect(paletteOptions[i], &QRadioButton::clicked, this, [this, i] {
            TImageEditorTabData* tab = CurrentTab();
            if (updating || !tab) return;
            // The tab counts palette choices from 1 and the button array from 0, so "256 Colors"
            // is index 1 here and option 2 in the tab. RefreshControls subtracts the 1 again.
            tab->PaletteOption = i + 1;
            SyncNode(tab);
        });
    }
    g->setRowStretch(row, 1);

    auto* client = new QWidget(splitter);
    auto* cl = new QVBoxLayout(client);
    cl->setContentsMargins(0, 0, 0, 0);
    pnBackgroundTab = new QWidget(client);
    auto* el = new QVBoxLayout(pnBackgroundTab);
    lblEmptyTitle = new QLabel("Image Editor", pnBackgroundTab);
    lblEmptyHint = new QLabel("Open an image or create a new canvas to start working in the image editor.", pnBackgroundTab);
    el->addStretch();
    el->addWidget(lblEmptyTitle, 0, Qt::AlignCenter);
    el->addWidget(lblEmptyHint, 0, Qt::AlignCenter);
    el->addStretch();
    PageControl1 = new QTabWidget(client);
    PageControl1->setMovable(true);
    // The placeholder and the tab widget share one place in the layout; showPageOrEmpty makes one
    // of the two visible.
    cl->addWidget(pnBackgroundTab, 1);
    cl->addWidget(PageControl1, 1);
    StatusBar1 = new QLabel(client);
    cl->addWidget(StatusBar1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({280, 700});
    outer->addWidget(splitter, 1);

    connect(btnNew, &QToolButton::clicked, this, &TFormImageEditorFinal::btnNewClick);
    connect(btnOpen, &QToolButton::clicked, this, &TFormImageEditorFinal::btnOpenClick);
    connect(btnSave, &QToolButton::clicked, this, [this] {
        if (TImageEditorTabData* tab = CurrentTab()) SaveTab(tab, false);
    });
    connect(btnSaveAs, &QToolButton::clicked, this, [this] {
        if (TImageEditorTabData* tab = CurrentTab()) SaveTab(tab, true);
    });
    connect(btnCloseTab, &QToolButton::clicked, this, &TFormImageEditorFinal::btnCloseTabClick);
    connect(btnImport, &QToolButton::clicked, this, &TFormImageEditorFinal::btnImportClick);
    connect(btnResizeCanvas, &QToolButton::clicked, this, &TFormImageEditorFinal::btnResizeCanvasClick);
    // Connects a button to an action on the current tab and skips the action when no tab is open,
    // so the actions below can use their tab without a null test.
    auto onDoc = [this](QToolButton* b, std::function<void(TImageEditorTabData*)> act) {
        connect(b, &QToolButton::clicked, this, [this, act] {
            if (TImageEditorTabData* tab = CurrentTab()) act(tab);
        });
    };
    onDoc(btnUndo, [this](TImageEditorTabData* t) { t->Document->Undo(); updateUndoRedo(); });
    onDoc(btnRedo, [this](TImageEditorTabData* t) { t->Document->Redo(); updateUndoRedo(); });
    onDoc(btnRotateLeft, [this](TImageEditorTabData* t) { t->Document->RotateLeft(); afterRotate(); });
    onDoc(btnRotateRight, [this](TImageEditorTabData* t) { t->Document->RotateRight(); afterRotate(); });
    onDoc(btnFlipHorizontal, [this](TImageEditorTabData* t) {
        t->Document->FlipHorizontal();
        // The crop control holds its own image, so it has to be given the flipped one. Passing
        // true also sets the crop area back to the whole picture, since the old area now covers
        // different content.
        if (t->CropMode) setupCropControl(t, true);
    });
    onDoc(btnFlipVertical, [this](TImageEditorTabData* t) {
        t->Document->FlipVertical();
        if (t->CropMode) setupCropControl(t, true);
    });
    onDoc(btnGrayscale, [](TImageEditorTabData* t) { t->Document->Grayscale(); });
    onDoc(btnInvert, [](TImageEditorTabData* t) { t->Document->Invert(); });
    // 1.25 and 0.8 are reciprocals, so zooming in and out once returns to the start: 2.0, 2.5,
    // 2.0.
    connect(btnZoomIn, &QToolButton::clicked, this, [this] { zoomBy(1.25); });
    connect(btnZoomOut, &QToolButton::clicked, this, [this] { zoomBy(0.8); });
    onDoc(btnZoom100, [](TImageEditorTabData* t) { t->Document->SetZoom(1.0); });
    onDoc(btnCropArea, [this](TImageEditorTabData* t) {
        // SetCropMode swaps the canvas and the crop control; RefreshControls is still needed to
        // disable the drawing tools, which do not work in crop mode.
        SetCropMode(t, !t->CropMode);
        RefreshControls();
    });
    connect(spBrushSize, &QSpinBox::valueChanged, this, [this](int v) {
        // Without the `updating` test, showing a tab's brush size in the box would be taken for a
        // user's choice and written back to the document.
        if (TImageEditorTabData* t = CurrentTab(); t && !updating) t->Document->SetBrushSize(v);
    });
    auto toggles = [this] {
        if (TImageEditorTabData* t = CurrentTab(); t && !updating) {
            t->Document->SetShowGrid(chkShowGrid->isChecked());
            t->Document->SetFilledShapes(chkFilledShapes->isChecked());
        }
    };
    connect(chkShowGrid, &QCheckBox::toggled, this, toggles);
    connect(chkFilledShapes, &QCheckBox::toggled, this, toggles);
    auto tileGrid = [this] {
        // A tile size of 0 stands for "no tile lines". The spin box keeps its number while the box
        // is unticked, so ticking it again brings the same size back.
        if (TImageEditorTabData* t = CurrentTab(); t && !updating)
            t->Document->SetTileSize(TilesCheck->isChecked() ? TileSizeEdit->value() : 0);
    };
    connect(TilesCheck, &QCheckBox::toggled, this, tileGrid);
    connect(TileSizeEdit, &QSpinBox::valueChanged, this, tileGrid);
    auto colourPanel = [this](bool foreground) {
        TImageEditorTabData* t = CurrentTab();
        if (!t) return;
        // The document keeps colours as TColor while Qt works with RGB, so the value is converted
        // on the way into the dialog and again on the way out. Cancel leaves the document
        // untouched.
        QColor c(TColorToRgb(foreground ? t->Document->ForegroundColor() : t->Document->BackgroundColor()));
        if (!uPrompts::GetColor("Color", c)) return;
        if (foreground) {
            t->Document->SetForegroundColor(RgbToTColor(c.rgb()));
        } else {
            t->Document->SetBackgroundColor(RgbToTColor(c.rgb()));
        }
        updateColorPanels();
    };
    connect(pnlForegroundColor, &QToolButton::clicked, this, [colourPanel] { colourPanel(true); });
    connect(pnlBackgroundColor, &QToolButton::clicked, this, [colourPanel] { colourPanel(false); });
    // Typing an output size does not scale the picture on screen; WriteImageFile applies the size
    // when the tab is saved. The document is marked as modified because the file to be written
    // would differ.
    auto output = [this] {
        TImageEditorTabData* t = CurrentTab();
        if (updating || !t) return;
        t->OutWidth = EdOutWidth->value();
        t->OutHeight = EdOutHeight->value();
        t->Document->SetModified(true);
        SyncNode(t);
        UpdateStatus();
    };
    connect(EdOutWidth, &QSpinBox::valueChanged, this, output);
    connect(EdOutHeight, &QSpinBox::valueChanged, this, output);
    connect(cbSaveToData, &QCheckBox::clicked, this, [this](bool on) {
        TImageEditorTabData* t = CurrentTab();
        if (updating || !t) return;
        // This goes to the project node, not into the picture, so the document is not marked as
        // modified. SyncNode saves the project when the value differs from the node's.
        t->SaveToData = on;
        SyncNode(t);
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        TImageEditorTabData* t = CurrentTab();
        // Null when the last page has gone; the code that removed it then refreshes the controls
        // itself.
        if (!t) return;
        // The chosen tool belongs to the window, but SelectTool tells only the canvas in front. A
        // canvas that was hidden at the time catches up here.
        t->Canvas->SetCurrentTool(currentTool);
        RefreshControls();
        // The first true asks for a fit, so switching tabs sets the zoom to show the whole picture
        // again.
        RefreshView(t, true, true, true);
    });
}

// Tabs.

TImageEditorTabData* TFormImageEditorFinal::tabOfPage(QWidget* page) const {
    // Pages can be dragged into another order, so a page's position says nothing about its place
    // in `tabs`. The page pointer is what links the two.
    for (const auto& t : tabs)
        if (t->TabSheet == page) return t.get();
    return nullptr;
}

// Null when no page is open. Callers have to test for that, as the buttons and timers can run with
// an empty window.
TImageEditorTabData* TFormImageEditorFinal::CurrentTab() const { return tabOfPage(PageControl1->currentWidget()); }

// Expects the ID of a real node. Pictures opened from outside the project have -1, so that value
// does not identify one tab.
TImageEditorTabData* TFormImageEditorFinal::FindTabByNodeID(std::int32_t id) const {
    for (const auto& t : tabs)
        if (t->NodeID == id) return t.get();
    return nullptr;
}

// Tabs with a blank path are passed over, so an unsaved picture does not match a file.
// OpenImageFile relies on this search to keep one file from being opened in two tabs.
TImageEditorTabData* TFormImageEditorFinal::FindTabByFile(const QString& path) const {
    for (const auto& t : tabs)
        if (!t->FilePath.trimmed().isEmpty() && samePath(t->FilePath, path)) return t.get();
    return nullptr;
}

// Takes the first name available: the file's name, then the name typed in the New dialog, then a
// number such as "Untitled 3".
QString TFormImageEditorFinal::TabDisplayName(const TImageEditorTabData* tab) const {
    if (!tab) return "Untitled";
    if (!tab->FilePath.trimmed().isEmpty()) return QFileInfo(tab->FilePath).fileName();
    if (!tab->Name.trimmed().isEmpty()) return tab->Name.trimmed();
    return QString("Untitled %1").arg(tab->TabID);
}

// Creates a complete tab with a small blank picture, brings it to the front and returns it. `tabs`
// owns the data while Qt's widget tree owns the page, so the returned pointer is good until the
// tab is removed.
TImageEditorTabData* TFormImageEditorFinal::NewTab() {
    auto data = std::make_unique<TImageEditorTabData>();
    TImageEditorTabData* tab = data.get();
    // The counter only goes up, so the number of a closed untitled tab is not given to a later one
    // in this window.
    tab->TabID = nextTabID++;
    tab->Document = std::make_unique<TImageEditorFinalDocument>();
    tab->TabSheet = new QWidget();
    auto* layout = new QVBoxLayout(tab->TabSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    tab->ScrollBox = new QScrollArea(tab->TabSheet);
    tab->ScrollBox->setFrameShape(QFrame::NoFrame);
    tab->ScrollBox->setStyleSheet("QScrollArea { background: #221C1A; }");
    tab->ScrollBox->viewport()->setStyleSheet("background: #221C1A;");
    layout->addWidget(tab->ScrollBox);
    auto* host = new QWidget();
    host->setStyleSheet("background: transparent;");
    tab->ScrollBox->setWidget(host);
    tab->ScrollBox->setWidgetResizable(false);
    tab->Canvas = new TImageEditorFinalCanvas(host);
    tab->Canvas->SetCurrentTool(currentTool);
    // The handlers keep a bare pointer to the tab. That holds because `tabs` stores unique_ptrs,
    // whose targets stay put when the vector grows, and because the page with its canvas is
    // deleted before the data.
    tab->Canvas->OnColorPicked = [this, tab](std::uint32_t colour, int target) {
        if (target == iectForeground) {
            tab->Document->SetForegroundColor(colour);
        } else {
            tab->Document->SetBackgroundColor(colour);
        }
        updateColorPanels();
    };
    tab->CropControl = new TCropAreaControl(host);
    tab->CropControl->hide();
    tab->CropControl->OnAreaChanged = [this, tab] {
        UpdateCropEdits(tab);
        if (tab == CurrentTab()) UpdateStatus();
    };
    tab->ScrollBox->viewport()->installEventFilter(this);
    tab->Document->OnChange = [this, tab] { documentChanged(tab); };
    // A starting picture gives the canvas and the fit calculation something to measure. The
    // callers load or create the wanted picture afterwards.
    tab->Document->NewImage(32, 32, 0xFFFFFF);
    tab->Canvas->SetDocument(tab->Document.get());
    // The data must be in `tabs` before addTab: adding the first page raises currentChanged, and
    // its handler finds the tab by searching `tabs` for the page.
    tabs.push_back(std::move(data));
    PageControl1->addTab(tab->TabSheet, QString());
    UpdateTabCaption(tab);
    PageControl1->setCurrentWidget(tab->TabSheet);
    tab->Canvas->FullRefresh();
    RefreshView(tab, true, true, true);
    showPageOrEmpty();
    return tab;
}

// Removes the tab without asking; btnCloseTabClick asks first. The pointer passed in is dead when
// this returns.
void TFormImageEditorFinal::removeTab(TImageEditorTabData* tab) {
    auto it = std::find_if(tabs.begin(), tabs.end(), [tab](const auto& t) { return t.get() == tab; });
    if (it == tabs.end()) return;
    // Deleting the page also takes it out of PageControl1 and destroys the canvas and crop
    // control. Erasing the data first would leave the canvas pointing at a freed document.
    delete tab->TabSheet;
    tabs.erase(it);
    showPageOrEmpty();
    RefreshControls();
}

void TFormImageEditorFinal::showPageOrEmpty() {
    const bool any = PageControl1->count() > 0;
    PageControl1->setVisible(any);
    pnBackgroundTab->setVisible(!any);
}

void TFormImageEditorFinal::UpdateTabCaption(TImageEditorTabData* tab) {
    const int index = PageControl1->indexOf(tab->TabSheet);
    // The index is -1 while NewTab has not yet added the page, and then there is no caption to
    // set. A leading "* " marks unsaved changes, as in "* hero.bmp".
    if (index >= 0) PageControl1->setTabText(index, (tab->Document->Modified() ? "* " : "") + TabDisplayName(tab));
}

void TFormImageEditorFinal::UpdateStatus() {
    TImageEditorTabData* tab = CurrentTab();
    if (!tab) {
        StatusBar1->setText("No image open");
        return;
    }
    const QImage& img = tab->Document->Image();
    // A linked node counts before a path: with a node the state is "Project", with a path alone
    // "Not in the project", and with neither "Not saved yet".
    const QString state = tab->NodeID >= 0 ? "Project" : !tab->FilePath.trimmed().isEmpty() ? "Not in the project" : "Not saved yet";
    StatusBar1->setText(QString("%1   %2 x %3 px   Zoom %4%   %5")
                            .arg(TabDisplayName(tab))
                            .arg(img.width())
                            .arg(img.height())
                            .arg(QString::number(tab->Document->Zoom() * 100, 'f', 0), state));
}

void TFormImageEditorFinal::documentChanged(TImageEditorTabData* tab) {
    const QImage& img = tab->Document->Image();
    // Output size and crop area refer to the picture's dimensions, so a new size replaces them. An
    // edit that keeps the size, such as a brush stroke, leaves an output size the user typed as it
    // is.
    if (img.width() != tab->LastWidth || img.height() != tab->LastHeight) {
        tab->LastWidth = img.width();
        tab->LastHeight = img.height();
        tab->OutWidth = img.width();
        tab->OutHeight = img.height();
        ResetCropRect(tab);
    }
    // No centring while WheelZoom is at work: it centres the view itself and then scrolls to keep
    // the pixel under the pointer.
    RefreshView(tab, false, !zooming, true);
    UpdateTabCaption(tab);
    if (tab == CurrentTab()) {
        updateUndoRedo();
        RefreshControls();
    }
}

// Loads the panel from the current tab, or empties it when there is none. It may be called from
// within handlers and as often as needed, because `updating` stops the boxes from writing their
// values back.
void TFormImageEditorFinal::RefreshControls() {
    paletteTimer->start();
    // The old value is put back at the end rather than false, so a nested call does not lift the
    // guard that an outer caller has set.
    const bool was = updating;
    updating = true;
    TImageEditorTabData* tab = CurrentTab();
    const bool has = tab != nullptr, crop = has && tab->CropMode;
    for (QWidget* w : std::initializer_list<QWidget*>{btnSave, btnSaveAs, btnCloseTab, btnCropArea, btnResizeCanvas,
                                                      btnRotateLeft, btnRotateRight, btnFlipHorizontal, btnFlipVertical,
                                                      btnGrayscale, btnInvert, btnZoomIn, btnZoomOut, btnZoom100,
                                                      EditFileName, EdOutWidth, EdOutHeight, cbSaveToData,
                                                      pnlForegroundColor, pnlBackgroundColor}) {
        w->setEnabled(has);
    }
    for (QRadioButton* r : paletteOptions) r->setEnabled(has);
    for (QToolButton* b : toolButtons) b->setEnabled(has && !crop);
    for (QWidget* w : std::initializer_list<QWidget*>{spBrushSize, chkShowGrid, chkFilledShapes}) w->setEnabled(has && !crop);
    TilesCheck->setEnabled(has && !crop && chkShowGrid->isChecked());
    TileSizeEdit->setEnabled(TilesCheck->isEnabled());
    btnImport->setEnabled(imagesFolder() != nullptr);
    btnUndo->setEnabled(false);
    btnRedo->setEnabled(false);
    updateUndoRedo();
    if (!has) {
        EditFileName->clear();
        btnImport->setText("Import");
        btnCropArea->setChecked(false);
        for (QSpinBox* s : {EdLeft, EdTop, EdWidth, EdHeight}) {
            s->setValue(0);
            s->setEnabled(false);
        }
        // The lower limit of 1 is dropped so the boxes can show 0 with no picture. The branch for
        // an open tab restores it, since an output side must be at least one pixel.
        EdOutWidth->setMinimum(0);
        EdOutHeight->setMinimum(0);
        EdOutWidth->setValue(0);
        EdOutHeight->setValue(0);
        cbSaveToData->setChecked(true);
        paletteOptions[0]->setChecked(true);
        SetSwatch(pnlForegroundColor, 0x000000);
        SetSwatch(pnlBackgroundColor, 0xFFFFFF);
        StatusBar1->setText("No image open");
    } else {
        TImageEditorFinalDocument& d = *tab->Document;
        spBrushSize->setValue(d.BrushSize());
        chkShowGrid->setChecked(d.ShowGrid());
        chkFilledShapes->setChecked(d.FilledShapes());
        TilesCheck->setChecked(d.TileSize() > 0);
        if (d.TileSize() > 0) TileSizeEdit->setValue(d.TileSize());
        // A node may have left the project while its tab is still open. FindNodeById then gives
        // null and the display name is shown instead.
        TProjectNode* node = tab->NodeID >= 0 && ProjectManager ? ProjectManager->FindNodeById(tab->NodeID) : nullptr;
        EditFileName->setText(node ? node->FileName : TabDisplayName(tab));
        btnImport->setText(tab->NodeID < 0 ? "Import to Project" : "Import");
        EdOutWidth->setMinimum(1);
        EdOutHeight->setMinimum(1);
        EdOutWidth->setValue(tab->OutWidth);
        EdOutHeight->setValue(tab->OutHeight);
        btnCropArea->setChecked(tab->CropMode);
        cbSaveToData->setChecked(tab->SaveToData);
        // Clamping keeps the index inside the three buttons whatever number the node held: 0
        // selects the first and 7 the third.
        paletteOptions[std::clamp(tab->PaletteOption, 1, 3) - 1]->setChecked(true);
        for (QSpinBox* s : {EdLeft, EdTop, EdWidth, EdHeight}) s->setEnabled(crop);
        tab->CropControl->setVisible(crop);
        tab->Canvas->setVisible(!crop);
        // This must come before UpdateCropEdits, which in crop mode reads the area back from the
        // crop control.
        if (crop) setupCropControl(tab, false);
        UpdateCropEdits(tab);
        updateColorPanels();
        UpdateStatus();
    }
    showPageOrEmpty();
    updating = was;
}

void TFormImageEditorFinal::updateUndoRedo() {
    TImageEditorTabData* tab = CurrentTab();
    btnUndo->setEnabled(tab && tab->Document->CanUndo());
    btnRedo->setEnabled(tab && tab->Document->CanRedo());
}

void TFormImageEditorFinal::updateColorPanels() {
    TImageEditorTabData* tab = CurrentTab();
    if (!tab) return;
    SetSwatch(pnlForegroundColor, tab->Document->ForegroundColor());
    SetSwatch(pnlBackgroundColor, tab->Document->BackgroundColor());
}

// The largest zoom that shows the whole picture with 20 pixels to spare in each direction. For a
// viewport of 820 x 620 and a picture of 400 x 100, the ratios are 800 / 400 = 2 and 600 / 100 =
// 6, so the result is 2. The max calls keep the division valid while the page is still tiny.
double TFormImageEditorFinal::FitZoom(const TImageEditorTabData* tab) const {
    const QSize client = tab->ScrollBox->viewport()->size();
    const double w = std::max(1, client.width() - 20), h = std::max(1, client.height() - 20);
    const QImage& img = tab->Document->Image();
    const double z = std::min(w / std::max(1, img.width()), h / std::max(1, img.height()));
    return std::clamp(z, 0.25, 32.0);
}

// `fit` recalculates the zoom, `centre` places the view again, and `full` rebuilds what is shown
// instead of just repainting it.
void TFormImageEditorFinal::RefreshView(TImageEditorTabData* tab, bool fit, bool centre, bool full) {
    if (!tab) return;
    if (fit) {
        const double z = FitZoom(tab);
        if (std::abs(z - tab->Document->Zoom()) > 0.0001) {
            tab->Document->SetZoom(z);
            // Nothing more to do here: the new zoom comes back through OnChange to
            // documentChanged, which calls this method again with `fit` false. The tolerance above
            // keeps tiny differences from starting another round.
            return;
        }
    }
    if (tab->CropMode) {
        if (full) {
            // A full refresh hands the crop control the current image and size again, since it
            // paints from its own bitmap and not from the document.
            setupCropControl(tab, false);
        } else {
            tab->CropControl->update();
        }
    } else if (full) {
        tab->Canvas->FullRefresh();
    } else {
        tab->Canvas->update();
    }
    if (centre) centerView(tab);
    if (tab == CurrentTab()) UpdateStatus();
}

// The host is made at least as large as the viewport, so a small view can sit in the middle and a
// large one can be scrolled. In a viewport 600 wide, a view of 400 is placed at 100; a view of 900
// widens the host to 900 and is placed at 0.
void TFormImageEditorFinal::centerView(TImageEditorTabData* tab) {
    QWidget* view = tab->CropMode ? static_cast<QWidget*>(tab->CropControl) : tab->Canvas;
    const QSize client = tab->ScrollBox->viewport()->size();
    QWidget* host = tab->ScrollBox->widget();
    host->resize(std::max(client.width(), view->width()), std::max(client.height(), view->height()));
    view->move(view->width() < client.width() ? (client.width() - view->width()) / 2 : 0,
               view->height() < client.height() ? (client.height() - view->height()) / 2 : 0);
}

void TFormImageEditorFinal::zoomBy(double factor) {
    if (TImageEditorTabData* tab = CurrentTab()) tab->Document->SetZoom(tab->Document->Zoom() * factor);
}

void TFormImageEditorFinal::WheelZoom(TImageEditorTabData* tab, QPoint m, int delta) {
    TImageEditorFinalDocument& d = *tab->Document;
    const double z = d.Zoom();
    if (tab->CropMode) {
        // Crop mode just steps the zoom. `zooming` stays false, so documentChanged centres the
        // view as usual.
        if (delta != 0) d.SetZoom(z * (delta > 0 ? 1.25 : 0.8));
        return;
    }
    QScrollBar* hs = tab->ScrollBox->horizontalScrollBar();
    QScrollBar* vs = tab->ScrollBox->verticalScrollBar();
    const QImage& img = d.Image();
    // The image position under the pointer, before zooming. With the scroll bar at 100, the
    // pointer at 60, the canvas at 0 and a zoom of 4, it is (100 + 60) / 4 = 40. Clamping picks
    // the nearest pixel when the pointer is beside the picture.
    const double ix = std::clamp((hs->value() + m.x() - tab->Canvas->x()) / z, 0.0, double(img.width() - 1));
    const double iy = std::clamp((vs->value() + m.y() - tab->Canvas->y()) / z, 0.0, double(img.height() - 1));
    // The same limits as in FitZoom. A delta of 0, as from a sideways wheel, keeps the zoom and
    // ends at the next test.
    const double nz = delta > 0 ? std::min(z * 1.25, 32.0) : delta < 0 ? std::max(z * 0.8, 0.25) : z;
    if (std::abs(nz - z) < 0.0001) return;
    // Raised just around SetZoom, so that the resulting documentChanged call redraws without
    // centring.
    zooming = true;
    d.SetZoom(nz);
    zooming = false;
    // The host needs its new size before the scroll bars are set, because their range follows it
    // and a value beyond the range would be cut off. The canvas's new position is read below as
    // well.
    centerView(tab);
    const QSize client = tab->ScrollBox->viewport()->size();
    // Puts the remembered pixel back under the pointer. Going on from the example, zoom 5 places
    // pixel 40 at 200, and 200 - 60 gives a scroll value of 140. A canvas narrower than the
    // viewport is centred and needs no scrolling.
    hs->setValue(tab->Canvas->width() >= client.width()
                     ? std::max(0, tab->Canvas->x() + int(std::nearbyint(ix * nz)) - m.x())
                     : 0);
    vs->setValue(tab->Canvas->height() >= client.height()
                     ? std::max(0, tab->Canvas->y() + int(std::nearbyint(iy * nz)) - m.y())
                     : 0);
}

// Crop mode.

void TFormImageEditorFinal::ResetCropRect(TImageEditorTabData* tab) {
    const QImage& img = tab->Document->Image();
    // This changes the stored rectangle alone; a visible crop control shows it after the next
    // setupCropControl.
    tab->CropRect = QRectF(0, 0, img.width(), img.height());
}

void TFormImageEditorFinal::SetCropMode(TImageEditorTabData* tab, bool on) {
    // Set first, because setupCropControl hides the crop control and returns early when the mode
    // is off.
    tab->CropMode = on;
    btnCropArea->setChecked(on);
    for (QSpinBox* s : {EdLeft, EdTop, EdWidth, EdHeight}) s->setEnabled(on);
    if (on) {
        setupCropControl(tab, false);
        tab->Canvas->hide();
    } else {
        tab->CropControl->Editing = false;
        tab->CropControl->hide();
        tab->Canvas->show();
        // Out of crop mode the boxes show the whole picture. CropRect itself is kept, so entering
        // crop mode again brings back the last area unless the picture's size has changed
        // meanwhile.
        UpdateCropEdits(tab);
    }
}

void TFormImageEditorFinal::setupCropControl(TImageEditorTabData* tab, bool reset) {
    const QImage& img = tab->Document->Image();
    tab->CropControl->SetBitmap(img);
    const double z = tab->Document->Zoom();
    // The scaled picture plus the two-pixel border on both sides: 100 pixels at zoom 1.5 give 154.
    // The minimum of 1 keeps the control's scale above zero.
    tab->CropControl->resize(std::max(1, int(std::nearbyint(img.width() * z))) + 4,
                             std::max(1, int(std::nearbyint(img.height() * z))) + 4);
    if (!tab->CropMode) {
        tab->CropControl->Editing = false;
        tab->CropControl->hide();
        return;
    }
    // A reference, so the ResetCropRect call on the next line also changes the values read below.
    QRectF& r = tab->CropRect;
    if (reset || r.width() <= 0 || r.height() <= 0) ResetCropRect(tab);
    // Cuts the area to whole pixels inside the picture, at least one pixel wide and high. In a
    // picture 64 wide, an area from 60 to 80 becomes left 60, right min(80, 64) = 64, width 4.
    const int left = std::clamp(int(r.left()), 0, img.width() - 1), top = std::clamp(int(r.top()), 0, img.height() - 1);
    const int right = std::min(std::max(int(r.right()), left + 1), img.width());
    const int bottom = std::min(std::max(int(r.bottom()), top + 1), img.height());
    r = QRectF(left, top, right - left, bottom - top);
    const bool was = updating;
    updating = true;
    tab->CropControl->SetArea(r);
    tab->CropControl->Editing = true;
    tab->CropControl->show();
    updating = was;
    UpdateCropEdits(tab);
}

void TFormImageEditorFinal::UpdateCropEdits(TImageEditorTabData* tab) {
    const bool was = updating;
    updating = true;
    const QImage& img = tab->Document->Image();
    if (tab->CropMode) {
        const QRectF a = tab->CropControl->Area();
        // In crop mode the control's rectangle is the source: it is copied both to the tab, which
        // saving reads, and to the boxes. Calling this before the control has been given its area
        // would overwrite CropRect.
        tab->CropRect = a;
        EdWidth->setValue(std::max(1, int(a.width())));
        EdHeight->setValue(std::max(1, int(a.height())));
        EdLeft->setValue(std::max(0, int(a.left())));
        EdTop->setValue(std::max(0, int(a.top())));
    } else {
        EdLeft->setValue(0);
        EdTop->setValue(0);
        EdWidth->setValue(img.width());
        EdHeight->setValue(img.height());
    }
    updating = was;
}

void TFormImageEditorFinal::CropSettingsChanged() {
    TImageEditorTabData* tab = CurrentTab();
    if (updating || !tab || !tab->CropMode) return;
    // SetArea is silent, so the typed values do not run back through UpdateCropEdits and alter the
    // box being edited. Width and height are held at 1 or more.
    tab->CropControl->SetArea(
        QRectF(EdLeft->value(), EdTop->value(), std::max(1, EdWidth->value()), std::max(1, EdHeight->value())));
    tab->CropRect = tab->CropControl->Area();
    UpdateStatus();
}

// Tools, keys, colours.

void TFormImageEditorFinal::SelectTool(int tool) {
    // Clamped because the number picks a button and is passed on to the canvas.
    currentTool = std::clamp(tool, 0, 7);
    // The buttons are checkable on their own and not in a group, so a click on the chosen tool
    // would switch it off. Setting all eight leaves exactly one pressed.
    for (int i = 0; i < 8; ++i) toolButtons[i]->setChecked(i == currentTool);
    if (TImageEditorTabData* tab = CurrentTab()) tab->Canvas->SetCurrentTool(currentTool);
}

// Returns true when the key was used, and eventFilter then keeps it from the focused control.
// False lets it go on as usual.
bool TFormImageEditorFinal::handleKey(QKeyEvent* e) {
    TImageEditorTabData* tab = CurrentTab();
    if (!tab || tab->CropMode) return false;
    QWidget* focus = QApplication::focusWidget();
    // While the user types in a text, number or combo box, the keys belong to that box: Ctrl+C
    // there copies text, not the picture.
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QComboBox*>(focus)) {
        return false;
    }
    TImageEditorFinalCanvas* c = tab->Canvas;
    if (e->modifiers() == Qt::ControlModifier) {
        switch (e->key()) {
        case Qt::Key_A:
            SelectTool(iftSelect);
            c->SelectAll();
            return true;
        // The canvas's answer decides whether the key is used up, so a copy it did not carry out
        // leaves the key to others.
        case Qt::Key_C: return c->CopySelection();
        case Qt::Key_V:
            SelectTool(iftSelect);
            return c->PasteFromClipboard();
        case Qt::Key_X: return c->CutSelection();
        default: return false;
        }
    }
    // Keys on the numeric pad carry KeypadModifier, so it is let through; Shift and Alt
    // combinations are not handled here.
    if (e->modifiers() != Qt::NoModifier && e->modifiers() != Qt::KeypadModifier) return false;
    // Without a selection the arrows, Enter, Escape and Delete keep their normal meaning for the
    // controls.
    if (currentTool != iftSelect || !c->HasSelection()) return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: c->ClearSelection(); return true;
    case Qt::Key_Left: c->NudgeSelection(-1, 0); return true;
    case Qt::Key_Up: c->NudgeSelection(0, -1); return true;
    case Qt::Key_Right: c->NudgeSelection(1, 0); return true;
    case Qt::Key_Down: c->NudgeSelection(0, 1); return true;
    case Qt::Key_Delete: c->DeleteSelection(); return true;
    default: return false;
    }
}

bool TFormImageEditorFinal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // The window sees keys before its controls (the selection's keys).
        auto* w = qobject_cast<QWidget*>(watched);
        // The filter sees keys meant for the whole application. isAncestorOf is false for a widget
        // in another window, so keys typed in a dialog are not taken here.
        if (w && (w == this || isAncestorOf(w)) && handleKey(static_cast<QKeyEvent*>(event))) return true;
    }
    // The order of the tests matters: QuerySaveAll may show a question, so it comes last and is
    // reached just for the close of the dock that holds this window.
    if (event->type() == QEvent::Close && watched && watched == HoldingDock(this) && !QuerySaveAll()) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        TImageEditorTabData* tab = CurrentTab();
        // Ctrl with the wheel zooms around the pointer; a plain wheel passes through and scrolls
        // the page.
        if (tab && watched == tab->ScrollBox->viewport() && (wheel->modifiers() & Qt::ControlModifier)) {
            WheelZoom(tab, wheel->position().toPoint(), wheel->angleDelta().y());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormImageEditorFinal::showEvent(QShowEvent* event) {
    // The window may be placed in a dock after it was constructed, so the dock is looked up on
    // each show. Installing the same filter again does not make it run twice, since Qt keeps one
    // entry per filter object.
    if (QDockWidget* dock = HoldingDock(this)) dock->installEventFilter(this);
    QWidget::showEvent(event);
}

void TFormImageEditorFinal::closeEvent(QCloseEvent* event) {
    // Closing frees every tab: it asks first, as the project's close does.
    if (!QuerySaveAll()) return event->ignore();
    QWidget::closeEvent(event);
}

void TFormImageEditorFinal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // `fit` is false, so resizing the window centres the picture and keeps the zoom the user
    // chose.
    if (TImageEditorTabData* tab = CurrentTab()) RefreshView(tab, false, true, false);
    fitTimer->start();
}

void TFormImageEditorFinal::RefreshPaletteStrip() {
    // A direct call makes a pending timed one needless, so the timer is stopped and the colours
    // are not gathered twice.
    paletteTimer->stop();
    TImageEditorTabData* tab = CurrentTab();
    paletteColors = tab ? uImageEditorFiles::PaletteStripColors(tab->Document->Image()) : std::vector<std::uint32_t>{};
    PaletteStrip->setVisible(!paletteColors.empty());
    PaletteStrip->update();
}

void TFormImageEditorFinal::PaletteStripClick(int x, Qt::MouseButton mouse) {
    TImageEditorTabData* tab = CurrentTab();
    // The index goes into the list the strip was painted from, so a click picks the colour that
    // was visible even if the picture has changed since. A negative index means that no square was
    // hit.
    const int index = uImageEditorFiles::PaletteStripIndexAt(x, int(paletteColors.size()));
    if (!tab || index < 0) return;
    // The right button sets the background; the left and other buttons set the foreground.
    if (mouse == Qt::RightButton) {
        tab->Document->SetBackgroundColor(paletteColors[std::size_t(index)]);
    } else {
        tab->Document->SetForegroundColor(paletteColors[std::size_t(index)]);
    }
    updateColorPanels();
}

// Reached from the rotate buttons, whose wrapper has already found a tab, so there is no null
// test. The sizes are read back from the rotated picture. A square picture keeps its dimensions,
// so documentChanged does not reset its crop area; this does.
void TFormImageEditorFinal::afterRotate() {
    TImageEditorTabData* tab = CurrentTab();
    tab->OutWidth = tab->Document->Image().width();
    tab->OutHeight = tab->Document->Image().height();
    ResetCropRect(tab);
    SyncNode(tab);
    RefreshControls();
    RefreshView(tab, false, true, true);
}

void TFormImageEditorFinal::btnResizeCanvasClick() {
    TImageEditorTabData* tab = CurrentTab();
    if (!tab) return;
    int w = tab->Document->Image().width(), h = tab->Document->Image().height();
    std::uint32_t colour = tab->Document->BackgroundColor();
    if (!uFormNewFinalImage::AskResizeCanvas(w, h, colour)) return;
    // A size the document refuses arrives as an EIdeError. Returning here leaves the output size,
    // the crop area and the node as they were.
    try {
        tab->Document->ResizeCanvas(w, h, colour);
    } catch (const EIdeError& e) {
        return showError(e.Message);
    }
    if (tab->CropMode) {
        ResetCropRect(tab);
    } else {
        tab->OutWidth = tab->Document->Image().width();
        tab->OutHeight = tab->Document->Image().height();
    }
    SyncNode(tab);
    RefreshControls();
    RefreshView(tab, false, true, true);
}

// Files and the project.

TImageEditorTabData* TFormImageEditorFinal::OpenImageFile(const QString& path, std::int32_t nodeId) {
    // A file that is already open comes to the front with its unsaved edits instead of being read
    // again. The node ID passed in is not applied to that tab.
    if (TImageEditorTabData* open = FindTabByFile(path)) {
        PageControl1->setCurrentWidget(open->TabSheet);
        RefreshControls();
        return open;
    }
    // Decoded before a tab is made: a file that does not decode leaves none.
    QString reason;
    // The isFile test turns a missing path or a folder into a null picture, so those cases share
    // the error message with files that cannot be decoded.
    const QImage picture = QFileInfo(path).isFile() ? uImageEditorFiles::DecodeFile(path, reason) : QImage();
    if (picture.isNull()) {
        showError("Could not open the image.");
        return nullptr;
    }
    TImageEditorTabData* tab = NewTab();
    tab->NodeID = nodeId;
    tab->Document->LoadFromImage(picture, path);
    tab->FilePath = tab->Document->FileName;
    tab->OutWidth = picture.width();
    tab->OutHeight = picture.height();
    ResetCropRect(tab);
    if (nodeId >= 0 && ProjectManager) {
        if (TProjectNode* node = ProjectManager->FindNodeById(nodeId); node && node->NodeType == pntImage) {
            // Zero or less in the node counts as no choice made and becomes 1, the "Original"
            // button.
            tab->PaletteOption = node->PaletteOption <= 0 ? 1 : node->PaletteOption;
            tab->SaveToData = node->SaveToData;
        }
    }
    // With the zoom fitted here, the RefreshView call below normally finds nothing to change and
    // goes on to redraw and centre, instead of returning early after SetZoom.
    tab->Document->SetZoom(FitZoom(tab));
    tab->Canvas->FullRefresh();
    UpdateTabCaption(tab);
    RefreshControls();
    RefreshView(tab, true, true, true);
    return tab;
}

void TFormImageEditorFinal::OpenImageNode(TProjectNode* node) {
    if (!node || node->NodeType != pntImage) return;
    if (QDockWidget* dock = HoldingDock(this)) {
        dock->show();
        dock->raise();
    }
    // Looked up by node before anything is read from disk, so a tab linked to this node is found
    // whatever path it shows, and its unsaved edits are kept.
    if (TImageEditorTabData* tab = FindTabByNodeID(node->ID)) {
        PageControl1->setCurrentWidget(tab->TabSheet);
        RefreshControls();
        return;
    }
    OpenImageFile(node->FullPath, node->ID);
}

void TFormImageEditorFinal::ShowImageTab(std::int32_t nodeId) {
    if (TImageEditorTabData* tab = FindTabByNodeID(nodeId)) PageControl1->setCurrentWidget(tab->TabSheet);
}

bool TFormImageEditorFinal::IsImageModified(std::int32_t nodeId) {
    TImageEditorTabData* tab = FindTabByNodeID(nodeId);
    return tab && tab->Document->Modified();
}

void TFormImageEditorFinal::btnOpenClick() {
    QString path;
    const QString folder = ProjectManager ? ProjectManager->ProjectFolder : QString();
    if (uPrompts::GetOpenFileName("Open", folder, "Images (*.png *.bmp *.jpg *.jpeg *.gif);;All files (*)", path)) {
        // -1 opens the file as one outside the project, even when it lies in the project folder.
        // Import links it later.
        OpenImageFile(path, -1);
    }
}

void TFormImageEditorFinal::btnNewClick() {
    QString name;
    int w = lastNewWidth, h = lastNewHeight;
    std::uint32_t foreground = 0xFFFFFF, background = 0x000000;
    if (!uFormNewFinalImage::ShowNewImageDialog(name, w, h, foreground, background)) return;
    // Remembered for the next New dialog in this window, starting from the size just accepted.
    lastNewWidth = w;
    lastNewHeight = h;
    TImageEditorTabData* tab = NewTab();
    tab->Name = name.trimmed();
    // When the document refuses the size, the message is shown and the new tab stays open. The
    // output size is read from the document further down, so it matches whichever picture that
    // holds.
    try {
        tab->Document->NewImage(w, h, background);
    } catch (const EIdeError& e) {
        showError(e.Message);
    }
    tab->Document->SetForegroundColor(foreground);
    tab->Document->SetBackgroundColor(background);
    tab->OutWidth = tab->Document->Image().width();
    tab->OutHeight = tab->Document->Image().height();
    ResetCropRect(tab);
    tab->Canvas->FullRefresh();
    UpdateTabCaption(tab);
    RefreshControls();
    RefreshView(tab, true, true, true);
}

// Writes the picture as it should be stored and, with `apply`, makes the tab continue with that
// result. With `apply` false a copy is written and the tab stays as it was. `newFile` is for
// targets that must not exist yet. The tab changes only after the write has succeeded, so a
// failure leaves picture, path and modified mark alone.
bool TFormImageEditorFinal::WriteImageFile(TImageEditorTabData* tab, const QString& path, bool apply, bool newFile) {
    if (!tab || path.trimmed().isEmpty()) return false;
    TImageEditorFinalDocument& d = *tab->Document;
    bool cropped = false;
    QImage output;
    try {
        const QRectF& r = tab->CropRect;
        output = uImageEditorFiles::OutputPicture(d.Image(), QSize(tab->OutWidth, tab->OutHeight), tab->CropMode,
                                                  QRect(int(r.left()), int(r.top()), int(r.width()), int(r.height())),
                                                  cropped);
        if (newFile) {
            uImageEditorFiles::WriteNewFile(path, uImageEditorFiles::EncodeForPath(output, path));
        } else {
            uImageEditorFiles::WritePicture(output, path);
        }
    } catch (const EIdeError& e) {
        showError(e.Message);
        return false;
    }
    if (!apply) return true;
    // The tab takes over what was written, so the screen matches the file. A 64 x 64 picture saved
    // with an output of 32 x 32 becomes 32 x 32 here. The history entry comes before SetImage so
    // that it holds the earlier picture for Undo.
    if (output.size() != d.Image().size()) {
        d.PushHistory(cropped ? "Crop" : "Resize");
        d.SetImage(output);
    }
    tab->OutWidth = output.width();
    tab->OutHeight = output.height();
    // The old area was measured in the picture before cropping, and its coordinates do not fit the
    // new one.
    ResetCropRect(tab);
    d.FileName = path;
    tab->FilePath = path;
    // The star in the caption follows this flag, so it is cleared before the captions are set
    // again below.
    d.SetModified(false);
    documentChanged(tab);  // the view follows the new picture
    tab->Canvas->FullRefresh();
    if (tab->CropMode) setupCropControl(tab, true);
    // Has to follow the write and the new FilePath: the node's file size is read from disk, and
    // SyncNode does nothing when the tab's path is not the node's. A copy detached from the
    // project therefore does not alter the node.
    SyncNode(tab);
    UpdateTabCaption(tab);
    RefreshControls();
    RefreshView(tab, false, true, true);
    return true;
}

// Returns true only when a file was written. Cancelling a prompt gives false, which the closing
// code takes as "keep the tab open".
bool TFormImageEditorFinal::SaveTab(TImageEditorTabData* tab, bool saveAs) {
    if (!tab) return false;
    // Done before the picture is read, so that a pasted or moved part still floating over it ends
    // up in the file.
    tab->Canvas->CommitFloating();
    QString path = tab->FilePath;
    QString projectPath;
    TProjectNode* node = tab->NodeID >= 0 && ProjectManager ? ProjectManager->FindNodeById(tab->NodeID) : nullptr;
    if (node) {
        projectPath = node->FullPath;
        // A plain save of a linked tab goes to the node's path, even if the tab holds another one.
        if (!saveAs) path = node->FullPath;
    }
    // A picture that has no file yet becomes a project image when there is an Images folder.
    // Without that folder it falls through to the Save As dialog.
    if (!saveAs && tab->NodeID < 0 && path.trimmed().isEmpty() && imagesFolder()) return ImportTabToProject(tab);
    bool apply = true;
    if (saveAs || path.trimmed().isEmpty()) {
        if (node) {
            const auto answer = uPrompts::AskYesNoCancel(
                "Save As", "Yes = Save an external copy and keep this tab linked to the project.\r\nNo = Detach this "
                           "tab from the project and continue editing the external copy.\r\nCancel = Cancel.");
            if (answer == uPrompts::TAnswer::Cancel) return false;
            // Yes keeps the link, so the tab must not take over the copy's path: `apply` is false.
            // No lets the tab move to the new file.
            apply = answer == uPrompts::TAnswer::No;
        }
        if (!uPrompts::GetSaveFileName("Save As", QFileInfo(path).path(),
                                       "PNG (*.png);;BMP (*.bmp);;JPEG (*.jpg *.jpeg);;GIF (*.gif);;All files (*)",
                                       "png", path)) {
            return false;
        }
    }
    if (!WriteImageFile(tab, path, apply)) return false;
    // The link is cut just when the tab has really moved to another file. Choosing the node's own
    // file in the dialog leaves the tab linked.
    if (saveAs && apply && !projectPath.isEmpty() && !samePath(path, projectPath)) {
        tab->NodeID = -1;
        UpdateTabCaption(tab);
        RefreshControls();
    }
    if (!apply) {
        UpdateStatus();
        showInfo("Copy saved successfully. This tab is still linked to the project resource.");
    }
    return true;
}

bool TFormImageEditorFinal::ImportTabToProject(TImageEditorTabData* tab) {
    TProjectNode* folder = imagesFolder();
    if (!folder) {
        showError(ImagesMissing);
        return false;
    }
    // The suggested name has no extension, since ImportTabAs adds ".bmp": "hero.png" is offered as
    // "hero".
    QString name = !tab->FilePath.trimmed().isEmpty() ? QFileInfo(tab->FilePath).completeBaseName()
                                                      : QFileInfo(TabDisplayName(tab)).completeBaseName();
    if (!uPrompts::InputQuery("Import to Project", "Name of the image in " + folder->Name + ":", name)) return false;
    if (!ImportTabAs(tab, name)) return false;
    // The name is put together the same way as in ImportTabAs, so the message shows the file that
    // was really written.
    showInfo(QString("%1 added to %2.").arg(QFileInfo(name.trimmed()).completeBaseName() + ".bmp", folder->Name));
    return true;
}

// The import without the name prompt. It wants a tab that is not linked yet, because a second
// import would give one tab two nodes; a linked tab returns false with no message.
bool TFormImageEditorFinal::ImportTabAs(TImageEditorTabData* tab, const QString& name) {
    TProjectNode* folder = imagesFolder();
    if (!tab || tab->NodeID >= 0 || !folder) return false;
    const QString n = name.trimmed();
    if (n.isEmpty() || !IsValidFileName(n)) {
        showError("Invalid image name.");
        return false;
    }
    const QString folderPath = ProjectManager->ResolveProjectPath(folder->FilePathRelative);
    if (folderPath.isEmpty() || !QDir().mkpath(folderPath)) {
        showError("Could not create destination directory: " + folderPath);
        return false;
    }
    // Project pictures are stored as BMP. Only the last extension is replaced, so "hero.v2.png"
    // becomes "hero.v2.bmp".
    const QString fileName = QFileInfo(n).completeBaseName() + ".bmp";
    const QString target = QDir(folderPath).filePath(fileName);
    // The project tree and the disk are checked separately, because a node can exist without its
    // file and a file without a node.
    if (TProjectManager::FolderHasFile(fileName, folder)) {
        showError(QString("A file named \"%1\" already exists in the \"%2\" folder.").arg(fileName, folder->Name));
        return false;
    }
    if (QFileInfo::exists(target)) {
        showError(QString("The file \"%1\" already exists in the destination folder.").arg(fileName));
        return false;
    }
    // The tab has no node ID at this point, so the SyncNode call inside does nothing; it is
    // repeated below once the node exists.
    if (!WriteImageFile(tab, target, true, true)) return false;
    TProjectNode* node = addImageNode(target, folder);
    // The file has been written and the tab already points to it. Without a node the tab goes on
    // as a picture outside the project.
    if (!node) {
        return false;
    }
    tab->NodeID = node->ID;
    tab->FilePath = node->FullPath;
    tab->Document->FileName = node->FullPath;
    SyncNode(tab);
    UpdateTabCaption(tab);
    RefreshControls();
    return true;
}

void TFormImageEditorFinal::btnImportClick() {
    TImageEditorTabData* tab = CurrentTab();
    // One button with two tasks: an unlinked tab is itself added to the project, otherwise a file
    // is picked and imported. RefreshControls sets the label to match.
    if (tab && tab->NodeID < 0) {
        ImportTabToProject(tab);
    } else if (TProjectNode* folder = imagesFolder()) {
        ImportImage(folder);
    } else {
        showError(ImagesMissing);
    }
}

void TFormImageEditorFinal::ImportImage(TProjectNode* folder) {
    if (!folder || !ProjectManager) {
        showError("Error: No valid destination folder was provided for import.");
        return;
    }
    QString chosen;
    if (!uPrompts::GetOpenFileName("Import Image", QString(), "Images (*.png *.bmp *.jpg *.jpeg *.gif);;All files (*)",
                                   chosen)) {
        return;
    }
    const QString fileName = QFileInfo(chosen).completeBaseName() + ".bmp";
    // A name from the disk may hold characters the project's paths cannot.
    if (!IsValidFileName(fileName)) {
        showError("Invalid image name.");
        return;
    }
    // Tested before the folder is created or anything is decoded, so a name already in the tree
    // costs no work and changes nothing on disk.
    if (TProjectManager::FolderHasFile(fileName, folder)) {
        showError(QString("A file named \"%1\" already exists in the \"%2\" folder.").arg(fileName, folder->Name));
        return;
    }
    const QString folderPath = ProjectManager->ResolveProjectPath(folder->FilePathRelative);
    if (folderPath.isEmpty() || !QDir().mkpath(folderPath)) {
        showError("Could not create destination directory: " + folderPath);
        return;
    }
    // A picture already in the folder that no node names (put back from the
    // Trash, copied in by hand) becomes a node as it is: nothing is copied,
    // and what named its path finds it again.
    const QFileInfo picked(chosen);
    if (picked.absolutePath() == QFileInfo(folderPath).absoluteFilePath() &&
        !TProjectManager::FolderHasFile(picked.fileName(), folder)) {
        QString reason;
        // The file is decoded just to prove that it is a readable picture, so a broken file does
        // not become a node; the decoded image is then dropped.
        if (uImageEditorFiles::DecodeFile(chosen, reason).isNull()) {
            showError("Error converting the image to BMP: " + reason);
            return;
        }
        if (TProjectNode* node = addImageNode(picked.absoluteFilePath(), folder)) OpenImageNode(node);
        return;
    }
    const QString target = QDir(folderPath).filePath(fileName);
    if (QFileInfo::exists(target)) {
        showError(QString("The file \"%1\" already exists in the destination folder.").arg(fileName));
        return;
    }
    QString reason;
    const QImage picture = uImageEditorFiles::DecodeFile(chosen, reason);
    try {
        // DecodeFile reports a failure through a null picture and a reason. Throwing here sends it
        // through the same handler as encoding and writing errors.
        if (picture.isNull()) throw EIdeError(reason);
        uImageEditorFiles::WriteNewFile(target, uImageEditorFiles::EncodeForPath(picture, target));
    } catch (const EIdeError& e) {
        // A clash found at the final rename keeps its own message.
        showError(e.Message.startsWith("The file \"") ? e.Message : "Error converting the image to BMP: " + e.Message);
        return;
    }
    TProjectNode* node = addImageNode(target, folder);
    if (!node) {
        return;
    }
    // The file is read back through the node, so the tab shows the stored BMP and is linked to the
    // project from the start.
    OpenImageNode(node);
}

// Copies the tab's settings to its node and does nothing for an unlinked tab, so callers need not
// check first.
void TFormImageEditorFinal::SyncNode(TImageEditorTabData* tab) {
    if (!tab || tab->NodeID < 0 || !ProjectManager || tab->FilePath.trimmed().isEmpty()) return;
    TProjectNode* node = ProjectManager->FindNodeById(tab->NodeID);
    // The paths must agree, so a tab that has moved to another file does not describe the node's
    // file.
    if (!node || node->NodeType != pntImage || !samePath(tab->FilePath, node->FullPath)) return;
    // Compared before the values are copied, or no difference would be left to see. A change of
    // palette or build choice saves the project at once; a new size or file length is updated in
    // memory alone.
    const bool changed = node->PaletteOption != tab->PaletteOption || node->SaveToData != tab->SaveToData;
    const QFileInfo file(tab->FilePath);
    // -1 marks a file that is not on disk, as distinct from an empty one of length 0.
    node->FileSize = file.exists() ? file.size() : -1;
    node->Width = tab->OutWidth;
    node->Height = tab->OutHeight;
    node->PaletteOption = tab->PaletteOption;
    node->SaveToData = tab->SaveToData;
    if (changed) ProjectManager->SaveProject();
}

void TFormImageEditorFinal::NodeRenamed(TProjectNode* node) {
    if (!node) return;
    TImageEditorTabData* tab = FindTabByNodeID(node->ID);
    if (!tab) return;
    // The new path goes in first, since SyncNode compares it with the node's and would otherwise
    // skip the node.
    tab->FilePath = node->FullPath;
    SyncNode(tab);
    UpdateTabCaption(tab);
    RefreshControls();
}

// True means that the tab may be closed. After Yes it depends on the save, so a failed write or a
// cancelled dialog keeps the tab and its edits.
bool TFormImageEditorFinal::AskSaveTab(TImageEditorTabData* tab) {
    if (!tab->Document->Modified()) return true;
    switch (uFormNewFinalImage::AskUnsavedImage(TabDisplayName(tab))) {
    case uPrompts::TAnswer::Yes: return SaveTab(tab, false);
    case uPrompts::TAnswer::No: return true;
    default: return false;
    }
}

void TFormImageEditorFinal::btnCloseTabClick() {
    TImageEditorTabData* tab = CurrentTab();
    if (tab && AskSaveTab(tab)) removeTab(tab);
}

void TFormImageEditorFinal::CloseImage(std::int32_t nodeId) {
    TImageEditorTabData* tab = FindTabByNodeID(nodeId);
    if (!tab) return;
    // btnCloseTabClick works on the current tab, so the wanted one is brought forward first. The
    // user also sees the picture the question is about.
    PageControl1->setCurrentWidget(tab->TabSheet);
    btnCloseTabClick();
}

// Asks one question for all modified tabs, unlike AskSaveTab, which asks for one. True allows the
// caller to go on; No also gives true and leaves the tabs marked as modified.
bool TFormImageEditorFinal::QuerySaveAll() {
    QStringList names;
    std::vector<TImageEditorTabData*> modified;
    for (const auto& t : tabs) {
        if (!t->Document->Modified()) continue;
        modified.push_back(t.get());
        names << TabDisplayName(t.get());
    }
    if (modified.empty()) return true;
    const auto answer = uPrompts::AskYesNoCancel("Unsaved changes", AskSaveChangesText("images", names));
    if (answer == uPrompts::TAnswer::Cancel) return false;
    if (answer == uPrompts::TAnswer::No) return true;
    for (TImageEditorTabData* tab : modified) {
        // Shown before saving, because a picture without a file may open a name prompt and the
        // user should see which one it concerns.
        PageControl1->setCurrentWidget(tab->TabSheet);
        // The first failure or cancelled prompt stops the loop. Tabs saved before it stay saved.
        if (!SaveTab(tab, false)) return false;
    }
    return true;
}

// Closes the tabs without asking, so a caller that wants to keep unsaved work must call
// QuerySaveAll first. The page is deleted before the data here too, as in removeTab.
void TFormImageEditorFinal::CloseAll() {
    while (!tabs.empty()) {
        delete tabs.back()->TabSheet;
        tabs.pop_back();
    }
    showPageOrEmpty();
    RefreshControls();
}

// Saves modified tabs without a common question and without switching pages. A picture with no
// file yet can still prompt for a name, and cancelling that ends the run with false.
bool TFormImageEditorFinal::SaveAll() {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        TImageEditorTabData* tab = tabs[i].get();
        if (tab->Document->Modified() && !SaveTab(tab, false)) return false;
    }
    return true;
}
