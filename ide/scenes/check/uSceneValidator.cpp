// The validator: room-wide checks around the reference walk, in the words
// shown to the person who built the room.
#include "scenes/check/uSceneCheck.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "shell/uProjectManager.h"
#include "shell/uProjectOpen.h"

#include <QHash>
#include <QSet>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {
using uSceneCodeGen::SceneIdent;

QString num(long long v) { return QString::number(v); }

// A negative id means nothing was chosen, so it is not missing, and with no project open nothing
// counts as missing. The order matters: ProjectManager is used only after ProjectIsOpen has
// answered yes.
bool missingNode(std::int32_t id) { return id >= 0 && ProjectIsOpen() && !ProjectManager->FindNodeById(id); }

// Accepts null, so a true answer also tells the caller that the element can be dereferenced.
bool isSpriteOrImage(const TSceneElement* e) { return e && (e->kind == ekSprite || e->kind == ekImage); }

// On for "true" in any capitals or for "1"; every other text, "yes" included, counts as off. The
// default is given as text and goes through the same test.
bool switchOn(const TSceneComponent& c, const QString& key, const QString& def) {
    const QString v = SceneTrim(c.GetValue(key, def));
    return SceneSameText(v, "true") || v == "1";
}

// A null tag asks for any touch transition. With a tag, the transition's own tag is trimmed before
// the comparison but the one passed in is not, so callers trim it first.
bool hasTouchTransition(const TSceneElement& e, const QString* tag) {
    for (const auto& s : e.states)
        for (const auto& t : s->transitions)
            if (SceneSameText(t->kind, "touch") && (!tag || SceneSameText(SceneTrim(t->GetValue("tag", "")), *tag)))
                return true;
    return false;
}

// Looks only at the actions of the element's states. Null gives false because a template may have
// no element.
bool statesUse(const TSceneElement* e, const QString& kind) {
    if (!e) return false;
    for (const auto& s : e->states)
        for (const auto& a : s->actions)
            if (SceneSameText(a->kind, kind)) return true;
    return false;
}

// Searches the three places where actions live: the room's rules, the states of placed objects on
// every layer, and the states of templates. It stops at the first match and does not tell where
// that was.
bool roomHasAction(const TSceneDocument& doc, const QString& kind) {
    for (const auto& r : doc.events)
        for (const auto& a : r->actions)
            if (SceneSameText(a->kind, kind)) return true;
    for (const auto& l : doc.layers)
        for (const auto& e : l->elements)
            if (statesUse(e.get(), kind)) return true;
    for (const auto& p : doc.prefabs)
        if (statesUse(p->element.get(), kind)) return true;
    return false;
}

// The rule scopes that have a subject for "subject" and "at the subject" to act on. The comparison
// is exact, capitals included. "collide" is the one that has an "other" as well, which VisitAction
// tests on its own.
bool isSubjectScope(const QString& scope) {
    return scope == "collide" || scope == "zone" || scope == "leave" || scope == "key+tag" || scope == "@state";
}

// The code scan's own answer unless a test installs another.
std::function<bool()>& sceneLoadProbe() {
    // Made on the first call and handed out by reference, so SetSceneLoadProbe can replace it in
    // place for every later call of ProjectUsesSceneLoad.
    static std::function<bool()> probe = [] { return uSceneCodeGen::ProjectUsesSceneLoad(); };
    return probe;
}

}  // namespace

// The list owns the problem; the returned pointer is for filling in further fields, as
// VisitReference does with FixControl. In the calls here, where is 0 for the room or the game, 1
// for a layer, with its index, 2 for an object, with its id, and 4 for a template's contents. An
// index of -1 means no layer.
TSceneProblem* TSceneValidator::AddProblem(TSceneProblemLevel kind, std::int32_t where, const QString& text,
                                           std::int32_t elementId, std::int32_t layerIndex) {
    auto p = std::make_unique<TSceneProblem>();
    p->Kind = kind;
    p->Where = where;
    p->Text = text;
    p->ElementId = elementId;
    p->LayerIndex = layerIndex;
    Problems->push_back(std::move(p));
    return Problems->back().get();
}

// For problems found during the walk: they go to the current Element when there is one, otherwise
// to the current Where with element id 0. Checks that run outside the walk call AddProblem and
// name the place themselves.
TSceneProblem* TSceneValidator::Report(TSceneProblemLevel kind, const QString& text) {
    if (Element) return AddProblem(kind, 2, text, Element->id, -1);
    return AddProblem(kind, Where, text, 0, -1);
}

namespace {
// A text as SceneSameText compares it, for lookups in a hash.
QString FoldKey(QString key) {
    // Only A to Z are folded, by adding 32 to the code: "Door" becomes "door", while an accented
    // capital stays as it is. A full toLower here would make keys equal that SceneSameText keeps
    // apart.
    for (QChar& c : key)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return key;
}
QString TagKey(const QString& tag) { return FoldKey(SceneTrim(tag)); }
}  // namespace

// The tags are gathered on the first question and kept for the rest of the run, so that thousands
// of references do not each walk the room. The answer ignores capitals and outer blanks. An empty
// tag is never in use.
bool TSceneValidator::tagInUse(const QString& tag) {
    if (!tagKeysBuilt) {
        tagKeysBuilt = true;
        tagKeys.clear();
        auto add = [this](const TSceneElement* e) {
            if (e && !SceneTrim(e->tag).isEmpty()) tagKeys.insert(TagKey(e->tag));
        };
        for (const auto& layer : Doc->layers)
            for (const auto& element : layer->elements) add(element.get());
        // A template's tag counts too, so a rule about a tag that only spawned copies will carry
        // is not reported.
        for (const auto& prefab : Doc->prefabs) add(prefab->element.get());
    }
    const QString key = TagKey(tag);
    return !key.isEmpty() && tagKeys.contains(key);
}

// Built on first use and kept until Validate resets it, which also ends the life of the returned
// reference. All keys are folded, so a lookup has to pass its name through FoldKey as well.
const TSceneValidator::TNameIndex& TSceneValidator::names() {
    if (nameIndex) return *nameIndex;
    nameIndex = std::make_unique<TNameIndex>();
    TNameIndex& n = *nameIndex;
    for (const auto& layer : Doc->layers)
        for (const auto& e : layer->elements) {
            // An element with id 0 does not count as an object that a reference can name, though a
            // shape or marker still enters Zones whatever its id.
            if (e->id != 0) n.Objects.insert(FoldKey(e->name));
            if (e->kind == ekShape || e->kind == ekMarker) n.Zones.insert(FoldKey(e->name));
        }
    for (const auto& p : Doc->prefabs) n.Templates.insert(FoldKey(p->prefabName));
    for (const auto& v : Doc->variables) n.Variables.insert(FoldKey(v->name));
    // An insert replaces the value of a key already there, hence the walk from the back: with
    // "Lives" first and "lives" third, the third goes in, then the first takes its place. The
    // index holds plain pointers to variables the game's list owns, so it must not outlive them.
    const TSceneGame& game = uSceneCodeGen::GameSettings();
    // The first of a name, as FindVariable finds it.
    for (auto it = game.variables.rbegin(); it != game.variables.rend(); ++it)
        n.GameVariables.insert(FoldKey((*it)->name), it->get());
    return n;
}

