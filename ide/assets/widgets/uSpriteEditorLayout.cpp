// The sprite editor's working layout: the toolbar, the options column, the
// sheet with its actor bar and frame strip, the inspector column and the status
// pane. The panels place their children themselves on every resize, so no row
// of buttons or labels can widen the window.
#include "assets/widgets/uAssetEditorControls.h"
#include "assets/widgets/uSpriteEditor.h"
#include "assets/widgets/uSpritePreview.h"
#include "assets/widgets/uSpriteStrip.h"
#include "shell/uSceneModelService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kPanelRgb = "rgb(38, 41, 49)";
const QString kCaptionRgb = "rgb(214, 218, 226)";
const QString kSectionRgb = "rgb(154, 160, 174)";
const QString kTagRgb = "rgb(75, 145, 215)";
const QString kStatusRgb = "rgb(30, 32, 39)";
// The rows of the inspector span 332 pixels from x = 14, so they end at 346. Tags, the alignment
// box and the note take their widths from this value; the paired buttons are written out to end at
// the same edge.
constexpr int kInspectorContentWidth = 332;

// A plain panel in one colour that hands its resizes to its owner's layout.
class TPlacedPanel : public QWidget {
public:
    // The name serves as object name and as the "#name" selector, which keeps the background on
    // the panel itself instead of spreading to its children. It must therefore be valid as a style
    // sheet id. Without WA_StyledBackground a plain QWidget subclass would not paint that
    // background.
    TPlacedPanel(const QString& name, const QString& rgb, QWidget* parent) : QWidget(parent) {
        setObjectName(name);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet("#" + name + " { background: " + rgb + "; }");
    }
    // Places the children for the panel's current size. It stays empty until the owner has made
    // the widgets it moves, and resizes that arrive before then are ignored.
    std::function<void()> OnResize;

protected:
    // The callback runs after the base class, and width() and height() already give the new size
    // by then.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (OnResize) OnResize();
    }
};

// A one-line label that ends its text with "..." where it would be cut; the
// whole text stays its text (and the hint says it all).
class TElidedLabel : public QLabel {
public:
    explicit TElidedLabel(QWidget* parent) : QLabel(parent) {
        // It gives way by design: its width is the pane's, not its text's.
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    }

protected:
    // Replaces QLabel's own painting, so this label draws plain text only. The cut text is worked
    // out at each paint from the current width and is not stored, so widening the pane brings the
    // words back.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect r = contentsRect();
        style()->drawItemText(&painter, r, int(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, r.width()), foregroundRole());
    }
};

// The object name is built from the title: "CUT MODE" becomes "lblSectionCutmode". Changing a
// title therefore also changes the name by which the label can be found.
QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName("lblSection" + text.left(1) + text.mid(1).toLower().remove(' '));
    l->setStyleSheet("color: " + kSectionRgb + "; font-weight: bold; font-size: 15px;");
    return l;
}

// The buddy is passed by value, so the control must have been created before its caption.
QLabel* caption(const QString& text, QWidget* parent, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet("color: " + kCaptionRgb + "; font-size: 15px;");
    l->setBuddy(buddy);
    return l;
}

// Starts hidden. Its geometry is set all the same, so showing it later needs no new layout.
QLabel* tag(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setStyleSheet("color: " + kTagRgb + "; font-size: 13px;");
    l->hide();
    return l;
}

// Places a widget with at least one pixel each way. The widths come from subtractions that can
// reach zero or less in a small panel, and this keeps such a result from becoming an invalid size.
void place(QWidget* w, int x, int y, int width, int height) { w->setGeometry(x, y, std::max(1, width), std::max(1, height)); }
}  // namespace

