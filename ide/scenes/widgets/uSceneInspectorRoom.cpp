// The ROOM section: name, sizes, background, music, collision, camera,
// physics and generation. Each box commits into the room it was filled for;
// a pair of boxes writes only the box that changed.
#include "scenes/model/uSceneColor.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/editor/uSceneFields.h"
#include "scenes/editor/uSceneRoomEdits.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneInspectorRows.h"
#include "scenes/widgets/uSceneNodeCombos.h"
#include "scenes/widgets/uSceneToggleLook.h"

#include "scenes/check/uSceneCheck.h"
#include "shell/uPrompts.h"

#include <QComboBox>

using namespace uSceneInspectorRows;

namespace {

// The limits come from the group, so the box cannot hold a number outside the range the room edits
// use for it.
QSpinBox* NumberSpin(const char* name, TRoomNumberGroup group) {
    return Spin(name, RoomNumberMin(group), RoomNumberMax(group));
}

// Two boxes of a number group on one row.
void PairRow(QVBoxLayout* panel, const QString& caption, TRoomNumberGroup group, std::array<const char*, 2> names,
             QSpinBox*& x, QSpinBox*& y) {
    // x and y are references to the inspector's own fields; they have to be set before Row is
    // given their values.
    x = NumberSpin(names[0], group);
    y = NumberSpin(names[1], group);
    Row(panel, caption, {x, y});
}

// The switches and the room field each one turns over.
bool TSceneDocument::*switchField(const TSceneInspector& i, const QToolButton* button) {
    if (button == i.btPhysics) return &TSceneDocument::physicsEnabled;
    if (button == i.btUseBounds) return &TSceneDocument::useBounds;
    if (button == i.btGenEnabled) return &TSceneDocument::generate;
    // Any other button ends up here, so a new switch needs its own test above or it would turn
    // over collisionFromTiles.
    return &TSceneDocument::collisionFromTiles;
}
}  // namespace

