// The scene model's objects: copies, lookups and the queries the editor and
// the generators ask.
#include "scenes/model/uSceneTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {
// Copies the objects of a room, finds them and derives values from them. Deep copying runs top
// down: Clone makes a fresh object and calls Assign, and cloneList does the same for each owned
// child, from elements through states to actions and transitions. The document owns its layers and
// these own their elements, so lookups hand out raw pointers that last only as long as the owning
// list keeps the object. Element lookups by id or name walk the layers alone, while queries built
// on forEachElement can take in the templates too. New ids come from the NextElementId counter,
// which ClearContent restarts.
template <class T>
void cloneList(std::vector<std::unique_ptr<T>>& into, const std::vector<std::unique_ptr<T>>& from) {
    into.clear();
    for (const auto& item : from) into.push_back(item->Clone());
}

// Shapes and markers both serve as zones, and also as the stops of a route that has no path.
bool isZoneKind(const TSceneElement& e) { return e.kind == ekShape || e.kind == ekMarker; }

// Every element of the layers in order, then every template's element.
template <class F>
void forEachElement(const TSceneDocument& doc, bool withTemplates, F f) {
    for (const auto& layer : doc.layers)
        for (const auto& e : layer->elements) f(*layer, *e);
    if (!withTemplates) return;
    // A template's element lies on no layer, so f gets this shared default-constructed one; flags
    // such as isDecor then have their default values.
    static const TSceneLayer none;
    for (const auto& p : doc.prefabs)
        if (p->element) f(none, *p->element);
}

// Blank texts are dropped and the rest trimmed, so " door " and "door" end up as one entry after
// sortUnique.
void addTrimmed(QStringList& list, const QString& text) {
    const QString t = SceneTrim(text);
    if (!t.isEmpty()) list << t;
}
// Duplicates go by a hash: a search per name was quadratic in the room's objects.
void sortUnique(QStringList& list) {
    // Both calls are case-sensitive: "Door" and "door" stay two entries.
    list.removeDuplicates();
    list.sort();
}
}  // namespace

// ---- small classes ----

QString TSceneAction::GetValue(const QString& key, const QString& def) const {
    return uSceneTypes::ListValue(&values, key, def);
}
// A null source leaves the object as it was instead of clearing it; the other Assign methods here
// keep the same rule.
void TSceneAction::Assign(const TSceneAction* source) {
    if (!source) return;
    kind = source->kind;
    values = source->values;
}
std::unique_ptr<TSceneAction> TSceneAction::Clone() const {
    auto c = std::make_unique<TSceneAction>();
    c->Assign(this);
    return c;
}

QString TSceneTransition::GetValue(const QString& key, const QString& def) const {
    return uSceneTypes::ListValue(&values, key, def);
}
void TSceneTransition::Assign(const TSceneTransition* source) {
    if (!source) return;
    kind = source->kind;
    target = source->target;
    values = source->values;
}
std::unique_ptr<TSceneTransition> TSceneTransition::Clone() const {
    auto c = std::make_unique<TSceneTransition>();
    c->Assign(this);
    return c;
}

// Behaviour settings share one list, keyed "behaviour.key": key "speed" of "Patrol" is stored as
// "Patrol.speed".
QString TSceneState::GetBehaviourValue(const QString& behaviour, const QString& key) const {
    return SceneTrim(uSceneTypes::ListValue(&values, behaviour + "." + key, QString()));
}
void TSceneState::SetBehaviourValue(const QString& behaviour, const QString& key, const QString& value) {
    const QString entry = behaviour + "." + key;
    // Walks backwards so that an erase does not shift entries still to be checked, and goes on
    // after a match so that duplicates of the entry disappear as well.
    for (int i = values.Count() - 1; i >= 0; --i)
        if (SceneSameText(values.Items[static_cast<size_t>(i)].Name, entry)) values.Items.erase(values.Items.begin() + i);
    const QString v = SceneTrim(value);
    // A blank value therefore removes the setting; it is not stored as an empty entry.
    if (!v.isEmpty()) values.Add(entry, v);
}
void TSceneState::Assign(const TSceneState* source) {
    if (!source) return;
    name = source->name;
    behaviours = source->behaviours;
    values = source->values;
    // Actions and transitions are owned through unique_ptr, so they are cloned one by one; the
    // copy shares none with the source.
    cloneList(actions, source->actions);
    cloneList(transitions, source->transitions);
}
std::unique_ptr<TSceneState> TSceneState::Clone() const {
    auto c = std::make_unique<TSceneState>();
    c->Assign(this);
    return c;
}

