// The Scene Editor's toolbar (tools, zoom, View, Logic, Generate), the look
// of its tool buttons, the View menu and the canvas's right-click menu.
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/buildstep/uSceneBuild.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/editor/uSceneDialogHelpers.h"
#include "scenes/editor/uSceneToolbarText.h"
#include "scenes/widgets/uSceneButtonColours.h"
#include "scenes/widgets/uSceneCanvasWidget.h"
#include "scenes/widgets/uSceneEditorCanvas.h"
#include "shell/IdeServices.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {
// Output-log colour of a generated file ($BBGGRR).
constexpr TColor clGenerated = 0x14B1FF;
// UpdateToolButtons paints the active tool in the first colour and the other tools in the second.
const QColor CurrentToolColour(26, 99, 166), OtherToolColour(58, 64, 78);

QToolButton* barButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    // A click on the bar leaves the keyboard focus where it was, so the canvas or a field being
    // edited does not lose it.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

struct TViewItem {
    const char* Name;
    const char* Caption;
};
// The row number is also the index into ViewFlags and ViewItems: row 1, "Grid", switches
// ViewFlags[1]. Moving a row without its flag would make the entry switch something else.
const TViewItem ViewItemTable[8] = {
    {"miViewSnap", "Snap to the grid"},       {"miViewGrid", "Grid"},
    {"miViewCam", "Device screen"},           {"miViewBounds", "Camera bounds"},
    {"miViewColliders", "Colliders"},         {"miViewNames", "Object names"},
    {"miViewGizmos", "What the behaviours do"}, {"miViewObjSnap", "Snap to other objects"},
};
}  // namespace