// Builds the widget tree: a 48 pixel toolbar, a splitter that takes the spare height, and a 30
// pixel status pane. Qt parents own the widgets; the members are plain pointers to them. Most
// panels get an OnResize that places their children, set after those children exist. The functions
// that lay out the actor bar and the status pane use members assigned here, so this has to run
// before them.
void TFormSpriteEditor::buildLayout() {
    using uAssetEditorControls::Button;
    using uAssetEditorControls::Spin;
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Toolbar.
    auto* top = new TPlacedPanel("pnTop", kPanelRgb, this);
    top->setFixedHeight(48);
    btnNewSprite = Button(top, "New Sprite");
    btnSave = Button(top, "Save", "Save sprite - no changes");
    btnClose = Button(top, "Close");
    btnUndo = Button(top, "Undo", "Undo the last change");
    btnRedo = Button(top, "Redo", "Redo the undone change");
    btnCutAll = Button(top, "Cut All");
    btZoomOut = Button(top, "-");
    edZoom2 = new QLabel("100%", top);
    edZoom2->setAlignment(Qt::AlignCenter);
    btZoomIn = Button(top, "+");
    btnZoom100 = Button(top, "1:1", "Zoom 100% (Ctrl+0)");
    btnZoomFit = Button(top, "Fit", "Fit the sheet in the window (Ctrl+9)");
    place(btnNewSprite, 16, 6, 118, 36);
    place(btnSave, 142, 6, 94, 36);
    place(btnClose, 244, 6, 96, 36);
    place(btnUndo, 360, 6, 90, 36);
    place(btnRedo, 454, 6, 90, 36);
    place(btnCutAll, 564, 6, 110, 36);
    top->OnResize = [this, top] {
        // A narrow window puts the zoom block after Cut All rather than over it.
        const int w = std::max(top->width(), 674 + 10 + 318);
        place(btZoomOut, w - 318, 6, 50, 36);
        place(edZoom2, w - 262, 12, 52, 25);
        place(btZoomIn, w - 204, 6, 50, 36);
        place(btnZoom100, w - 142, 6, 60, 36);
        place(btnZoomFit, w - 76, 6, 60, 36);
    };
    root->addWidget(top);

    auto* body = new QSplitter(Qt::Horizontal, this);
    body->setObjectName("spBody");
    body->setHandleWidth(8);
    // Dragging a handle stops at a column's minimum width instead of folding the column away.
    body->setChildrenCollapsible(false);
    body->setStyleSheet("QSplitter::handle { background: rgb(26, 28, 34); }");
    root->addWidget(body, 1);

    // The options column.
    auto* toolsScroll = new QScrollArea(body);
    toolsScroll->setObjectName("sbOptions");
    toolsScroll->setFrameShape(QFrame::NoFrame);
    toolsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel follows the viewport's width, and its minimum height decides when the column
    // scrolls. That is why the layout below sets the minimum height itself.
    toolsScroll->setWidgetResizable(true);
    toolsScroll->setMinimumWidth(160);
    auto* options = new TPlacedPanel("pnOptions", kPanelRgb, toolsScroll);
    pnOptions = options;
    toolsScroll->setWidget(options);
    cbImageSelect1 = new QComboBox(options);
    cbImageSelect1->setPlaceholderText("(Select Image)");
    cbSelectMode = new QComboBox(options);
    cbSelectMode->addItems({"Grid", "Auto"});
    edGridW = Spin(options, 2, 1024);
    edGridH = Spin(options, 2, 1024);
    edPanX = Spin(options, 0, 4096);
    edPanY = Spin(options, 0, 4096);
    edPadX = Spin(options, 0, 256);
    edPadY = Spin(options, 0, 256);
    edPadX->setToolTip("Pixels between grid cells (sheets with a frame around each sprite)");
    edPadY->setToolTip(edPadX->toolTip());
    btBackgroundColor = Button(options, "Pick", "Get Color Background");
    shBackgroundColor = Button(options, QString());
    edBackgroundColor = new QLineEdit("$000000", options);
    edBackgroundColor->setObjectName("edBackgroundColor");
    edBackgroundColor->setToolTip("The background colour as $RRGGBB");
    cbClearBackground = new QCheckBox("Remove background", options);
    chkOnion = new QCheckBox("Onion skin", options);
    chkOnion->setToolTip("Show the last cut frame as a ghost over the cell, to catch a frame that is off register "
                         "(grid mode only)");
    edCellSize = Spin(options, 1, 1024);
    struct TRow {
        QWidget* Caption;
        QWidget* Value;
    };
    QLabel* sheetTitle = sectionTitle("SOURCE SHEET", options);
    QLabel* modeTitle = sectionTitle("CUT MODE", options);
    QLabel* backgroundTitle = sectionTitle("BACKGROUND", options);
    QLabel* viewTitle = sectionTitle("VIEW", options);
    // The order here is the order on screen: the resize handler walks the list and gives each row
    // the next 30 pixels.
    const std::vector<TRow> cutRows = {{caption("Cell W", options, edGridW), edGridW},
                                       {caption("Cell H", options, edGridH), edGridH},
                                       {caption("Offset X", options, edPanX), edPanX},
                                       {caption("Offset Y", options, edPanY), edPanY},
                                       {caption("Spacing X", options, edPadX), edPadX},
                                       {caption("Spacing Y", options, edPadY), edPadY}};
    QLabel* checkerCaption = caption("Checker", options, edCellSize);
    for (QCheckBox* c : {cbClearBackground, chkOnion}) c->setStyleSheet("color: " + kCaptionRgb + ";");
    // The locals are captured by value because the handler outlives this function; capturing by
    // reference would leave it with dangling pointers to labels and rows. Controls held in members
    // are reached through this.
    options->OnResize = [=, this] {
        const int w = options->width();
        // Below 148 pixels the children keep their earlier places and the minimum height stays as
        // it was.
        if (w - 28 < 120) return;
        int y = 10;
        // Puts one caption and control at the running y and moves y on. The caption is 20 high and
        // starts 4 lower, which sets it against the middle of a 26 pixel control. The control's
        // width leaves 14 pixels free on the right.
        auto row = [&](QWidget* c, QWidget* v) {
            place(c, 14, y + 4, 110, 20);
            place(v, 130, y, w - 144, 26);
            y += 30;
        };
        place(sheetTitle, 14, y, w - 28, 18);
        y += 26;
        place(cbImageSelect1, 14, y, w - 28, 28);
        y += 44;
        place(modeTitle, 14, y, w - 28, 18);
        y += 26;
        place(cbSelectMode, 14, y, w - 28, 28);
        y += 38;
        for (const TRow& r : cutRows) row(r.Caption, r.Value);
        y += 12;
        place(backgroundTitle, 14, y, w - 28, 18);
        y += 26;
        // The last field takes what the division drops. With w = 240 there are 212 pixels: the two
        // buttons get 70 each and the edit 72, so the row still ends at the margin.
        const int third = (w - 28) / 3;
        place(btBackgroundColor, 14, y, third, 32);
        place(shBackgroundColor, 14 + third, y, third, 32);
        place(edBackgroundColor, 14 + 2 * third, y + 4, w - 28 - 2 * third, 24);
        y += 40;
        place(cbClearBackground, 14, y, 220, 24);
        y += 26;
        place(chkOnion, 14, y, 260, 24);
        y += 40;
        place(viewTitle, 14, y, w - 28, 18);
        y += 26;
        row(checkerCaption, edCellSize);
        // y is 524 here, so the column asks for 534 and scrolls when the viewport is shorter. The
        // sum does not depend on the width, so a resize caused by this call sets the same value
        // again and the handler settles.
        options->setMinimumHeight(y + 10);
    };
    // Holds the room until the first resize has measured the real height.
    options->setMinimumHeight(540);

    // The sheet, its actor bar and the frame strip.
    auto* main = new QWidget(body);
    main->setObjectName("pnMain");
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    auto* bar = new TPlacedPanel("pnActorBar", kPanelRgb, main);
    pnActorBar = bar;
    bar->setFixedHeight(42);
    // LayoutActorBar sets the bar's height and can so bring control back here. Its result depends
    // on the width, the name and the buttons, not on the height, so the second pass sets the same
    // height and the loop ends.
    bar->OnResize = [this] {
        if (pnActorBar->isVisible()) LayoutActorBar();
    };
    actorCaption = new QLabel("ACTOR", bar);
    lblGhostCaption = new QLabel("GHOST", bar);
    for (QLabel* l : {actorCaption, lblGhostCaption})
        l->setStyleSheet("color: " + kSectionRgb + "; font-weight: bold; font-size: 13px;");
    lblActorName = new QLabel(bar);
    lblActorName->setStyleSheet("color: white; font-weight: bold;");
    bar->hide();
    mainColumn->addWidget(bar);
    PageControl1 = new QTabBar(main);
    PageControl1->setExpanding(false);
    // Many open sprites scroll the tabs rather than widen the window.
    PageControl1->setUsesScrollButtons(true);
    PageControl1->setElideMode(Qt::ElideRight);
    mainColumn->addWidget(PageControl1);
    auto* sheetSplit = new QSplitter(Qt::Vertical, main);
    sheetSplit->setObjectName("spFrames");
    sheetSplit->setChildrenCollapsible(false);
    pages = new QStackedWidget(sheetSplit);
    pnBackgroundTab = new QLabel("Open a sprite from the explorer, or make one with \"New Sprite\".", pages);
    pnBackgroundTab->setAlignment(Qt::AlignCenter);
    pnBackgroundTab->setWordWrap(true);
    // As the first page of the stack, the hint is what shows until another page is made current.
    pages->addWidget(pnBackgroundTab);
    auto* stripScroll = new QScrollArea(sheetSplit);
    stripScroll->setObjectName("sbFrames");
    stripScroll->setStyleSheet("#sbFrames { background: rgb(26, 28, 34); }");
    Strip = new TFrameStrip(stripScroll);
    stripScroll->setWidget(Strip);
    stripScroll->setWidgetResizable(true);
    // The thumbnails' width follows the strip's height: a scroll bar that came
    // and went with the width it gives would take the height it needs to
    // stay, and the two would swap places at every layout.
    stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    stripScroll->setMinimumHeight(60);
    // These calls fix the order in the splitter, and the stretch factor below goes by that index:
    // extra height goes to the pages while the strip keeps its own.
    sheetSplit->addWidget(pages);
    sheetSplit->addWidget(stripScroll);
    sheetSplit->setStretchFactor(0, 1);
    sheetSplit->setSizes({600, 120});
    mainColumn->addWidget(sheetSplit, 1);

    // The inspector column: the preview on top, the play controls, the sections.
    auto* inspector = new TPlacedPanel("pnInspector", kPanelRgb, body);
    pnInspector = inspector;
    inspector->setMinimumWidth(360);
    AnimationPreview = new TSpritePreview(inspector);
    AnimationPreview->setObjectName("pbPivot");
    auto* play = new TPlacedPanel("pnPlay", kPanelRgb, inspector);
    btPrevFrame = Button(play, "|<");
    btPlay = Button(play, "Play");
    btPlay->setCheckable(true);
    btNextFrame = Button(play, ">|");
    btStop = Button(play, "Stop");
    play->OnResize = [this, play] {
        // 32 is the margin of 16 on both sides and 12 the three gaps of 4. At a width of 360 each
        // button gets 79 pixels; a remainder of up to 3 stays free on the right.
        const int w = std::max(4, (play->width() - 32 - 12) / 4);
        int x = 16;
        for (QToolButton* b : {btPrevFrame, btPlay, btNextFrame, btStop}) {
            place(b, x, 6, w, 30);
            x += w + 4;
        }
    };
    sbInspector = new QScrollArea(inspector);
    sbInspector->setObjectName("sbInspector");
    sbInspector->setFrameShape(QFrame::NoFrame);
    sbInspector->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new TPlacedPanel("pnInspectorContent", kPanelRgb, sbInspector);
    sbInspector->setWidget(content);
    // Needs pnInspector to be set already, since it ends in placeInspectorContent, which asks that
    // panel for its OnResize. The handler is still empty at this point, so that first call stops
    // there, and the column is placed by its next resize.
    buildInspectorContent(content);
    inspector->OnResize = [this, inspector, play] {
        const int w = inspector->width(), h = inspector->height(), c = inspectorContentHeight;
        // The preview gets the height left over by the content and the 43 pixel play row, but at
        // least 140. With content of 658, a column 900 high gives it 199; at 700 it gets 140 and
        // the sections scroll in the remaining 517.
        int p = h - c - 43 >= 140 ? h - c - 43 : 140;
        // In a very short column the minimum of 140 gives way so that the play row still fits: at
        // a height of 100 the preview gets 57.
        p = std::max(0, std::min(p, h - 43));
        place(AnimationPreview, 0, 0, w, p);
        place(play, 0, p, w, 43);
        place(sbInspector, 0, p + 43, w, h - p - 43);
        // This scroll area does not resize its widget, so the content is sized by hand. 28 adds
        // the 14 pixel margins on both sides, and the height has to come from
        // inspectorContentHeight because the content has no layout to report one.
        sbInspector->widget()->resize(std::max(kInspectorContentWidth + 28, sbInspector->viewport()->width()), c);
    };

    // The order of these calls gives the columns the indexes 0, 1 and 2 used below. Only the
    // middle one stretches, so the side columns keep their widths when the window grows.
    body->addWidget(toolsScroll);
    body->addWidget(main);
    body->addWidget(inspector);
    body->setStretchFactor(0, 0);
    body->setStretchFactor(1, 1);
    body->setStretchFactor(2, 0);
    body->setSizes({250, 600, 380});
    // A splitter's handle 0 stays hidden: handle 1 lies to the left of the sheet and handle 2 to
    // the left of the inspector.
    body->handle(1)->setObjectName("spMain");
    body->handle(2)->setObjectName("spInspector");

    // The status pane.
    auto* status = new TPlacedPanel("pnStatus", kStatusRgb, this);
    pnStatus = status;
    status->setFixedHeight(30);
    lblSheetInfo = new TElidedLabel(status);
    lblSheetInfo->setObjectName("lblSheetInfo");
    lblSheetInfo->setStyleSheet("color: " + kCaptionRgb + "; font-size: 15px;");
    lblWarnings = new TElidedLabel(status);
    lblWarnings->setObjectName("lblWarnings");
    lblWarnings->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblWarnings->setStyleSheet("color: #E8B04A; font-weight: bold; font-size: 15px;");
    pnInfoSelection = new QLabel("0 x 0", status);
    pnInfoSelection->setObjectName("pnInfoSelection");
    // In a narrow pane this box reaches over the start of lblWarnings. Being made later it lies on
    // top, and its own background keeps the two texts from running together.
    pnInfoSelection->setStyleSheet("background: " + kStatusRgb + "; color: " + kCaptionRgb + "; font-size: 15px;");
    status->OnResize = [this] { LayoutStatusPane(); };
    root->addWidget(status);
}

