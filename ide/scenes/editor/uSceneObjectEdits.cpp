/*
 * Backs the object panel's texts, enabled rows and edits with plain functions over a scene
 * document and a selection. An edit looks up its element by id or through the selection, cleans
 * the typed text and checks it; a refused edit returns with a status before anything is written.
 * Accepted changes are written between step.Begin() and step.Done(), except moves, which push a
 * merged history entry themselves. Renames and retags also carry the new text into the references
 * held elsewhere in the document. The element pointers are looked up before Begin() and used after
 * it, so these functions rely on the elements staying where they are in memory.
 */
#include "scenes/editor/uSceneObjectEdits.h"

#include "scenes/check/uSceneCheck.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/editor/uSceneTreeRows.h"

#include <algorithm>
#include <cmath>

namespace {
// The two kinds that may have a body, flips and code. The enabled rows, the code text and the body
// edits share this test, so they agree on which objects qualify.
bool spriteOrImage(const TSceneElement& e) { return e.kind == ekSprite || e.kind == ekImage; }

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast because
// a double beyond the int range has no valid int value, and infinities and NaN become 0.
int roundedPixel(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -2147483647.0, 2147483647.0)));
}

// Finds the layer through the element's id, not its address. The pointer starts as null and
// callers test it, so an element the document does not hold simply belongs to no layer.
TSceneLayer* layerOf(const TSceneDocument& doc, const TSceneElement& element) {
    TSceneLayer* layer = nullptr;
    doc.FindElement(element.id, &layer);
    return layer;
}

// An object the generated code gives a constant of its own name.
bool isConstant(const TSceneDocument& doc, const TSceneElement& e) {
    // Hidden objects and those on decor layers do not count, so their names may give the same
    // constant as another object's without being refused.
    const TSceneLayer* layer = layerOf(doc, e);
    return layer && layer->kind == lkEntities && !layer->isDecor && e.visible && spriteOrImage(e);
}

// Gives the address of the field inside the element, so SetObjectNumber reads, compares and writes
// through one pointer. A value outside the enum gives null, which the caller treats as no edit.
double* numberField(TSceneElement& e, TSceneObjectNumber field) {
    switch (field) {
        case sonMass: return &e.mass;
        case sonFriction: return &e.friction;
        case sonElasticity: return &e.elasticity;
        case sonGravityScale: return &e.gravityScale;
        case sonDamping: return &e.damping;
        case sonAngularDamping: return &e.angularDamping;
        case sonVX: return &e.vx;
        case sonVY: return &e.vy;
        case sonSpin: return &e.spin;
        case sonAngularVel: return &e.angularVel;
    }
    return nullptr;
}

// Maps each number to its limit. Friction and elasticity share the unit ratio, both dampings share
// one range, and vx, vy and spin fall through to the speed limit. A new entry in the enum would
// also get the speed limit unless it has a case here.
double sanitised(TSceneObjectNumber field, double v) {
    using namespace uSceneTypes;
    switch (field) {
        case sonMass: return SanitizeMass(v);
        case sonFriction:
        case sonElasticity: return SanitizeUnitRatio(v);
        case sonGravityScale: return SanitizeGravityScale(v);
        case sonDamping:
        case sonAngularDamping: return SanitizeDamping(v);
        case sonAngularVel: return SanitizeAngularVel(v);
        default: return SanitizeSpeed(v);
    }
}
}  // namespace

QString SceneRenameMessage(const QString& oldName, const QString& newName, int count) {
    return QString("\"%1\" is now \"%2\": %3 reference(s) to it updated.").arg(oldName, newName).arg(count);
}

// False for an element the document does not hold, and for layers that are not entity layers even
// when their decor flag is set.
bool IsDecorElement(const TSceneDocument& doc, const TSceneElement& element) {
    const TSceneLayer* layer = layerOf(doc, element);
    return layer && layer->kind == lkEntities && layer->isDecor;
}