QString TSceneComponent::GetValue(const QString& key, const QString& def) const {
    return uSceneTypes::ListValue(&values, key, def);
}
void TSceneComponent::Assign(const TSceneComponent* source) {
    if (!source) return;
    kind = source->kind;
    enabled = source->enabled;
    values = source->values;
}
std::unique_ptr<TSceneComponent> TSceneComponent::Clone() const {
    auto c = std::make_unique<TSceneComponent>();
    c->Assign(this);
    return c;
}

QString TSceneEvent::GetValue(const QString& key, const QString& def) const {
    return uSceneTypes::ListValue(&values, key, def);
}
void TSceneEvent::Assign(const TSceneEvent* source) {
    if (!source) return;
    kind = source->kind;
    enabled = source->enabled;
    values = source->values;
    cloneList(actions, source->actions);
}

// Whole-object assignment, so a new field of a control needs no change here, unlike the
// field-by-field methods above.
void TSceneControl::Assign(const TSceneControl* source) {
    if (source) *this = *source;
}

// ---- elements ----

void TSceneElement::Assign(const TSceneElement* s) {
    // The check for self matters: cloneList clears its target first, so assigning an element to
    // itself would lose its components and states.
    if (!s || s == this) return;
    // The id is copied too. A clone that joins the same room needs its own id from NewElementId,
    // otherwise FindElement reaches only the first of the two.
    id = s->id, kind = s->kind, name = s->name, tag = s->tag, resourceNodeID = s->resourceNodeID;
    x = s->x, y = s->y, w = s->w, h = s->h, angle = s->angle, flipX = s->flipX, flipY = s->flipY;
    frame = s->frame, frameRate = s->frameRate, visible = s->visible, locked = s->locked;
    shapeKind = s->shapeKind, shapeColor = s->shapeColor, shapeFilled = s->shapeFilled;
    bodyType = s->bodyType, useCollider = s->useCollider;
    colliderX = s->colliderX, colliderY = s->colliderY, colliderW = s->colliderW, colliderH = s->colliderH;
    rotates = s->rotates, keepInRoom = s->keepInRoom, showInGame = s->showInGame;
    mass = s->mass, friction = s->friction, elasticity = s->elasticity, gravityScale = s->gravityScale;
    damping = s->damping, angularDamping = s->angularDamping, category = s->category, collideWith = s->collideWith;
    bullet = s->bullet, vx = s->vx, vy = s->vy, spin = s->spin, angularVel = s->angularVel;
    props = s->props;
    cloneList(components, s->components);
    cloneList(states, s->states);
    prefab = s->prefab, code = s->code, points = s->points;
}
std::unique_ptr<TSceneElement> TSceneElement::Clone() const {
    auto c = std::make_unique<TSceneElement>();
    c->Assign(this);
    return c;
}
// Returns the first match whether or not the component is enabled; the element keeps ownership.
TSceneComponent* TSceneElement::FindComponent(const QString& k) const {
    for (const auto& c : components)
        if (SceneSameText(c->kind, k)) return c.get();
    return nullptr;
}
// Appends without looking for an existing component of that kind; FindComponent would go on
// returning the earlier one. The returned pointer survives later additions, since the list holds
// pointers and not the objects.
TSceneComponent* TSceneElement::AddComponent(const QString& k) {
    components.push_back(std::make_unique<TSceneComponent>());
    components.back()->kind = k;
    return components.back().get();
}
int TSceneElement::IndexOfState(const QString& n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (SceneSameText(states[i]->name, n)) return static_cast<int>(i);
    return -1;
}
TSceneState* TSceneElement::FindState(const QString& n) const {
    const int i = IndexOfState(n);
    return i < 0 ? nullptr : states[static_cast<size_t>(i)].get();
}
TSceneState* TSceneElement::AddState(const QString& n) {
    states.push_back(std::make_unique<TSceneState>());
    states.back()->name = n;
    return states.back().get();
}
// Adds to the list without clearing it, so calls for several elements can gather into one list.
// Names keep the order in which they first appear.
void TSceneElement::CollectStateBehaviours(QStringList& list) const {
    for (const auto& s : states)
        for (const QString& b : s->behaviours) {
            const QString t = SceneTrim(b);
            if (!t.isEmpty() && !list.contains(t)) list << t;
        }
}
QString TSceneElement::DisplayName() const {
    if (!name.isEmpty()) return name;
    // Unnamed elements remain distinguishable by id: the text for id 7 ends in "#7".
    return uSceneTypes::ElementKindText(kind) + "#" + QString::number(id);
}
// Stored points are relative to the element's x and y; this gives the room position. The index
// must lie within points.
TScenePathPoint TSceneElement::PathPoint(int index) const {
    const auto& p = points[static_cast<size_t>(index)];
    return {x + p.X, y + p.Y};
}
// Sums the straight segments of an open path; the way from the last point back to the first does
// not count. Points (0,0), (3,4), (3,10) give 5 + 6 = 11. A null element or fewer than two points
// give 0.
double TSceneElement::PathLength(const TSceneElement* e) {
    if (!e) return 0;
    double total = 0;
    for (size_t i = 1; i < e->points.size(); ++i)
        total += std::hypot(e->points[i].X - e->points[i - 1].X, e->points[i].Y - e->points[i - 1].Y);
    return total;
}
// Shifts the points so that their smallest X and Y become 0 and moves the element by the same
// amount, which leaves PathPoint's results unchanged. With x 100 and point X values -5 and 20, the
// points become 0 and 25, x becomes 95 and w 25.
void TSceneElement::NormalizePath() {
    if (points.empty()) return;
    double minX = points[0].X, maxX = minX, minY = points[0].Y, maxY = minY;
    for (const auto& p : points) {
        minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
    }
    for (auto& p : points) p.X -= minX, p.Y -= minY;
    x += minX;
    y += minY;
    // Rounded up so that the box covers fractional extents, and at least 1 so that a single point
    // or a straight horizontal or vertical line still has a size.
    w = std::max(1, uSceneTypes::RoundToInt32(std::ceil(maxX - minX)));
    h = std::max(1, uSceneTypes::RoundToInt32(std::ceil(maxY - minY)));
}
// A marker needs showInGame as well as visible; a shape needs only visible.
bool TSceneElement::IsDrawnShape() const { return visible && (kind == ekShape || (kind == ekMarker && showInGame)); }
// Markers are drawn as kind 0 whatever shapeKind they store.
std::int32_t TSceneElement::DrawnShapeKind() const { return kind == ekMarker ? 0 : shapeKind; }

