/*
 * Flattens a scene's layers, objects and templates into tree rows, maps rows back to the document,
 * and carries out layer moves, copies, deletions and drops. A row stores only a kind and indices,
 * so after layers or elements are added, removed or reordered the list must be rebuilt with
 * BuildSceneTreeRows. Layers are listed from the last index down to 0, so drop positions and layer
 * indices run in opposite directions. Each edit checks its arguments first and then changes the
 * document between step.Begin() and step.Done(), so a refused edit opens no step.
 */
#include "scenes/editor/uSceneTreeRows.h"

#include "scenes/catalogue/uSceneComponents.h"
#include "shell/uProjectManager.h"

#include <algorithm>
#include <cmath>

namespace {
// The filter must already be in lower case, as BuildSceneTreeRows passes it, since only the name
// and tag are folded here.
bool passesFilter(const TSceneElement& e, const QString& filter) {
    return filter.isEmpty() || e.name.toLower().contains(filter) || e.tag.toLower().contains(filter);
}

int percentOf(double factor) {
    const double p = std::round(factor * 100.0);
    // This check has to come before the clamp, which would let NaN through to a cast with no
    // defined result. Huge finite factors end at the int limits.
    if (!std::isfinite(p)) return 100;
    return static_cast<int>(std::clamp(p, -2147483647.0, 2147483647.0));
}

QString parallaxPart(const TSceneLayer& layer) {
    const int px = percentOf(layer.parallaxX), py = percentOf(layer.parallaxY);
    // Axes at 100% are left out: factors 0.5 and 1 give "parallax 50%", and two axes at 100% give
    // nothing. The comparison uses rounded values, so 1.004 also counts as 100.
    if (px == 100 && py == 100) return {};
    if (px == 100) return QString(" \u00b7 parallax y %1%").arg(py);
    if (py == 100) return QString(" \u00b7 parallax %1%").arg(px);
    return QString(" \u00b7 parallax %1/%2%").arg(px).arg(py);
}

bool layerInRange(const TSceneDocument& doc, int index) {
    return index >= 0 && index < static_cast<int>(doc.layers.size());
}
}  // namespace

// Folding is kept by layer name, so layers whose names match under SceneSameText fold and unfold
// together.
bool FoldedHas(const QStringList& folded, const QString& layerName) {
    return std::any_of(folded.begin(), folded.end(), [&](const QString& n) { return SceneSameText(n, layerName); });
}

void SetLayerFolded(QStringList& folded, const QString& layerName, bool fold) {
    if (fold) {
        // The check keeps a name from being listed twice; unfolding removes all matching entries
        // anyway.
        if (!FoldedHas(folded, layerName)) folded << layerName;
        return;
    }
    folded.erase(std::remove_if(folded.begin(), folded.end(),
                                [&](const QString& n) { return SceneSameText(n, layerName); }),
                 folded.end());
}

TSceneTreeRows BuildSceneTreeRows(const TSceneDocument& doc, const QString& filterText, QStringList& folded,
                                  const TSceneSelection& selection) {
    TSceneTreeRows out;
    const QString filter = filterText.trimmed().toLower();
    // Rows and Expanded are filled together so that one index serves both.
    auto add = [&](std::int32_t kind, std::int32_t layer, std::int32_t index, bool expanded) {
        out.Rows.push_back({kind, layer, index});
        out.Expanded.push_back(expanded);
    };
    add(strFront, -1, -1, false);
    for (int l = static_cast<int>(doc.layers.size()) - 1; l >= 0; --l) {
        const TSceneLayer& layer = *doc.layers[l];
        const size_t layerRow = out.Rows.size();
        add(strLayer, l, -1, false);
        // Object rows are added even under a folded layer; Expanded tells whether the layer is
        // open.
        for (int i = 0; i < static_cast<int>(layer.elements.size()); ++i)
            if (passesFilter(*layer.elements[i], filter)) add(strObject, l, i, false);
        // A selected object forces its layer open. This edits the caller's folded list, so the
        // layer stays unfolded after the selection moves on.
        if (LayerHasSelection(layer, selection)) SetLayerFolded(folded, layer.name, false);
        // A filter opens all layers so that matches can be seen, but leaves the folded list alone,
        // and the earlier folding returns once the filter is cleared.
        out.Expanded[layerRow] = !filter.isEmpty() || !FoldedHas(folded, layer.name);
    }
    add(strBack, -1, -1, false);
    if (!doc.prefabs.empty()) {
        add(strTemplatesHead, -1, -1, true);
        for (int t = 0; t < static_cast<int>(doc.prefabs.size()); ++t) add(strTemplate, -1, t, false);
    }
    if (const TSceneElement* primary = selection.PrimaryElement(doc))
        out.Focus = RowOfElement(doc, out, primary->id);
    // Taken when nothing is selected or the filter hides the primary element's row; it gives -1 if
    // the active layer has no row.
    if (out.Focus < 0) out.Focus = RowOfLayer(out, doc.editorLayer);
    return out;
}

