// The LAYER section (name, offset, opacity, help line) and the ROOM fields
// of the name, the world size, the solid and one-way lists and the gravity.
#include "scenes/uSceneLayerEdits.h"
#include "scenes/uSceneRoomEdits.h"
#include "scenes/uSceneFields.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneInspectorRows.h"

#include "scenes/uSceneCheck.h"

using namespace uSceneInspectorRows;

namespace {
// The layer the section was filled for, while it still sits at its index.
const TSceneLayer* filledLayer(const TSceneDocument& doc, int index, const QString& name) {
    if (index < 0 || index >= static_cast<int>(doc.layers.size()) || doc.layers[index]->name != name) return nullptr;
    return doc.layers[index].get();
}
}  // namespace

void TSceneInspector::buildLayer(QVBoxLayout* panel) {
    edLayerName = Edit("edLayerName");
    Row(panel, "Name", {edLayerName});
    edLayerOffX = Spin("edLayerOffX", ScenePositionMin, ScenePositionMax);
    edLayerOffY = Spin("edLayerOffY", ScenePositionMin, ScenePositionMax);
    Row(panel, "Offset (px)", {edLayerOffX, edLayerOffY});
    edLayerOpacity = Spin("edLayerOpacity", 0, 255);
    Row(panel, "Opacity", {edLayerOpacity});
    lblLayerHelp = Note("lblLayerHelp");
    panel->addWidget(lblLayerHelp);
    wireEdit(edLayerName, [this] { commitLayerName(); });
    wireSpin(edLayerOffX, [this] { commitLayerOffset(); });
    wireSpin(edLayerOffY, [this] { commitLayerOffset(); });
    wireSpin(edLayerOpacity, [this] { commitLayerOpacity(); });
}

void TSceneInspector::RefreshLayer() {
    commitTyped();
    const bool was = editor.Updating;
    editor.Updating = true;
    layerTab = editor.CurrentTab;
    const TSceneDocument* doc = layerTab ? &layerTab->Document : nullptr;
    layerIndex = doc ? doc->editorLayer : -1;
    const TSceneLayer* layer =
        doc && layerIndex >= 0 && layerIndex < static_cast<int>(doc->layers.size()) ? doc->layers[layerIndex].get()
                                                                                    : nullptr;
    layerName = layer ? layer->name : QString();
    layerOffsetShown = layer ? QPoint(layer->offsetX, layer->offsetY) : QPoint();
    edLayerName->setText(layerName);
    Fill(edLayerOffX, layerOffsetShown.x());
    Fill(edLayerOffY, layerOffsetShown.y());
    Fill(edLayerOpacity, layer ? layer->opacity : 255);
    for (QWidget* w : {static_cast<QWidget*>(edLayerName), static_cast<QWidget*>(edLayerOffX),
                       static_cast<QWidget*>(edLayerOffY), static_cast<QWidget*>(edLayerOpacity)})
        w->setEnabled(layer != nullptr);
    bool warning = false;
    lblLayerHelp->setText(doc ? LayerHelpText(*doc, layer, 0, 0, warning) : QString());
    lblLayerHelp->setStyleSheet(warning ? "color: #c0392b" : QString());
    editor.Updating = was;
}

void TSceneInspector::commitLayerName() {
    TSceneTab* tab = tabOf(layerTab);
    if (!tab) return;
    if (!RenameSceneLayer({tab->Document, editor.History, tab->History}, layerIndex, layerName, edLayerName->text()))
        return;
    layerName = edLayerName->text();
    edited(*tab, {}, true);
}

void TSceneInspector::commitLayerOffset() {
    TSceneTab* tab = tabOf(layerTab);
    if (!tab) return;
    const TSceneLayer* layer = filledLayer(tab->Document, layerIndex, layerName);
    if (!layer) return;
    const TSceneElement* primary = tab->Selection.PrimaryElement(tab->Document);
    if (!ChangeLayerOffset(tab->Document, editor.History, tab->History, layerIndex, layerOffsetShown.x(),
                           layerOffsetShown.y(), edLayerOffX->value(), edLayerOffY->value(), primary ? primary->id : 0))
        return;
    layerOffsetShown = QPoint(layer->offsetX, layer->offsetY);
    edited(*tab, {}, false);
}