// Rows appear in the order of the calls, which is why the numbers and the camera are built in the
// middle. The connections wait until the end because btUseBounds and cbFollow are made by
// buildRoomCamera.
void TSceneInspector::buildRoom(QVBoxLayout* panel) {
    edSceneName = Edit("edSceneName");
    edSceneName->setMaxLength(uSceneComponents::MaxNameLength);
    Row(panel, "Name", {edSceneName});
    buildRoomNumbers(panel);
    shBgColor = Button("shBgColor", QString());
    shBgColor->setToolTip("The room's background colour: click to choose");
    shBgColor->setFixedSize(48, 20);
    // The button has a fixed size, so it sits in a small widget whose stretch takes up the rest of
    // the row.
    auto* swatch = new QWidget;
    auto* swatchRow = new QHBoxLayout(swatch);
    swatchRow->setContentsMargins(0, 0, 0, 0);
    swatchRow->addWidget(shBgColor);
    swatchRow->addStretch(1);
    Row(panel, "Background", {swatch});
    cbMusic = uSceneNodeCombos::MakeCombo("cbMusic");
    Row(panel, "Music", {cbMusic});

    Head(panel, "Collision");
    cbCollisionMap = uSceneNodeCombos::MakeCombo("cbCollisionMap");
    Row(panel, "Collision map", {cbCollisionMap});
    btCollTiles = Button("btCollTiles", "Tile numbers");
    btCollTiles->setToolTip("Collide by the numbers of the tiles instead of the map's cell values");
    Buttons(panel, {btCollTiles});
    edSolids = Edit("edSolids");
    lblScSolids = Row(panel, "Solid values", {edSolids});
    lblScSolids->setObjectName("lblScSolids");
    edPlatforms = Edit("edPlatforms");
    lblScPlat = Row(panel, "One-way values", {edPlatforms});
    lblScPlat->setObjectName("lblScPlat");

    buildRoomCamera(panel);

    Head(panel, "Physics");
    btPhysics = Button("btPhysics", "Enabled");
    Buttons(panel, {btPhysics});
    edIters = NumberSpin("edIters", rnIters);
    Row(panel, "Iterations", {edIters});
    edGravity = Edit("edGravity");
    edGravity->setToolTip("Pixels per second squared, downwards; 500 by default");
    Row(panel, "Gravity", {edGravity});
    edStepRate = NumberSpin("edStepRate", rnStepRate);
    Row(panel, "Step rate", {edStepRate});

    Head(panel, "Code");
    btGenEnabled = Button("btGenEnabled", "Generate .kvo");
    Buttons(panel, {btGenEnabled});
    lblGenInfo = Note("lblGenInfo");
    panel->addWidget(lblGenInfo);
    btOpenLogic = Button("btOpenLogic", "Room logic...");
    btOpenLogic->setToolTip("Rules: when something happens, do this");
    Buttons(panel, {btOpenLogic});

    connect(btOpenLogic, &QToolButton::clicked, this, [this] { editor.btOpenLogicClick(); });
    connect(shBgColor, &QToolButton::clicked, this, [this] { pickBackground(); });
    // One handler serves the four switches; the captured button tells toggleRoom which field to
    // turn over.
    for (QToolButton* b : {btCollTiles, btPhysics, btUseBounds, btGenEnabled})
        connect(b, &QToolButton::clicked, this, [this, b] { toggleRoom(b); });
    // currentIndexChanged is also raised when code fills or selects an entry, unlike activated.
    // The Updating test keeps such a fill from being written back as a choice of the user.
    for (QComboBox* c : {cbMusic, cbCollisionMap, cbFollow})
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] {
            if (!editor.Updating) commitRoomChoice(c);
        });
    // cbFollow is left out because it lists objects of the room and has its own check in
    // buildRoomCamera.
    for (QComboBox* c : {cbMusic, cbCollisionMap})
        uSceneNodeCombos::OnPointerEnter(c, [this] { editor.RefreshStaleCombos(); });
    wireEdit(edSceneName, [this] { commitRoomName(); });
    wireEdit(edSolids, [this] { commitValueList(true); });
    wireEdit(edPlatforms, [this] { commitValueList(false); });
    wireEdit(edGravity, [this] { commitGravity(); });
    wireSpin(edIters, [this] { commitRoomNumbers(rnIters); });
    wireSpin(edStepRate, [this] { commitRoomNumbers(rnStepRate); });
}

// The world size has a commit of its own, since a change there can move the camera bounds and
// resizes the canvas. The other pairs share commitRoomNumbers, and both boxes of a pair commit the
// whole group.
void TSceneInspector::buildRoomNumbers(QVBoxLayout* panel) {
    PairRow(panel, "World (px)", rnWorld, {"edWorldW", "edWorldH"}, edWorldW, edWorldH);
    PairRow(panel, "Tile (px)", rnTile, {"edTileW", "edTileH"}, edTileW, edTileH);
    PairRow(panel, "Snap (px)", rnSnap, {"edSnapX", "edSnapY"}, edSnapX, edSnapY);
    PairRow(panel, "Screen (px)", rnView, {"edViewW", "edViewH"}, edViewW, edViewH);
    wireSpin(edWorldW, [this] { commitWorld(); });
    wireSpin(edWorldH, [this] { commitWorld(); });
    for (QSpinBox* s : {edTileW, edTileH}) wireSpin(s, [this] { commitRoomNumbers(rnTile); });
    for (QSpinBox* s : {edSnapX, edSnapY}) wireSpin(s, [this] { commitRoomNumbers(rnSnap); });
    for (QSpinBox* s : {edViewW, edViewH}) wireSpin(s, [this] { commitRoomNumbers(rnView); });
}