// isGame is set whether or not the variable is found, because the caller words its report by it.
// The prefix is taken off before the lookup, so a game variable is searched by its bare name.
bool TSceneValidator::variableExists(const QString& reference, bool& isGame) {
    QString name;
    isGame = uSceneTypes::SplitGamePrefix(SceneTrim(reference), name);
    return isGame ? names().GameVariables.contains(FoldKey(name)) : names().Variables.contains(FoldKey(name));
}

// Does nothing without a document or a list. The cached tags and names are dropped first, as the
// document may have changed since they were built; all the checks below then share the new ones.
void TSceneValidator::Validate(const QStringList* otherRooms) {
    if (!Doc || !Problems) return;
    tagKeysBuilt = false;
    nameIndex.reset();
    checkNames(otherRooms);
    checkResources();
    checkCameraAndTemplates();
    checkContinuousCollision();
    checkCollisionLayer();
    checkCellValues();
    checkRoutes();
    // Has to come before checkHealthUsers: the walk's VisitBehaviour fills HealthUsers, and that
    // check only reads it.
    Walk();
    checkHealthUsers();
    checkBoardControls();
    checkFrameRate();
}

// Finds names that differ in the editor but end up the same in the generated code. Each group has
// its own table from the generated form to the first name that took it: objects, tags, variables.
// A null otherRooms skips just the comparison with other rooms at the end.
void TSceneValidator::checkNames(const QStringList* otherRooms) {
    // The first name of each constant: a room has thousands of objects.
    QHash<QString, QString> firstOfKey;
    for (const auto& layer : Doc->layers) {
        // Names matter here only for visible sprites and images with a name, on entity layers that
        // are not decor. The others are passed over, so they can share a name with no error from
        // this loop.
        if (layer->kind != lkEntities || layer->isDecor) continue;
        for (const auto& e : layer->elements) {
            if (!e->visible || !isSpriteOrImage(e.get()) || SceneTrim(e->name).isEmpty()) continue;
            // Upper case makes names that differ only in capitals meet in the same key, as the
            // constants do.
            const QString key = SceneIdent(e->name).toUpper();
            const auto at = firstOfKey.constFind(key);
            // The first name stays in the table, so a third object with the same key is again
            // reported against the first, and the problem is filed on the later object.
            if (at != firstOfKey.constEnd()) {
                AddProblem(splError, 2,
                           QString("\"%1\" and \"%2\" become the same constant (%3): the generated code does not "
                                   "compile. Rename one of them.")
                               .arg(*at, e->name, key),
                           e->id, -1);
            } else {
                firstOfKey.insert(key, e->name);
            }
        }
    }
    // The table is used again for tags. Cleared, so that an object and a tag with the same name do
    // not count as a clash.
    firstOfKey.clear();
    QSet<QString> seenTags;
    for (const auto& layer : Doc->layers)
        for (const auto& e : layer->elements) {
            const QString tag = SceneTrim(e->tag);
            // Each exact spelling is judged once, on the first object that carries it, so a
            // hundred objects tagged "enemy" cost one look at the table. A later "Enemy" is
            // another spelling and goes through.
            if (tag.isEmpty() || seenTags.contains(tag)) continue;
            const QString key = SceneIdent(tag).toUpper();
            const auto at = firstOfKey.constFind(key);
            if (at != firstOfKey.constEnd()) {
                // The same tag apart from capitals is a warning, while two tags that are different
                // even so but share a constant are an error. With "enemy" in the table, "Enemy"
                // takes the warning.
                if (SceneSameText(*at, tag)) {
                    AddProblem(splWarning, 2,
                               QString("Tags \"%1\" and \"%2\" differ only in capitals: the game treats them as two "
                                       "different tags.")
                                   .arg(*at, tag),
                               e->id, -1);
                } else {
                    AddProblem(splError, 2,
                               QString("Tags \"%1\" and \"%2\" become the same constant (%3): the generated code "
                                       "does not compile.")
                                   .arg(*at, tag, key),
                               e->id, -1);
                }
            } else {
                firstOfKey.insert(key, tag);
            }
            // Marked after a report too, otherwise every further object with this tag would repeat
            // the same problem.
            seenTags.insert(tag);
        }
    // The first variable of each field, and the game's variables by name:
    // a room or a game may hold thousands.
    QHash<QString, const TSceneVariable*> fields;
    const auto& gameVariables = names().GameVariables;
    for (const auto& v : Doc->variables) {
        // Fields are compared in lower case where constants used upper case; either way capitals
        // do not keep two names apart.
        const QString key = SceneIdent(v->name).toLower();
        if (const auto first = fields.constFind(key); first != fields.cend()) {
            AddProblem(splError, 0,
                       QString("Variables \"%1\" and \"%2\" become the same field: the generated code does not "
                               "compile.")
                           .arg((*first)->name, v->name),
                       0, -1);
        } else {
            fields.insert(key, v.get());
        }
        // An empty reason means the value suits the type. Otherwise the reason becomes part of the
        // sentence below, after "which".
        const QString reason = uSceneTypes::VariableValueError(v->type, v->value);
        if (!reason.isEmpty()) {
            // The value named as the actual start: "false" for type 2, the number without its
            // fraction for type 0 if the text is a finite number, and "0" in the remaining cases.
            // For type 0, a refused "3.7" gives "3" and "-0.4" gives "0".
            QString used = "0";
            double d = 0;
            if (v->type == 2) {
                used = "false";
            } else if (v->type == 0 && uSceneTypes::TryParseNumber(v->value, d) && std::isfinite(d)) {
                used = QString::number(std::trunc(d) + 0.0, 'f', 0);  // + 0.0: never "-0"
            }
            AddProblem(splWarning, 0,
                       QString("Variable \"%1\" starts at \"%2\", which %3: it starts at %4 instead (Room > Variables).")
                           .arg(v->name, SceneTrim(v->value), reason, used),
                       0, -1);
        }
        // The lookup gives null for a name the game does not have. The game's own spelling is used
        // in the text, as it may differ from the room's in capitals.
        if (const TSceneVariable* g = gameVariables.value(FoldKey(v->name))) {
            AddProblem(splWarning, 0,
                       QString("Room variable \"%1\" has the name of a game variable: rules that say \"%2\" change "
                               "this room's, which starts again every time the room loads, and game.%3 is the one "
                               "that carries over. Remove it if you meant the game one (Room > Variables).")
                           .arg(v->name, v->name, g->name),
                       0, -1);
        }
    }
    checkGeneratedNames();
    if (!otherRooms) return;
    // Compared in the form the generated file name uses, so two room names that look different can
    // still clash. The list must not contain this room itself, or it would clash with its own
    // name; ListOtherRooms leaves it out.
    const QString own = SceneIdent(Doc->name);
    for (const QString& other : *otherRooms)
        if (SceneSameText(SceneIdent(other), own))
            AddProblem(splError, 0,
                       QString("This room and \"%1\" generate the same file (%2): one overwrites the other. Rename "
                               "one of them.")
                           .arg(other, uSceneCodeGen::RoomFileName(*Doc)),
                       0, -1);
}

