/*
 * Carries out the editor's commands on selected objects, working on the document's layers and the
 * ids of a selection. Ids are looked up afresh through FindElement, and those that no longer exist
 * are skipped. List order within a layer is the stacking order, with the end of the list at the
 * front, so restacking only permutes the list. Copying, pasting and duplicating go through Clone,
 * and what enters the room gets its id and name from CloneForRoom. Commands that take a
 * beforeChange hook run it ahead of their first write, so the caller can still save the untouched
 * state.
 */
#include "scenes/editor/uSceneArrange.h"

#include "scenes/editor/uSceneAssets.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/editor/uSceneSnap.h"

#include <algorithm>
#include <cmath>

namespace uSceneArrange {
namespace {
// Calls the hook once, before the first change.
class TChangeGate {
public:
    // Keeps a reference to the hook, not a copy, so the hook must outlive the gate.
    explicit TChangeGate(const TSceneBeforeChange& hook) : hook(hook) {}
    // Call this right before every change; calls after the first do nothing. An empty hook is
    // allowed and still counts as a change for Changed.
    void operator()() {
        if (done) return;
        done = true;
        if (hook) hook();
    }
    bool Changed() const { return done; }

private:
    const TSceneBeforeChange& hook;
    bool done = false;
};

// Tells whether the element moved; a zero offset leaves the coordinates untouched.
bool moveBy(TSceneElement& e, std::int64_t dx, std::int64_t dy) {
    if (dx == 0 && dy == 0) return false;
    e.x += static_cast<double>(dx);
    e.y += static_cast<double>(dy);
    return true;
}
}  // namespace

int CopyToClipboard(const TSceneDocument& document, const QList<std::int32_t>& ids, TSceneClipboard& clipboard) {
    // An empty selection leaves the earlier clipboard as it was. A selection whose ids are all
    // gone does empty it.
    if (ids.isEmpty()) return 0;
    clipboard.Clear();
    clipboard.SourceNodeId = document.NodeId;
    for (std::int32_t id : ids)
        if (const TSceneElement* e = document.FindElement(id)) clipboard.Items.push_back(e->Clone());
    return static_cast<int>(clipboard.Items.size());
}

// The clone is not yet in the room; the caller must add it to a layer. An unnamed source gives an
// unnamed clone.
std::unique_ptr<TSceneElement> CloneForRoom(TSceneDocument& document, const TSceneElement& source) {
    auto clone = source.Clone();
    clone->id = document.NewElementId();
    if (!clone->name.isEmpty()) clone->name = document.UniqueElementName(clone->name);
    return clone;
}

QList<std::int32_t> PasteClipboard(TSceneDocument& document, TSceneLayer& layer, const TSceneClipboard& clipboard) {
    QList<std::int32_t> ids;
    // In another room the copies keep their exact coordinates. In the source room they shift by
    // one snap step so they don't cover the originals: x 32 with a step of 16 lands at 48.
    const bool sameRoom = document.NodeId == clipboard.SourceNodeId;
    for (const auto& item : clipboard.Items) {
        // Cloned again rather than moved out, so the clipboard can be pasted any number of times.
        auto clone = CloneForRoom(document, *item);
        if (sameRoom) {
            clone->x += document.snapX;
            clone->y += document.snapY;
        }
        ids.append(clone->id);
        layer.elements.push_back(std::move(clone));
    }
    return ids;
}

QList<std::int32_t> DuplicateSelection(TSceneDocument& document, const QList<std::int32_t>& ids, std::int64_t dx,
                                       std::int64_t dy) {
    QList<std::int32_t> copies;
    // Walks the ids and not the layer's list, so copies added on the way are not copied
    // themselves. Each copy goes to the end of its layer, in front of what is there.
    for (std::int32_t id : ids) {
        TSceneLayer* layer = nullptr;
        const TSceneElement* e = document.FindElement(id, &layer);
        if (!e || !layer) continue;
        auto clone = CloneForRoom(document, *e);
        moveBy(*clone, dx, dy);
        copies.append(clone->id);
        layer->elements.push_back(std::move(clone));
    }
    return copies;
}

int DeleteSelection(TSceneDocument& document, const QList<std::int32_t>& ids) {
    int removed = 0;
    // An id listed twice is counted once, because its second lookup finds nothing.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        TSceneLayer* layer = nullptr;
        const TSceneElement* e = document.FindElement(*it, &layer);
        if (!e || !layer) continue;
        // Matches by address, so exactly the element just found goes; erasing its owner frees it,
        // and e must not be used afterwards.
        std::erase_if(layer->elements, [e](const auto& p) { return p.get() == e; });
        ++removed;
    }
    return removed;
}