// The two bounds rows form one group of four numbers, in the order min X, min Y, max X, max Y.
// RefreshRoom, refillBounds and commitRoomNumbers list the boxes in that same order.
void TSceneInspector::buildRoomCamera(QVBoxLayout* panel) {
    Head(panel, "Camera");
    btUseBounds = Button("btUseBounds", "Use bounds");
    btUseBounds->setToolTip("Keep the camera inside the bounds below");
    Buttons(panel, {btUseBounds});
    PairRow(panel, "Bounds from", rnBounds, {"edBoundsMinX", "edBoundsMinY"}, edBoundsMinX, edBoundsMinY);
    PairRow(panel, "Bounds to", rnBounds, {"edBoundsMaxX", "edBoundsMaxY"}, edBoundsMaxX, edBoundsMaxY);
    // The position of an entry is the stored mode: CLAMP is 0, FREE is 1 and WRAP is 2. Reordering
    // the list would change the meaning of rooms already made.
    cbCamModeX = uSceneNodeCombos::MakeCombo("cbCamModeX", {"CLAMP", "FREE", "WRAP"});
    cbCamModeY = uSceneNodeCombos::MakeCombo("cbCamModeY", {"CLAMP", "FREE", "WRAP"});
    for (QComboBox* c : {cbCamModeX, cbCamModeY}) c->setMinimumContentsLength(3);  // two fit beside the caption
    Row(panel, "Mode X, Y", {cbCamModeX, cbCamModeY});
    cbFollow = uSceneNodeCombos::MakeCombo("cbFollow");
    Row(panel, "Follow", {cbFollow});
    edSmooth = NumberSpin("edSmooth", rnSmooth);
    Row(panel, "Smooth %", {edSmooth});
    // Objects placed, renamed or deleted since the last fill show up when the pointer comes.
    uSceneNodeCombos::OnPointerEnter(cbFollow, [this] {
        if (editor.Updating || !editor.CurrentTab) return;
        const auto targets = FollowTargets(editor.CurrentTab->Document);
        // The first entry of the combo is not one of the targets, so everything is shifted by one:
        // two targets mean three entries, and target 0 is compared with entry 1. The id and the
        // text are both compared, so a rename is noticed too, and a list that still matches is not
        // rebuilt.
        bool same = cbFollow->count() == targets.size() + 1;
        for (qsizetype i = 0; same && i < targets.size(); ++i)
            same = cbFollow->itemData(int(i) + 1).toInt() == targets[i].first &&
                   cbFollow->itemText(int(i) + 1) == targets[i].second;
        if (!same) editor.FillFollowCombo();
    });
    for (QSpinBox* s : {edBoundsMinX, edBoundsMinY, edBoundsMaxX, edBoundsMaxY})
        wireSpin(s, [this] { commitRoomNumbers(rnBounds); });
    wireSpin(edSmooth, [this] { commitRoomNumbers(rnSmooth); });
    for (QComboBox* c : {cbCamModeX, cbCamModeY})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!editor.Updating) commitCamModes();
        });
}