// The tests run from the widest case to the narrowest: no selection, then several objects, then a
// route, then a single object. With two or more selected the primary's kind is not mentioned, even
// when it is a route.
QString ObjectKindLine(const TSceneDocument& doc, const TSceneSelection& selection) {
    const TSceneElement* e = selection.PrimaryElement(doc);
    if (!e) return "No selection";
    if (selection.SelectionCount() >= 2)
        return QString("%1 objects  -  tag, body, group go to all").arg(selection.SelectionCount());
    if (e->kind == ekPath)
        return QString("route  -  %1 nodes, %2 px")
            .arg(e->points.size())
            .arg(roundedPixel(TSceneElement::PathLength(e)));
    const QString word = uSceneTypes::ElementKindText(e->kind);
    // An empty node name leaves just the kind word, so no dangling dash is shown.
    const QString node = ProjectNodeName(e->resourceNodeID);
    return node.isEmpty() ? word : word + "  -  " + node;
}

// A sprite is placed by its pivot and other kinds by their corner. A route has no single position,
// so it gets the same neutral label as no selection.
QString ObjectPositionLabel(const TSceneElement* element) {
    if (!element || element->kind == ekPath) return "Position (px)";
    return element->kind == ekSprite ? "Position (pivot)" : "Position (corner)";
}

QString ObjectPositionHint(const TSceneElement* element) {
    if (element && element->kind == ekSprite)
        return "In pixels of the room: the pivot of the sprite (the centre, unless the .spr says otherwise), exactly "
               "what sprite.x and sprite.y will be in the game";
    if (!element || element->kind == ekPath) return "In pixels of the room";
    return "In pixels of the room: the top-left corner";
}

// The route test comes before the decor test, so a route on a decor layer still gets the route
// text. The start state is the first in the list, and front() is only reached once HasStates() is
// true.
QString ObjectStatesInfo(const TSceneDocument& doc, const TSceneElement& element) {
    if (element.kind == ekPath) return "A route has no states: it is data for \"Follow route\", found by its tag.";
    if (IsDecorElement(doc, element)) return "Decor objects have no states: they are not in the scene.";
    if (element.HasStates())
        return QString("%1 states, starting in \"%2\".").arg(element.states.size()).arg(element.states.front()->name);
    return "No states. With them, a state decides which behaviours are on.";
}

QString ObjectCodeInfo(const TSceneDocument& doc, const TSceneElement& element) {
    if (IsDecorElement(doc, element)) return "Decor objects have no code: they are not in the scene.";
    if (!spriteOrImage(element)) return "Only objects with a sprite or an image can run code.";
    // Counts only lines with something on them: "a", an empty line, a line of spaces and "b" give
    // 2. Code made of blank lines alone reads as no code.
    int lines = 0;
    for (const QString& line : element.code.split('\n'))
        if (!SceneTrim(line).isEmpty()) ++lines;
    if (lines == 0) return "No code. It would run once, when the object is created.";
    return QString("%1 line(s) of code, run once when it is created.").arg(lines);
}

// Everything but the name and template rows depends on one element alone; selectedCount only
// closes those two when more than one object is selected.
TSceneObjectEnabled ObjectEnabledRows(const TSceneDocument& doc, const TSceneElement& e, int selectedCount) {
    const bool si = spriteOrImage(e), decor = IsDecorElement(doc, e);
    TSceneObjectEnabled on;
    on.Name = selectedCount == 1;
    on.Tag = !decor;
    on.Size = e.kind == ekShape || e.kind == ekMarker;
    on.Frame = e.kind == ekSprite;
    on.Flip = si;
    on.Body = si && !decor;
    on.Dynamic = si && !decor && e.bodyType == btDynamic;
    // The three body rows nest: a visual body opens none of them, a static one only Bodied, a
    // kinematic one Bodied and Moving, and a dynamic one all three.
    on.Bodied = si && !decor && e.bodyType != btVisual;
    on.Moving = si && !decor && (e.bodyType == btDynamic || e.bodyType == btKinematic);
    on.Spin = si && !decor;
    on.ShapeKind = e.kind == ekShape;
    // A marker has a colour to set only while it is shown in the game; a shape has one regardless.
    on.ShapeColour = e.kind == ekShape || (e.kind == ekMarker && e.showInGame);
    on.ShapeLabel = e.kind == ekShape || e.kind == ekMarker;
    on.States = !decor && e.kind != ekPath;
    on.Code = si && !decor;
    on.ZoneShow = e.kind == ekMarker;
    // Unlike the body rows this one ignores decor, so a decor sprite has PhysicsBlock on while
    // Body, Spin and Code are off.
    on.PhysicsBlock = si;
    on.MakeTemplate = selectedCount == 1 && e.kind != ekPath;
    return on;
}

