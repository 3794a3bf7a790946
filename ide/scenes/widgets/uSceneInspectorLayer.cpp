// The LAYER section: name, tile map or image with its tileset line,
// parallax, offset, scroll, the repeat, scene map and decor switches,
// opacity and the help line. Each edit goes to the layer the section was
// filled for, while it still sits at its index with its name.
#include "scenes/editor/uSceneLayerEdits.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneInspectorRows.h"
#include "scenes/widgets/uSceneNodeCombos.h"
#include "scenes/widgets/uSceneToggleLook.h"

#include "shell/uProjectManager.h"

#include <QComboBox>

using namespace uSceneInspectorRows;

namespace {
// Both index and name have to match. If the section was filled for "Sky" at index 1 and an
// inserted layer "Hills" now sits there, the result is null, and the caller drops the edit instead
// of changing another layer.
const TSceneLayer* filledLayer(const TSceneDocument& doc, int index, const QString& name) {
    if (index < 0 || index >= static_cast<int>(doc.layers.size()) || doc.layers[index]->name != name) return nullptr;
    return doc.layers[index].get();
}


// The index of the panel's row holding a widget; the last row when none does.
int rowOf(QVBoxLayout& panel, QWidget* widget) {
    for (int i = 0; i < panel.count(); ++i)
        if (QLayout* row = panel.itemAt(i)->layout(); row && row->indexOf(widget) >= 0) return i;
    // The caller inserts at the returned index + 1, so this fallback puts its widget at the end of
    // the panel. An empty panel gives -1, hence position 0.
    return panel.count() - 1;
}

// An image layer gives a text such as "640x480 px", a tile layer one such as "Ground   40x30 tiles
// of 16x16 px". Other kinds, and pictures whose size is not found, give an empty text. mapFound
// tells RefreshLayer whether the tilemap button may be enabled.
QString tilesetLine(TSceneAssets& assets, const TSceneLayer& layer, bool& mapFound) {
    mapFound = false;
    int w = 0, h = 0;
    if (layer.kind == lkImage) return LayerPictureSize(assets, layer, w, h) ? QString("%1x%2 px").arg(w).arg(h) : "";
    if (layer.kind != lkTiles || !LayerPictureSize(assets, layer, w, h)) return {};
    const TSceneTilemapAsset* map = assets.Tilemap(layer.tilemapNodeID);
    // This is set before the tileset is looked up, so a map without a tileset, or a lookup without
    // a project manager, still leaves the tilemap button enabled.
    mapFound = true;
    const TProjectNode* set = ProjectManager ? ProjectManager->FindNodeById(map->TilesetNodeId) : nullptr;
    if (!set) return "(the .map has no tileset)";
    return QString("%1   %2x%3 tiles of %4x%5 px")
        .arg(set->Name)
        .arg(map->MapWidth)
        .arg(map->MapHeight)
        .arg(map->TileWidth)
        .arg(map->TileHeight);
}
}  // namespace

void TSceneInspector::buildLayer(QVBoxLayout* panel) {
    edLayerName = Edit("edLayerName");
    lblLyName = Row(panel, "Name", {edLayerName});
    lblLyName->setObjectName("lblLyName");
    // The offset boxes wired below are created in this call, so it cannot move after the wiring.
    buildLayerPicture(panel);
    edLayerOpacity = Spin("edLayerOpacity", 0, 255);
    lblLyOpacity = Row(panel, "Opacity (0-255)", {edLayerOpacity});
    lblLyOpacity->setObjectName("lblLyOpacity");
    lblLayerHelp = Note("lblLyHelp");
    panel->addWidget(lblLayerHelp);
    wireEdit(edLayerName, [this] { commitLayerName(); });
    wireSpin(edLayerOffX, [this] { commitLayerOffset(); });
    wireSpin(edLayerOffY, [this] { commitLayerOffset(); });
    wireSpin(edLayerOpacity, [this] { commitLayerOpacity(); });
}