// Moves each selected element at most one place in its own layer, and only past an unselected
// neighbour, so a selected block keeps its inner order and stops at the edge.
bool StepSelection(TSceneDocument& document, const QList<std::int32_t>& ids, bool forward,
                   const TSceneBeforeChange& beforeChange) {
    const auto selected = [&ids](const std::unique_ptr<TSceneElement>& e) { return ids.contains(e->id); };
    // A dry run first: if no selected element has an unselected neighbour on the side it would
    // move to, the hook is not called and false comes back.
    bool any = false;
    for (const auto& layer : document.layers) {
        const auto& list = layer->elements;
        for (std::size_t i = 0; i + 1 < list.size() && !any; ++i)
            any = forward ? (selected(list[i]) && !selected(list[i + 1])) : (selected(list[i + 1]) && !selected(list[i]));
    }
    if (!any) return false;
    if (beforeChange) beforeChange();
    for (const auto& layer : document.layers) {
        auto& list = layer->elements;
        const std::size_t n = list.size();
        // Also guards the loops below: with an empty list n - 1 would wrap around to a huge index.
        if (n < 2) continue;
        if (forward) {
            // Forward must run from the end down. With A and B selected in A B C, B swaps with C,
            // then A swaps with C, giving C A B. Running upwards would split the pair, and would
            // carry a lone element all the way to the end.
            for (std::size_t i = n - 1; i-- > 0;)
                if (selected(list[i]) && !selected(list[i + 1])) std::swap(list[i], list[i + 1]);
        } else {
            // The mirror case: moving back runs upwards, so the element nearest the start makes
            // room for the next one.
            for (std::size_t i = 1; i < n; ++i)
                if (selected(list[i]) && !selected(list[i - 1])) std::swap(list[i], list[i - 1]);
        }
    }
    return true;
}

bool MoveSelectionToEdge(TSceneDocument& document, const QList<std::int32_t>& ids, bool front,
                         const TSceneBeforeChange& beforeChange) {
    if (ids.isEmpty()) return false;
    if (beforeChange) beforeChange();
    for (const auto& layer : document.layers) {
        auto& list = layer->elements;
        const auto selected = [&ids](const std::unique_ptr<TSceneElement>& e) { return ids.contains(e->id); };
        // The partition is stable, so both groups keep their inner order: with A and C selected in
        // A B C D, front gives B D A C and back gives A C B D.
        if (front) std::stable_partition(list.begin(), list.end(), [&](const auto& e) { return !selected(e); });
        else std::stable_partition(list.begin(), list.end(), selected);
    }
    return true;
}