int SceneTreeRowHeight(std::int32_t kind) {
    switch (kind) {
        case strFront:
        case strBack: return 20;
        case strLayer: return 40;
        default: return 24;
    }
}

TSceneLayer* LayerOfRow(const TSceneDocument& doc, const TSceneTreeRow& row) {
    // Checking the index again lets a row kept from before a deletion yield null instead of
    // reading past the list.
    if ((row.kind != strLayer && row.kind != strObject) || !layerInRange(doc, row.layer)) return nullptr;
    return doc.layers[row.layer].get();
}

TSceneElement* ElementOfRow(const TSceneDocument& doc, const TSceneTreeRow& row) {
    if (row.kind != strObject) return nullptr;
    TSceneLayer* layer = LayerOfRow(doc, row);
    if (!layer || row.index < 0 || row.index >= static_cast<int>(layer->elements.size())) return nullptr;
    return layer->elements[row.index].get();
}

int RowOfLayer(const TSceneTreeRows& rows, int layer) {
    for (size_t i = 0; i < rows.Rows.size(); ++i)
        if (rows.Rows[i].kind == strLayer && rows.Rows[i].layer == layer) return static_cast<int>(i);
    return -1;
}

// The rows are resolved through the document, so both must be in step; an element hidden by the
// filter gives -1.
int RowOfElement(const TSceneDocument& doc, const TSceneTreeRows& rows, std::int32_t id) {
    for (size_t i = 0; i < rows.Rows.size(); ++i) {
        const TSceneElement* e = ElementOfRow(doc, rows.Rows[i]);
        if (e && e->id == id) return static_cast<int>(i);
    }
    return -1;
}

bool LayerHasSelection(const TSceneLayer& layer, const TSceneSelection& selection) {
    return std::any_of(layer.elements.begin(), layer.elements.end(),
                       [&](const auto& e) { return selection.IsSelected(e->id); });
}

bool LayerHasObjectRows(const TSceneTreeRows& rows, int layer) {
    return std::any_of(rows.Rows.begin(), rows.Rows.end(),
                       [&](const TSceneTreeRow& r) { return r.kind == strObject && r.layer == layer; });
}

int SceneTreeHotZone(const TSceneTreeRow& row, int x, int yInRow, int clientWidth, bool hasObjectRows) {
    if (row.kind != strLayer && row.kind != strObject) return 0;
    // The zones at the left are tested first and so win over the layer buttons when a narrow panel
    // makes them overlap.
    if (x >= 4 && x <= 27) return 1;
    if (x >= 28 && x <= 51) return 2;
    if (row.kind == strObject) return 0;
    // Without object rows there is nothing to fold, and the point goes on to the button test.
    if (hasObjectRows && x >= 52 && x <= 69) return 7;
    // Four buttons, each 24 pixels wide, end 4 pixels before the right edge. At width 300 they
    // start at 200, so x = 250 gives 3 + 50 / 24 = 5. They answer only in the top 23 pixels of the
    // row.
    const int first = clientWidth - 100;
    if (yInRow < 23 && x >= first && x < first + 96) return 3 + (x - first) / 24;
    return 0;
}

QString SceneTreeZoneHint(int zone, bool objectRow) {
    switch (zone) {
        case 1:
            return objectRow ? "Hide it. A hidden OBJECT is not generated: it will not be in the game"
                             : "Show or hide the layer on this canvas only: the game still gets it";
        case 2: return "Lock it: a locked layer or object cannot be selected or moved";
        case 3: return "Move the layer forward (it paints over the ones below)";
        case 4: return "Move the layer back";
        case 5: return "Duplicate the layer with everything in it";
        case 6: return "Delete the layer";
        case 7: return "Fold or unfold the objects of this layer";
        default: return {};
    }
}