void TSceneInspector::commitLayerOpacity() {
    TSceneTab* tab = tabOf(layerTab);
    if (!tab) return;
    const TSceneLayer* layer = filledLayer(tab->Document, layerIndex, layerName);
    if (!layer) return;
    const TSceneElement* primary = tab->Selection.PrimaryElement(tab->Document);
    if (ChangeLayerOpacity(tab->Document, editor.History, tab->History, layerIndex, edLayerOpacity->value(),
                           primary ? primary->id : 0))
        edited(*tab, {}, false);
}

// ---- ROOM ----

void TSceneInspector::buildRoom(QVBoxLayout* panel) {
    edSceneName = Edit("edSceneName");
    Row(panel, "Name", {edSceneName});
    edWorldW = Spin("edWorldW", 16, 65535);
    edWorldH = Spin("edWorldH", 16, 65535);
    Row(panel, "World (px)", {edWorldW, edWorldH});
    edSolids = Edit("edSolids");
    Row(panel, "Solid values", {edSolids});
    edPlatforms = Edit("edPlatforms");
    Row(panel, "One-way values", {edPlatforms});
    edGravity = Edit("edGravity");
    edGravity->setToolTip("Pixels per second squared, downwards; 500 by default");
    Row(panel, "Gravity", {edGravity});
    btOpenLogic = Button("btOpenLogic", "Room logic...");
    btOpenLogic->setToolTip("Rules: when something happens, do this");
    Buttons(panel, {btOpenLogic});
    connect(btOpenLogic, &QToolButton::clicked, this, [this] { editor.btOpenLogicClick(); });
    wireEdit(edSceneName, [this] { commitRoomName(); });
    wireSpin(edWorldW, [this] { commitWorld(); });
    wireSpin(edWorldH, [this] { commitWorld(); });
    wireEdit(edSolids, [this] { commitValueList(true); });
    wireEdit(edPlatforms, [this] { commitValueList(false); });
    wireEdit(edGravity, [this] { commitGravity(); });
}

void TSceneInspector::RefreshRoom() {
    commitTyped();
    const bool was = editor.Updating;
    editor.Updating = true;
    roomTab = editor.CurrentTab;
    const TSceneDocument* doc = roomTab ? &roomTab->Document : nullptr;
    worldShown = doc ? QSize(doc->worldWidth, doc->worldHeight) : QSize(640, 480);
    edSceneName->setText(doc ? doc->name : QString());
    Fill(edWorldW, worldShown.width());
    Fill(edWorldH, worldShown.height());
    edSolids->setText(doc ? doc->solidValues : QString());
    edPlatforms->setText(doc ? doc->platformValues : QString());
    edGravity->setText(doc ? uSceneFields::FloatText(doc->gravity) : QString());
    for (QWidget* w : std::initializer_list<QWidget*>{edSceneName, edWorldW, edWorldH, edSolids, edPlatforms, edGravity,
                                                      btOpenLogic})
        w->setEnabled(doc != nullptr);
    editor.Updating = was;
}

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

void TSceneInspector::commitWorld() {
    TSceneTab* tab = tabOf(roomTab);
    if (!tab) return;
    const TSceneElement* primary = tab->Selection.PrimaryElement(tab->Document);
    if (!ChangeWorldSize(tab->Document, editor.History, tab->History, edWorldW->value(), edWorldH->value(),
                         primary ? primary->id : 0))
        return;
    worldShown = QSize(tab->Document.worldWidth, tab->Document.worldHeight);
    editor.UpdateCanvasSize();
    RefreshLayer();
    edited(*tab, {}, false);
}

void TSceneInspector::commitValueList(bool solids) {
    TSceneTab* tab = tabOf(roomTab);
    if (!tab) return;
    QLineEdit* edit = solids ? edSolids : edPlatforms;
    QString shown;
    const TSceneEditResult r = SetRoomValueList({tab->Document, editor.History, tab->History}, solids, edit->text(),
                                                solids ? "Solid values" : "One-way values", shown);
    const bool was = editor.Updating;
    editor.Updating = true;
    if (shown != edit->text()) edit->setText(shown);
    editor.Updating = was;
    if (r.Applied) edited(*tab, r.Status, false);
    else if (!r.Status.isEmpty()) editor.SetStatus(r.Status);
}

void TSceneInspector::commitGravity() {
    TSceneTab* tab = tabOf(roomTab);
    if (!tab) return;
    QString shown;
    const TSceneEditResult r = SetRoomGravity({tab->Document, editor.History, tab->History}, edGravity->text(), shown);
    if (!shown.isEmpty() && shown != edGravity->text()) edGravity->setText(shown);
    if (r.Applied) edited(*tab, r.Status, false);
}