bool AlignSelection(const TSceneView& view, TSceneDocument& document, const QList<std::int32_t>& ids, int mode,
                    const TSceneBeforeChange& beforeChange, QString& message) {
    message.clear();
    // An unknown mode returns false with an empty message; it also lets the switch below treat its
    // default case as the two distribute modes.
    if (mode < amLeft || mode > amDistributeV) return false;
    std::vector<TSceneElement*> items;
    // Locked elements neither move nor count towards the minimum or the common bounds.
    for (std::int32_t id : ids)
        if (TSceneElement* e = document.FindElement(id); e && !e->locked) items.push_back(e);
    const int n = static_cast<int>(items.size());
    const bool distribute = mode >= amDistributeH;
    if (distribute && n < 3) {
        message = "Distribute needs at least three objects.";
        return false;
    }
    if (!distribute && n < 2) {
        message = "Align needs at least two objects.";
        return false;
    }
    // All rectangles are taken before anything moves, so every offset is measured from the
    // starting layout. rects[i] belongs to items[i] throughout.
    std::vector<TSceneRect> rects;
    TSceneRect u;
    for (int i = 0; i < n; ++i) {
        rects.push_back(uSceneGeometry::ElementRect(view, *items[i]));
        u = i == 0 ? rects[0] : u.United(rects[i]);
    }
    const auto centre = [mode](const TSceneRect& r) {
        return mode == amDistributeH ? static_cast<double>(r.Left + r.Right) / 2.0
                                     : static_cast<double>(r.Top + r.Bottom) / 2.0;
    };
    double o = 0, m = 0;
    if (distribute) {
        // Sorts by centre, swapping both lists in step so that each rectangle stays with its
        // element. Distribution then follows position and not the order of selection.
        for (int i = 0; i < n - 1; ++i)
            for (int j = i + 1; j < n; ++j)
                if (centre(rects[j]) < centre(rects[i])) std::swap(rects[i], rects[j]), std::swap(items[i], items[j]);
        o = centre(rects[0]);
        m = centre(rects[n - 1]);
    }
    // Elements already in place are skipped before the gate, so a layout that is already aligned
    // calls no hook and returns false.
    TChangeGate gate(beforeChange);
    for (int k = 0; k < n; ++k) {
        const TSceneRect& r = rects[k];
        std::int64_t dx = 0, dy = 0;
        switch (mode) {
        case amLeft: dx = u.Left - r.Left; break;
        case amHCenter: dx = (u.Left + u.Right) / 2 - (r.Left + r.Right) / 2; break;
        case amRight: dx = u.Right - r.Right; break;
        case amTop: dy = u.Top - r.Top; break;
        case amVCenter: dy = (u.Top + u.Bottom) / 2 - (r.Top + r.Bottom) / 2; break;
        case amBottom: dy = u.Bottom - r.Bottom; break;
        default: {
            // Spaces the centres evenly between the first and the last, which stay put. Centres
            // 10, 15 and 40 give the middle one 10 + 1 * 30 / 2 = 25, so it moves by 10.
            const auto d = static_cast<std::int64_t>(std::nearbyint(o + k * (m - o) / (n - 1) - centre(r)));
            (mode == amDistributeH ? dx : dy) = d;
        }
        }
        if (dx == 0 && dy == 0) continue;
        gate();
        moveBy(*items[k], dx, dy);
    }
    return gate.Changed();
}

int MoveSelectionToLayer(TSceneDocument& document, const QList<std::int32_t>& ids, TSceneLayer& target,
                         const TSceneBeforeChange& beforeChange) {
    // Only a layer of kind lkEntities can receive elements.
    if (target.kind != lkEntities || ids.isEmpty()) return 0;
    TChangeGate gate(beforeChange);
    int moved = 0;
    for (std::int32_t id : ids) {
        TSceneLayer* layer = nullptr;
        const TSceneElement* e = document.FindElement(id, &layer);
        // Elements already on the target keep their place and don't trigger the hook.
        if (!e || !layer || layer == &target) continue;
        gate();
        auto it = std::find_if(layer->elements.begin(), layer->elements.end(), [e](const auto& p) { return p.get() == e; });
        // The element itself changes owner, so its id and address stay the same. Adding to the
        // target can't invalidate the iterator, since the two layers differ; erasing then removes
        // the emptied slot.
        target.elements.push_back(std::move(*it));
        layer->elements.erase(it);
        ++moved;
    }
    return moved;
}

bool SnapSelectionToGrid(const TSceneView& view, TSceneDocument& document, const QList<std::int32_t>& ids,
                         const TSceneBeforeChange& beforeChange) {
    if (ids.isEmpty()) return false;
    if (beforeChange) beforeChange();
    // Held as double so that the divisions below keep their fraction for rounding.
    const double sx = std::max(1, document.snapX), sy = std::max(1, document.snapY);
    for (std::int32_t id : ids) {
        TSceneElement* e = document.FindElement(id);
        if (!e) continue;
        const TScenePoint pivot = uSceneGeometry::ElementPivot(view, *e);
        const double px = static_cast<double>(pivot.X), py = static_cast<double>(pivot.Y);
        // Makes x less the pivot a multiple of the step: x 37, pivot 8, step 16 gives 29 / 16,
        // rounded to 2, so x becomes 2 * 16 + 8 = 40.
        e->x = std::nearbyint((e->x - px) / sx) * sx + px;
        e->y = std::nearbyint((e->y - py) / sy) * sy + py;
    }
    return true;
}

TScenePoint NudgeStep(const TSceneView& view, bool noSnap) {
    // One pixel when snapping is off or suspended for this call; otherwise the room's snap step,
    // never below 1.
    if (!view.Document || !view.SnapToGrid || noSnap) return {1, 1};
    return {std::max(1, view.Document->snapX), std::max(1, view.Document->snapY)};
}

