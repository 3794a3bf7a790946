// Whole-document copies: the undo history keeps a room ready to swap in
// rather than read back from its snapshot text.
#include "scenes/model/uSceneTypes.h"

// Copies a room in two ways: AssignFrom builds an independent deep copy and leaves the source
// intact, while TakeFrom moves the source's lists over and leaves it empty. Both use copyValues
// for the plain fields, including NextElementId and the editor view, and handle the five owned
// lists themselves. A field added to TSceneDocument or TSceneLayer has to be added here by hand,
// or a copied room keeps a stale or default value for it.
void TSceneDocument::copyValues(const TSceneDocument& s) {
    NextElementId = s.NextElementId, NodeId = s.NodeId;
    FileName = s.FileName, RelativePath = s.RelativePath, name = s.name, Modified = s.Modified;
    worldWidth = s.worldWidth, worldHeight = s.worldHeight, tileWidth = s.tileWidth, tileHeight = s.tileHeight;
    snapX = s.snapX, snapY = s.snapY, backgroundColor = s.backgroundColor;
    backgroundImageNodeID = s.backgroundImageNodeID, musicNodeID = s.musicNodeID;
    collisionMapNodeID = s.collisionMapNodeID;
    solidValues = s.solidValues, platformValues = s.platformValues, collisionFromTiles = s.collisionFromTiles;
    viewWidth = s.viewWidth, viewHeight = s.viewHeight, generate = s.generate, creationCode = s.creationCode;
    useBounds = s.useBounds, minX = s.minX, minY = s.minY, maxX = s.maxX, maxY = s.maxY;
    modeX = s.modeX, modeY = s.modeY, followId = s.followId, smooth = s.smooth;
    physicsEnabled = s.physicsEnabled, gravity = s.gravity, iters = s.iters, stepRate = s.stepRate;
    FileVersion = s.FileVersion, ReadOnly = s.ReadOnly;
    editorZoom = s.editorZoom, editorScrollX = s.editorScrollX, editorScrollY = s.editorScrollY;
    editorLayer = s.editorLayer;
}

void TSceneDocument::AssignFrom(const TSceneDocument& s) {
    if (&s == this) return;
    // Clearing must come before copyValues: ClearContent sets NextElementId back to 1, and the
    // copied counter has to win or new elements would reuse ids.
    ClearContent();
    copyValues(s);
    for (const auto& l : s.layers) {
        auto layer = std::make_unique<TSceneLayer>();
        layer->name = l->name, layer->kind = l->kind, layer->visible = l->visible, layer->locked = l->locked;
        layer->parallaxX = l->parallaxX, layer->parallaxY = l->parallaxY;
        layer->offsetX = l->offsetX, layer->offsetY = l->offsetY, layer->opacity = l->opacity;
        layer->tilemapNodeID = l->tilemapNodeID, layer->imageNodeID = l->imageNodeID;
        layer->scrollSpeedX = l->scrollSpeedX, layer->scrollSpeedY = l->scrollSpeedY;
        layer->wrapX = l->wrapX, layer->wrapY = l->wrapY, layer->isSceneMap = l->isSceneMap;
        layer->isDecor = l->isDecor;
        layer->elements.reserve(l->elements.size());
        for (const auto& e : l->elements) layer->elements.push_back(e->Clone());
        layers.push_back(std::move(layer));
    }
    for (const auto& v : s.variables) variables.push_back(std::make_unique<TSceneVariable>(*v));
    for (const auto& e : s.events) {
        events.push_back(std::make_unique<TSceneEvent>());
        events.back()->Assign(e.get());
    }
    for (const auto& p : s.prefabs) {
        auto prefab = std::make_unique<TScenePrefab>();
        prefab->prefabName = p->prefabName;
        // A template may hold no element; the copy then holds none either, whatever a new
        // TScenePrefab starts with.
        if (p->element) prefab->element = p->element->Clone();
        else prefab->element.reset();
        prefabs.push_back(std::move(prefab));
    }
    for (const auto& c : s.controls) controls.push_back(std::make_unique<TSceneControl>(*c));
}

void TSceneDocument::TakeFrom(TSceneDocument& s) {
    if (&s == this) return;
    copyValues(s);
    // The objects keep their addresses and only change owner, so pointers into the lists of s stay
    // usable, while those into this room's former lists dangle.
    layers = std::move(s.layers);
    variables = std::move(s.variables);
    events = std::move(s.events);
    prefabs = std::move(s.prefabs);
    controls = std::move(s.controls);
    // Leaves s with empty lists and its id counter at 1; its plain settings stay as they were.
    s.ClearContent();
}
