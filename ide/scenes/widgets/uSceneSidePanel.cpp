// The side panel's three pages and its foldable sections: the page buttons,
// the head strips with their chevrons, which sections each page shows, and
// the wheel shared between the scroll box and the boxes inside it; the
// toolbar's tool groups that follow the active layer.
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/widgets/uSceneCanvasWidget.h"
#include "scenes/widgets/uSceneGamePage.h"
#include "scenes/widgets/uSceneToggleLook.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

#include "scenes/widgets/uSceneFoldChevron.h"

namespace {
// One foldable section: its caption, the object names its widgets get, and the page it belongs to,
// where 0 is Object, 1 is Room and 2 is Game.
struct TSectionNames {
    const char *Caption, *Head, *Chevron, *Label, *Body;
    int Page;
};
// The position in this table is the section's index in SectionHeads, SectionBodies,
// SectionChevrons and SectionUnfolded, and has to agree with the constants ssRoom, ssLayer and
// ssInstance. Reordering the lines alone would fold and hide the wrong sections.
constexpr TSectionNames Sections[4] = {
    {"ROOM", "pnHeadRoom", "pbChevRoom", "lblHeadRoom", "pnBodyRoom", 1},
    {"LAYER", "pnHeadLayer", "pbChevLayer", "lblHeadLayer", "pnBodyLayer", 0},
    {"INSTANCE", "pnHeadObj", "pbChevObj", "lblHeadObj", "pnBodyInstance", 0},
    {"GAME", "pnHeadGame", "pbChevGame", "lblHeadGame", "pnBodyGame", 2},
};

// The scroll box takes the wheel unless the box under the mouse still uses it.
class TWheelShare : public QObject {
public:
    // The scroll box is also the parent, so the filter is deleted along with it.
    TWheelShare(QScrollArea* box) : QObject(box), box(box) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        if (delta == 0) return false;
        // The event may arrive at an inner widget such as a grid's viewport, so the search climbs
        // the parents. The first combo box or item view on the way decides.
        for (QObject* o = watched; o && o != box; o = o->parent()) {
            if (auto* combo = qobject_cast<QComboBox*>(o)) {
                // An open drop-down list keeps the wheel. Over a closed box the loop ends and the
                // panel scrolls, so passing over it with the wheel does not change its value.
                if (combo->view() && combo->view()->isVisible()) return false;
                break;
            }
            if (auto* grid = qobject_cast<QAbstractItemView*>(o)) {
                const QScrollBar* bar = grid->verticalScrollBar();
                // A positive delta scrolls up. The grid keeps the wheel until its bar has reached
                // the end in that direction; after that the panel takes over.
                if (delta > 0 ? bar->value() > bar->minimum() : bar->value() < bar->maximum()) return false;
                break;
            }
        }
        int lines = QApplication::wheelScrollLines();
        if (lines < 1) lines = 3;
        QScrollBar* bar = box->verticalScrollBar();
        // One wheel notch is a delta of 120: with 3 lines the bar moves by 120 * 3 * 32 / 120 =
        // 96. The minus sign makes an upward turn lower the value, and setValue keeps it within
        // the bar's range.
        bar->setValue(bar->value() - delta * lines * 32 / 120);
        return true;
    }

    void Hook(QWidget* root) {
        // Reaches the descendants that exist at the time of the call, which is why BuildSidePanel
        // makes the sections first.
        for (QWidget* w : root->findChildren<QWidget*>()) w->installEventFilter(this);
    }

private:
    QScrollArea* box;
};
}  // namespace

