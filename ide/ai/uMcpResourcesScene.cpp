// A scene told in text for an AI that cannot see the Scene Editor: the room,
// its layers and objects with their behaviours, the room's logic, the game
// settings and the problems the editor's validator finds.
#include "ai/uMcpResources.h"

#include "scenes/editor/uSceneAssets.h"
#include "scenes/check/uSceneCheck.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/model/uSceneTypes.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <set>

// Both kinds take their look from a resource of the project. The descriptions below give a body
// type for them and a size for everything else.
bool IsPicture(const TSceneElement& e) { return e.kind == ekSprite || e.kind == ekImage; }

// The clamp comes before the cast because casting a double outside the range of int is undefined.
// 3e9 gives 2147483647. NaN is the one value that differs from itself; a clamp would let it
// through, so it becomes 0 first.
int Clamp32(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

namespace {

QString KindLabel(const TSceneElement& e) {
    switch (e.kind) {
    case ekSprite: return "sprite " + ResourceName(e.resourceNodeID);
    case ekImage: return "image " + ResourceName(e.resourceNodeID);
    case ekMarker: return "zone";
    case ekPath: return QString::asprintf("path of %d points", static_cast<int>(e.points.size()));
    // A shapeKind other than 1 or 2 reads as a rectangle, which also covers an element kind
    // without a case above.
    default: return e.shapeKind == 1 ? "ellipse" : e.shapeKind == 2 ? "line" : "rect";
    }
}

QString Behaviours(const TSceneElement& e) {
    QStringList list;
    for (const auto& c : e.components) list << BehaviourText(*c);
    return list.join("; ");
}

}  // namespace

// Gives "speed=90, range=40". Names and values come from the scene file, so each passes through
// OneLine to keep the result on a single line.
QString ValuesText(const TSceneValues& values) {
    QStringList items;
    for (const auto& entry : values.Items) items << OneLine(entry.Name) + "=" + OneLine(entry.Value);
    return items.join(", ");
}

// Puts a space before the bracket, which BehaviourText does not. Rules, actions and transitions
// use this form.
QString KindWithValues(const QString& kind, const TSceneValues& values) {
    QString s = OneLine(kind);
    if (values.Count() > 0) s += " (" + ValuesText(values) + ")";
    return s;
}

// Without stored values only the kind is written, which is how "patrol" alone comes to mean patrol
// with every default.
QString BehaviourText(const TSceneComponent& behaviour) {
    QString s = OneLine(behaviour.kind);
    if (behaviour.values.Count() > 0) s += "(" + ValuesText(behaviour.values) + ")";
    if (!behaviour.enabled) s += " [off]";
    return s;
}

// Gives, for example, "collide (a=1) -> x; y [off]". The closing [off] belongs to the whole rule,
// not to its last action.
QString RuleText(const TSceneEvent& rule) {
    QString s = KindWithValues(rule.kind, rule.values) + " ->";
    if (rule.actions.empty()) s += " (no actions)";
    // The semicolon goes before every action but the first, and the space before all of them,
    // since the text so far ends in "->".
    for (size_t i = 0; i < rule.actions.size(); ++i)
        s += (i ? ";" : "") + QString(" ") + KindWithValues(rule.actions[i]->kind, rule.actions[i]->values);
    if (!rule.enabled) s += " [off]";
    return s;
}

// The parts follow one order: behaviours, values, actions on entering, transitions. Empty parts
// are left out, except that a state without behaviours says so.
QString StateText(const TSceneState& state) {
    QStringList behaviours;
    for (const QString& b : state.behaviours) behaviours << OneLine(b);
    QString s = "\"" + OneLine(state.name) + "\": " +
                (behaviours.isEmpty() ? QString("no behaviours on") : "behaviours on: " + behaviours.join(", "));
    if (state.values.Count() > 0) {
        QStringList values;
        // As stored, but a line break from a hand-edited file never splits the line.
        for (const auto& entry : state.values.Items) values << OneLine(entry.Name + "=" + entry.Value);
        s += "; values: " + values.join(", ");
    }
    if (!state.actions.empty()) {
        QStringList actions;
        for (const auto& a : state.actions) actions << KindWithValues(a->kind, a->values);
        s += "; on enter: " + actions.join("; ");
    }
    for (const auto& t : state.transitions)
        s += "; goes to \"" + OneLine(t->target) + "\" on " + KindWithValues(t->kind, t->values);
    return s;
}

// A template is described through the element it holds, which must not be null here.
QString TemplateText(const TScenePrefab& prefab) {
    const TSceneElement& e = *prefab.element;
    QString s = OneLine(prefab.prefabName) + ": " + KindLabel(e);
    if (!OneLine(e.tag).isEmpty()) s += ", tag \"" + OneLine(e.tag) + "\"";
    if (IsPicture(e)) s += ", body " + uSceneTypes::BodyTypeText(e.bodyType).toLower();
    if (!e.components.empty()) s += "; behaviours: " + Behaviours(e);
    return s;
}

// The first line gives what an object always has; the lines after it appear only when there is
// something to tell. prefix indents every line, so the block can stand under a layer heading.
void DescribeElement(const TSceneElement& e, const QString& prefix, TMcpLines& lines) {
    const bool picture = IsPicture(e);
    QString first = prefix + QString::asprintf("#%d ", e.id) + OneLine(e.DisplayName()) + ": " + KindLabel(e) +
                    " at " + NumberText(e.x) + ", " + NumberText(e.y);
    // A picture gets no size here. For sprites and images DescribeAssetsUsed gives the size once
    // per resource.
    if (!picture) first += QString::asprintf(", size %d x %d", e.w, e.h);
    if (!OneLine(e.tag).isEmpty()) first += ", tag \"" + OneLine(e.tag) + "\"";
    if (picture) first += ", body " + uSceneTypes::BodyTypeText(e.bodyType).toLower();
    lines << first;
    if (e.kind == ekPath) {
        QStringList points;
        for (int i = 0; i < static_cast<int>(e.points.size()); ++i) {
            const TScenePathPoint p = e.PathPoint(i);
            points << "(" + NumberText(p.X) + ", " + NumberText(p.Y) + ")";
        }
        lines << prefix + "    points: " + points.join(' ');
    }
    if (!e.components.empty()) lines << prefix + "    behaviours: " + Behaviours(e);
    if (e.props.Count() > 0) lines << prefix + "    props: " + ValuesText(e.props);
    // Collects what departs from the usual, so an ordinary object adds no line. The numbers
    // compared against below (angle 0, mass 1, friction 0, elasticity 0.5) count as usual and are
    // not mentioned; if a default changes in the scene model, it has to change here too.
    QStringList features;
    if (e.angle != 0) features << "angle " + NumberText(e.angle);
    if (e.flipX) features << "flipped horizontally";
    if (e.flipY) features << "flipped vertically";
    if (e.kind == ekSprite && e.frame != 0) features << QString::asprintf("frame %d", e.frame);
    if (!e.visible) features << "hidden";
    if (e.locked) features << "locked by the user";
    if (e.keepInRoom) features << "kept in the room";
    // A shape always tells its colour, a zone only when the game draws it. A zone that is not
    // drawn falls to the next branch, and other kinds get neither text.
    if (e.kind == ekShape || (e.kind == ekMarker && e.showInGame))
        features << (e.shapeFilled ? "drawn filled in " : "drawn as an outline in ") +
                        ColorText(static_cast<std::uint32_t>(e.shapeColor));
    else if (e.kind == ekMarker)
        features << "not drawn by the game";
    // A visual body has no physical values worth telling, and mass is told only for a dynamic one.
    if (picture && e.bodyType != btVisual) {
        if (e.bodyType == btDynamic && e.mass != 1) features << "mass " + NumberText(e.mass);
        if (e.friction != 0) features << "friction " + NumberText(e.friction);
        if (e.elasticity != 0.5) features << "elasticity " + NumberText(e.elasticity);
    }
    // A stored width or height of 0 or less is shown as 1, so a box of 0 x 0 reads "1 x 1".
    if (e.useCollider)
        features << QString::asprintf("own collider box %d, %d, %d x %d instead of the one of its sprite", e.colliderX,
                                      e.colliderY, std::max(1, e.colliderW), std::max(1, e.colliderH));
    if (e.HasStates()) features << QString::asprintf("state machine of %d states", static_cast<int>(e.states.size()));
    // Code made only of blanks and line breaks counts as none. The result is used twice: for the
    // short note in the features and for the listing after them.
    const bool hasCode = !e.code.trimmed().isEmpty();
    if (hasCode) features << "has code of its own";
    if (!OneLine(e.prefab).isEmpty()) features << "made from the template \"" + OneLine(e.prefab) + "\"";
    if (!features.isEmpty()) lines << prefix + "    " + features.join("; ");
    if (hasCode) {
        lines << prefix + "    Its code (it runs once, when the object is created):";
        AddCodeLines(e.code, prefix + "      ", lines);
    }
    if (e.HasStates()) {
        lines << prefix + "    Its states (it starts in the first one):";
        // Numbered from 1, so the state the object starts in is number 1.
        for (size_t i = 0; i < e.states.size(); ++i)
            lines << prefix + QString::asprintf("      %d. ", static_cast<int>(i + 1)) + StateText(*e.states[i]);
    }
}

// index and activeLayer both count from 0, while the heading shows index + 1: with activeLayer 0,
// the layer printed as "1." gets [active layer].
QString LayerHeading(const TSceneLayer& layer, int index, int activeLayer) {
    QString s = QString::asprintf("%d. \"", index + 1) + OneLine(layer.name) + "\"";
    if (layer.kind == lkTiles) {
        s += " (tiles): " + ResourceName(layer.tilemapNodeID) + QString::asprintf(" at %d, %d", layer.offsetX, layer.offsetY);
        if (layer.isSceneMap) s += ", the map of the scene";
    } else if (layer.kind == lkImage) {
        s += " (image): " + ResourceName(layer.imageNodeID) + QString::asprintf(" at %d, %d", layer.offsetX, layer.offsetY);
    } else {
        // For a layer of objects the number after the colon is how many it holds. The offset is
        // told only when one of its parts is not 0, while tile and image layers always show it.
        s += QString::asprintf(" (objects): %d", static_cast<int>(layer.elements.size()));
        if (layer.isDecor) s += ", decoration only";
        if (layer.offsetX || layer.offsetY) s += QString::asprintf(", at %d, %d", layer.offsetX, layer.offsetY);
    }
    // An object layer that is not decoration skips this part, so a parallax or scroll speed stored
    // in it is not mentioned.
    if (layer.kind != lkEntities || layer.isDecor) {
        if (layer.parallaxX != 1 || layer.parallaxY != 1)
            s += ", parallax " + NumberText(layer.parallaxX) + ", " + NumberText(layer.parallaxY);
        if (layer.scrollSpeedX != 0 || layer.scrollSpeedY != 0)
            s += ", scrolls on its own at " + NumberText(layer.scrollSpeedX) + ", " + NumberText(layer.scrollSpeedY) +
                 " pixels a second";
    }
    // Repeating is told for tile and image layers only, whatever an object layer has stored.
    if (layer.kind != lkEntities) {
        if (layer.wrapX && layer.wrapY) s += ", repeats";
        else if (layer.wrapX) s += ", repeats across";
        else if (layer.wrapY) s += ", repeats down";
    }
    // This is about the view in the editor, so the text says so and does not claim that the game
    // hides the layer.
    if (!layer.visible) s += ", hidden in the editor";
    if (layer.locked) s += ", locked by the user";
    if (index == activeLayer) s += " [active layer]";
    return s;
}

void DescribeRoomSettings(const TSceneDocument& doc, TMcpLines& lines) {
    lines << QString::asprintf("Room: %d x %d pixels. The screen shows %d x %d. Grid %d x %d, snap %d x %d. "
                               "Background %s.",
                               doc.worldWidth, doc.worldHeight, doc.viewWidth, doc.viewHeight, doc.tileWidth,
                               doc.tileHeight, doc.snapX, doc.snapY,
                               qPrintable(ColorText(static_cast<std::uint32_t>(doc.backgroundColor))));
    // A negative id stands for no resource, here and in the rest of the scene, so the line is left
    // out.
    if (doc.musicNodeID >= 0) lines << "Music: " + ResourceName(doc.musicNodeID);
    if (doc.collisionMapNodeID >= 0) {
        QString line = "Collision map: " + ResourceName(doc.collisionMapNodeID) +
                       (doc.collisionFromTiles ? " (its tile numbers)" : " (its cell values)") +
                       "; solid values: " + OneLine(doc.solidValues);
        if (!OneLine(doc.platformValues).isEmpty()) line += "; one-way platform values: " + OneLine(doc.platformValues);
        lines << line;
    }
    // Any mode other than 1 and 2 reads as "clamp", 0 included.
    auto edge = [](int mode) { return mode == 1 ? "free" : mode == 2 ? "wrap" : "clamp"; };
    QString camera = "Camera: ";
    // An id that no longer matches an object is treated like none, so the camera is told as
    // following nothing.
    const TSceneElement* followed = doc.followId > 0 ? doc.FindElement(doc.followId) : nullptr;
    if (followed) {
        camera += "follows " + OneLine(followed->DisplayName());
        // smooth is a fraction shown as a percentage. The rounding matters: 0.29 * 100 gives a
        // little less than 29 as a double, and a plain cast would show 28%.
        if (doc.smooth > 0) camera += QString::asprintf(" (smooth %d%%)", Clamp32(std::round(doc.smooth * 100)));
    } else {
        camera += "follows nothing";
    }
    camera += QString::asprintf("; x %s, y %s", edge(doc.modeX), edge(doc.modeY));
    if (doc.useBounds) camera += QString::asprintf("; bounds %d, %d to %d, %d", doc.minX, doc.minY, doc.maxX, doc.maxY);
    lines << camera;
    // A step rate of 0 or less means one physics step per frame.
    if (doc.physicsEnabled)
        lines << "Physics: on, gravity " + NumberText(doc.gravity) +
                     (doc.stepRate > 0 ? QString::asprintf(", %d steps per second", doc.stepRate)
                                       : QString(", one step per frame"));
    else
        lines << "Physics: off (only \"visual\" bodies; behaviours that need physics do nothing)";
}

// Lists each sprite or image once, however many objects use it, in the order the layers first name
// it. A resource that is gone from the project is skipped here, and the objects that use it still
// name it in their own lines.
void DescribeAssetsUsed(const TSceneDocument& doc, TMcpLines& lines) {
    TSceneAssets* assets = McpCallAssets();
    std::set<std::int32_t> counted;
    for (const auto& layer : doc.layers)
        for (const auto& e : layer->elements) {
            if (!IsPicture(*e) || e->resourceNodeID < 0 || counted.count(e->resourceNodeID)) continue;
            TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(e->resourceNodeID) : nullptr;
            if (!node) continue;
            // The heading is written with the first resource found, so it must come before the
            // insert. A scene without pictures gets no heading.
            if (counted.empty()) lines << "" << "Sprites and images its objects use:";
            counted.insert(e->resourceNodeID);
            // A resource outside the project folder is never asked of the asset cache. It keeps
            // the text "could not be read", as does one the cache cannot give.
            const bool inside = McpNodeInsideProject(node);
            QString what = "could not be read";
            if (e->kind == ekImage) {
                // The cache's 1 x 1 placeholder is an image it could not read.
                const QImage* image = inside && assets ? assets->Image(node->ID) : nullptr;
                if (image && !image->isNull() && (image->width() > 1 || image->height() > 1))
                    what = QString::asprintf("%d x %d pixels", image->width(), image->height());
            } else if (const TSceneSpriteAsset* sprite = inside && assets ? assets->Sprite(node->ID) : nullptr) {
                // Without a pivot of its own a sprite turns on its center, worked out in whole
                // pixels: a frame 17 wide gives 8.
                what = QString::asprintf("%d x %d pixels, pivot at ", sprite->FrameWidth, sprite->FrameHeight) +
                       (sprite->HasPivot ? QString::asprintf("%d, %d", sprite->PivotX, sprite->PivotY)
                                         : QString::asprintf("%d, %d (its center)", sprite->FrameWidth / 2,
                                                             sprite->FrameHeight / 2));
            }
            lines << "  " + ResourceName(node->ID) + ": " + what;
        }
}

namespace {
// The resources the scene names by id that the build will not find: gone from
// the project, missing on disk, or linked out of the project folder.
QStringList MissingResources(const TSceneDocument& doc) {
    QStringList out;
    // Adds at most one line for an id, and none for a negative one. The order of the tests
    // matters: the node must exist before its place is asked, and its place must be inside the
    // project before the disk is looked at.
    const auto check = [&](std::int32_t id, const QString& what) {
        if (id < 0 || !ProjectManager) return;
        const TProjectNode* node = ProjectManager->FindNodeById(id);
        if (!node)
            out << "  error: " + what + " is no longer in the project. Choose another, or none.";
        else if (!McpNodeInsideProject(node))
            out << "  error: " + what + " (" + McpNodePath(node) + ") lies outside the project folder: the build does not read it.";
        else if (!QFileInfo(node->FullPath).isFile())
            out << "  error: " + what + " (" + McpNodePath(node) + ") is in the project but not on disk.";
    };
    check(doc.musicNodeID, "The music of the scene");
    check(doc.collisionMapNodeID, "The collision map of the scene");
    check(doc.backgroundImageNodeID, "The background image of the scene");
    // Both ids are checked whatever the kind of the layer, so an image id left in a tile layer is
    // reported too.
    for (const auto& layer : doc.layers) {
        check(layer->tilemapNodeID, "The tile map of layer \"" + OneLine(layer->name) + "\"");
        check(layer->imageNodeID, "The image of layer \"" + OneLine(layer->name) + "\"");
    }
    return out;
}
}  // namespace

// Joins two sources: the Scene Editor's validator and MissingResources. "None" is written only if
// both are empty, and the number in the heading is their sum.
void SceneProblemsText(const TSceneDocument& doc, TMcpLines& lines) {
    QStringList others;
    TSceneProblems problems;
    try {
        // The names of the other rooms are collected first because the validator takes them as
        // input.
        uSceneCheck::ListOtherRooms(&doc, others);
        // The validator only reads the room; a shared room read from its file stays as read.
        uSceneCheck::ValidateScene(const_cast<TSceneDocument*>(&doc), &others, &problems);
    } catch (...) {
        // A validator that fails leaves the list it made so far.
    }
    // Stands after the try block, so missing resources are reported even when the validator
    // throws.
    const QStringList missing = MissingResources(doc);
    if (problems.empty() && missing.isEmpty()) {
        lines << "Problems the Scene Editor finds in the scene: none.";
        return;
    }
    lines << QString::asprintf("Problems the Scene Editor finds in the scene (%d):",
                               static_cast<int>(problems.size() + missing.size()));
    for (const QString& line : missing) lines << line;
    for (const auto& p : problems) {
        QString line = (p->Kind == splError ? "  error: " : "  warning: ") + OneLine(p->Text);
        // The object's number is added only when the problem is about an object. It is the same
        // "#" number that DescribeElement shows, so the reader can find the object in the list
        // above.
        if (p->Where == 2 && p->ElementId > 0) line += QString::asprintf(" (object #%d)", p->ElementId);
        lines << line;
    }
}

// The order runs from the room to its details: settings, code, layers with their objects, assets,
// variables, rules, templates, game settings and problems. Optional parts bring their own heading
// and blank line, so an empty one leaves no trace.
void DescribeScene(TProjectNode* node, const TSceneDocument& doc, TMcpLines& lines) {
    QString heading = "Scene " + OneLine(doc.name) + " (" + McpRelativePath(node->FullPath) + ")";
    // Unsaved changes are mentioned only for a scene that is open in the editor. In that case the
    // text may differ from the file on disk.
    if (SceneOpenInEditor(node))
        heading += doc.Modified ? ": open in the Scene Editor, with changes not saved yet" : ": open in the Scene Editor";
    lines << heading;
    if (doc.ReadOnly) lines << "READ ONLY: it was saved by a newer KIVO IDE and cannot be changed here.";
    DescribeRoomSettings(doc, lines);
    if (doc.generate)
        lines << "Its code is generated into Code/" + uSceneCodeGen::SceneIdent(doc.name) +
                     ".gen.kvo when the scene is saved: read it, never edit it.";
    else
        lines << "It does not generate code.";
    if (!doc.creationCode.trimmed().isEmpty()) {
        lines << "The room has creation code of its own. It runs at the end of the generated loader, with the room "
                 "already built:";
        AddCodeLines(doc.creationCode, "    ", lines);
    }
    lines << "" << "Layers, from back to front. x and y of an object are in pixels of the room: the pivot of a "
                   "sprite, the top left corner of anything else. A behaviour shows only the fields that are not at "
                   "their default: \"patrol\" alone is patrol with every default.";
    for (size_t i = 0; i < doc.layers.size(); ++i) {
        const auto& layer = doc.layers[i];
        lines << "  " + LayerHeading(*layer, static_cast<int>(i), doc.editorLayer);
        // Elements are described only under an object layer; tile and image layers consist of
        // their heading alone.
        if (layer->kind == lkEntities)
            for (const auto& element : layer->elements) DescribeElement(*element, "     ", lines);
    }
    DescribeAssetsUsed(doc, lines);
    if (!doc.variables.empty()) {
        lines << "" << "Variables of the room:";
        for (const auto& v : doc.variables)
            lines << "  " + OneLine(v->name) + " (" + uSceneTypes::VariableTypeText(v->type) + ") = " + OneLine(v->value);
    }
    if (!doc.events.empty()) {
        lines << "" << "Rules, in order: \"event -> actions\", with the kinds and fields that scene_add_rule and "
                       "scene_set_rule take (reference with name \"rules\" explains them). A field left out is at its "
                       "default.";
        // The order is kept and the numbers start at 1, since a rule is referred to by its number.
        for (size_t i = 0; i < doc.events.size(); ++i)
            lines << QString::asprintf("  %d. ", static_cast<int>(i + 1)) + RuleText(*doc.events[i]);
    }
    if (!doc.prefabs.empty()) {
        lines << "" << "Templates (what spawners and the \"spawn\" action create while the game runs):";
        for (const auto& p : doc.prefabs) lines << "  " + TemplateText(*p);
    }
    DescribeGame(lines);
    lines << "";
    SceneProblemsText(doc, lines);
}

// Returns false only when the scene itself cannot be had, with error set. A picture that fails is
// not an error: the text is already in lines, and item simply stays without a value.
bool DescribeSceneResource(TProjectNode* node, bool picture, TMcpLines& lines, std::optional<McpJson>& item,
                           QString& error) {
    // doc is taken out of access, so access has to stay in scope for as long as doc is used.
    TSceneAccess access = SceneForNode(node);
    const TSceneDocument* doc = access.Document;
    if (!doc) {
        error = access.Error;
        return false;
    }
    DescribeScene(node, *doc, lines);
    if (!picture) return true;
    ShowSceneEditor(false);
    // A room past the picture's size is painted fitted, never at full size first.
    double used = 1;
    // The longer side decides: a room of 1600 x 400 is large, one of 1568 x 1568 is not. A large
    // room is rendered with 1568 as its limit, any other with 0.
    const bool large = std::max(doc->worldWidth, doc->worldHeight) > 1568;
    // The editor paints the room without changing it.
    const QImage room = SceneEditorAi()->RenderScene(const_cast<TSceneDocument*>(doc), 1, &used, large ? 1568 : 0);
    if (room.isNull()) return true;
    QString note;
    // A large room arrives already reduced, so a note made from that image would not know the real
    // size. The note is therefore worked out from the room's own width and height, and the one
    // from PictureItem is dropped.
    if (large) {
        int w = 0, h = 0;
        PictureSize(doc->worldWidth, doc->worldHeight, w, h, note);
        QString ignored;
        item = PictureItem(room, ignored);
    } else {
        item = PictureItem(room, note);
    }
    // The text mentions a picture only if there is one to send.
    if (item)
        lines << ""
              << "Picture: the room as the Scene Editor draws it, layers and objects, without guides" +
                     (note.isEmpty() ? QString() : " (" + note + ")") +
                     ". Every zone has a pink cross over it, which the game never draws; a zone the game does not "
                     "draw at all is a pink rectangle.";
    return true;
}