TSceneEditResult RenameObject(TSceneEditStep step, std::int32_t id, const QString& text) {
    TSceneDocument& doc = step.Doc;
    TSceneEditResult result;
    TSceneElement* e = doc.FindElement(id);
    if (!e) return result;
    const QString name = SceneTrim(text);
    // The trimmed text is compared, so adding spaces around the name makes no undo step.
    if (name == e->name) return result;
    // An empty name skips both this check and the constant check, so any number of objects may be
    // unnamed.
    if (!name.isEmpty() && doc.NameTaken(name, id)) {
        result.Status = "Another object already has that name.";
        return result;
    }
    // Two names that differ as text can still give one constant, since the identifiers are
    // compared in upper case. This only matters when the renamed object gets a constant itself.
    if (!name.isEmpty() && isConstant(doc, *e)) {
        const QString key = uSceneCodeGen::SceneIdent(name).toUpper();
        // Looks through all layers but compares only with objects that get a constant too; the
        // object itself, unnamed ones, hidden ones and decor are passed over.
        for (const auto& layer : doc.layers)
            for (const auto& other : layer->elements)
                if (other->id != id && !SceneTrim(other->name).isEmpty() && isConstant(doc, *other) &&
                    uSceneCodeGen::SceneIdent(other->name).toUpper() == key) {
                    // The three texts go in with one arg call, so a "%2" typed inside a name stays
                    // as it is and is not taken for a placeholder.
                    result.Status = QString("\"%1\" and \"%2\" would become the same constant (%3) in the generated "
                                            "code. Pick another name.")
                                        .arg(name, other->name, key);
                    return result;
                }
    }
    step.Begin();
    // Copied before the overwrite, because the reference update and the status line both need the
    // old name.
    const QString old = e->name;
    e->name = name;
    // References follow only from one name to another. Clearing a name leaves them as they are,
    // and naming an unnamed object has nothing to carry over.
    if (!old.isEmpty() && !name.isEmpty())
        result.References = uSceneCheck::RenameReferences(&doc, SceneRefObjectsAndZones, old, name);
    if (result.References > 0) result.Status = SceneRenameMessage(old, name, result.References);
    step.Done();
    result.Applied = true;
    return result;
}

TSceneEditResult SetSelectionTag(TSceneEditStep step, const TSceneSelection& selection, const QString& text,
                                 bool typed) {
    TSceneDocument& doc = step.Doc;
    TSceneEditResult result;
    const TSceneElement* primary = selection.PrimaryElement(doc);
    if (!primary) return result;
    const int count = selection.SelectionCount();
    const QString tag = SceneTrim(text);
    // With one object selected the edit goes on when the text differs from its tag. With several
    // it goes on only when the user typed, so merely leaving the box does not put its text on all
    // of them.
    if (!((count != 1 || tag != primary->tag) && (count < 2 || typed))) return result;
    std::vector<TSceneElement*> chosen;
    for (int i = 0; i < count; ++i)
        if (TSceneElement* e = selection.SelectedElement(doc, i)) chosen.push_back(e);
    // The comparison is exact, so changing only the letter case still counts as an edit. An empty
    // list also passes all_of and ends here without a step.
    if (std::all_of(chosen.begin(), chosen.end(), [&](const TSceneElement* e) { return e->tag == tag; })) return result;
    if (!tag.isEmpty()) {
        const QString key = uSceneCodeGen::SceneIdent(tag).toUpper();
        for (const auto& layer : doc.layers)
            for (const auto& other : layer->elements) {
                const QString remaining = SceneTrim(other->tag);
                // Selected objects are skipped because their present tags are about to be
                // replaced. A tag that is the same text is no clash either: objects may share a
                // tag, and only different tags with one constant are refused.
                if (selection.IsSelected(other->id) || remaining.isEmpty() || SceneSameText(remaining, tag)) continue;
                if (uSceneCodeGen::SceneIdent(remaining).toUpper() == key) {
                    result.Status = QString("Tags \"%1\" and \"%2\" would become the same constant (%3) in the "
                                            "generated code. Pick another tag.")
                                        .arg(tag, remaining, key);
                    return result;
                }
            }
    }
    step.Begin();
    // The distinct old tags are gathered before the write below destroys them. Each is kept once,
    // so its references are renamed and counted once however many objects had it.
    QStringList oldTags;
    for (const TSceneElement* e : chosen) {
        const QString old = SceneTrim(e->tag);
        if (!old.isEmpty() && std::none_of(oldTags.begin(), oldTags.end(),
                                           [&](const QString& t) { return SceneSameText(t, old); }))
            oldTags << old;
    }
    // All the tags are written before TagInUse is asked, otherwise the selected objects would
    // still count as users of their old tag.
    for (TSceneElement* e : chosen) e->tag = tag;
    if (!tag.isEmpty())
        for (const QString& old : oldTags) {
            // References move only when nobody holds the old tag any more. If two of three "coin"
            // objects become "gem", references to "coin" stay, as one object still answers to it;
            // once all three are retagged, they follow to "gem".
            if (SceneSameText(old, tag) || uSceneCheck::TagInUse(&doc, old)) continue;
            const int n = uSceneCheck::RenameReferences(&doc, SceneRefTags, old, tag);
            if (n > 0) {
                result.References += n;
                result.Status = SceneRenameMessage(old, tag, n);
            }
        }
    step.Done();
    result.Applied = true;
    return result;
}