// Creates the inspector's controls and notes a fixed rectangle for most of them in
// inspectorPlaces; placeInspectorContent then applies the list. Rows noted after movingFrom slide
// down when the ghost alignment row is shown, so the order of the calls matters as well as the
// coordinates.
void TFormSpriteEditor::buildInspectorContent(QWidget* content) {
    using uAssetEditorControls::Button;
    using uAssetEditorControls::Spin;
    inspectorPlaces.clear();
    // y is the row's top in the layout without the ghost alignment row.
    auto at = [this](QWidget* w, int x, int y, int width, int height) {
        inspectorPlaces.push_back({w, QRect(x, y, width, height)});
    };
    auto section = [&](const QString& text, int y) { at(sectionTitle(text, content), 14, y, 160, 18); };
    auto captionAt = [&](const QString& text, QWidget* buddy, int x, int y, int width) {
        at(caption(text, content, buddy), x, y + 4, width, 20);
    };
    auto spinAt = [&](QSpinBox* s, int x, int y, int width) { at(s, x, y, width, 26); };
    auto buttonAt = [&](QToolButton* b, int x, int y, int width) { at(b, x, y, width, 30); };

    section("ACTOR", 10);
    edActor = new QLineEdit(content);
    edActor->setObjectName("edActor");
    // The label names the actor's functions in generated code.
    edActor->setMaxLength(MaxGeneratedNameLength);
    edPose = new QLineEdit(content);
    edPose->setObjectName("edPose");
    btnActorPicker = Button(content, "...", "Pick one of the actors this project already has");
    btnActorPicker->setObjectName("btnActorPick");
    edActor->setToolTip("Sprites that share an actor are its poses (walk, jump, dead...). Empty: this sprite is on its own");
    edPose->setToolTip("What this sprite is called inside its actor. Empty: the name shown in grey, taken from the file name");
    captionAt("Actor", edActor, 14, 36, 60);
    at(edActor, 78, 36, 234, 26);
    at(btnActorPicker, 316, 36, 30, 26);
    captionAt("Pose", edPose, 14, 68, 60);
    at(edPose, 78, 68, 268, 26);

    section("ANIMATION", 110);
    edFps = Spin(content, 0, 120);
    captionAt("FPS", edFps, 14, 136, 60);
    spinAt(edFps, 78, 136, 90);
    auto* aligns = new QGroupBox(content);
    aligns->setObjectName("rgAlignment");
    rbAlignTop = new QRadioButton("Top", aligns);
    rbAlignCenter = new QRadioButton("Center", aligns);
    rbAlignBottom = new QRadioButton("Bottom", aligns);
    // The three buttons share a parent, which makes them exclude one another, so checking this one
    // is enough to set the starting choice.
    rbAlignCenter->setChecked(true);
    // (332 - 12) / 3 gives 106, so the buttons start at 6, 112 and 218. These places are relative
    // to the group box and move with it, so they are not noted in the list.
    const int third = (kInspectorContentWidth - 12) / 3;
    int x = 6;
    for (QRadioButton* r : {rbAlignTop, rbAlignCenter, rbAlignBottom}) {
        r->setGeometry(x, 14, third, 21);
        r->setStyleSheet("color: " + kCaptionRgb + ";");
        x += third;
    }
    // The height of the alignment box. Rows below it add A to their y and follow when the box
    // changes: it ends at 170 + 46 = 216, and the check boxes start 8 pixels further down at 224.
    constexpr int A = 46;
    at(aligns, 14, 170, kInspectorContentWidth, A);
    chkLoop = new QCheckBox("Loop", content);
    chkLoop->setToolTip("Repeat the animation (sprite.loop)");
    chkYoYo = new QCheckBox("Ping-pong", content);
    chkYoYo->setToolTip("Play forwards and backwards (sprite.yoyo)");
    at(chkLoop, 14, A + 178, 150, 22);
    at(chkYoYo, 172, A + 178, 170, 22);

    section("PIVOT", A + 216);
    lblPivotTag = tag("default \u00B7 center", content);
    at(lblPivotTag, 174, A + 216, kInspectorContentWidth - 160, 18);
    edPivotX = Spin(content, -4096, 4096);
    edPivotY = Spin(content, -4096, 4096);
    edPivotX->setToolTip("Pivot X inside the exported frame (sprite.x lands here)");
    edPivotY->setToolTip("Pivot Y inside the exported frame (sprite.y lands here)");
    // Lays out one or two captioned spin boxes on a row. A null eb ends the row after the first
    // pair, as the radius row uses it; b is not read then.
    auto pairRow = [&](const QString& a, QSpinBox* ea, const QString& b, QSpinBox* eb, int y) {
        captionAt(a, ea, 14, y, 26);
        spinAt(ea, 44, y, 90);
        if (!eb) return;
        captionAt(b, eb, 180, y, 26);
        spinAt(eb, 210, y, 90);
    };
    pairRow("X", edPivotX, "Y", edPivotY, A + 242);
    btnPivotCenter = Button(content, "Center", "Back to the default: no pivot written in the resource");
    btnPivotFeet = Button(content, "Feet", "Bottom center: the usual pivot for a character that walks on the floor");
    btnPivotCorner = Button(content, "Corner", "Top left corner");
    buttonAt(btnPivotCenter, 14, A + 276, 108);
    buttonAt(btnPivotFeet, 126, A + 276, 108);
    buttonAt(btnPivotCorner, 238, A + 276, 108);
    lblFrameBottom = new QLabel(content);
    lblFrameBottom->setObjectName("lblPivotAlign");
    lblFrameBottom->setWordWrap(true);
    lblFrameBottom->setStyleSheet("font-size: 13px;");
    lblFrameBottom->setToolTip("Distance from the pivot to the bottom of the frame, compared with the ghost pose. "
                               "Equal means both stand on the same floor");
    btnSetY = Button(content, "Set Y to 0",
                     "Move the pivot up or down so the bottom of this frame lands where the ghost pose has it");
    // These two are placed directly and left out of the list because their row does not slide. The
    // label covers y 358 to 392, where the COLLIDER title stands at 368 while the row is hidden;
    // showing the row moves that title to 408.
    lblFrameBottom->setGeometry(14, A + 312, 214, 34);
    btnSetY->setGeometry(234, A + 314, 112, 30);
    lblFrameBottom->hide();
    btnSetY->hide();
    // Index of the first entry that slides. A control above the alignment row must be noted before
    // this line and one below it after, or it would move, or stay put, wrongly.
    movingFrom = int(inspectorPlaces.size());

    section("COLLIDER", A + 322);
    lblColliderTag = tag("default \u00B7 whole frame", content);
    at(lblColliderTag, 174, A + 322, kInspectorContentWidth - 160, 18);
    btnColRect = Button(content, "Rect", "Rectangular collider. With nothing set, the game uses one the size of the whole frame");
    btnColCircle = Button(content, "Circle", "Circular collider");
    btnColRect->setCheckable(true);
    btnColCircle->setCheckable(true);
    buttonAt(btnColRect, 14, A + 348, 162);
    buttonAt(btnColCircle, 180, A + 348, 166);
    edColX = Spin(content, -4096, 4096);
    edColY = Spin(content, -4096, 4096);
    edColW = Spin(content, 0, 4096);
    edColH = Spin(content, 0, 4096);
    edColR = Spin(content, 0, 4096);
    pairRow("X", edColX, "Y", edColY, A + 386);
    pairRow("W", edColW, "H", edColH, A + 418);
    pairRow("R", edColR, {}, nullptr, A + 450);
    btnColWhole = Button(content, "Whole frame",
                         "Back to the default: no collider written in the resource, so the game uses the whole frame");
    btnColFit = Button(content, "Fit to content",
                       "Shrink the collider until it wraps the drawing, with no air around it. With an actor it wraps "
                       "every pose, pivots together, so the box does not change from one pose to another");
    buttonAt(btnColWhole, 14, A + 484, 162);
    buttonAt(btnColFit, 180, A + 484, 166);
    auto* note = new QLabel("Only used by objects with a body, or by hits()", content);
    note->setWordWrap(true);
    note->setStyleSheet("color: " + kSectionRgb + "; font-size: 13px;");
    at(note, 14, A + 516, kInspectorContentWidth, 30);

    section("EXPORT", A + 552);
    chkTrim = new QCheckBox("Trim sheet", content);
    lblTrimSaving = new QLabel(content);
    lblTrimSaving->setObjectName("lblTrimSaving");
    lblTrimSaving->setStyleSheet("color: " + kSectionRgb + "; font-size: 13px;");
    at(chkTrim, 14, A + 578, 150, 22);
    at(lblTrimSaving, 172, A + 576, 174, 26);
    for (QCheckBox* c : {chkLoop, chkYoYo, chkTrim}) c->setStyleSheet("color: " + kCaptionRgb + ";");
    // Gives 658. The last row ends at A + 602, which leaves 10 pixels under it.
    inspectorBaseHeight = A + 612;
    placeInspectorContent();
}