// Adds the head and the body of one section to the panel and records them under index for
// ShowTabSections. Without a body it makes an empty one with a vertical layout for the caller to
// fill. Returns the body in use.
QWidget* TFormSceneEditor::AddSection(QVBoxLayout* panel, int index, QWidget* body) {
    const TSectionNames& names = Sections[index];
    auto* head = new TSceneFoldHead([this, index] { SectionHeaderClick(index); }, nullptr);
    head->setFixedHeight(28);
    head->setStyleSheet("background-color: #333846; color: #D6DAE2;");
    head->setObjectName(names.Head);
    head->setProperty("tag", index);
    auto* chevron = new TSceneFoldChevron(SectionUnfolded[index], head);
    chevron->setObjectName(names.Chevron);
    chevron->setProperty("tag", index);
    chevron->move(8, 8);
    auto* label = new QLabel(names.Caption, head);
    label->setObjectName(names.Label);
    label->setProperty("tag", index);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->move(26, 5);
    if (!body) {
        body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    body->setObjectName(names.Body);
    panel->addWidget(head);
    panel->addWidget(body);
    SectionHeads[index] = head;
    SectionChevrons[index] = chevron;
    SectionBodies[index] = body;
    return body;
}

// Puts the page buttons at the top of the right panel, then adds the parts that depend on the
// sections: the wheel sharing and the tilemap button. ShowTabSections comes last, when all it
// shows or hides has been made.
void TFormSceneEditor::BuildSidePanel() {
    auto* right = qobject_cast<QVBoxLayout*>(pnRight->layout());
    auto* tabs = new QWidget(pnRight);
    tabs->setObjectName("pnPageButtons");
    auto* row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const auto pageButton = [&](const char* name, const char* caption, const char* hint, int page) {
        auto* b = new QToolButton(tabs);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        b->setProperty("tag", page);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, page] { TabClick(page); });
        return b;
    };
    btTabObject = pageButton("btTabObject", "Object", "What is selected", 0);
    btTabRoom = pageButton("btTabRoom", "Room", "Settings for the whole room", 1);
    btTabGame = pageButton("btTabGame", "Game", "What every room shares: the game variables", 2);
    if (right) right->insertWidget(0, tabs);
    RefreshLayerSection();  // makes the sections
    sbProps = pnRight->findChild<QScrollArea*>("sbInspector");
    if (sbProps) {
        auto* share = new TWheelShare(sbProps);
        share->Hook(sbProps->widget());
    }
    if (QWidget* layer = SectionBodies[ssLayer]) {
        btEditTilemap = new QToolButton(layer);
        btEditTilemap->setObjectName("btEditTilemap");
        btEditTilemap->setText("Edit tilemap...");
        btEditTilemap->setToolTip("Open this layer's tile map in the tile map editor");
        if (auto* layout = qobject_cast<QVBoxLayout*>(layer->layout())) layout->addWidget(btEditTilemap, 0, Qt::AlignLeft);
        connect(btEditTilemap, &QToolButton::clicked, this, [this] { btEditTilemapClick(); });
    }
    tmWatchMaps = new QTimer(this);
    tmWatchMaps->setObjectName("tmWatchMaps");
    tmWatchMaps->setInterval(1200);
    connect(tmWatchMaps, &QTimer::timeout, this, [this] { tmWatchMapsTimer(); });
    tmWatchMaps->start();
    ShowTabSections();
}

void TFormSceneEditor::btEditTilemapClick() {
    const TSceneLayer* layer = CurrentTab ? CurrentTab->Document.ActiveLayer() : nullptr;
    // Other kinds of layer are passed over silently, while a tile layer whose map node is not
    // found gets a message in the status line.
    if (Updating || !layer || layer->kind != lkTiles || !ProjectManager) return;
    TProjectNode* node = ProjectManager->FindNodeById(layer->tilemapNodeID);
    if (!node) {
        SetStatus("This layer has no tilemap yet.");
        return;
    }
    Service<ITilemapEditorService>().OpenMap(node);
}

// Runs every 1200 ms and does nothing without an open room or while the window is hidden.
void TFormSceneEditor::tmWatchMapsTimer() {
    if (!CurrentTab || !isVisible()) return;
    // A reloaded map may have another size, so the canvas size is brought up to date before the
    // repaint.
    if (Assets.ReloadChangedTilemaps()) {
        UpdateCanvasSize();
        RefreshLayerSection();
        RepaintCanvas();
    }
    // Problems are refreshed even when no map was reloaded, but not in the middle of a drag.
    if (DragState() == sdNone) RefreshProblems();
}

// Opens a page. RightPage has to be set first, since ShowTabSections and UpdatePageButtons read
// it. The pages share one scroll box, so the bar goes back to the top.
void TFormSceneEditor::TabClick(int page) {
    RightPage = std::clamp(page, 0, 2);
    if (sbProps) sbProps->verticalScrollBar()->setValue(0);
    if (RightPage == 2) RefreshGameTab();
    else if (RightPage == 1) RefreshRoomVars();
    ShowTabSections();
    UpdateHistoryButtons();
}

void TFormSceneEditor::SectionHeaderClick(int index) {
    index = std::clamp(index, 0, 3);
    SectionUnfolded[index] = !SectionUnfolded[index];
    ShowTabSections();
}