int SceneTreeDropPosition(const TSceneTreeRow* row, bool upperHalf, bool aboveTop, int layerCount) {
    // The position counts gaps from the top of the list: 0 is above the top layer, layerCount
    // below the bottom one. With 4 layers, the upper half of layer 3 gives 0 and its lower half 1;
    // an object row gives the gap under its layer. No row, or a row of another kind, means the
    // bottom.
    int pos = layerCount;
    if (aboveTop) pos = 0;
    else if (row && row->kind == strLayer) pos = upperHalf ? layerCount - row->layer - 1 : layerCount - row->layer;
    else if (row && row->kind == strObject) pos = layerCount - row->layer;
    else if (row && row->kind == strFront) pos = 0;
    return std::clamp(pos, 0, std::max(0, layerCount));
}

int LayerDropIndex(int layerCount, int source, int dropPosition) {
    if (source < 0 || source >= layerCount) return -1;
    int target = layerCount - dropPosition;
    // Taking the source out shifts the layers after it down by one. With 4 layers, source 0
    // dropped at position 0 gives 4, then 3, the top.
    if (source < layerCount - dropPosition) --target;
    target = std::clamp(target, 0, layerCount - 1);
    // Both gaps next to the source lead back to its own index, and -1 reports that nothing moves:
    // with 4 layers, source 2 gives this for positions 1 and 2.
    return target == source ? -1 : target;
}

QString LayerRowText(const TSceneLayer& layer, const TSceneNodeName& nodeName) {
    if (layer.kind == lkEntities) {
        const int n = static_cast<int>(layer.elements.size());
        QString text = n == 1 ? QString("1 object") : QString("%1 objects").arg(n);
        if (layer.isDecor) text = "decor \u00b7 " + text + parallaxPart(layer);
        return text;
    }
    const bool tiles = layer.kind == lkTiles;
    const std::int32_t id = tiles ? layer.tilemapNodeID : layer.imageNodeID;
    // The name stays empty for a negative id, an unset nodeName callback or a node that is not
    // found, and all three read as "no tilemap" or "no image".
    const QString name = (id >= 0 && nodeName) ? nodeName(id) : QString();
    if (name.isEmpty()) return tiles ? "no tilemap" : "no image";
    QString text = name;
    if (!layer.isSceneMap) text += parallaxPart(layer);
    return text + QString(" \u00b7 %1, %2").arg(layer.offsetX).arg(layer.offsetY);
}

QString ProjectNodeName(std::int32_t nodeId) {
    const TProjectNode* node = (nodeId >= 0 && ProjectManager) ? ProjectManager->FindNodeById(nodeId) : nullptr;
    return node ? node->Name : QString();
}

QString FitTextToWidth(const QString& text, const std::function<int(const QString&)>& widthOf, int width) {
    if (widthOf(text) <= width) return text;
    // Shortens by one character at a time and measures with the dots included. If even the dots
    // are too wide, "..." is still returned.
    QString cut = text;
    while (!cut.isEmpty() && widthOf(cut + "...") > width) cut.chop(1);
    return cut + "...";
}

QString BehaviourChipText(const TSceneElement& element) {
    if (element.components.empty()) return {};
    TSceneComponentDef def;
    // Only the first component is named and the rest are counted, so three components show its
    // caption and "+2". If the first kind is unknown the chip is empty, whatever follows.
    if (!uSceneComponents::FindBehaviourDef(element.components.front()->kind, def)) return {};
    const int more = static_cast<int>(element.components.size()) - 1;
    return more > 0 ? QString("%1 +%2").arg(def.Caption).arg(more) : def.Caption;
}

// The chip needs more than 47 pixels after the row's first 106: with rowLeft 0 it fits from
// chipLeft 154 on.
bool BehaviourChipFits(int rowLeft, int chipLeft) { return chipLeft - (rowLeft + 106) > 47; }

QRgb SceneTreeRowBackground(const TSceneTreeRow& row, const TSceneTreeRowLook& look) {
    const bool layerRow = row.kind == strLayer;
    // The order of the tests is the priority: a drop target shows over the active layer, and both
    // show over hovering.
    if (layerRow && look.ObjectDragTarget) return qRgb(58, 110, 158);
    if (layerRow && look.ActiveLayer) return qRgb(47, 59, 82);
    if (row.kind == strObject && look.SelectedObject) return qRgb(58, 64, 78);
    if (look.Hovered && row.kind != strFront && row.kind != strBack) return qRgb(45, 49, 59);
    return qRgb(26, 28, 34);
}