// Starts from the recorded rectangles and not from where the widgets stand, so repeated calls do
// not add up the shift.
void TFormSpriteEditor::placeInspectorContent() {
    const int shift = alignRowShown ? 40 : 0;
    for (int i = 0; i < int(inspectorPlaces.size()); ++i) {
        const QRect r = inspectorPlaces[std::size_t(i)].second;
        inspectorPlaces[std::size_t(i)].first->setGeometry(r.translated(0, i >= movingFrom ? shift : 0));
    }
    // Must be set before OnResize runs, which reads it to share the column between preview and
    // sections.
    inspectorContentHeight = inspectorBaseHeight + shift;
    // The cast is unchecked: pnInspector has to be the TPlacedPanel that buildLayout made.
    auto* column = static_cast<TPlacedPanel*>(pnInspector);
    if (column && column->OnResize) column->OnResize();
}

// Opens or closes the 40 pixel gap for the row. A call with the current state returns at once and
// costs no layout.
void TFormSpriteEditor::ShowAlignmentRow(bool shown) {
    if (shown == alignRowShown) return;
    alignRowShown = shown;
    lblFrameBottom->setVisible(shown);
    // Hiding the row takes the button along, but showing it leaves the button as it was: whether
    // it appears is decided separately.
    if (!shown) btnSetY->hide();
    placeInspectorContent();
}