void TSceneInspector::buildLayerPicture(QVBoxLayout* panel) {
    cbLayerTilemap = uSceneNodeCombos::MakeCombo("cbLayerTilemap");
    cbLayerImage = uSceneNodeCombos::MakeCombo("cbLayerImage");
    // Both combos share one row. RefreshLayer shows the image combo for an image layer and the
    // tilemap combo in the other cases, including no layer.
    lblLyMap = Row(panel, "Tilemap", {cbLayerTilemap, cbLayerImage});
    lblLyMap->setObjectName("lblLyMap");
    lblLyTilesetName = new QLabel;
    lblLyTilesetName->setObjectName("lblLyTilesetName");
    lblLyTilesetName->setWordWrap(true);
    lblLyTileset = Row(panel, "Tileset", {lblLyTilesetName});
    lblLyTileset->setObjectName("lblLyTileset");
    edParallaxX = Spin("edParallaxX", 0, 400);
    edParallaxY = Spin("edParallaxY", 0, 400);
    lblLyPar = Row(panel, "Parallax %", {edParallaxX, edParallaxY});
    lblLyPar->setObjectName("lblLyPar");
    edLayerOffX = Spin("edLayerOffX", ScenePositionMin, ScenePositionMax);
    edLayerOffY = Spin("edLayerOffY", ScenePositionMin, ScenePositionMax);
    lblLyOff = Row(panel, "Offset (px)", {edLayerOffX, edLayerOffY});
    lblLyOff->setObjectName("lblLyOff");
    edScrollX = Spin("edScrollX", 0, 9999);
    edScrollY = Spin("edScrollY", 0, 9999);
    lblLyScroll = Row(panel, "Scroll px/s", {edScrollX, edScrollY});
    lblLyScroll->setObjectName("lblLyScroll");
    btWrapX = Button("btWrapX", "Wrap X");
    btWrapY = Button("btWrapY", "Wrap Y");
    for (QToolButton* b : {btWrapX, btWrapY}) b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lblLyWrap = Row(panel, "Repeat", {btWrapX, btWrapY});
    lblLyWrap->setObjectName("lblLyWrap");
    btSceneMap = Button("btSceneMap", "Scene map");
    btSceneMap->setToolTip("The tile layer drawn right under the sprites, 1:1 with the camera");
    btDecor = Button("btDecor", "Decor");
    btDecor->setToolTip("Sprites drawn as a background: no body, collider, tag or behaviours");
    Buttons(panel, {btSceneMap, btDecor});
    // Either box of a pair commits both values. The constant given here is also the index into
    // layerPairsShown.
    wireSpin(edParallaxX, [this] { commitLayerPair(lpParallax); });
    wireSpin(edParallaxY, [this] { commitLayerPair(lpParallax); });
    wireSpin(edScrollX, [this] { commitLayerPair(lpScroll); });
    wireSpin(edScrollY, [this] { commitLayerPair(lpScroll); });
    // This signal fires for changes made by code too, such as the selections in RefreshLayer. The
    // Updating test keeps such a refill from being written back to the layer as an edit.
    connect(cbLayerTilemap, &QComboBox::currentIndexChanged, this, [this] {
        if (!editor.Updating) commitLayerMap(false);
    });
    connect(cbLayerImage, &QComboBox::currentIndexChanged, this, [this] {
        if (!editor.Updating) commitLayerMap(true);
    });
    for (QComboBox* c : {cbLayerTilemap, cbLayerImage})
        uSceneNodeCombos::OnPointerEnter(c, [this] { editor.RefreshStaleCombos(); });
    const std::pair<QToolButton*, TLayerSwitch> switches[] = {
        {btWrapX, lsWrapX}, {btWrapY, lsWrapY}, {btSceneMap, lsSceneMap}, {btDecor, lsDecor}};
    // The init capture copies the switch, because a structured binding cannot be captured directly
    // before C++20. The Updating test sits in toggleLayer instead of in this handler.
    for (const auto& [button, layerSwitch] : switches)
        connect(button, &QToolButton::clicked, this, [this, which = layerSwitch] { toggleLayer(which); });
}