// Fills the section from the current tab and remembers what it showed, so that later commits can
// tell which box changed. commitTyped runs before roomTab moves on, so text still waiting in a box
// goes to the room it was typed for.
void TSceneInspector::RefreshRoom() {
    commitTyped();
    const bool was = editor.Updating;
    editor.Updating = true;
    roomTab = editor.CurrentTab;
    const TSceneDocument* doc = roomTab ? &roomTab->Document : nullptr;
    worldShown = doc ? QSize(doc->worldWidth, doc->worldHeight) : QSize(640, 480);
    edSceneName->setText(doc ? doc->name : QString());
    // Before a room is open the boxes show the start values of a new room.
    std::unique_ptr<TSceneDocument> blank;
    // The blank room lives only until the end of this method and belongs to no tab. Its smooth and
    // iters are set by hand, for display only.
    if (!doc) {
        blank = std::make_unique<TSceneDocument>();
        blank->smooth = 0;
        blank->iters = 6;
    }
    // Exactly one of the two pointers is set here, so the reference is valid in both cases.
    const TSceneDocument& shown = doc ? *doc : *blank;
    // Groups with fewer than four numbers leave the remaining places null; the loop below stops at
    // RoomNumberCount and must not go past the boxes listed.
    const std::pair<TRoomNumberGroup, std::array<QSpinBox*, 4>> groups[] = {
        {rnWorld, {edWorldW, edWorldH}},
        {rnTile, {edTileW, edTileH}},
        {rnSnap, {edSnapX, edSnapY}},
        {rnView, {edViewW, edViewH}},
        {rnBounds, {edBoundsMinX, edBoundsMinY, edBoundsMaxX, edBoundsMaxY}},
        {rnIters, {edIters}},
        {rnStepRate, {edStepRate}},
        {rnSmooth, {edSmooth}},
    };
    for (const auto& [group, boxes] : groups) {
        // This copy is the old side of the comparison in commitRoomNumbers. It has to be renewed
        // together with the boxes, or the next commit would take the difference between two rooms
        // for an edit.
        roomNumbersShown[group] = RoomNumbersShown(shown, group);
        for (int i = 0; i < RoomNumberCount(group); ++i) Fill(boxes[i], roomNumbersShown[group][i]);
    }
    edSolids->setText(doc ? doc->solidValues : QString());
    edPlatforms->setText(doc ? doc->platformValues : QString());
    edGravity->setText(doc ? uSceneFields::FloatText(doc->gravity) : QString());
    shBgColor->setStyleSheet(QString("background-color: %1; border: 1px solid #808080;")
                                 .arg(SceneColor(shown.backgroundColor).name()));
    uSceneNodeCombos::SelectComboNode(cbMusic, shown.musicNodeID);
    uSceneNodeCombos::SelectComboNode(cbCollisionMap, shown.collisionMapNodeID);
    uSceneNodeCombos::SelectComboNode(cbFollow, shown.followId);
    cbCamModeX->setCurrentIndex(shown.modeX);
    cbCamModeY->setCurrentIndex(shown.modeY);
    // Read back from the combos and not from the room, so that commitCamModes compares index with
    // index even if a stored mode has no entry.
    camModesShown = QPoint(cbCamModeX->currentIndex(), cbCamModeY->currentIndex());
    SetToggleLook(btPhysics, shown.physicsEnabled);
    SetToggleLook(btUseBounds, shown.useBounds);
    SetToggleLook(btGenEnabled, shown.generate);
    SetToggleLook(btCollTiles, shown.collisionFromTiles);
    lblScSolids->setText(SolidsCaption(shown));
    lblScPlat->setText(PlatformsCaption(shown));
    lblGenInfo->setText(doc ? GeneratedFileLine(*doc) : QString());
    // The section's body may not exist yet, hence the test for null.
    if (QWidget* body = editor.SectionBodies[TFormSceneEditor::ssRoom]) body->setEnabled(doc != nullptr);
    // These boxes need both an open room and the switch that gives them a meaning. toggleRoom gets
    // them enabled or disabled simply by filling the section again.
    for (QWidget* w : std::initializer_list<QWidget*>{edGravity, edIters, edStepRate})
        w->setEnabled(doc && doc->physicsEnabled);
    for (QWidget* w : std::initializer_list<QWidget*>{edBoundsMinX, edBoundsMinY, edBoundsMaxX, edBoundsMaxY})
        w->setEnabled(doc && doc->useBounds);
    editor.Updating = was;
}

// The names of the other rooms are gathered anew at each commit, so a room renamed a moment ago
// counts in the clash test. Nothing is refreshed unless the new name was applied.
void TSceneInspector::commitRoomName() {
    TSceneTab* tab = tabOf(roomTab);
    if (!tab) return;
    QStringList others;
    uSceneCheck::ListOtherRooms(&tab->Document, others);
    const TSceneEditResult r = RenameRoom({tab->Document, editor.History, tab->History}, edSceneName->text(), others);
    if (!r.Applied) {
        // A blank name stays typed until the section is filled again; a clash gives the old name back.
        if (!r.Status.isEmpty()) {
            edSceneName->setText(tab->Document.name);
            editor.SetStatus(r.Status);
        }
        return;
    }
    editor.RefreshTabCaptions();
    edited(*tab, {}, true);
}