// The stored value counts only where the body type uses it; elsewhere a fixed one is reported. A
// kinematic body with mass 8 gives 1.0 here, and the field itself keeps the 8 for a later change
// of type.
double TSceneElement::EffectiveMass() const { return bodyType == btDynamic ? mass : 1.0; }
// Friction, elasticity, category and collideWith count for each body type except btVisual, while
// mass, gravity scale and the dampings need btDynamic.
double TSceneElement::EffectiveFriction() const { return bodyType != btVisual ? friction : 0; }
double TSceneElement::EffectiveElasticity() const { return bodyType != btVisual ? elasticity : 0.5; }
double TSceneElement::EffectiveGravityScale() const { return bodyType == btDynamic ? gravityScale : 1.0; }
double TSceneElement::EffectiveDamping() const { return bodyType == btDynamic ? damping : 0; }
double TSceneElement::EffectiveAngularDamping() const { return bodyType == btDynamic ? angularDamping : 0; }
std::int32_t TSceneElement::EffectiveCategory() const { return bodyType != btVisual ? category : 1; }
std::int32_t TSceneElement::EffectiveCollideWith() const { return bodyType != btVisual ? collideWith : 0xFFFF; }
bool TSceneElement::IsBullet() const { return bodyType == btDynamic && bullet; }
// Velocities count for dynamic and kinematic bodies, since both can move by them; the rest report
// 0.
double TSceneElement::EffectiveVX() const { return (bodyType == btDynamic || bodyType == btKinematic) ? vx : 0; }
double TSceneElement::EffectiveVY() const { return (bodyType == btDynamic || bodyType == btKinematic) ? vy : 0; }
double TSceneElement::EffectiveAngularVel() const {
    return (bodyType == btDynamic || bodyType == btKinematic) ? angularVel : 0;
}