TScenePoint LayerStep(const TSceneView& view, const TSceneLayer& layer, bool noSnap) {
    if (!view.Document || !view.SnapToGrid || noSnap) return {1, 1};
    // A tile layer moves by whole tiles of its own map, not by the room's snap step. Without a map
    // it falls back to single pixels.
    if (layer.kind == lkTiles && view.Assets && layer.tilemapNodeID >= 0) {
        if (const TSceneTilemapAsset* map = view.Assets->Tilemap(layer.tilemapNodeID))
            return {std::max(1, map->TileWidth), std::max(1, map->TileHeight)};
        return {1, 1};
    }
    if (layer.kind == lkImage) return {std::max(1, view.Document->snapX), std::max(1, view.Document->snapY)};
    return {1, 1};
}

// Takes no hook, so any undo step has to be made by the caller beforehand.
void NudgeSelection(TSceneDocument& document, const QList<std::int32_t>& ids, std::int64_t dx, std::int64_t dy) {
    for (std::int32_t id : ids)
        if (TSceneElement* e = document.FindElement(id)) moveBy(*e, dx, dy);
}

std::unique_ptr<TSceneElement> NewPlacedElement(const TSceneView& view, TSceneDocument& document,
                                                const TSceneLayer& layer, const TScenePlaceRequest& request) {
    auto e = std::make_unique<TSceneElement>();
    e->id = document.NewElementId();
    e->kind = request.Sprite ? ekSprite : ekImage;
    e->resourceNodeID = request.NodeId;
    // The collider starts as the full size and is replaced below if an earlier instance is found.
    e->w = e->colliderW = std::max(1, request.Width);
    e->h = e->colliderH = std::max(1, request.Height);
    if (!layer.isDecor) {
        // Looks for the instance of the same kind and resource with the highest id, in all layers
        // but decor ones, so a new object starts with the settings last given to its siblings. On
        // a decor layer nothing is inherited.
        const TSceneElement* latest = nullptr;
        for (const auto& l : document.layers) {
            if (l->kind == lkEntities && l->isDecor) continue;
            for (const auto& other : l->elements)
                if (other->kind == e->kind && other->resourceNodeID == request.NodeId &&
                    (!latest || other->id > latest->id))
                    latest = other.get();
        }
        if (latest) {
            e->tag = latest->tag;
            e->bodyType = latest->bodyType;
            e->useCollider = latest->useCollider;
            e->colliderX = latest->colliderX, e->colliderY = latest->colliderY;
            e->colliderW = latest->colliderW, e->colliderH = latest->colliderH;
            e->rotates = latest->rotates, e->keepInRoom = latest->keepInRoom;
            e->mass = latest->mass, e->friction = latest->friction, e->elasticity = latest->elasticity;
            e->gravityScale = latest->gravityScale, e->damping = latest->damping;
            e->angularDamping = latest->angularDamping;
            e->category = latest->category, e->collideWith = latest->collideWith, e->bullet = latest->bullet;
            // Components are cloned so that editing the new element leaves the sibling's alone.
            for (const auto& c : latest->components) e->components.push_back(c->Clone());
        }
    }
    QString base = request.NodeName;
    const int dot = base.lastIndexOf('.');
    // Drops only the last extension, and leaves a name that starts with its only dot whole.
    if (dot > 0) base.truncate(dot);
    QString name = uSceneCodeGen::SceneIdent(base);
    if (!name.isEmpty()) name[0] = name[0].toLower();
    e->name = document.UniqueElementName(name);
    // The pivot is asked for only now that kind, resource and size are set, and the position comes
    // last because snapping takes both pivot and size.
    const TScenePoint pivot = uSceneGeometry::ElementPivot(view, *e);
    e->x = static_cast<double>(uSceneSnap::SnapPivoted(view, request.X, document.snapX, pivot.X, e->w));
    e->y = static_cast<double>(uSceneSnap::SnapPivoted(view, request.Y, document.snapY, pivot.Y, e->h));
    return e;
}

// Rounds to the nearest tile corner, not down: x 25 with 16-pixel tiles gives 1.56, rounded to 2,
// so 32. A tile size below 1 counts as 1.
TScenePoint TilemapOffset(std::int64_t x, std::int64_t y, std::int64_t tileWidth, std::int64_t tileHeight) {
    const double tw = static_cast<double>(std::max<std::int64_t>(1, tileWidth));
    const double th = static_cast<double>(std::max<std::int64_t>(1, tileHeight));
    return {static_cast<std::int64_t>(std::nearbyint(static_cast<double>(x) / tw) * tw),
            static_cast<std::int64_t>(std::nearbyint(static_cast<double>(y) / th) * th)};
}
}  // namespace uSceneArrange