// At w = 1200 the warnings get 460 pixels from 726 on, the sheet info 440 from 14 on, and the
// selection box runs from 466 to 726, right up to the warnings. When w - r is 380 both cases give
// 80, so the info does not jump there; below that it stays at 80.
void TFormSpriteEditor::LayoutStatusPane() {
    const int w = pnStatus->width();
    const int r = std::min(w / 2, 460);
    const int infoWidth = w - r >= 380 ? w - r - 300 : 80;
    place(lblSheetInfo, 14, 5, infoWidth, 20);
    place(pnInfoSelection, 14 + infoWidth + 12, 3, 260, 24);
    place(lblWarnings, w - r - 14, 5, r, 20);
}

// Places the actor's name, then the pose buttons from left to right, then the ghost block at the
// right or on a new row, and fits the bar's height to the rows used. It reads the buttons' current
// widths, so they must be sized beforehand.
void TFormSpriteEditor::LayoutActorBar() {
    const int w = pnActorBar->width();
    place(actorCaption, 14, 12, 56, 20);
    // An estimate of 10 pixels per character, capped at 240. "Hero" gives 54, so the buttons start
    // at x0 = 138, 10 pixels after the name.
    const int nameWidth = std::min(10 * int(lblActorName->text().size()) + 14, 240);
    place(lblActorName, 74, 11, nameWidth, 20);
    const int x0 = nameWidth + 84;
    int x = x0, top = 6, right = w - 14;
    bool firstOfRow = true;
    // Wraps to x0 on a new row when the button would pass the right limit. The first button of the
    // bar stays where it is even if it is too wide, since wrapping it would only leave an empty
    // row.
    auto flow = [&](QWidget* b) {
        if (!firstOfRow && x + b->width() > right) {
            x = x0;
            top += 34;
        }
        b->move(x, top);
        x += b->width() + 4;
        firstOfRow = false;
    };
    for (QToolButton* b : PoseButtons)
        if (!b->isHidden()) flow(b);
    std::vector<QToolButton*> ghosts;
    for (QToolButton* b : GhostButtons)
        if (!b->isHidden()) ghosts.push_back(b);
    if (!ghosts.empty()) {
        // The caption's 54 pixels, the gaps and the buttons. Two ghosts of 60 make 178, so in a
        // bar of 800 the block starts at 612; it stays on this row if the last pose button ends at
        // 592 or before.
        int block = 54 + 4 * int(ghosts.size() - 1);
        for (QToolButton* b : ghosts) block += b->width();
        const int lastRight = x - 4;
        int gx = w - 10 - block;
        if (gx < lastRight + 20) {
            top += 34;
            gx = x0;
        } else {
            // Right-aligned, the block ends 10 pixels before the edge: its last
            // button stays on the row.
            right = w - 10;
        }
        place(lblGhostCaption, gx, top + 6, 54, 20);
        x = gx + 54;
        // The caption already stands on this row, so even the first ghost button may wrap.
        firstOfRow = false;
        for (QToolButton* b : ghosts) flow(b);
    }
    // One row gives 42, the height the bar was built with, and a second row 76.
    pnActorBar->setFixedHeight(top + 36);
}