// ---- the document ----

TSceneDocument::TSceneDocument() { Reset(); }

// Destroys the owned objects, so pointers to them dangle afterwards. Settings such as the name and
// sizes stay. Code that refills the lists with existing ids has to set NextElementId after this
// call.
void TSceneDocument::ClearContent() {
    layers.clear();
    variables.clear();
    events.clear();
    prefabs.clear();
    controls.clear();
    NextElementId = 1;
}

// Gives a new room its defaults. No layer is created, so with editorLayer at 0 ActiveLayer still
// returns null until one is added.
void TSceneDocument::Reset() {
    ClearContent();
    NodeId = -1;
    FileName.clear();
    RelativePath.clear();
    name = "Scene";
    Modified = false;
    worldWidth = 640, worldHeight = 480, tileWidth = 16, tileHeight = 16, snapX = 16, snapY = 16;
    backgroundColor = 0, backgroundImageNodeID = -1, musicNodeID = -1, collisionMapNodeID = -1;
    solidValues = "1", platformValues = "2";
    collisionFromTiles = false;
    viewWidth = 320, viewHeight = 240;
    generate = true;
    creationCode.clear();
    useBounds = true;
    // The bounds equal the 640 by 480 world set above. With the 320 by 240 view, CameraRange
    // yields 0 to 320 across and 0 to 240 down.
    minX = 0, minY = 0, maxX = 640, maxY = 480, modeX = 0, modeY = 0, followId = -1;
    smooth = 0.1;
    physicsEnabled = false;
    gravity = 500.0;
    iters = 3, stepRate = 60;
    FileVersion = 2;
    ReadOnly = false;
    editorZoom = 1.0;
    editorScrollX = 0, editorScrollY = 0, editorLayer = 0;
}

// Takes over settings only: lists, name, file, creationCode, editor view, backgroundImageNodeID,
// collisionMapNodeID and followId keep this room's values. Modified is not touched, so marking the
// change is up to the caller.
void TSceneDocument::CopyRoomSettings(const TSceneDocument* s) {
    if (!s || s == this) return;
    worldWidth = s->worldWidth, worldHeight = s->worldHeight, tileWidth = s->tileWidth, tileHeight = s->tileHeight;
    snapX = s->snapX, snapY = s->snapY, backgroundColor = s->backgroundColor, musicNodeID = s->musicNodeID;
    solidValues = s->solidValues, platformValues = s->platformValues, collisionFromTiles = s->collisionFromTiles;
    viewWidth = s->viewWidth, viewHeight = s->viewHeight, generate = s->generate;
    useBounds = s->useBounds, minX = s->minX, minY = s->minY, maxX = s->maxX, maxY = s->maxY;
    modeX = s->modeX, modeY = s->modeY, smooth = s->smooth;
    physicsEnabled = s->physicsEnabled, gravity = s->gravity, iters = s->iters, stepRate = s->stepRate;
}