QRgb SceneTreeIconColour(int iconKind, bool hot) {
    if (hot) return qRgb(75, 145, 215);
    return iconKind >= 10 && iconKind <= 12 ? qRgb(214, 218, 226) : qRgb(154, 160, 174);
}

bool MoveSceneLayer(TSceneEditStep step, int index, int delta) {
    const int target = index + delta;
    if (!layerInRange(step.Doc, index) || !layerInRange(step.Doc, target) || delta == 0) return false;
    step.Begin();
    // The two layers trade places, so a delta beyond 1 does not shift the layers between them.
    std::swap(step.Doc.layers[index], step.Doc.layers[target]);
    step.Doc.editorLayer = target;
    step.Done();
    return true;
}

bool DuplicateSceneLayer(TSceneEditStep step, int index) {
    TSceneDocument& doc = step.Doc;
    if (!layerInRange(doc, index)) return false;
    step.Begin();
    const TSceneLayer& source = *doc.layers[index];
    // The fields are copied one by one, so a field added to TSceneLayer is not duplicated until it
    // is added here too.
    auto copy = std::make_unique<TSceneLayer>();
    copy->name = source.name + " copy";
    copy->kind = source.kind;
    copy->visible = source.visible;
    copy->locked = source.locked;
    copy->parallaxX = source.parallaxX;
    copy->parallaxY = source.parallaxY;
    copy->offsetX = source.offsetX;
    copy->offsetY = source.offsetY;
    copy->opacity = source.opacity;
    copy->tilemapNodeID = source.tilemapNodeID;
    copy->imageNodeID = source.imageNodeID;
    copy->scrollSpeedX = source.scrollSpeedX;
    copy->scrollSpeedY = source.scrollSpeedY;
    copy->wrapX = source.wrapX;
    copy->wrapY = source.wrapY;
    copy->isDecor = source.isDecor;
    // In the room before the clones are named, so each new name sees the
    // copies made before it.
    TSceneLayer* into = copy.get();
    doc.layers.insert(doc.layers.begin() + index + 1, std::move(copy));
    // The insertion comes after index, so index still names the source layer.
    const TSceneLayer& from = *doc.layers[index];
    for (const auto& e : from.elements) {
        auto clone = e->Clone();
        // Selection and row lookup go by id, so a clone that kept its source's id would be taken
        // for it.
        clone->id = doc.NewElementId();
        clone->name = doc.UniqueElementName(e->name);
        into->elements.push_back(std::move(clone));
    }
    doc.editorLayer = index + 1;
    step.Done();
    return true;
}

QString DeleteLayerRefusal(const TSceneDocument& doc) {
    return doc.layers.size() <= 1 ? QString("A scene needs at least one layer.") : QString();
}

QString DeleteLayerQuestion(const TSceneLayer& layer) {
    return QString("Delete layer \"%1\" and everything in it?").arg(layer.name);
}

bool DeleteSceneLayer(TSceneEditStep step, int index, const QString& name, TSceneSelection& selection) {
    TSceneDocument& doc = step.Doc;
    // The name must still belong to the layer at index, so an index that has come to mean another
    // layer deletes nothing.
    if (!layerInRange(doc, index) || doc.layers[index]->name != name || !DeleteLayerRefusal(doc).isEmpty())
        return false;
    step.Begin();
    doc.layers.erase(doc.layers.begin() + index);
    const int last = static_cast<int>(doc.layers.size()) - 1;
    // Deleting the last layer while it is active would leave editorLayer past the end.
    if (doc.editorLayer > last) doc.editorLayer = last;
    // Clears the whole selection, including objects on other layers, so no id of a deleted object
    // stays behind.
    selection.Ids.clear();
    step.Done();
    return true;
}

QString DropSceneLayer(TSceneEditStep step, int source, int dropPosition) {
    TSceneDocument& doc = step.Doc;
    const int target = LayerDropIndex(static_cast<int>(doc.layers.size()), source, dropPosition);
    // An empty text tells the caller that nothing moved.
    if (target < 0) return {};
    step.Begin();
    auto layer = std::move(doc.layers[source]);
    // target is counted for the list without the source, so the erase has to come before the
    // insert.
    doc.layers.erase(doc.layers.begin() + source);
    // Read now, because layer is empty after it is moved back into the list.
    const QString name = layer->name;
    doc.layers.insert(doc.layers.begin() + target, std::move(layer));
    doc.editorLayer = target;
    step.Done();
    return QString("Layer \"%1\" moved.").arg(name);
}