void TSceneInspector::RefreshLayer() {
    // This has to run before layerTab, layerIndex and layerName are replaced below. The commit
    // methods read those fields, so a later call would aim a pending edit at the newly shown
    // layer.
    commitTyped();
    const bool was = editor.Updating;
    editor.Updating = true;
    layerTab = editor.CurrentTab;
    const TSceneDocument* doc = layerTab ? &layerTab->Document : nullptr;
    layerIndex = doc ? doc->editorLayer : -1;
    const TSceneLayer* layer =
        doc && layerIndex >= 0 && layerIndex < static_cast<int>(doc->layers.size()) ? doc->layers[layerIndex].get()
                                                                                    : nullptr;
    if (QWidget* body = editor.SectionBodies[TFormSceneEditor::ssLayer]) {
        body->setEnabled(layer != nullptr);
        // The side panel's "Edit tilemap..." goes under the tileset line.
        auto* layout = qobject_cast<QVBoxLayout*>(body->layout());
        if (QToolButton* edit = editor.btEditTilemap; edit && layout && !edit->property("placed").toBool()) {
            layout->removeWidget(edit);
            // The button is taken out of the layout before rowOf counts, so the index fits the
            // rows that remain. The "placed" property makes the move happen once, however often
            // the section is refreshed.
            layout->insertWidget(rowOf(*layout, lblLyTileset) + 1, edit, 0, Qt::AlignLeft);
            edit->setProperty("placed", true);
            edit->setToolTip("Open this .map in the tilemap editor");
        }
    }
    // The name kept here is half of the identity that filledLayer checks. The offset kept beside
    // it is the starting value that commitLayerOffset passes along with the new box values.
    layerName = layer ? layer->name : QString();
    layerOffsetShown = layer ? QPoint(layer->offsetX, layer->offsetY) : QPoint();
    edLayerName->setText(layerName);
    Fill(edLayerOffX, layerOffsetShown.x());
    Fill(edLayerOffY, layerOffsetShown.y());
    Fill(edLayerOpacity, layer ? layer->opacity : 255);
    const bool isTiles = layer && layer->kind == lkTiles, isImage = layer && layer->kind == lkImage;
    const bool picture = isTiles || isImage, decorObjects = layer && layer->kind == lkEntities && layer->isDecor;
    cbLayerImage->setVisible(isImage);
    cbLayerTilemap->setVisible(!isImage);
    // An empty list has no entry 0, so the index becomes -1, which means no choice.
    if (!layer) cbLayerTilemap->setCurrentIndex(cbLayerTilemap->count() > 0 ? 0 : -1);
    else {
        uSceneNodeCombos::SelectComboNode(cbLayerTilemap, layer->tilemapNodeID);
        uSceneNodeCombos::SelectComboNode(cbLayerImage, layer->imageNodeID);
    }
    static const TSceneLayer blank;  // what the boxes show without a layer
    // Both pairs are remembered as shown, since commitLayerPair passes the old pair and the box
    // values to ChangeLayerPair.
    for (int pair : {lpParallax, lpScroll})
        layerPairsShown[pair] = LayerPairShown(layer ? *layer : blank, TLayerPair(pair));
    Fill(edParallaxX, layerPairsShown[lpParallax][0]);
    Fill(edParallaxY, layerPairsShown[lpParallax][1]);
    Fill(edScrollX, layerPairsShown[lpScroll][0]);
    Fill(edScrollY, layerPairsShown[lpScroll][1]);
    lblLyMap->setText(isImage ? "Image" : "Tilemap");
    lblLyTileset->setText(isImage ? "Size" : "Tileset");
    cbLayerTilemap->setEnabled(isTiles);
    lblLyMap->setEnabled(picture);
    lblLyTileset->setEnabled(picture);
    // The scene map is drawn 1:1 with the camera, so parallax and scroll are greyed for it while
    // offset and repeat stay available. Decor objects get parallax, scroll and offset but no
    // repeat. picture is true only with a layer, which makes the dereference valid.
    const bool moving = (picture && !layer->isSceneMap) || decorObjects;
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblLyPar, edParallaxX, edParallaxY, lblLyScroll, edScrollX, edScrollY})
        w->setEnabled(moving);
    for (QWidget* w : std::initializer_list<QWidget*>{lblLyOff, edLayerOffX, edLayerOffY})
        w->setEnabled(picture || decorObjects);
    for (QWidget* w : std::initializer_list<QWidget*>{lblLyWrap, btWrapX, btWrapY}) w->setEnabled(picture);
    btSceneMap->setEnabled(isTiles);
    btDecor->setEnabled(layer && layer->kind == lkEntities);
    SetToggleLook(btWrapX, picture && layer->wrapX);
    SetToggleLook(btWrapY, picture && layer->wrapY);
    SetToggleLook(btSceneMap, isTiles && layer->isSceneMap);
    SetToggleLook(btDecor, decorObjects);
    bool mapFound = false;
    lblLyTilesetName->setText(layer ? tilesetLine(editor.Assets, *layer, mapFound) : QString());
    if (editor.btEditTilemap) editor.btEditTilemap->setEnabled(mapFound);
    // The help finds its layer through layerTab, layerIndex and layerName, so it comes after they
    // are set.
    RefreshLayerHelp();
    editor.Updating = was;
}

// Looks the layer up afresh, because commits call this without a full refresh. No tab gives an
// empty text; a tab whose layer no longer matches still gets one, with a null layer passed to
// LayerHelpText. That call also sets warning, which picks the amber colour over the grey.
void TSceneInspector::RefreshLayerHelp() {
    const TSceneDocument* doc = layerTab && tabOf(layerTab) ? &layerTab->Document : nullptr;
    const TSceneLayer* layer = doc ? filledLayer(*doc, layerIndex, layerName) : nullptr;
    int w = 0, h = 0;
    if (layer) LayerPictureSize(editor.Assets, *layer, w, h);
    bool warning = false;
    lblLayerHelp->setText(doc ? LayerHelpText(*doc, layer, w, h, warning) : QString());
    lblLayerHelp->setStyleSheet(warning ? "color: rgb(255, 208, 96)" : "color: rgb(154, 160, 174)");
}