// Templates count too, because their elements draw ids from the same range as those on layers.
bool TSceneDocument::idUsed(std::int32_t id) const {
    bool used = false;
    forEachElement(*this, true, [&](const TSceneLayer&, const TSceneElement& e) { used = used || e.id == id; });
    return used;
}

std::int32_t TSceneDocument::NewElementId() {
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    // Ids start at 1; FindElement treats 0 and below as no element.
    if (NextElementId < 1) NextElementId = 1;
    // The usual path does no search and relies on the counter being above the ids in use. Stopping
    // below top keeps the increment from overflowing.
    if (NextElementId < top) return NextElementId++;
    // The counter stays at top from here on: top is handed out while it is free, and after that
    // each call searches for a gap.
    if (!idUsed(top)) return top;
    std::set<std::int32_t> used;
    forEachElement(*this, true, [&](const TSceneLayer&, const TSceneElement& e) {
        // Ids of 0 or less are left out, since one at the front of the set would end the gap
        // search at once.
        if (e.id > 0) used.insert(e.id);
    });
    std::int32_t id = 1;
    // The set is sorted, so the first mismatch marks the lowest free id: with 1, 2 and 4 in use,
    // id reaches 3, meets 4 and stops, giving 3.
    for (std::int32_t u : used) {
        if (u != id) break;
        ++id;
    }
    return id;
}

TSceneLayer* TSceneDocument::AddLayer(const QString& layerName, std::int32_t kind) {
    layers.push_back(std::make_unique<TSceneLayer>());
    layers.back()->name = layerName;
    layers.back()->kind = kind;
    return layers.back().get();
}

void TSceneDocument::EnsureSceneMap(TSceneLayer* preferred) {
    // A preferred layer wins only if it holds tiles, and it must belong to this room, or no layer
    // ends up flagged. Next comes the first tile layer already flagged, then the first tile layer
    // of any sort.
    TSceneLayer* pick = (preferred && preferred->kind == lkTiles) ? preferred : nullptr;
    if (!pick)
        for (const auto& l : layers)
            if (l->kind == lkTiles && l->isSceneMap) {
                pick = l.get();
                break;
            }
    if (!pick)
        for (const auto& l : layers)
            if (l->kind == lkTiles) {
                pick = l.get();
                break;
            }
    // Rewrites the flag on every layer, which leaves at most one set and clears it from layers of
    // other kinds. Without a tile layer pick is null and none is flagged.
    for (const auto& l : layers) l->isSceneMap = l.get() == pick;
}

// Null when editorLayer points outside the list, as in a room without layers, so callers have to
// check.
TSceneLayer* TSceneDocument::ActiveLayer() const {
    if (editorLayer < 0 || editorLayer >= static_cast<int>(layers.size())) return nullptr;
    return layers[static_cast<size_t>(editorLayer)].get();
}

TSceneElement* TSceneDocument::FindElement(std::int32_t id, TSceneLayer** layer) const {
    // Cleared before anything else so that a failed search does not leave the caller with an old
    // layer.
    if (layer) *layer = nullptr;
    if (id <= 0) return nullptr;
    for (const auto& l : layers)
        for (const auto& e : l->elements)
            if (e->id == id) {
                if (layer) *layer = l.get();
                return e.get();
            }
    return nullptr;
}

// Elements on layers only; templates are not counted.
std::int32_t TSceneDocument::ElementCount() const {
    std::int32_t n = 0;
    for (const auto& l : layers) n += static_cast<std::int32_t>(l->elements.size());
    return n;
}

// Passing an element's own id as exceptId lets it keep its name during a rename; -1 excludes
// nobody, as ids start at 1.
bool TSceneDocument::NameTaken(const QString& n, std::int32_t exceptId) const {
    for (const auto& l : layers)
        for (const auto& e : l->elements)
            if (e->id != exceptId && SceneSameText(e->name, n)) return true;
    return false;
}