// Adds to a bar that already holds Undo, Redo, Play, Compile, Generate, Save and Close, then
// builds both menus. It needs a horizontal layout on pnToolbar and returns with nothing built
// otherwise. Call it once, as a second run would insert everything again.
void TFormSceneEditor::BuildToolbar() {
    auto* bar = qobject_cast<QHBoxLayout*>(pnToolbar->layout());
    if (!bar) return;
    // The bar never makes the window wider than its dock: what does not fit
    // at the right is cut, not the panels below it.
    bar->setSpacing(1);
    pnToolbar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    btToolSelect = barButton(pnToolbar, "btToolSelect", "Select", "Select and move (1)");
    btToolPlace = barButton(pnToolbar, "btToolPlace", "Place", "Place the palette asset (2)");
    btToolShape = barButton(pnToolbar, "btToolShape", "Shape", "Draw a shape (3)");
    btToolZone = barButton(pnToolbar, "btToolZone", "Zone",
                           "Mark a zone (4): an area the rules can watch, like an exit. The game does not draw it "
                           "unless you turn on \"Show in game\"");
    btToolPath = barButton(pnToolbar, "btToolPath", "Path",
                           "Draw a route (6): click adds a node, click on a line inserts one, drag moves it, Del "
                           "removes it, Esc ends");
    btToolLayerMove = barButton(pnToolbar, "btToolLayerMove", "Move", "Move the whole tile layer");
    btToolPan = barButton(pnToolbar, "btToolPan", "Pan", "Pan the view (5, or hold Space)");
    btZoomOut = barButton(pnToolbar, "btZoomOut", "-", "Zoom out (-)");
    // The text is a start value; RefreshStatusLine replaces it with the room's zoom. The minimum
    // width keeps the neighbouring buttons from shifting between short texts.
    lblZoom = new QLabel("100%", pnToolbar);
    lblZoom->setObjectName("lblZoom");
    lblZoom->setAlignment(Qt::AlignCenter);
    lblZoom->setMinimumWidth(34);
    btZoomIn = barButton(pnToolbar, "btZoomIn", "+", "Zoom in (+)");
    btZoomFit = barButton(pnToolbar, "btZoomFit", "Fit", "Fit the room in the view (F)");
    btZoom1To1 = barButton(pnToolbar, "btZoom1To1", "1:1", "Zoom back to 100% (Ctrl+0)");
    btView = barButton(pnToolbar, "btView", "View", "What the canvas shows");
    btLogic = barButton(pnToolbar, "btLogic", "Logic", "Room logic: rules of this room");
    btPlay->setToolTip("Build this room and run it in the VM");
    btCompile->setToolTip("Compile the game, as Build > Compile does (saves the open rooms first)");
    btGenerate->setToolTip("Generate the .kvo for this scene (Ctrl+G)");
    btSave->setToolTip("Save the scene (Ctrl+S)");
    btClose->setToolTip("Close the scene");

    // After Undo and Redo; Logic goes before Play at the right.
    int at = bar->indexOf(btRedo) + 1;
    // Both helpers move the insert position on, so items land from left to right in the order of
    // the calls. With Redo at index 4, the first gap takes 5, the tool slot 6, the next gap 7 and
    // Pan 8.
    const auto add = [&](QWidget* w) { bar->insertWidget(at++, w); };
    const auto gap = [&] { bar->insertSpacing(at++, 2); };
    gap();
    // The six editing tools share one widget and so take a single place in the bar. The stretch at
    // its end keeps them packed to the left.
    pnToolSlot = new QWidget(pnToolbar);
    pnToolSlot->setObjectName("pnToolSlot");
    auto* slot = new QHBoxLayout(pnToolSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(1);
    for (QToolButton* b : {btToolSelect, btToolPlace, btToolShape, btToolZone, btToolPath, btToolLayerMove})
        slot->addWidget(b);
    slot->addStretch(1);
    add(pnToolSlot);
    gap();
    for (QWidget* w : std::initializer_list<QWidget*>{btToolPan, btZoomOut, lblZoom, btZoomIn, btZoomFit, btZoom1To1})
        add(w);
    gap();
    add(btView);
    // Play's index is looked up only now, because the insertions above may have shifted it.
    // Inserting at that index puts Logic directly before Play.
    bar->insertWidget(bar->indexOf(btPlay), btLogic);

    // UpdateToolButtons holds the same pairs. A new tool belongs in both tables, or its button
    // either does nothing or never shows as active.
    const std::pair<QToolButton*, int> tools[] = {{btToolSelect, stSelect}, {btToolPlace, stPlace},
                                                  {btToolShape, stShape},   {btToolZone, stZone},
                                                  {btToolPath, stPath},     {btToolPan, stPan},
                                                  {btToolLayerMove, stLayerMove}};
    // The lambda takes its own copy of tool, as a structured binding cannot be captured directly
    // before C++20.
    for (const auto& [button, tool] : tools)
        connect(button, &QToolButton::clicked, this, [this, tool = tool] { SetTool(tool); });
    connect(btZoomIn, &QToolButton::clicked, this, [this] { btZoomInClick(); });
    connect(btZoomOut, &QToolButton::clicked, this, [this] { btZoomOutClick(); });
    connect(btZoomFit, &QToolButton::clicked, this, [this] { ZoomFit(); });
    connect(btZoom1To1, &QToolButton::clicked, this, [this] { ZoomTo(1.0); });
    connect(btView, &QToolButton::clicked, this, [this] { btViewClick(); });
    connect(btLogic, &QToolButton::clicked, this, [this] { btOpenLogicClick(); });

    pmView = new QMenu(this);
    pmView->setObjectName("pmView");
    for (int i = 0; i < 8; ++i) {
        QAction* item = pmView->addAction(ViewItemTable[i].Caption);
        item->setObjectName(ViewItemTable[i].Name);
        item->setCheckable(true);
        // Qt has already flipped the tick when this runs. The flag is flipped here and
        // SyncViewMenu writes the ticks back from the flags, so the flags decide. setChecked does
        // not emit triggered, so this cannot loop.
        connect(item, &QAction::triggered, this, [this, i] {
            ViewFlags[static_cast<size_t>(i)] = !ViewFlags[static_cast<size_t>(i)];
            SyncViewMenu();
            RepaintCanvas();
        });
        ViewItems[static_cast<size_t>(i)] = item;
    }

    pmCanvas = new QMenu(this);
    pmCanvas->setObjectName("pmCanvas");
    // Adds an entry and names it. SyncCanvasMenu finds entries by these names, so a name changed
    // here must change there too, or the entry is no longer enabled and disabled.
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, std::function<void()> run) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    // Read when the entry is clicked, not when the menu is built, so it follows the current room's
    // grid. Without a tab it gives 0, 0.
    const auto snapStep = [this] {
        return CurrentTab ? QPoint(CurrentTab->Document.snapX, CurrentTab->Document.snapY) : QPoint();
    };
    // Qt shows the text after the tab in the shortcut column; it does not bind the key.
    item(pmCanvas, "miCut", "Cut\tCtrl+X", [this] { CopySelection(true); });
    item(pmCanvas, "miCopy", "Copy\tCtrl+C", [this] { CopySelection(false); });
    item(pmCanvas, "miPaste", "Paste\tCtrl+V", [this] { PasteClipboard(); });
    // Passes one grid step as the offset: a grid of 16 by 8 calls DuplicateSelection with 16 and
    // 8.
    item(pmCanvas, "miDuplicate", "Duplicate\tCtrl+D", [this, snapStep] {
        const QPoint step = snapStep();
        DuplicateSelection(step.x(), step.y(), true);
    });
    item(pmCanvas, "miDelete", "Delete\tDel", [this] { DeleteSelection(); });
    pmCanvas->addSeparator();
    item(pmCanvas, "miBringFront", "Bring to front\tHome", [this] { MoveSelectionToEdge(true); });
    item(pmCanvas, "miBringForward", "Bring forward\tPgUp", [this] { StepSelection(true); });
    item(pmCanvas, "miSendBackward", "Send backward\tPgDn", [this] { StepSelection(false); });
    item(pmCanvas, "miSendBack", "Send to back\tEnd", [this] { MoveSelectionToEdge(false); });
    pmCanvas->addSeparator();
    QMenu* align = pmCanvas->addMenu("Align");
    align->menuAction()->setObjectName("miAlign");
    const std::pair<const char*, const char*> alignItems[] = {
        {"miAlignLeft", "Left edges"},       {"miAlignHCenter", "Centres (horizontally)"},
        {"miAlignRight", "Right edges"},     {"miAlignTop", "Top edges"},
        {"miAlignVCenter", "Centres (vertically)"}, {"miAlignBottom", "Bottom edges"},
        {"miDistributeH", "Distribute horizontally"}, {"miDistributeV", "Distribute vertically"}};
    // The row number is the mode handed to AlignSelection, so the rows must keep the order of the
    // uSceneArrange modes. Row 0, "Left edges", runs mode 0.
    for (int mode = 0; mode < 8; ++mode) {
        if (mode == uSceneArrange::amDistributeH) align->addSeparator();
        item(align, alignItems[mode].first, alignItems[mode].second, [this, mode] { AlignSelection(mode); });
    }
    item(pmCanvas, "miMoveToLayer", "Move to the active layer", [this] {
        if (CurrentTab) MoveSelectionToLayer(CurrentTab->Document.ActiveLayer());
    });
    item(pmCanvas, "miSnapToGrid", "Snap to the grid", [this] { SnapSelectionToGrid(); });
    // Named so that SyncCanvasMenu can hide it together with the route entries.
    QAction* routeSeparator = pmCanvas->addSeparator();
    routeSeparator->setObjectName("miPathSep");
    item(pmCanvas, "miPathDeleteNode", "Delete this route node", [this] {
        // Takes the node and resets it to -1, the value for no node, in one step, so one right
        // click can delete at most one node.
        const int node = std::exchange(MenuNode, -1);
        if (TSceneElement* route = SelectedPath(); route && node >= 0) DeleteRouteNode(route, node);
    });
    item(pmCanvas, "miPathReverse", "Reverse the route", [this] {
        if (TSceneElement* route = SelectedPath()) ReverseRoute(route);
    });
    pmCanvas->addSeparator();
    item(pmCanvas, "miSelectAll", "Select all in the layer\tCtrl+A", [this] { SelectAllInLayer(); });
    // The remembered node is forgotten however the menu closes.
    connect(pmCanvas, &QMenu::aboutToHide, this, [this] {
        // Queued, because a menu starts to hide before the chosen action is triggered. Resetting
        // at once would leave "Delete this route node" with -1.
        QMetaObject::invokeMethod(this, [this] { MenuNode = -1; }, Qt::QueuedConnection);
    });
}