// Decides what the side panel shows. A head is visible when its section belongs to RightPage,
// except INSTANCE while a picture layer is active; a body must also be unfolded. On page 0 with a
// picture layer, LAYER is the one section left.
void TFormSceneEditor::ShowTabSections() {
    const bool pic = IsPictureLayerActive();
    QWidget* content = sbProps ? sbProps->widget() : nullptr;
    // Painting is held back so that the show and hide calls end in one repaint; it has to be
    // switched on again before leaving.
    if (content) content->setUpdatesEnabled(false);
    for (int i = 0; i < 4; ++i) {
        const bool head = Sections[i].Page == RightPage && !(i == ssInstance && pic);
        if (SectionHeads[i]) SectionHeads[i]->setVisible(head);
        if (SectionBodies[i]) SectionBodies[i]->setVisible(head && SectionUnfolded[i]);
        if (SectionChevrons[i]) SectionChevrons[i]->update();
    }
    if (btEditTilemap) {
        const TSceneLayer* layer = CurrentTab ? CurrentTab->Document.ActiveLayer() : nullptr;
        btEditTilemap->setVisible(layer && layer->kind == lkTiles);
    }
    if (content) content->setUpdatesEnabled(true);
    UpdatePageButtons();
}

void TFormSceneEditor::UpdatePageButtons() {
    SetToggleLook(btTabObject, RightPage == 0);
    SetToggleLook(btTabRoom, RightPage == 1);
    SetToggleLook(btTabGame, RightPage == 2);
    // The star marks unsaved changes to the game's shared settings, and appears only when these
    // can be edited.
    if (btTabGame) btTabGame->setText(GameModified() && GameEditable() ? "Game *" : "Game");
}

// Fits the toolbar and the current tool to the active layer: an object layer, a picture layer
// (tiles or image), or neither. A tool that does not fit is replaced; Pan fits all three.
void TFormSceneEditor::UpdateToolGroups() {
    const TSceneLayer* layer = CurrentTab ? CurrentTab->Document.ActiveLayer() : nullptr;
    const bool obj = ObjectToolsShown();
    const bool pic = layer && (layer->kind == lkTiles || layer->kind == lkImage);
    // The object tools and the Move tool share one slot as wide as the object
    // tools, so the buttons right of it never move under the pointer when the
    // layer changes.
    if (pnToolSlot) {
        int wide = 0;
        // Uses size hints, so hidden buttons count too and the slot has the same width whichever
        // group is showing.
        for (QToolButton* b : {btToolSelect, btToolPlace, btToolShape, btToolZone, btToolPath})
            if (b) wide += b->sizeHint().width() + 1;
        pnToolSlot->setMinimumWidth(wide);
    }
    const auto show = [](QToolButton* b, bool on) {
        if (b) b->setVisible(on);
    };
    for (QToolButton* b : {btToolSelect, btToolPlace, btToolShape, btToolZone, btToolPath}) show(b, obj);
    show(btToolLayerMove, pic);
    const int before = CurrentTool;
    // AutoPan marks a Pan that was set below for want of a usable layer. Once there is one, Pan
    // gives way to Select, which the next step turns into Layer Move on a picture layer. A Pan
    // without the mark stays.
    if (AutoPan && (obj || pic)) {
        CurrentTool = stSelect;
        AutoPan = false;
    }
    if (pic && CurrentTool != stLayerMove && CurrentTool != stPan) {
        CurrentTool = stLayerMove;
    } else if (obj && CurrentTool == stLayerMove) {
        CurrentTool = stSelect;
    } else if (!obj && !pic && CurrentTool != stPan) {
        AutoPan = true;
        CurrentTool = stPan;
    }
    // A tool changed here loses its hover and preview as a chosen one does.
    if (Canvas && CurrentTool != before) Canvas->ToolChanged();
    // Objects do not stay selected while a picture layer is active. The tree's focus goes from the
    // object's row to the layer's.
    if (pic && CurrentTab && CurrentTab->Selection.SelectionCount() > 0) {
        CurrentTab->Selection.SelectOnly(0);
        RefreshObjectSection();
        RefreshStatusLine();
        FocusLayerRow(CurrentTab->Document.editorLayer);
        RepaintCanvas();
    }
    // Skipped as long as the section heads have not been made.
    if (SectionHeads[ssRoom]) ShowTabSections();
}