QString TSceneDocument::UniqueElementName(const QString& base) const {
    QString b = SceneTrim(base);
    if (b.isEmpty()) b = "obj";
    if (!NameTaken(b, -1)) return b;
    // Numbers are appended to the whole base, starting at 2: with "Door" and "Door2" taken the
    // result is "Door3", but a taken base "Door2" gives "Door22".
    for (int i = 2;; ++i) {
        const QString candidate = b + QString::number(i);
        if (!NameTaken(candidate, -1)) return candidate;
    }
}

TSceneVariable* TSceneDocument::FindVariable(const QString& n) const {
    for (const auto& v : variables)
        if (SceneSameText(v->name, n)) return v.get();
    return nullptr;
}
// Adds even when the name exists; FindVariable then still returns the earlier variable.
TSceneVariable* TSceneDocument::AddVariable(const QString& n) {
    variables.push_back(std::make_unique<TSceneVariable>());
    variables.back()->name = n;
    return variables.back().get();
}
int TSceneDocument::IndexOfPrefab(const QString& n) const {
    for (size_t i = 0; i < prefabs.size(); ++i)
        if (SceneSameText(prefabs[i]->prefabName, n)) return static_cast<int>(i);
    return -1;
}
TScenePrefab* TSceneDocument::FindPrefab(const QString& n) const {
    const int i = IndexOfPrefab(n);
    return i < 0 ? nullptr : prefabs[static_cast<size_t>(i)].get();
}
TScenePrefab* TSceneDocument::AddPrefab(const QString& n) {
    prefabs.push_back(std::make_unique<TScenePrefab>());
    prefabs.back()->prefabName = n;
    return prefabs.back().get();
}
// Unlike UniqueElementName, this neither trims the base nor replaces a blank one; a free base
// comes back unchanged.
QString TSceneDocument::UniquePrefabName(const QString& base) const {
    if (IndexOfPrefab(base) < 0) return base;
    for (int i = 2;; ++i)
        if (IndexOfPrefab(base + QString::number(i)) < 0) return base + QString::number(i);
}

TSceneElement* TSceneDocument::FindZone(const QString& n) const {
    // Without this an empty name could match the first unnamed shape or marker.
    if (n.isEmpty()) return nullptr;
    for (const auto& l : layers)
        for (const auto& e : l->elements)
            if (isZoneKind(*e) && SceneSameText(e->name, n)) return e.get();
    return nullptr;
}

TSceneLayer* TSceneDocument::CollisionMapLayer() const {
    // A negative id means no collision map; returning here keeps it from matching a tile layer
    // whose own tilemapNodeID is negative.
    if (collisionMapNodeID < 0) return nullptr;
    TSceneLayer* found = nullptr;
    for (const auto& l : layers)
        if (l->kind == lkTiles && l->tilemapNodeID == collisionMapNodeID && (!found || l->isSceneMap)) found = l.get();
    return found;
}

TSceneElement* TSceneDocument::FindRoutePath(const QString& route) const {
    if (SceneTrim(route).isEmpty()) return nullptr;
    for (const auto& l : layers)
        for (const auto& e : l->elements)
            if (e->kind == ekPath && e->visible && SceneSameText(e->tag, route)) return e.get();
    return nullptr;
}

void TSceneDocument::CollectRouteShapes(const QString& route, std::vector<TSceneElement*>& list) const {
    list.clear();
    if (route.isEmpty()) return;
    for (const auto& l : layers)
        for (const auto& e : l->elements)
            if (isZoneKind(*e) && SceneSameText(e->tag, route)) list.push_back(e.get());
    // The order of the stops comes from their names, not from the layers. The sort is not stable,
    // so stops with equal names have no fixed order among themselves.
    std::sort(list.begin(), list.end(), [](const TSceneElement* a, const TSceneElement* b) {
        return uSceneTypes::CompareNumberedNames(a->name, b->name) < 0;
    });
}