void TFormSceneEditor::UpdateToolButtons() {
    UpdateToolGroups();
    const std::pair<QToolButton*, int> tools[] = {{btToolSelect, stSelect}, {btToolPlace, stPlace},
                                                  {btToolShape, stShape},   {btToolZone, stZone},
                                                  {btToolPan, stPan},       {btToolLayerMove, stLayerMove},
                                                  {btToolPath, stPath}};
    for (const auto& [button, tool] : tools) {
        // The buttons do not exist if BuildToolbar has not run or found no layout.
        if (!button) continue;
        SceneDialogHelpers::SetButtonColours(button, tool == CurrentTool ? CurrentToolColour : OtherToolColour, Qt::white,
                                             SceneDialogHelpers::kSceneBarPadding);
        // A button that is not checkable ignores setChecked, so this has to come first.
        button->setCheckable(true);
        button->setChecked(tool == CurrentTool);
    }
}

// Copies the flags to the ticks; entries that have not been created yet are skipped.
void TFormSceneEditor::SyncViewMenu() {
    for (size_t i = 0; i < ViewItems.size(); ++i)
        if (ViewItems[i]) ViewItems[i]->setChecked(ViewFlags[i]);
}

void TFormSceneEditor::btViewClick() {
    // Opens under the button's lower left corner. popup returns at once, and the choice arrives
    // through the actions' own handlers.
    if (pmView && btView) pmView->popup(btView->mapToGlobal(btView->rect().bottomLeft()));
}