TSceneEditResult MoveSelectionTo(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room,
                                 const TSceneSelection& selection, int shownX, int shownY, int boxX, int boxY) {
    TSceneEditResult result;
    TSceneElement* primary = selection.PrimaryElement(doc);
    if (!primary) return result;
    boxX = std::clamp(boxX, ScenePositionMin, ScenePositionMax);
    boxY = std::clamp(boxY, ScenePositionMin, ScenePositionMax);
    // The boxes are compared with what they showed, not with the position, which may have a
    // fraction. For an object at x 10.4 shown as 10, changing only y leaves x at 10.4.
    const bool moveX = boxX != shownX, moveY = boxY != shownY;
    if (!moveX && !moveY) return result;
    // The offset is taken from the exact position, so the spacing in the selection is kept: a
    // primary at 10.4 sent to 20 gives 9.6, and another object at 50 goes to 59.6.
    const double dx = moveX ? boxX - primary->x : 0, dy = moveY ? boxY - primary->y : 0;
    if (dx == 0 && dy == 0) return result;
    // Pushed before any position is written, so the history is handed the document as it was.
    history.PushMerged(room, doc, "objpos", primary->id);
    for (int i = 0; i < selection.SelectionCount(); ++i) {
        TSceneElement* e = selection.SelectedElement(doc, i);
        // The primary is written directly below. Adding the offset here could leave it a rounding
        // error away from the whole pixel that was typed.
        if (!e || e == primary) continue;
        e->x += dx;
        e->y += dy;
    }
    if (moveX) primary->x = boxX;
    if (moveY) primary->y = boxY;
    // Only a warning: the move has already been made and stays applied.
    if (primary->x > doc.worldWidth || primary->y > doc.worldHeight)
        result.Status = QString("The object is at %1, %2, outside the room (%3 x %4). Undo puts it back.")
                            .arg(roundedPixel(primary->x))
                            .arg(roundedPixel(primary->y))
                            .arg(doc.worldWidth)
                            .arg(doc.worldHeight);
    // This edit has no TSceneEditStep, so it marks the document itself.
    doc.Modified = true;
    result.Applied = true;
    return result;
}

TSceneEditResult SetObjectNumber(TSceneEditStep step, std::int32_t id, TSceneObjectNumber field, const QString& text,
                                 QString& shown) {
    TSceneEditResult result;
    TSceneElement* e = step.Doc.FindElement(id);
    double* target = e ? numberField(*e, field) : nullptr;
    if (!target) return result;
    double value = 0;
    // Text that is not a finite number falls back to the stored value, which then ends the edit as
    // unchanged.
    if (uSceneTypes::TryParseNumber(text, value) && std::isfinite(value)) value = sanitised(field, value);
    else value = *target;
    // Set before the unchanged test, so the box gets a proper number back even when the text was
    // rejected or limited. It shows at most seven significant digits: 0.123456789 reads 0.1234568
    // while the field keeps the full value. When the object is not found, shown is left alone.
    shown = QString::number(value, 'g', 7);
    if (value == *target) return result;
    step.Begin();
    *target = value;
    step.Done();
    result.Applied = true;
    return result;
}