// Does for the world size what commitRoomNumbers does for the other groups, with worldShown as the
// old side. If 640 x 480 was shown and 800 is typed as the width, it passes 640, 480 and 800, 480,
// so only the width differs. The last two places are not used by this group.
void TSceneInspector::commitWorld() {
    TSceneTab* tab = tabOf(roomTab);
    if (!tab) return;
    const TSceneElement* primary = tab->Selection.PrimaryElement(tab->Document);
    const TRoomNumbers shown{worldShown.width(), worldShown.height(), 0, 0};
    if (!ChangeRoomNumbers(tab->Document, editor.History, tab->History, rnWorld, shown,
                           {edWorldW->value(), edWorldH->value(), 0, 0}, primary ? primary->id : 0))
        return;
    worldShown = QSize(edWorldW->value(), edWorldH->value());
    // Must follow the change of size, because it reads the bounds back from the room.
    refillBounds();
    // The commit may be for a room that is no longer in front, as when RefreshRoom finishes
    // pending text after a tab change; the canvas then belongs to another room.
    if (tab == editor.CurrentTab) editor.UpdateCanvasSize();
    RefreshLayerHelp();
    edited(*tab, {}, false);
}

// Renews the boxes and the remembered numbers together. With only one of them renewed, the next
// bounds commit would find a change that the user never made.
void TSceneInspector::refillBounds() {
    // The bounds may have followed the size.
    const TSceneTab* tab = tabOf(roomTab);
    if (!tab) return;
    const bool was = editor.Updating;
    editor.Updating = true;
    roomNumbersShown[rnBounds] = RoomNumbersShown(tab->Document, rnBounds);
    const std::array<QSpinBox*, 4> boxes{edBoundsMinX, edBoundsMinY, edBoundsMaxX, edBoundsMaxY};
    for (int i = 0; i < 4; ++i) Fill(boxes[i], roomNumbersShown[rnBounds][i]);
    editor.Updating = was;
}

// Commits one group of number boxes. The group number is also the row in boxesOf, so the rows must
// keep the order of TRoomNumberGroup. Row 0 is empty because the world size goes through
// commitWorld; passing rnWorld here would read a null box.
void TSceneInspector::commitRoomNumbers(int group) {
    TSceneTab* tab = tabOf(roomTab);
    if (!tab) return;
    const std::array<std::array<QSpinBox*, 4>, 8> boxesOf{{
        {},
        {edTileW, edTileH},
        {edSnapX, edSnapY},
        {edViewW, edViewH},
        {edBoundsMinX, edBoundsMinY, edBoundsMaxX, edBoundsMaxY},
        {edIters},
        {edStepRate},
        {edSmooth},
    }};
    const auto g = static_cast<TRoomNumberGroup>(group);
    TRoomNumbers boxes{};
    for (int i = 0; i < RoomNumberCount(g); ++i) boxes[i] = boxesOf[group][i]->value();
    const TSceneElement* primary = tab->Selection.PrimaryElement(tab->Document);
    // Old and new numbers go in together, so only the boxes that differ are written. With bounds
    // shown as 0, 0, 640, 480 and the third box set to 800, the other three are equal on both
    // sides and stay as the room has them. An id of 0 means that no object is selected.
    if (!ChangeRoomNumbers(tab->Document, editor.History, tab->History, g, roomNumbersShown[group], boxes,
                           primary ? primary->id : 0))
        return;
    // Taken over only after a successful change; otherwise the earlier numbers remain the basis
    // for the next comparison.
    roomNumbersShown[group] = boxes;
    if (g == rnView || g == rnBounds) RefreshLayerHelp();
    edited(*tab, {}, false);
}

void TSceneInspector::commitRoomChoice(QComboBox* combo) {
    TSceneTab* tab = tabOf(roomTab);
    if (!tab) return;
    // The combo decides which node field of the room is written, and whatever is neither music nor
    // collision map is taken as the follow target. A further combo would need its own case here.
    std::int32_t TSceneDocument::*field = combo == cbMusic          ? &TSceneDocument::musicNodeID
                                          : combo == cbCollisionMap ? &TSceneDocument::collisionMapNodeID
                                                                    : &TSceneDocument::followId;
    if (SetRoomChoice({tab->Document, editor.History, tab->History}, field, uSceneNodeCombos::ComboNodeId(combo)))
        edited(*tab, {}, false);
}