void TFormSceneEditor::btZoomInClick() {
    // Zooming out divides by the same factor, so one step each way asks for the starting zoom
    // again: 1.0 to 1.25 and back to 1.0.
    if (CurrentTab) ZoomTo(CurrentTab->Document.editorZoom * 1.25);
}

void TFormSceneEditor::btZoomOutClick() {
    if (CurrentTab) ZoomTo(CurrentTab->Document.editorZoom / 1.25);
}

// Gathers the facts about the selection, clipboard, active layer and route, lets
// SceneCanvasMenuState decide, and applies the result to the entries by name. Without a tab it
// passes a selection count of 0 and no active layer.
void TFormSceneEditor::SyncCanvasMenu() {
    if (!pmCanvas) return;
    const TSceneLayer* active = CurrentTab ? CurrentTab->Document.ActiveLayer() : nullptr;
    const TSceneElement* route = SelectedPath();
    const TSceneCanvasMenu m = SceneCanvasMenuState(
        CurrentTab ? CurrentTab->Selection.SelectionCount() : 0, !Clipboard.IsEmpty(),
        active && active->kind == lkEntities, route != nullptr,
        route ? static_cast<int>(route->points.size()) : 0, route && MenuNode >= 0);
    // One flag may serve several entries: Order governs the four stacking commands, and Distribute
    // both distribute entries inside the Align submenu.
    const std::pair<const char*, bool> enabled[] = {
        {"miCut", m.Cut},           {"miCopy", m.Copy},
        {"miPaste", m.Paste},       {"miDuplicate", m.Duplicate},
        {"miDelete", m.Delete},     {"miBringFront", m.Order},
        {"miBringForward", m.Order}, {"miSendBackward", m.Order},
        {"miSendBack", m.Order},    {"miAlign", m.Align},
        {"miDistributeH", m.Distribute}, {"miDistributeV", m.Distribute},
        {"miMoveToLayer", m.MoveToLayer}, {"miSnapToGrid", m.SnapToGrid},
        {"miPathDeleteNode", m.DeleteNode}, {"miPathReverse", m.Reverse},
        {"miSelectAll", m.SelectAll}};
    for (const auto& [name, on] : enabled)
        if (QAction* a = findChild<QAction*>(name)) a->setEnabled(on);
    // The route entries are hidden, not just greyed, when they do not apply.
    for (const char* name : {"miPathSep", "miPathDeleteNode", "miPathReverse"})
        if (QAction* a = findChild<QAction*>(name)) a->setVisible(m.RouteItemsShown);
}

void TFormSceneEditor::pmCanvasPopup(const QPoint& globalPos, int node) {
    if (!pmCanvas) return;
    // Must be set before SyncCanvasMenu, which enables the node entry only for a node of 0 or
    // more.
    MenuNode = node;
    SyncCanvasMenu();
    pmCanvas->popup(globalPos);
}

void TFormSceneEditor::btGenerateClick() {
    if (!CurrentTab) return;
    SaveCurrentScene();
    // Tested again, because saving runs other editor code and the tab is used right below.
    if (!CurrentTab) return;
    TSceneDocument& doc = CurrentTab->Document;
    QString message, path;
    bool ok = false;
    try {
        // The room's own file is written only if generating all scenes succeeded. Both calls
        // report through message, which the dialog shows on failure.
        ok = uSceneCodeGen::GenerateAllScenes(&doc, message, false) &&
             uSceneCodeGen::WriteRoomFile(doc, true, path, message);
    } catch (const EIdeError& e) {
        // ok is still false here, so the error's text goes to the same dialog as an ordinary
        // failure.
        message = e.Message;
    }
    if (!ok) {
        uDialogs::ShowMessage("Scene Editor", message, TMsgDlgType::mtError);
        return;
    }
    // Only the name without its folders goes to the status line and the output log.
    const QString fileName = QFileInfo(path).fileName();
    SetStatus(GenerateStatusText(doc, fileName, message));
    uOutputWin::Log(GenerateLogLine(fileName), clGenerated);
}