// Acts only when the selection turns from empty to filled or back. Going from one selected object
// to three changes nothing, so a fold the user made by hand in between stays. An empty selection
// unfolds the section, a filled one folds it.
void TSceneInspector::FoldLayerForSelection() {
    const bool empty = !editor.CurrentTab || editor.CurrentTab->Selection.SelectionCount() == 0;
    if (empty == selectionWasEmpty) return;
    selectionWasEmpty = empty;
    editor.SectionUnfolded[TFormSceneEditor::ssLayer] = empty;
    editor.ShowTabSections();
}

void TSceneInspector::commitLayerName() {
    TSceneTab* tab = tabOf(layerTab);
    if (!tab) return;
    if (!RenameSceneLayer({tab->Document, editor.History, tab->History}, layerIndex, layerName, edLayerName->text()))
        return;
    // The new name has to be stored after a rename, or filledLayer would compare the old one and
    // refuse the following edits.
    layerName = edLayerName->text();
    edited(*tab, {}, true);
}

// Sends the offset last shown together with the one now in the boxes. The id of the primary
// selected element goes along, or 0 when there is none. After a success the new offset becomes the
// shown one, so the next change is measured from it. The canvas is resized only if the edited tab
// is the current one.
void TSceneInspector::commitLayerOffset() {
    TSceneTab* tab = tabOf(layerTab);
    if (!tab) return;
    const TSceneLayer* layer = filledLayer(tab->Document, layerIndex, layerName);
    if (!layer) return;
    const TSceneElement* primary = tab->Selection.PrimaryElement(tab->Document);
    if (!ChangeLayerOffset(tab->Document, editor.History, tab->History, layerIndex, layerOffsetShown.x(),
                           layerOffsetShown.y(), edLayerOffX->value(), edLayerOffY->value(), primary ? primary->id : 0))
        return;
    layerOffsetShown = QPoint(edLayerOffX->value(), edLayerOffY->value());
    if (tab == editor.CurrentTab) editor.UpdateCanvasSize();
    RefreshLayerHelp();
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

// The shown pair is replaced only after ChangeLayerPair accepts the change, so a refused edit
// keeps the old starting values. Only the pair named by the argument is touched: a parallax edit
// leaves the remembered scroll as it was.
void TSceneInspector::commitLayerPair(int pair) {
    TSceneTab* tab = tabOf(layerTab);
    if (!tab || !filledLayer(tab->Document, layerIndex, layerName)) return;
    const TSceneElement* primary = tab->Selection.PrimaryElement(tab->Document);
    const std::array<int, 2> boxes = pair == lpParallax ? std::array<int, 2>{edParallaxX->value(), edParallaxY->value()}
                                                        : std::array<int, 2>{edScrollX->value(), edScrollY->value()};
    if (!ChangeLayerPair(tab->Document, editor.History, tab->History, layerIndex, TLayerPair(pair),
                         layerPairsShown[pair], boxes, primary ? primary->id : 0))
        return;
    layerPairsShown[pair] = boxes;
    RefreshLayerHelp();
    edited(*tab, {}, false);
}

// One handler serves both combos, and image tells which one to read. The index and the name go
// into the setter, so no filledLayer call is made here. Only the tilemap setter returns a full
// result; for an image just Applied is filled, and edited gets the default Status.
void TSceneInspector::commitLayerMap(bool image) {
    TSceneTab* tab = tabOf(layerTab);
    if (!tab) return;
    const TSceneEditStep step{tab->Document, editor.History, tab->History};
    TSceneEditResult r;
    if (image) r.Applied = SetLayerImage(step, layerIndex, layerName, uSceneNodeCombos::ComboNodeId(cbLayerImage));
    else r = SetLayerTilemap(step, layerIndex, layerName, uSceneNodeCombos::ComboNodeId(cbLayerTilemap), editor.Assets);
    if (!r.Applied) return;
    if (tab == editor.CurrentTab) editor.UpdateCanvasSize();
    RefreshLayer();
    RefreshRoom();
    edited(*tab, r.Status, false);
}

void TSceneInspector::toggleLayer(int which) {
    TSceneTab* tab = tabOf(layerTab);
    if (!tab || editor.Updating) return;
    if (!ToggleLayerSwitch({tab->Document, editor.History, tab->History}, layerIndex, layerName, TLayerSwitch(which)))
        return;
    // Decor affects how the layer's objects are treated, so the object section and the follow
    // combo are refilled. The other switches concern the layer's picture and lead to a new canvas
    // size instead.
    if (which == lsDecor) {
        editor.RefreshObjectSection();
        editor.FillFollowCombo();
    } else if (tab == editor.CurrentTab) {
        editor.UpdateCanvasSize();
    }
    RefreshLayer();
    edited(*tab, {}, false);
}