bool SetObjectProps(TSceneEditStep step, std::int32_t id, const TSceneValues& rows) {
    TSceneElement* e = step.Doc.FindElement(id);
    if (!e) return false;
    // The list is rebuilt from the rows, so a property without a row is removed. It is compared as
    // a whole before the step begins.
    TSceneValues props;
    for (const auto& row : rows.Items)
        if (!row.Name.isEmpty()) props.Add(row.Name, row.Value);
    if (props == e->props) return false;
    step.Begin();
    e->props = props;
    step.Done();
    return true;
}

TSceneEditResult AddObjectProperty(TSceneEditStep step, std::int32_t id, const QString& name) {
    TSceneEditResult result;
    TSceneElement* e = step.Doc.FindElement(id);
    const QString key = SceneTrim(name);
    // A missing object or a blank name ends quietly; only a name with "=" gets a message.
    if (!e || key.isEmpty()) return result;
    if (key.contains('=')) {
        result.Status = "A property name cannot hold \"=\".";
        return result;
    }
    step.Begin();
    e->props.Set(key, "0");
    step.Done();
    result.Applied = true;
    return result;
}

bool DeleteObjectProperty(TSceneEditStep step, std::int32_t id, const QString& name) {
    TSceneElement* e = step.Doc.FindElement(id);
    // A missing object, an empty name and an unknown property all end up as -1, so one test covers
    // them before the step begins.
    const int at = (e && !name.isEmpty()) ? e->props.IndexOfName(name) : -1;
    if (at < 0) return false;
    step.Begin();
    e->props.Items.erase(e->props.Items.begin() + at);
    step.Done();
    return true;
}

namespace {
// Narrows the selection to sprites and images, so shapes, markers and routes selected along with
// them keep their body fields untouched.
std::vector<TSceneElement*> selectedBodies(const TSceneDocument& doc, const TSceneSelection& selection) {
    std::vector<TSceneElement*> list;
    for (int i = 0; i < selection.SelectionCount(); ++i)
        if (TSceneElement* e = selection.SelectedElement(doc, i); e && spriteOrImage(*e)) list.push_back(e);
    return list;
}

// Writes one integer field, chosen by a member pointer, on the whole list as a single step. An
// empty list passes all_of as well, so a selection without sprites or images makes no step.
bool setOnAll(TSceneEditStep& step, const std::vector<TSceneElement*>& list, std::int32_t TSceneElement::* field,
              std::int32_t value) {
    if (std::all_of(list.begin(), list.end(), [&](const TSceneElement* e) { return e->*field == value; }))
        return false;
    step.Begin();
    for (TSceneElement* e : list) e->*field = value;
    step.Done();
    return true;
}
}  // namespace

bool SetSelectionBody(TSceneEditStep step, const TSceneSelection& selection, int index) {
    // The index is used directly as the body type, so the list in the panel must keep the order of
    // the enum, with btKinematic last. An index of -1 becomes 0.
    return setOnAll(step, selectedBodies(step.Doc, selection), &TSceneElement::bodyType,
                    std::clamp(index, 0, static_cast<int>(btKinematic)));
}

bool SetSelectionGroups(TSceneEditStep step, const TSceneSelection& selection, bool passes, const QString& text,
                        QString& shown) {
    const TSceneElement* primary = selection.PrimaryElement(step.Doc);
    if (!primary) return false;
    // Starts from the primary's mask, so unreadable text does not cancel the edit: the primary's
    // value is then given to the other selected bodies.
    std::int32_t value = passes ? primary->collideWith : primary->category;
    std::int32_t read = 0;
    // A category mask of 0 is refused as if it could not be read, while 0 is accepted for the
    // passes mask.
    if (passes ? uSceneTypes::ParseIgnoreText(text, read) : uSceneTypes::ParseCategoryList(text, read) && read != 0)
        value = read;
    // Built from the mask and not from the typed text, so the box shows what was understood.
    shown = passes ? uSceneTypes::IgnoreMaskText(value) : uSceneTypes::CategoryMaskText(value);
    return setOnAll(step, selectedBodies(step.Doc, selection),
                    passes ? &TSceneElement::collideWith : &TSceneElement::category, value);
}
