// Placing a sprite or an image of the project on the active object layer, as
// a palette drop does. It changes only the document: the callers take the undo
// step, select the element and refresh (the AI's edit does all three once for
// a whole call).
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorCanvas.h"

#include "scenes/uSceneCodeGen.h"
#include "scenes/uSceneSnap.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>

namespace {

// The most recent object made from the node, of the same kind, outside
// decoration layers: the one with the highest id.
const TSceneElement* NewestOf(const TSceneDocument& doc, std::int32_t nodeId, std::int32_t kind) {
    const TSceneElement* newest = nullptr;
    for (const auto& layer : doc.layers) {
        if (layer->kind != lkEntities || layer->isDecor) continue;
        for (const auto& e : layer->elements)
            if (e->resourceNodeID == nodeId && e->kind == kind && (!newest || e->id > newest->id)) newest = e.get();
    }
    return newest;
}

void TakeSettingsOf(const TSceneElement& from, TSceneElement& to) {
    to.tag = from.tag;
    to.bodyType = from.bodyType;
    to.useCollider = from.useCollider;
    to.colliderX = from.colliderX, to.colliderY = from.colliderY;
    to.colliderW = from.colliderW, to.colliderH = from.colliderH;
    to.rotates = from.rotates;
    to.keepInRoom = from.keepInRoom;
    to.mass = from.mass, to.friction = from.friction, to.elasticity = from.elasticity;
    to.gravityScale = from.gravityScale, to.damping = from.damping, to.angularDamping = from.angularDamping;
    to.category = from.category, to.collideWith = from.collideWith;
    to.bullet = from.bullet;
    for (const auto& c : from.components) to.components.push_back(c->Clone());
}

}  // namespace

TSceneElement* TFormSceneEditor::PlaceResource(std::int32_t nodeId, int x, int y, bool select) {
    if (!CurrentTab || !ProjectManager) return nullptr;
    TSceneDocument& doc = CurrentTab->Document;
    TSceneLayer* layer = doc.ActiveLayer();
    TProjectNode* node = ProjectManager->FindNodeById(nodeId);
    if (!layer || layer->kind != lkEntities || !node) return nullptr;
    if (node->NodeType != pntSprite && node->NodeType != pntImage) {
        SetStatus("Only sprites and images can be placed. Tilemaps go on a tile layer and music on the Scene tab.");
        return nullptr;
    }
    int w = 16, h = 16;
    if (!Assets.NaturalSize(nodeId, w, h) || w < 1 || h < 1) w = 16, h = 16;
    auto element = std::make_unique<TSceneElement>();
    element->id = doc.NewElementId();
    element->kind = node->NodeType == pntSprite ? ekSprite : ekImage;
    element->resourceNodeID = nodeId;
    element->w = element->colliderW = w;
    element->h = element->colliderH = h;
    if (!layer->isDecor)
        if (const TSceneElement* newest = NewestOf(doc, nodeId, element->kind)) TakeSettingsOf(*newest, *element);
    QString base = uSceneCodeGen::SceneIdent(QFileInfo(node->Name).completeBaseName());
    if (!base.isEmpty()) base[0] = base[0].toLower();
    element->name = doc.UniqueElementName(base);
    int px = 0, py = 0;
    if (element->kind == ekSprite && !Assets.SpritePivot(nodeId, w, h, px, py)) px = w / 2, py = h / 2;
    const TSceneView view = SceneEditorView(*this);
    element->x = static_cast<double>(uSceneSnap::SnapPivoted(view, x, std::max(1, doc.snapX), px, w));
    element->y = static_cast<double>(uSceneSnap::SnapPivoted(view, y, std::max(1, doc.snapY), py, h));
    TSceneElement* placed = element.get();
    layer->elements.push_back(std::move(element));
    if (select) CurrentTab->Selection.SelectOnly(placed->id);
    return placed;
}