// Both modes are passed with the pair last shown, so changing one combo leaves the other axis
// alone: from 0, 0 a new X mode of 2 gives 2, 0, and only X differs.
void TSceneInspector::commitCamModes() {
    TSceneTab* tab = tabOf(roomTab);
    if (!tab) return;
    if (!SetCameraModes({tab->Document, editor.History, tab->History}, camModesShown.x(), camModesShown.y(),
                        cbCamModeX->currentIndex(), cbCamModeY->currentIndex()))
        return;
    camModesShown = QPoint(cbCamModeX->currentIndex(), cbCamModeY->currentIndex());
    edited(*tab, {}, false);
}

// A cancelled dialog or an invalid colour leaves the room as it was.
void TSceneInspector::pickBackground() {
    const TSceneTab* shownTab = tabOf(roomTab);
    if (!shownTab || editor.Updating) return;
    QColor colour = SceneColor(shownTab->Document.backgroundColor);
    if (!uPrompts::GetColor("Background colour", colour) || !colour.isValid()) return;
    // The dialog ran the event loop: the room may have closed meanwhile.
    TSceneTab* tab = tabOf(roomTab);
    // A tab being found is not enough: roomTab may name a different room by now, and the colour
    // was chosen for the earlier one. The old pointer is only compared here.
    if (!tab || tab != shownTab) return;
    if (!SetRoomChoice({tab->Document, editor.History, tab->History}, &TSceneDocument::backgroundColor,
                       SceneColorValue(colour)))
        return;
    // Filling the section again is what repaints the swatch.
    RefreshRoom();
    edited(*tab, {}, false);
}

// The button holds no state of its own. The room's field is turned over first, then RefreshRoom
// draws the switches, captions and dependent boxes from the room, so the order of these two calls
// matters.
void TSceneInspector::toggleRoom(QToolButton* button) {
    TSceneTab* tab = tabOf(roomTab);
    if (!tab || editor.Updating) return;
    bool TSceneDocument::*field = switchField(*this, button);
    ToggleRoomSwitch({tab->Document, editor.History, tab->History}, field);
    RefreshRoom();
    QString status;
    if (field == &TSceneDocument::useBounds) RefreshLayerHelp();
    // The problem list is renewed whichever way this switch goes, but the message is given only
    // when it was turned on.
    if (field == &TSceneDocument::collisionFromTiles) {
        editor.RefreshProblems();
        if (tab->Document.collisionFromTiles) status = TileNumbersOnMessage();
    }
    edited(*tab, status, false);
}

// Serves both value lists. The caption is taken from the room at the time of the commit because
// its wording depends on the room, and it is handed to the edit along with the text.
void TSceneInspector::commitValueList(bool solids) {
    TSceneTab* tab = tabOf(roomTab);
    if (!tab) return;
    QLineEdit* edit = solids ? edSolids : edPlatforms;
    QString shown;
    const QString caption = solids ? SolidsCaption(tab->Document) : PlatformsCaption(tab->Document);
    const TSceneEditResult r =
        SetRoomValueList({tab->Document, editor.History, tab->History}, solids, edit->text(), caption, shown);
    const bool was = editor.Updating;
    editor.Updating = true;
    // setText moves the cursor to the end and drops the box's undo steps, so the text is replaced
    // only when it really differs.
    if (shown != edit->text()) edit->setText(shown);
    editor.Updating = was;
    if (r.Applied) edited(*tab, r.Status, false);
    else if (!r.Status.isEmpty()) editor.SetStatus(r.Status);
}

// The edit can return a tidied text, which replaces what was typed; an empty one leaves the box
// alone. A value that is not applied produces no status line.
void TSceneInspector::commitGravity() {
    TSceneTab* tab = tabOf(roomTab);
    if (!tab) return;
    QString shown;
    const TSceneEditResult r = SetRoomGravity({tab->Document, editor.History, tab->History}, edGravity->text(), shown);
    if (!shown.isEmpty() && shown != edGravity->text()) edGravity->setText(shown);
    if (r.Applied) edited(*tab, r.Status, false);
}

void TFormSceneEditor::RefreshRoomPanel() {
    // The inspector can still be null when a refresh is asked for, so callers need not check for
    // it.
    if (Inspector) Inspector->RefreshRoom();
    else RefreshLayerSection();  // makes the sections, then fills them
}