// Names that become a file of the build or a name of its code: each within
// the compiler's bounds, and none that another file of the build or another
// name of the room takes already (names that differ only in capitals
// included: the room finds templates and states ignoring case).
void TSceneValidator::checkGeneratedNames() {
    const QString name = SceneTrim(Doc->name);
    if (name.size() > uSceneComponents::MaxNameLength)
        AddProblem(splError, 0,
                   QString("The room's name has %1 characters: at most %2 fit into the names of its generated code. "
                           "Shorten it (Room > Name).")
                       .arg(name.size())
                       .arg(uSceneComponents::MaxNameLength),
                   0, -1);
    // An empty owner means no other file of the build has this name. Other rooms are not handled
    // here but at the end of checkNames.
    const QString file = uSceneCodeGen::RoomFileName(*Doc), owner = uSceneCodeGen::OtherBuildFileOwner(file);
    if (!owner.isEmpty())
        AddProblem(splError, 0,
                   QString("This room and %1 generate the same file (%2): one overwrites the other. Rename the room.")
                       .arg(owner, file),
                   0, -1);
    for (std::size_t i = 0; i < Doc->prefabs.size(); ++i) {
        const QString a = SceneTrim(Doc->prefabs[i]->prefabName);
        // Only the first 24 characters are shown, since the name is already known to be too long
        // for a readable message.
        if (a.size() > uSceneComponents::MaxNameLength)
            AddProblem(splError, 0,
                       QString("Template \"%1...\" has a name of %2 characters: at most %3 fit into the generated code.")
                           .arg(a.left(24))
                           .arg(a.size())
                           .arg(uSceneComponents::MaxNameLength),
                       0, -1);
        // Each template is compared with the earlier ones and stops at its first match, so three
        // with the same name give two errors, both naming the first, which is the one a spawn
        // would make.
        for (std::size_t j = 0; j < i; ++j) {
            const QString b = SceneTrim(Doc->prefabs[j]->prefabName);
            if (SceneSameText(a, b)) {
                AddProblem(splError, 0,
                           QString("Templates \"%1\" and \"%2\" have the same name to the room (capitals aside): "
                                   "spawning either makes \"%1\". Rename one of them.")
                               .arg(b, a),
                           0, -1);
                break;
            }
        }
    }
    // Shared by placed objects and templates. The same pairing as for template names: a state is
    // reported once, against the earliest state it matches, and that earlier one is the state
    // entered.
    auto checkStates = [this](const TSceneElement& e, const QString& place, std::int32_t elementId) {
        for (std::size_t i = 0; i < e.states.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (SceneSameText(SceneTrim(e.states[i]->name), SceneTrim(e.states[j]->name))) {
                    AddProblem(splError, 2,
                               QString("%1: states \"%2\" and \"%3\" have the same name to the room (capitals "
                                       "aside): going to either enters \"%2\". Rename one of them.")
                                   .arg(place, e.states[j]->name, e.states[i]->name),
                               elementId, -1);
                    break;
                }
    };
    for (const auto& layer : Doc->layers)
        for (const auto& e : layer->elements)
            if (!e->states.empty())
                checkStates(*e, SceneTrim(e->name).isEmpty() ? QString("Object %1").arg(e->id) : "\"" + e->name + "\"",
                            e->id);
    // A template has no placed object to point at, so its problems carry the element id -1 and the
    // place text alone tells where they are.
    for (const auto& p : Doc->prefabs)
        if (p->element) checkStates(*p->element, "Template \"" + p->prefabName + "\"", -1);
}

// Without an open project there is nothing to look the ids up in, and every resource would seem
// lost.
void TSceneValidator::checkResources() {
    if (!ProjectIsOpen()) return;
    if (missingNode(Doc->musicNodeID)) AddProblem(splWarning, 0, "Room music: the file is no longer in the project.", 0, -1);
    if (missingNode(Doc->collisionMapNodeID))
        AddProblem(splWarning, 0,
                   "Collision map: the tilemap is no longer in the project, so nothing collides with the tiles.", 0, -1);
    // By index, since a problem about a layer is filed under the layer's position.
    for (std::size_t i = 0; i < Doc->layers.size(); ++i) {
        const TSceneLayer& l = *Doc->layers[i];
        const int index = static_cast<int>(i);
        if (l.kind == lkTiles && missingNode(l.tilemapNodeID))
            AddProblem(splWarning, 1,
                       QString("Layer \"%1\": its tilemap is no longer in the project, so the layer is not generated.")
                           .arg(l.name),
                       0, index);
        if (l.kind == lkImage && missingNode(l.imageNodeID))
            AddProblem(splWarning, 1,
                       QString("Layer \"%1\": its image is no longer in the project, so the layer is not generated.")
                           .arg(l.name),
                       0, index);
    }
    for (const auto& l : Doc->layers) {
        if (l->kind != lkEntities) continue;
        // Stricter than for the layers above: an object with no resource at all, a negative id, is
        // reported too, because it is not created either. A layer with no tilemap or image set
        // passes in silence.
        for (const auto& e : l->elements)
            if (isSpriteOrImage(e.get()) && (e->resourceNodeID < 0 || missingNode(e->resourceNodeID)))
                AddProblem(splWarning, 2,
                           QString("%1: its sprite or image is no longer in the project, so the object is not created in the "
                                   "game and its code does not run.")
                               .arg(e->DisplayName()),
                           e->id, -1);
    }
}

void TSceneValidator::checkCameraAndTemplates() {
    // An id of 0 or less means that the camera follows nothing. The cases below exclude each
    // other, so just the first obstacle is reported: a Smooth of 0 is not mentioned while the
    // followed object is gone or has no name.
    if (Doc->followId > 0) {
        const TSceneElement* followed = Doc->FindElement(Doc->followId);
        if (!followed) {
            AddProblem(splWarning, 0,
                       "Camera > Follow: the object it followed is gone, so the camera does not follow anything.", 0, -1);
        } else if (SceneTrim(followed->name).isEmpty()) {
            AddProblem(splWarning, 2,
                       "Camera > Follow: the followed object has no name, so the follow is not generated. Give it one.",
                       followed->id, -1);
        } else if (Doc->smooth <= 0) {
            AddProblem(splWarning, 0,
                       "Camera > Smooth is 0: with 0 the camera does not move at all. 100 sticks to the object; lower "
                       "values trail behind it.",
                       0, -1);
        }
    }
    // An empty room with generation off loses nothing, so the warning waits until there is a rule
    // or an object.
    if (!Doc->generate && (!Doc->events.empty() || Doc->ElementCount() > 0))
        AddProblem(splWarning, 0, "\"Generate .kvo\" is off for this room (Room > Build): a Build does not generate it.",
                   0, -1);
    // Warns only when both hold: the template has named properties and its code is blank. With
    // code the properties do arrive, as props. Entries without a name are ignored, and a template
    // that has only those is not reported.
    for (const auto& p : Doc->prefabs) {
        if (!p->element || !SceneTrim(p->element->code).isEmpty()) continue;
        QStringList props;
        for (const auto& entry : p->element->props.Items)
            if (!entry.Name.isEmpty()) props << entry.Name;
        if (props.isEmpty()) continue;
        AddProblem(splWarning, 4,
                   QString("Template %1 > Properties (%2): no copy gets them. A copy does not go through the Load "
                           "function: only its code receives them, as props, and this template has no code.")
                       .arg(p->prefabName, props.join(", ")),
                   0, -1);
    }
}

// Tells whether something relies on seeing this element overlap another, and returns the caption
// of the first such thing found, or an empty text. Its own touch transitions count whatever their
// tag. Failing that, its tag is searched for in the collide rules and then in the touch
// transitions of every object and template; an element without a tag ends before that.
QString TSceneValidator::overlapLabel(const TSceneElement& element) const {
    if (hasTouchTransition(element, nullptr)) return uSceneComponents::TransitionLabel("touch");
    const QString tag = SceneTrim(element.tag);
    if (tag.isEmpty()) return {};
    // The tag may be on either side of the rule, as both things in a hit belong to the same
    // overlap.
    for (const auto& r : Doc->events)
        if (SceneSameText(r->kind, "collide") &&
            (SceneSameText(SceneTrim(r->GetValue("taga", "")), tag) || SceneSameText(SceneTrim(r->GetValue("tagb", "")), tag)))
            return uSceneComponents::RuleEventLabel("collide");
    for (const auto& l : Doc->layers)
        for (const auto& e : l->elements)
            if (hasTouchTransition(*e, &tag)) return uSceneComponents::TransitionLabel("touch");
    for (const auto& p : Doc->prefabs)
        if (p->element && hasTouchTransition(*p->element, &tag)) return uSceneComponents::TransitionLabel("touch");
    return {};
}

// Continuous collision is a matter of the physics body, so a room without physics has nothing to
// check. Objects count on entity layers that are not decor, and templates are gone through
// separately.
void TSceneValidator::checkContinuousCollision() {
    if (!Doc->physicsEnabled) return;
    // Filled by one arg call with both texts, which replaces %1 and %2 together. In two calls, a
    // name that itself contains "%2" would take the label in the wrong place.
    const QString text = "%1 > Continuous collision: the body stops right at the surface of what it hits and never "
                         "overlaps it, so \"%2\" does not see that hit. Turn it off, or react in code with "
                         "sprite.onCollision.";
    for (const auto& l : Doc->layers) {
        if (l->kind != lkEntities || l->isDecor) continue;
        for (const auto& e : l->elements) {
            if (!isSpriteOrImage(e.get()) || !e->IsBullet()) continue;
            const QString label = overlapLabel(*e);
            if (!label.isEmpty()) AddProblem(splWarning, 2, text.arg(e->DisplayName(), label), e->id, -1);
        }
    }
    for (const auto& p : Doc->prefabs) {
        if (!p->element || !p->element->IsBullet()) continue;
        const QString label = overlapLabel(*p->element);
        if (!label.isEmpty()) AddProblem(splWarning, 4, text.arg("Template " + p->prefabName, label), 0, -1);
    }
}

// Looks for settings that make the layer's picture part from the collision it shows. Causes and
// effects are gathered apart, then joined into one warning, so a layer with several of them is
// reported once.
void TSceneValidator::checkCollisionLayer() {
    const TSceneLayer* layer = Doc->CollisionMapLayer();
    if (!layer) return;
    QStringList causes;
    bool drifts = false;
    // Parallax and scroll are not looked at for a layer marked isSceneMap, but Wrap below still
    // is.
    if (!layer->isSceneMap) {
        // Compared as rounded whole percents, not as fractions: 0.999 gives 100 and passes, 1.25
        // gives 125 and is reported. This also keeps rounding noise in a stored factor from
        // raising the warning.
        const long long px = static_cast<long long>(std::nearbyint(layer->parallaxX * 100));
        const long long py = static_cast<long long>(std::nearbyint(layer->parallaxY * 100));
        if (px != 100 || py != 100) {
            // One figure when both axes agree, "parallax 50%", and two when they do not, "parallax
            // 50% x 100%".
            causes << (px == py ? "parallax " + num(px) + "%" : "parallax " + num(px) + "% x " + num(py) + "%");
            drifts = true;
        }
        if (layer->scrollSpeedX != 0 || layer->scrollSpeedY != 0) {
            causes << "its own scroll";
            drifts = true;
        }
    }
    const bool wraps = layer->wrapX || layer->wrapY;
    if (wraps) causes << "Wrap";
    if (causes.isEmpty()) return;
    QStringList effects;
    if (drifts) effects << "what you see and what collides drift apart when the camera moves";
    if (wraps) effects << "the repeated copies of the map are not solid";
    // Only the pointer is at hand, so the layer's position is found by address; names would not
    // do, as two layers may share one.
    const auto at = std::find_if(Doc->layers.begin(), Doc->layers.end(), [&](const auto& l) { return l.get() == layer; });
    AddProblem(splWarning, 1,
               QString("Layer \"%1\" paints the collision map with %2. The collision only follows its offset: %3. "
                       "Leave that layer at parallax 100%, with no scroll and no Wrap.")
                   .arg(layer->name, causes.join(" and "), effects.join(", and ")),
               0, static_cast<int>(at - Doc->layers.begin()));
}

// The value lists are read against the collision map, so without one there is nothing they could
// affect.
void TSceneValidator::checkCellValues() {
    if (Doc->collisionMapNodeID < 0) return;
    const bool tiles = Doc->collisionFromTiles;
    // Both lists go through the same checks. Only the wording depends on whether the collision
    // comes from tiles or from cell values.
    const struct {
        QString text, label, consequence;
    } lists[] = {
        {Doc->solidValues, tiles ? "Solid tiles" : "Solid values", tiles ? "no tile is solid" : "no cell is solid"},
        {Doc->platformValues, tiles ? "One-way tiles" : "One-way values", tiles ? "no tile is one-way" : "no cell is one-way"},
    };
    for (const auto& list : lists) {
        const QString text = SceneTrim(list.text);
        // An empty list is a choice, not a mistake: the room simply has no cells of that sort.
        if (text.isEmpty()) continue;
        QString bad;
        const TSceneIntArray values = uSceneTypes::ParseIntList(list.text, bad);
        // A text without a single whole number gets one warning and skips the rest, which would
        // only repeat that its parts were left out.
        if (values.empty()) {
            AddProblem(splWarning, 0,
                       QString("%1 \"%2\" has no whole numbers, so %3. Separate them with commas, spaces or "
                               "semicolons: 1, 2, 3.")
                           .arg(list.label, text, list.consequence),
                       0, -1);
            continue;
        }
        // Some parts were usable. If the parse gives 1 and 300 and leaves "x" in bad, "x" is named
        // here and 300 is judged by the range below.
        if (!bad.isEmpty())
            AddProblem(splWarning, 0, QString("%1: %2 left out: only whole numbers count.").arg(list.label, bad), 0, -1);
        QStringList outside;
        for (std::int32_t v : values)
            if (v < 0 || v > 255) outside << num(v);
        // The range matters only when the game loads rooms as data. The question about SceneLoad
        // comes second, so the probe does not run for lists that are in range.
        if (!outside.isEmpty() && uSceneCheck::ProjectUsesSceneLoad())
            AddProblem(splWarning, 0,
                       QString("%1: %2 are outside 0..255, and with the rooms as data (the game uses SceneLoad) only 0 "
                               "to 255 count: they are left out.")
                           .arg(list.label, outside.join(", ")),
                       0, -1);
    }
}

void TSceneValidator::checkRoutes() {
    // The first drawn route and the first marker of each tag, in the room's
    // order: a room may hold thousands of each.
    QHash<QString, const TSceneElement*> firstRoute, firstMarker;
    for (const auto& l : Doc->layers)
        for (const auto& m : l->elements) {
            const QString key = TagKey(m->tag);
            if (key.isEmpty()) continue;
            if (m->kind == ekPath && m->visible && !firstRoute.contains(FoldKey(m->tag)))
                firstRoute.insert(FoldKey(m->tag), m.get());
            // Shapes stand as route points as well as markers, and hidden ones count, while a
            // drawn route has to be visible to be considered.
            if ((m->kind == ekShape || m->kind == ekMarker) && !firstMarker.contains(key)) firstMarker.insert(key, m.get());
        }
    for (const auto& l : Doc->layers)
        for (const auto& e : l->elements) {
            if (e->kind != ekPath || !e->visible) continue;
            const QString tag = SceneTrim(e->tag);
            const QString name = e->DisplayName();
            // No continue here: a route with one node and no tag has two separate things to mend,
            // and both are reported.
            if (e->points.size() < 2)
                AddProblem(splWarning, 2,
                           QString("Route \"%1\" has %2 node(s): a route needs at least two.")
                               .arg(name, num(static_cast<long long>(e->points.size()))),
                           e->id, -1);
            // The checks below compare routes by tag, so one without a tag has nothing more to
            // compare.
            if (tag.isEmpty()) {
                AddProblem(splWarning, 2,
                           QString("Route \"%1\" has no tag: \"Follow route\" finds a route by its tag, so nothing can "
                                   "follow this one.")
                               .arg(name),
                           e->id, -1);
                continue;
            }
            const TSceneElement* first = firstRoute.value(FoldKey(tag));
            // Compared by address, so the route held in the table is not reported against itself.
            // A route that loses to it skips the marker check, as that one says the route wins.
            if (first && first != e.get()) {
                AddProblem(splWarning, 2,
                           QString("Routes \"%1\" and \"%2\" share the tag \"%3\": only \"%4\" is followed. Give each "
                                   "route its own tag.")
                               .arg(first->DisplayName(), name, tag, first->DisplayName()),
                           e->id, -1);
                continue;
            }
            // Reached by a route that did not lose its tag to an earlier one. The warning goes to
            // the route and names the first marker with the tag, however many there are.
            const TSceneElement* marker = firstMarker.value(TagKey(tag));
            if (marker)
                AddProblem(splWarning, 2,
                           QString("Route \"%1\" and the marker \"%2\" share the tag \"%3\": the drawn route wins and "
                                   "the markers are not part of it.")
                               .arg(name, marker->DisplayName(), tag),
                           e->id, -1);
        }
}

// Judges one field that names something else, by the kind of thing it names. Lookups go through
// names() and tagInUse and ignore capitals. What an empty value means depends on the field: for
// some it is a fault, for others a legitimate choice, and CurrentIsRule with CurrentDef tells
// which rule is being walked.
void TSceneValidator::VisitReference(const TSceneFieldDef& field, TSceneValues& values, const QString& value,
                                     const QString& place) {
    // A rule on a key may leave its tag empty but cannot do without a control, so it is treated
    // apart in the cases for tags and controls.
    const bool keyRule = CurrentIsRule && CurrentDef.Id == "key";
    switch (field.Kind) {
    case sfkObject:
        if (value.isEmpty()) {
            Report(splWarning, place + ": no object chosen, so it does nothing.");
        } else if (!names().Objects.contains(FoldKey(value))) {
            Report(splWarning, QString("%1: there is no object called \"%2\".").arg(place, value));
        }
        break;
    case sfkTag: {
        // A tag next to a target choice is read only when the target is "every object with tag".
        // With "subject" chosen, a blank or outdated tag has no effect and is not reported. A rule
        // without a target field goes on to the checks below.
        if (CurrentIsRule) {
            const auto target = std::find_if(CurrentDef.Fields.begin(), CurrentDef.Fields.end(),
                                             [](const TSceneFieldDef& f) { return f.Key == "target"; });
            if (target != CurrentDef.Fields.end() &&
                !SceneSameText(uSceneTypes::ListValue(&values, target->Key, target->DefaultValue), "every object with tag"))
                break;
        }
        if (value.isEmpty()) {
            if (!keyRule) Report(splWarning, place + ": no tag chosen, so it does nothing.");
            break;
        }
        // Stops here when nobody has the tag, so that the route check does not add a second
        // warning about the same cause.
        if (!tagInUse(value)) {
            Report(splWarning, QString("%1: nothing in the room carries the tag \"%2\".").arg(place, value));
            break;
        }
        // Only a field that is emitted as route points needs the tag to lead somewhere. No points
        // means nothing to follow, and one point means no movement; two or more pass.
        if (field.EmitAs != sfeRoutePoints) break;
        const std::size_t points = Doc->RoutePoints(value).size();
        if (points == 0) {
            Report(splWarning, QString("%1: the tag \"%2\" is not on a route nor on any marker, so there is nothing to "
                                       "follow. Draw a route with the Path tool and give it that tag.")
                                   .arg(place, value));
        } else if (points == 1) {
            Report(splWarning, QString("%1: the route \"%2\" has a single point, so the object does not move. A route "
                                       "needs at least two.")
                                   .arg(place, value));
        }
        break;
    }
    case sfkZone:
        if (value.isEmpty()) {
            // Only the rule that is fired by a zone depends on having one. Elsewhere an empty zone
            // is accepted, for instance where a position can be given in its place.
            if (CurrentIsRule && CurrentDef.Id == "zone") Report(splWarning, place + ": no zone chosen, so the rule never fires.");
        } else if (!names().Zones.contains(FoldKey(value))) {
            Report(splWarning, QString("%1: there is no zone or marker called \"%2\".").arg(place, value));
        }
        break;
    case sfkVariable: {
        if (value.isEmpty()) {
            Report(splWarning, place + ": no variable chosen, so it is not generated.");
            break;
        }
        bool isGame = false;
        if (variableExists(value, isGame)) break;
        // isGame was set by variableExists though the lookup failed, and picks the text that sends
        // the user to the right list. The name is split again to show it without the prefix.
        if (isGame) {
            QString name;
            uSceneTypes::SplitGamePrefix(SceneTrim(value), name);
            Report(splWarning, QString("%1: the game has no variable called \"%2\" (Game > Variables), so it is not "
                                       "generated.")
                                   .arg(place, name));
        } else {
            Report(splWarning, QString("%1: the room has no variable called \"%2\", so it is not generated.").arg(place, value));
        }
        break;
    }
    case sfkTemplate:
        if (value.isEmpty()) {
            Report(splWarning, place + ": no template chosen, so nothing is created.");
        } else if (!names().Templates.contains(FoldKey(value))) {
            Report(splWarning, QString("%1: there is no template called \"%2\", so nothing is created.").arg(place, value));
        }
        break;
    case sfkControl:
        if (value.isEmpty()) {
            // Outside a key rule an empty control is accepted.
            if (keyRule) Report(splWarning, place + ": no control chosen, so the rule never fires.");
        } else if (!uSceneCodeGen::GameSettings().FindControl(value)) {
            // Report hands back the problem it stored, and the missing control's name is kept in
            // it as typed, apart from the text, so that it need not be read out of the message.
            Report(splWarning, QString("%1: the game has no control called \"%2\" (Game > Controls), so it never "
                                       "responds.")
                                   .arg(place, value))
                ->FixControl = value;
        }
        break;
    case sfkMusic:
        // Stopping needs no music name, so even a wrong one is left alone. A field without a mode
        // reads as empty here and is checked.
        if (SceneSameText(uSceneTypes::ListValue(&values, "mode", ""), "stop")) break;
        if (value.isEmpty()) {
            Report(splWarning, place + ": no music chosen, so it is not generated.");
        } else if (ProjectIsOpen() && uSceneCodeGen::MusicResourcePath(value).isEmpty()) {
            Report(splWarning, QString("%1: there is no music called \"%2\" in the project, so it is not generated.")
                                   .arg(place, value));
        }
        break;
    default:
        break;
    }
}

namespace {
// A sign and at most 15 digits: what most fields hold, a number without a
// full parse.
bool plainWholeNumber(const QString& t) {
    const qsizetype start = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    // A lone "-" or an empty text has no digits and fails here. Failing is no verdict on the text:
    // VisitValue then tries the full parse.
    if (t.size() - start < 1 || t.size() - start > 15) return false;
    for (qsizetype i = start; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9') return false;
    return true;
}
}  // namespace

// Warns about a text that is not a number. An empty field passes, and so does anything the cheap
// digit test or the full parse accepts. The order of the tests is for speed: "120" never reaches
// the parse.
void TSceneValidator::VisitValue(const TSceneFieldDef& field, const QString& value, const QString& place) {
    const QString t = SceneTrim(value);
    double d = 0;
    if (t.isEmpty() || plainWholeNumber(t) || uSceneTypes::TryParseNumber(t, d)) return;
    // Names the value that takes over: the field's default, or 0 when it has none.
    QString def = SceneTrim(field.DefaultValue);
    if (def.isEmpty()) def = "0";
    Report(splWarning, QString("%1: \"%2\" is not a number, so it uses %3.").arg(place, t, def));
}

// Checks what a behaviour asks of its room and object before the base class goes on with the walk.
// element may be null, and then the checks that need a sprite or a body are skipped because
// isSpriteOrImage gives false.
void TSceneValidator::VisitBehaviour(TSceneComponent& component, const QString& place, TSceneElement* element) {
    // The catalogue's own definition: a room's thousands of behaviours copy none.
    const int number = uSceneCodeGen::BehaviourNumber(component.kind);
    if (number < 0) {
        Report(splWarning, QString("%1: behaviour \"%2\" is not known to this IDE, so it is not generated.")
                               .arg(place, component.kind));
        // Returns before the base call: without a definition there are no fields to judge.
        return;
    }
    // The number doubles as the index into the catalogue, which is why a negative one had to be
    // ruled out first.
    const TSceneComponentDef& def = uSceneComponents::BehaviourDefs()[static_cast<size_t>(number)];
    // Texts only for a report: most behaviours have none.
    const auto head = [&] { return place + " > " + def.Caption; };
    const bool sprite = isSpriteOrImage(element);
    const std::int32_t body = element ? element->bodyType : btVisual;
    const auto bodyCaption = [body] { return uSceneTypes::BodyTypeCaption(body); };
    // Relies on the order of the element kinds: sprites and images come before ekShape, and the
    // kinds from there on count as having no sprite.
    if (def.SpritesOnly && element && element->kind >= ekShape)
        Report(splWarning, head() + ": needs an object with a sprite, so it is not generated.");
    // One chain, so an object gets at most one of these warnings. With the physics off, advice
    // about the Body would be pointless, so the room's setting comes first.
    if (def.NeedsPhysics && !Doc->physicsEnabled) {
        Report(splWarning, head() + ": needs the room physics (Room > Physics), so it is not generated.");
    } else if (def.NeedsPhysics && sprite && body != btDynamic) {
        Report(splWarning, QString("%1: needs Body = Dynamic (it is %2), or it neither falls nor moves.").arg(head(), bodyCaption()));
    } else if (Doc->physicsEnabled && def.StopMode == 1 && sprite && (body == btVisual || body == btStatic)) {
        Report(splWarning, QString("%1: the room has physics, and with Body = %2 nothing moves it: set Body = Kinematic "
                                   "(or Dynamic, to also fall).")
                               .arg(head(), bodyCaption()));
    }
    // Without physics the map stops nothing, yet a room that has one suggests it does. sprite
    // being true also means element is not null, which the search below needs.
    if (!Doc->physicsEnabled && Doc->collisionMapNodeID >= 0 && sprite && body != btDynamic) {
        const auto first = std::find_if(element->components.begin(), element->components.end(),
                                        [](const auto& c) { return c->kind == "path"; });
        // The warning belongs to the object rather than to the behaviour, so only its first "path"
        // carries it: an object with two of them is reported once.
        if (first != element->components.end() && first->get() == &component)
            Report(splWarning, head() + ": the room has a collision map but no physics, and without physics the map does "
                                      "not stop what the behaviours move: it will go through the solid cells.");
    }
    // Both factors must be nonzero for the body to fall; a 0 in either the room's gravity or the
    // object's scale ends the warning, and those are the two remedies the text offers.
    if (Doc->physicsEnabled && def.Id == "topdown" && sprite && body == btDynamic && Doc->gravity != 0 &&
        element->EffectiveGravityScale() != 0)
        Report(splWarning, head() + ": the room has gravity (Room > Physics) and the body is Dynamic, so it falls: set "
                                  "its Gravity scale to 0, or the room Gravity to 0.");
    // The trouble needs all of it together: playing backwards, no Loop, no Ping-pong and a start
    // at frame 0 or below. Loop counts as on when it is not set, so a fresh animator is not
    // reported.
    if (def.Id == "animator" && element && element->frame <= 0 && switchOn(component, "backwards", "false") &&
        !switchOn(component, "loop", "true") && !switchOn(component, "yoyo", "false")) {
        bool ok = false;
        int rate = SceneTrim(component.GetValue("rate", "")).toInt(&ok);
        // A blank or unreadable rate counts as 8 and is reported. A rate of 0 or less is not,
        // since nothing plays and the sprite does not run out of frames.
        if (!ok) rate = 8;
        if (rate > 0)
            Report(splWarning, head() + ": Backwards without Loop plays from the object's Frame down to 0, and there the "
                                      "sprite turns off. Its Frame is 0, so it is gone at once: set Frame to the last "
                                      "one, or turn Loop or Ping-pong on.");
    }
    // The game health is one store for all who use it. Each user is noted here with its place and
    // object id, 0 when there is no current Element, and checkHealthUsers compares them once the
    // walk is over.
    if (def.Id == "health" && SceneSameText(component.GetValue("pool", "this object"), "the game health")) {
        HealthUsers.emplace_back(place, Element ? Element->id : 0);
        // Destroying on death matters only if a "Lose a life" action exists somewhere in the room,
        // in a rule, an object or a template. That search walks the whole room, so it comes last.
        if (SceneSameText(component.GetValue("ondeath", "destroy"), "destroy") && roomHasAction(*Doc, "loselife"))
            Report(splWarning, head() + ": uses the game health and destroys the object when it runs out, and this room "
                                      "takes a life (\"Lose a life\"). Health runs before the rules, so the object is "
                                      "gone before the life gives the health back: set \"When it runs out\" to nothing.");
    }
    TSceneRefWalker::VisitBehaviour(component, place, element);
}

// Checks whether an action can work in the rule it stands in, by comparing its choices with Scope.
// An unknown kind is reported and left, as no definition tells which fields it has.
void TSceneValidator::VisitAction(TSceneAction& action, const QString& place) {
    TSceneRuleDef def;
    if (!uSceneComponents::FindRuleAction(action.kind, def)) {
        Report(splWarning, QString("%1: action \"%2\" is not known to this IDE, so it is not generated.").arg(place, action.kind));
        return;
    }
    const QString head = place + " > " + def.Caption;
    for (const TSceneFieldDef& field : def.Fields) {
        // Only actions whose definition has a target field are judged here. In a "zone" rule
        // "subject" passes and "other" is reported; in a "start" rule both are reported; in a
        // "collide" rule both pass.
        if (field.Key != "target") continue;
        const QString v = uSceneTypes::ListValue(&action.values, field.Key, field.DefaultValue);
        if (SceneSameText(v, "subject") && !isSubjectScope(Scope))
            Report(splWarning, head + ": this rule has no subject to act on, so it is not generated. Use \"every object "
                                      "with tag\".");
        if (SceneSameText(v, "other") && Scope != "collide")
            Report(splWarning, head + ": only \"When two things touch\" has an \"other\", so it is not generated.");
    }
    // Spawn names its place in "at" rather than in a target, so the same two questions about
    // subject and other are asked again for it.
    if (action.kind == "spawn") {
        const QString at = action.GetValue("at", "a zone or a position");
        if (SceneSameText(at, "at the subject") && !isSubjectScope(Scope))
            Report(splWarning, head + ": \"at the subject\", but this rule has no subject, so it is not generated. Give "
                                      "the rule a tag, or use a zone.");
        if (SceneSameText(at, "at the other") && Scope != "collide")
            Report(splWarning, head + ": \"at the other\", but only \"When two things touch\" has one, so it is not "
                                      "generated.");
    }
    if (action.kind == "call") {
        const QString fn = SceneTrim(action.GetValue("fn", ""));
        if (fn.isEmpty()) {
            Report(splWarning, head + ": no function name.");
        } else if (!uSceneCheck::ProjectDefinesFunction(SceneIdent(fn))) {
            Report(splWarning, QString("%1: no \"func %2(...)\" found in the project code. Define it in a .kvo of the "
                                       "project, not in the code of a room or an object: there it only exists inside "
                                       "the room. It compiles, and fails when the rule fires.")
                                   .arg(head, SceneIdent(fn)));
        }
    }
    if (action.kind == "goto" && SceneTrim(action.GetValue("scene", "")).isEmpty())
        Report(splWarning, head + ": no room name.");
    // Rules of the start scope run at each load, so setting a game variable there wipes what it
    // should carry over. A room variable is fine, as it starts again anyway. A game variable that
    // does not exist gives null and is not reported here; VisitReference deals with unknown
    // variables.
    if (action.kind == "setvar" && Scope == "start") {
        QString name;
        if (uSceneTypes::SplitGamePrefix(SceneTrim(action.GetValue("variable", "")), name))
            if (const TSceneVariable* g = names().GameVariables.value(FoldKey(name)))
                Report(splWarning, QString("%1: changes game.%2 every time this room loads, also when it is repeated "
                                           "after losing a life, so it does not carry over from the room before. Give "
                                           "it its start value in Game > Variables, and put it back with \"Start a new "
                                           "game\".")
                                       .arg(head, g->name));
    }
    // The base class goes on with the action's fields once the checks that depend on the scope are
    // done.
    TSceneRefWalker::VisitAction(action, place);
}

// Checks the transition's kind and the state it leads to. The target is searched among the states
// of the same element, so with no element at hand that part is skipped.
void TSceneValidator::VisitTransition(TSceneTransition& transition, TSceneState& state, const QString& place,
                                      TSceneElement* element) {
    TSceneRuleDef def;
    if (!uSceneComponents::FindTransitionDef(transition.kind, def)) {
        Report(splWarning, QString("%1 > state %2: transition \"%3\" is not known to this IDE.")
                               .arg(place, state.name, transition.kind));
        return;
    }
    if (element && !element->FindState(transition.target))
        Report(splWarning, QString("%1 > state %2 > %3: goes to a state called \"%4\" that does not exist, so it is not "
                                   "generated.")
                               .arg(place, state.name, def.Caption, transition.target));
    TSceneRefWalker::VisitTransition(transition, state, place, element);
}

// A single user of the game health is the intended case, so there is nothing to say below two.
// From two on, every user gets its own warning: with three, each placed object is told of 2
// others.
void TSceneValidator::checkHealthUsers() {
    if (HealthUsers.size() < 2) return;
    for (const auto& [place, id] : HealthUsers) {
        if (id > 0) {
            AddProblem(splWarning, 2,
                       QString("%1 > Health: uses the game health, like %2 other(s) in this room. They all share one "
                               "health: hitting any of them hurts all. It is meant for the player.")
                           .arg(place, num(static_cast<long long>(HealthUsers.size()) - 1)),
                       id, -1);
        } else {
            // An id of 0 stands for a template, so the problem is filed under 4 with no object,
            // and the text speaks of copies instead of a count.
            AddProblem(splWarning, 4,
                       QString("%1 > Health: every copy uses the game health, like the others that do in this room. "
                               "They all share one health: it is meant for the player.")
                           .arg(place),
                       0, -1);
        }
    }
}

// Warns when the game goes to a board on which no control at all can be operated. One working way
// is enough to return in silence, so a game with some unreachable controls is not reported.
void TSceneValidator::checkBoardControls() {
    if (!ProjectIsOpen()) return;
    const QString target = SceneTrim(ProjectManager->TargetID);
    if (target.isEmpty() || SceneSameText(target, "windows")) return;
    const TSceneGame& game = uSceneCodeGen::GameSettings();
    if (game.controls.empty()) return;
    const QString chip = ProjectManager->ActiveESP32Chip;
    bool anyPad = false;
    for (const auto& c : game.controls) {
        // Each control has one pin per chip, negative for none, and only the pin of the active
        // chip counts. A pin set for ESP32 does not help a build for ESP32-S3.
        if ((SceneSameText(chip, "ESP32") && c->gpioEsp32 >= 0) || (SceneSameText(chip, "ESP32-S3") && c->gpioS3 >= 0) ||
            (SceneSameText(chip, "ESP32-P4") && c->gpioP4 >= 0) || (SceneSameText(chip, "ESP32-S31") && c->gpioS31 >= 0))
            return;
        // A pad button is only noted, because it depends on the gamepad settings below, while a
        // later control may still have a pin that settles the matter.
        if (!SceneTrim(c->pad).isEmpty()) anyPad = true;
    }
    TESP32I2CBus bus;
    // The gamepad answers only if every part is there: a control with a pad button, the gamepad
    // enabled, its type "seesaw" and an I2C bus for the chip. The bus is looked up last, after the
    // cheap tests, and only whether it was found matters here.
    if (anyPad && game.gamepad.enable && SceneSameText(game.gamepad.type, "seesaw") &&
        uSceneCodeGen::FindI2CBusForChip(ProjectManager->ProjectFolder, ProjectManager->ActiveESP32ProfileID, chip, bus))
        return;
    AddProblem(splWarning, 0,
               QString("The build target is a board (%1) and no control of the game answers there: none has a GPIO "
                       "button for it, and the I2C gamepad is off, has no Pad buttons or the profile of the board has no "
                       "I2C pins. Set them in Game > Controls (the pins, in Config > ESP32, I2C Bus).")
                   .arg(chip),
               0, -1);
}

void TSceneValidator::checkFrameRate() {
    const std::int32_t fps = uSceneCodeGen::GameSettings().fps;
    // 0 or less leaves the rate to the user's code, so there is no figure to judge.
    if (fps <= 0) return;
    // The limit follows from the longest step: 1 / 0.05 s is 20 fps. At 15 fps a frame lasts about
    // 0.067 s but the physics advances 0.05 s, so the room runs at about three quarters of its
    // speed.
    if (Doc->physicsEnabled && fps < 20) {
        AddProblem(splWarning, 0,
                   QString("Game > Frame rate is %1 fps: with physics, below %2 this room runs slower than real time "
                           "(the physics steps at most 0.05 s per frame). Use %3 or more, or 0 to leave the rate to "
                           "your code.")
                       .arg(num(fps), "20", "20"),
                   0, -1);
    } else if (fps < 10) {
        AddProblem(splWarning, 0,
                   QString("Game > Frame rate is %1 fps: below %2 the behaviours of this room run slower than real "
                           "time (each frame counts at most 0.1 s). Use %3 or more, or 0 to leave the rate to your "
                           "code.")
                       .arg(num(fps), "10", "10"),
                   0, -1);
    }
}

namespace uSceneCheck {

// The entry point for a whole check. Earlier problems are thrown away first, so the list holds
// this run alone; with no document or no list it returns and leaves everything as it was.
// otherRooms may be null.
void ValidateScene(TSceneDocument* document, const QStringList* otherRooms, TSceneProblems* problems) {
    if (!document || !problems) return;
    problems->clear();
    {
        TSceneValidator validator(document, problems);
        validator.Validate(otherRooms);
    }
    // Errors go to the front and both groups keep the order in which they were found: warning A,
    // error B, warning C, error D becomes B, D, A, C. A plain partition would not keep that order.
    std::stable_partition(problems->begin(), problems->end(), [](const auto& p) { return p->Kind == splError; });
}

// Fills the list that checkNames compares this room with. The list is emptied first and stays
// empty when there is no project manager. With a null document no room counts as its own, so all
// of them are listed.
void ListOtherRooms(const TSceneDocument* document, QStringList& list) {
    list.clear();
    if (!ProjectManager) return;
    std::vector<const TProjectNode*> scenes;
    for (const TProjectNode* node : ProjectNodesInOrder())
        if (node->NodeType == pntScene) scenes.push_back(node);
    // Level.scn and level.scn are two rooms on this disk: the path compared
    // ignoring case only names this room when no node has it exactly.
    const QString own = document ? document->RelativePath : QString();
    // With nodes "Level.scn" and "level.scn" and this room at "Level.scn", exact is true and only
    // that node is left out. If the room says "LEVEL.scn" and just "Level.scn" exists, exact is
    // false and the comparison ignoring case finds it.
    const bool exact = !own.isEmpty() && std::any_of(scenes.begin(), scenes.end(), [&](const TProjectNode* n) {
        return n->FilePathRelative == own;
    });
    for (const TProjectNode* node : scenes) {
        // The node id alone is enough to recognise the room; the path serves when the ids do not
        // match. An empty path is not compared, or it would match any node without one.
        if (document && (node->ID == document->NodeId ||
                         (!own.isEmpty() && (exact ? node->FilePathRelative == own
                                                   : SceneSameText(node->FilePathRelative, own)))))
            continue;
        // Only the last extension goes: "cave.2.scn" is listed as "cave.2".
        list << QFileInfo(node->Name).completeBaseName();
    }
}

// Replaces the probe for the whole process until it is set again. An empty function is allowed and
// makes ProjectUsesSceneLoad answer false.
void SetSceneLoadProbe(std::function<bool()> probe) { sceneLoadProbe() = std::move(probe); }

// Tests the probe before calling it, since calling an empty std::function throws, and does not run
// it while no project is open.
bool ProjectUsesSceneLoad() {
    const auto& probe = sceneLoadProbe();
    return probe && ProjectIsOpen() && probe();
}

}  // namespace uSceneCheck
