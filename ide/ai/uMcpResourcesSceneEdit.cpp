/*
 * Carries one scene-changing tool call from its JSON arguments to the text of the answer.
 * SceneEditTool finds the scene, checks the arguments that need no document, tries the change on a
 * copy and only then makes it in the Scene Editor. One TSceneEdit travels through these steps: the
 * check stores its results there, ApplySceneEdit hands it to the function for its tool, and Report
 * words the answer from it and the changed document. The trial works on its own copy of that edit,
 * so nothing it records reaches the real run.
 */
#include "ai/uMcpResourcesSceneEdit.h"

#include "ai/uMcpFileTools.h"
#include "scenes/check/uSceneCheck.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/model/uSceneTypes.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <cmath>

namespace {

const char* const kObjectMissing = "object is missing: give the name of the object or its id (\"#12\").";

// "#12", or "12" when it must be an id: the id when the text is a whole
// number within 32 bits. A larger number names no object.
bool IdOfText(const QString& text, std::int32_t& id) {
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    // The range is tested on the 64-bit number, before it is narrowed. Otherwise 4294967308 would
    // turn into 12 and name a wrong object.
    if (!ok || n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return false;
    id = static_cast<std::int32_t>(n);
    return true;
}

QString LayerNameOf(const TSceneDocument& doc, std::int32_t id) {
    TSceneLayer* layer = nullptr;
    // Called just for the layer it hands back; the element itself is ignored. If no layer is set,
    // the name comes out empty.
    doc.FindElement(id, &layer);
    return layer ? OneLine(layer->name) : QString();
}

// Must run after the change, because counts, objects and rules are read from the document as it
// now stands. What is gone by then, such as a removed object or rule, can only come from the
// fields of edit.
void Report(const TSceneEdit& edit, TSceneDocument& doc, TMcpLines& lines) {
    const QString scene = OneLine(doc.name);
    const int rules = static_cast<int>(doc.events.size());
    const int layers = static_cast<int>(doc.layers.size());
    // edit.Number counts from 1 and the vectors from 0, hence the - 1 at each use below. The
    // number means a rule or a layer depending on the tool, so each case may read just the flag
    // that fits it.
    const bool ruleThere = edit.Number >= 1 && edit.Number <= rules;
    const bool layerThere = edit.Number >= 1 && edit.Number <= layers;
    switch (edit.Tool) {
    case setAddObject:
    case setSetObject:
        if (const TSceneElement* e = doc.FindElement(edit.ObjectId)) {
            lines << (edit.Tool == setAddObject ? "Placed in " + scene + ", layer \"" + LayerNameOf(doc, e->id) + "\":"
                                                : "Changed in " + scene + ". The object is now:");
            DescribeElement(*e, "  ", lines);
        }
        break;
    case setAddObjects: {
        const int n = static_cast<int>(edit.PlacedIds.size());
        lines << (n == 1 ? "Placed 1 object in " + scene + ":" : QString("Placed %1 objects in %2:").arg(n).arg(scene));
        for (std::int32_t id : edit.PlacedIds)
            if (const TSceneElement* e = doc.FindElement(id)) {
                // DescribeElement writes into a list of its own so that only its first line is
                // kept, which gives one line per object in a long answer. first() needs at least
                // one line to be there.
                TMcpLines one;
                DescribeElement(*e, "  ", one);
                lines << one.first() + ", layer \"" + LayerNameOf(doc, id) + "\"";
            }
        break;
    }
    case setRemoveObject:
        lines << QString("Removed %1 (#%2) from %3.").arg(OneLine(edit.Name)).arg(edit.ObjectId).arg(scene);
        break;
    case setSetSettings:
        lines << "Changed the settings of " + scene + ". They are now:";
        DescribeRoomSettings(doc, lines);
        // The code is listed only when the call named this key, so that a change of other settings
        // does not repeat it. contains is also true for a key whose value is null.
        if (edit.Arguments.contains("creation_code")) {
            if (doc.creationCode.isEmpty()) {
                lines << "The room has no creation code now.";
            } else {
                lines << "The creation code of the room is now:";
                AddCodeLines(doc.creationCode, "    ", lines);
            }
        }
        break;
    case setAddRule:
        // The total already includes the new rule: adding at place 2 of a scene with 4 rules reads
        // "rule 2 of 5".
        lines << QString("Added to %1, as rule %2 of %3:").arg(scene).arg(edit.Number).arg(rules);
        if (ruleThere) lines << "  " + RuleText(*doc.events[static_cast<size_t>(edit.Number - 1)]);
        // A rule added at the end has a number equal to the total, so nothing has moved and the
        // line is left out.
        if (edit.Number < rules) lines << "The rules after it have moved down one number.";
        break;
    case setSetRule:
        lines << QString("Changed in %1. Rule %2 is now:").arg(scene).arg(edit.Number);
        if (ruleThere) lines << "  " + RuleText(*doc.events[static_cast<size_t>(edit.Number - 1)]);
        break;
    case setRemoveRule:
        // The scene and the rule text go in with one arg call, which fills both markers in a
        // single pass. A "%3" inside the scene name therefore stays as it is.
        lines << QString("Removed rule %1 from %2: %3").arg(edit.Number).arg(scene, edit.RemovedRule);
        break;
    case setAddTemplate:
        lines << QString(edit.Again ? "Made again in %1, from the object #%2, the template:"
                                    : "Made in %1, from the object #%2, the template:")
                     .arg(scene)
                     .arg(edit.ObjectId);
        if (const TScenePrefab* p = doc.FindPrefab(edit.Name)) lines << "  " + TemplateText(*p);
        lines << "It is a copy: changing the object later does not change the template. A spawner or a \"spawn\" "
                 "action creates it by its name.";
        break;
    case setSetVariable:
        lines << (edit.Again ? "Changed in " + scene + ". The variable is now:" : "Added to " + scene + " the variable:");
        if (const TSceneVariable* v = doc.FindVariable(edit.Name)) {
            lines << "  " + OneLine(v->name) + " (" + uSceneTypes::VariableTypeText(v->type) + ") = " + OneLine(v->value);
            lines << "It starts at that value every time the room is loaded. A rule names it by its name.";
        }
        break;
    case setRemoveTemplate:
        lines << "Removed the template \"" + OneLine(edit.Name) + "\" from " + scene + ".";
        break;
    case setRemoveVariable:
        lines << "Removed the variable \"" + OneLine(edit.Name) + "\" from " + scene + ".";
        break;
    case setAddLayer:
        lines << QString("Added to %1, as layer %2 of %3 (1 is the one at the back; a new layer goes in front unless "
                         "you give position):")
                     .arg(scene)
                     .arg(edit.Number)
                     .arg(layers);
        // LayerHeading gets the index from 0, not the number shown to the user: layer 3 is passed
        // as 2.
        if (layerThere)
            lines << "  " + LayerHeading(*doc.layers[static_cast<size_t>(edit.Number - 1)], edit.Number - 1,
                                         doc.editorLayer);
        break;
    case setSetLayer:
        lines << "Changed in " + scene + ". The layer is now:";
        if (layerThere)
            lines << "  " + LayerHeading(*doc.layers[static_cast<size_t>(edit.Number - 1)], edit.Number - 1,
                                         doc.editorLayer);
        break;
    case setRemoveLayer:
        // For this tool ObjectId holds how many objects went away with the layer, not an id. At 0
        // the shorter sentence without a count is used.
        lines << (edit.ObjectId > 0 ? QString("Removed the layer \"%1\" (it was layer %2) from %3, with its %4 objects.")
                                          .arg(OneLine(edit.Name))
                                          .arg(edit.Number)
                                          .arg(scene)
                                          .arg(edit.ObjectId)
                                    : QString("Removed the layer \"%1\" (it was layer %2) from %3.")
                                          .arg(OneLine(edit.Name))
                                          .arg(edit.Number)
                                          .arg(scene));
        break;
    default: break;
    }
}

}  // namespace

// Returns an empty text when the arguments pass. It needs no document, so a call with bad
// arguments ends before the scene is read. Tools without a case here pass through and are left to
// ApplySceneEdit.
QString CheckSceneEditArgs(TSceneEdit& edit) {
    const McpJson& args = edit.Arguments;
    QString error;
    switch (edit.Tool) {
    case setAddObject: edit.Resource = CheckPlaceArgs(args, error); break;
    case setAddObjects: {
        const McpJson* objects = GivenArg(args, "objects");
        // A null pointer means the list was not given, a JSON null included; any other value that
        // is no list gets the "must be a list" wording.
        if (!objects || !objects->is_array())
            return QString(objects ? "objects must be a list" : "objects is missing") +
                   ": the list of the objects to place, each one with the fields of "
                   "scene_add_object but scene, such as [{\"resource\": \"Coin.spr\", \"x\": 64, \"y\": 96}, "
                   "{\"resource\": \"Coin.spr\", \"x\": 96, \"y\": 96}].";
        const int count = static_cast<int>(objects->size());
        if (count == 0) return "objects is empty: give at least one object.";
        // 200 objects pass and 201 are refused as a whole, so a call never places just the first
        // part of its list.
        if (count > 200)
            return QString::asprintf("objects has %d: at most %d go in one call. Send the rest in another call. No "
                                     "object was placed.",
                                     count, 200);
        for (int i = 0; i < count; ++i) {
            const McpJson& item = (*objects)[static_cast<size_t>(i)];
            if (!item.is_object())
                return QString::asprintf("Object %d of %d is not an object: each one is like {\"resource\": "
                                         "\"Coin.spr\", \"x\": 64, \"y\": 96}.",
                                         i + 1, count) +
                       " No object was placed.";
            // Added in list order, so Resources[i] belongs to objects[i]. The entry goes in before
            // the error is tested, which does no harm since an error ends the call.
            edit.Resources.push_back(CheckPlaceArgs(item, error));
            if (!error.isEmpty()) return ObjectLabel(item, i + 1, count) + error + " No object was placed.";
        }
        break;
    }
    case setSetObject:
    case setRemoveObject:
    case setAddTemplate:
        // Tests only that a name or id was given. Whether the scene has such an object can be told
        // only with the document, as FindSceneObject does.
        if (ArgText(args, "object").isEmpty()) return kObjectMissing;
        break;
    default: break;
    }
    return error;
}

// Notes collect one per line; SceneEditTool splits them at the line breaks again for the answer.
void AddEditNote(TSceneEdit& edit, const QString& note) {
    edit.Note = edit.Note.isEmpty() ? note : edit.Note + "\n" + note;
}

// Tries "#12" as an id, then the text as a name, then a bare number as an id. An object named "12"
// thus wins over the object with id 12, which can still be reached as "#12". The document keeps
// ownership of the element returned. layer may be null when the caller does not need it.
TSceneElement* FindSceneObject(const TSceneDocument& document, const QString& given, TSceneLayer** layer,
                               QString& error) {
    const QString text = given.trimmed();
    if (layer) *layer = nullptr;
    if (text.isEmpty()) {
        error = kObjectMissing;
        return nullptr;
    }
    std::int32_t id = 0;
    // Text such as "#abc" is no id and goes on to the search by name. A valid id that is not in
    // the scene ends here, without a search for an object of that name.
    if (text.startsWith('#') && IdOfText(text.mid(1), id)) {
        if (TSceneElement* e = document.FindElement(id, layer)) return e;
        error = QString("The scene has no object with id %1.").arg(id);
        return nullptr;
    }
    TSceneElement* found = nullptr;
    TSceneLayer* foundLayer = nullptr;
    for (const auto& l : document.layers)
        for (const auto& e : l->elements) {
            if (e->name.compare(text, Qt::CaseInsensitive) != 0) continue;
            // The first match in any letter case is kept until one with the exact case turns up.
            // With "coin" before "Coin", asking for "Coin" gives the second and "COIN" the first.
            // Among equal names the first in layer order stays.
            if (!found || (e->name == text && found->name != text)) {
                found = e.get();
                foundLayer = l.get();
            }
        }
    if (!found && IdOfText(text, id)) found = document.FindElement(id, &foundLayer);
    if (!found) {
        error = "The scene has no object called \"" + text + "\". get_resource of the scene lists its objects.";
        return nullptr;
    }
    if (layer) *layer = foundLayer;
    return found;
}

// Runs twice for a call that succeeds: on the copy, then on the document in the editor. An empty
// error means the change was accepted, which is why it is cleared first.
void ApplySceneEdit(QString& error, TSceneDocument& document, TSceneEdit& edit) {
    error.clear();
    switch (edit.Tool) {
    case setAddObject: EditAddObject(error, document, edit); break;
    case setAddObjects: EditAddObjects(error, document, edit); break;
    case setSetObject: EditSetObject(error, document, edit); break;
    case setRemoveObject: EditRemoveObject(error, document, edit); break;
    case setSetSettings: EditSceneSettings(error, document, edit); break;
    case setAddRule: EditAddRule(error, document, edit); break;
    case setSetRule: EditSetRule(error, document, edit); break;
    case setRemoveRule: EditRemoveRule(error, document, edit); break;
    case setAddTemplate: EditAddTemplate(error, document, edit); break;
    case setAddLayer: EditAddLayer(error, document, edit); break;
    case setSetLayer: EditSetLayer(error, document, edit); break;
    case setRemoveLayer: EditRemoveLayer(error, document, edit); break;
    case setSetVariable: EditSetVariable(error, document, edit); break;
    case setRemoveVariable: EditRemoveVariable(error, document, edit); break;
    case setRemoveTemplate: EditRemoveTemplate(error, document, edit); break;
    default: error = "This scene tool is not part of this build of KIVO IDE."; break;
    }
}

McpJson SceneEditTool(std::int32_t tool, const McpJson& arguments) {
    if (!arguments.is_object()) return McpErrorResult("scene is missing.");
    const QString sceneText = ArgText(arguments, "scene");
    if (sceneText.isEmpty())
        return McpErrorResult(
            "scene is missing: give the name of the scene, such as \"Level1\" or \"Scenes/Level1.scn\".");
    QString message;
    TProjectNode* node = FindResource(sceneText, kSceneKinds, "a scene", message);
    if (!node) return McpErrorResult(message);
    // A scene file that is a link out of the project is neither read nor
    // saved through, open or not.
    if (!McpNodeInsideProject(node)) return McpErrorResult(McpOutsideProjectText(McpNodePath(node)));
    TSceneEdit edit;
    edit.Tool = tool;
    edit.Arguments = arguments;
    if (const QString error = CheckSceneEditArgs(edit); !error.isEmpty()) return McpErrorResult(error);
    const TSceneDocument* current = SceneEditorAi()->SceneOfNode(node->ID);
    TSceneAccess access;
    // A scene open in the editor is tried from the document held there, which can differ from the
    // saved file. Otherwise SceneForNode supplies the document, and its error ends the call.
    if (!current || !SceneOpenInEditor(node)) {
        access = SceneForNode(node);
        if (!access.Document) return McpErrorResult(access.Error);
        current = access.Document;
    }
    // Tried on a copy first: a refusal, wherever in the arguments, leaves the
    // scene as it was, byte for byte (a rollback through the snapshot text
    // would not: reading a room back marks its map layer).
    {
        TSceneDocument trial;
        trial.AssignFrom(*current);
        // The edit is copied as well as the scene. Ids or notes recorded during the trial would
        // otherwise still be in edit for the real run and show up in the answer. Trial lets the
        // edit functions tell the two runs apart.
        TSceneEdit trialEdit = edit;
        trialEdit.Trial = true;
        QString refusal;
        // An exception becomes a refusal text, so it ends the call the same way as a refused
        // argument, with the real scene not yet touched.
        try {
            ApplySceneEdit(refusal, trial, trialEdit);
        } catch (const EIdeError& e) {
            refusal = "The change failed: " + e.Message;
        } catch (const std::exception& e) {
            refusal = "The change failed: " + QString::fromUtf8(e.what());
        }
        if (!refusal.isEmpty()) {
            // The user still sees the scene the call was about.
            ShowSceneEditor(true);
            if (!SceneOpenInEditor(node)) SceneEditorAi()->OpenScene(node);
            return McpErrorResult(refusal);
        }
    }
    ShowSceneEditor(true);
    QString error;
    // The lambda takes edit by reference because the real run fills in what Report and the
    // selection below read, such as PlacedIds. This run can still set an error, so it is tested
    // again.
    SceneEditorAi()->EditScene(error, node, [&edit](QString& e, TSceneDocument& doc) { ApplySceneEdit(e, doc, edit); });
    if (!error.isEmpty()) return McpErrorResult(error);
    // Fetched again by node id, since current may point to the document from SceneForNode instead
    // of the one the editor has just changed.
    TSceneDocument* doc = SceneEditorAi()->SceneOfNode(node->ID);
    if (!doc) return McpErrorResult("The change was made, but the scene is no longer open in the Scene Editor.");
    TMcpLines lines;
    Report(edit, *doc, lines);
    // After several placements the last one is selected. Other tools give 0, meaning no selection,
    // because their ObjectId may name a removed object or, for a removed layer, hold a count.
    const std::int32_t selected = tool == setAddObjects ? (edit.PlacedIds.empty() ? 0 : edit.PlacedIds.back())
                                  : tool == setAddObject || tool == setSetObject ? edit.ObjectId
                                                                                 : 0;
    if (selected > 0) SceneEditorAi()->SelectElement(selected);
    if (!edit.Note.isEmpty()) lines << edit.Note.split('\n');
    lines << "Not saved yet: the user sees it in the Scene Editor and can undo it with Ctrl+Z; build and run save it."
          << "";
    // Comes after the empty line added above and looks at the changed document, so the answer also
    // covers problems that the change itself brought in.
    SceneProblemsText(*doc, lines);
    return McpTextResult(lines.join('\n') + '\n', false);
}