TScenePathPoints TSceneDocument::RoutePoints(const QString& route) const {
    TScenePathPoints result;
    // A visible path takes precedence over tagged shapes, even when it has no points and the
    // result is empty.
    if (const TSceneElement* path = FindRoutePath(route)) {
        for (size_t i = 0; i < path->points.size(); ++i) result.push_back(path->PathPoint(static_cast<int>(i)));
        return result;
    }
    std::vector<TSceneElement*> shapes;
    CollectRouteShapes(route, shapes);
    // Each stop is the centre of its box: one at (100, 40) sized 32 by 16 gives (116, 48).
    for (const TSceneElement* e : shapes) result.push_back({e->x + e->w / 2.0, e->y + e->h / 2.0});
    return result;
}

void TSceneDocument::CollectTags(QStringList& list) const {
    list.clear();
    forEachElement(*this, true, [&](const TSceneLayer&, const TSceneElement& e) { addTrimmed(list, e.tag); });
    sortUnique(list);
}
void TSceneDocument::CollectElementNames(QStringList& list) const {
    list.clear();
    forEachElement(*this, true, [&](const TSceneLayer&, const TSceneElement& e) { addTrimmed(list, e.name); });
    sortUnique(list);
}
// Covers zones in templates as well, whereas FindZone searches the layers only.
void TSceneDocument::CollectZoneNames(QStringList& list) const {
    list.clear();
    forEachElement(*this, true, [&](const TSceneLayer&, const TSceneElement& e) {
        if (isZoneKind(e)) addTrimmed(list, e.name);
    });
    sortUnique(list);
}

void TSceneDocument::CameraRange(bool vertical, std::int32_t& low, std::int32_t& high) const {
    // 64-bit values keep the subtractions below from overflowing with extreme 32-bit sizes or
    // bounds.
    const std::int64_t view = vertical ? viewHeight : viewWidth;
    const std::int64_t lowEnd = useBounds ? (vertical ? minY : minX) : 0;
    const std::int64_t far = useBounds ? (vertical ? maxY : maxX) : (vertical ? worldHeight : worldWidth);
    // The range is for the view's left or top edge, so the view's size comes off the far end:
    // bounds 0 to 640 and a view of 320 give 0 to 320.
    std::int64_t lo = lowEnd, hi = far - view;
    if (hi < lo) {
        // The view is larger than the area, so both ends become the one position that centres it:
        // an area of 0 to 200 and a view of 320 give -60, leaving 60 on either side. Floor sends
        // odd differences downwards, so a view of 321 gives -61.
        const double centred = static_cast<double>(lowEnd) + std::floor(static_cast<double>(far - lowEnd - view) / 2.0);
        lo = hi = static_cast<std::int64_t>(centred);
    }
    low = uSceneTypes::RoundToInt32(static_cast<double>(lo));
    high = uSceneTypes::RoundToInt32(static_cast<double>(hi));
}

bool TSceneDocument::HasLogic() const {
    // A single template is enough, even one without an element.
    if (!variables.empty() || !events.empty() || !prefabs.empty()) return true;
    for (const auto& l : layers)
        for (const auto& e : l->elements) {
            if (!e->components.empty() || !e->states.empty()) return true;
            // Components and states count on decor layers too; an element's code counts only off
            // them, and only if it is not blank.
            if (!l->isDecor && !SceneTrim(e->code).isEmpty()) return true;
        }
    return false;
}

// Decor layers are left out here, so a room whose only states lie on them has logic by HasLogic
// but no state machines.
bool TSceneDocument::HasStateMachines() const {
    bool found = false;
    forEachElement(*this, true, [&](const TSceneLayer& l, const TSceneElement& e) {
        if (!l.isDecor && !e.states.empty()) found = true;
    });
    return found;
}

// Narrower than HasStateMachines: some state outside the decor layers must also hold at least one
// value, so true here implies true there.
bool TSceneDocument::HasStateValues() const {
    bool found = false;
    forEachElement(*this, true, [&](const TSceneLayer& l, const TSceneElement& e) {
        if (l.isDecor) return;
        for (const auto& s : e.states)
            if (s->values.Count() > 0) found = true;
    });
    return found;
}
