#include "ai/uMcpResourcesSceneEdit.h"

#include "ai/uMcpFileTools.h"
#include "scenes/uSceneCheck.h"
#include "scenes/uSceneEditorAi.h"
#include "scenes/uSceneTypes.h"
#include "shell/uProjectManager.h"

#include <cmath>

namespace {

McpJson Refuse(const QString& text) { return McpTextResult(text, true); }

const char* const kObjectMissing = "object is missing: give the name of the object or its id (\"#12\").";

// "#12", or "12" when it must be an id: the id when the text is a whole
// number within 32 bits. A larger number names no object.
bool IdOfText(const QString& text, std::int32_t& id) {
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return false;
    id = static_cast<std::int32_t>(n);
    return true;
}

void Report(const TSceneEdit& edit, TSceneDocument& doc, TMcpLines& lines) {
    const QString scene = OneLine(doc.name);
    switch (edit.Tool) {
    case setRemoveObject:
        lines << QString("Removed %1 (#%2) from %3.").arg(OneLine(edit.Name)).arg(edit.ObjectId).arg(scene);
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
    default: break;
    }
}

}  // namespace

void AddEditNote(TSceneEdit& edit, const QString& note) {
    edit.Note = edit.Note.isEmpty() ? note : edit.Note + "\n" + note;
}

TSceneElement* FindSceneObject(const TSceneDocument& document, const QString& given, TSceneLayer** layer,
                               QString& error) {
    const QString text = given.trimmed();
    if (layer) *layer = nullptr;
    if (text.isEmpty()) {
        error = kObjectMissing;
        return nullptr;
    }
    std::int32_t id = 0;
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

void ApplySceneEdit(QString& error, TSceneDocument& document, TSceneEdit& edit) {
    error.clear();
    switch (edit.Tool) {
    case setRemoveObject: EditRemoveObject(error, document, edit); break;
    case setSetVariable: EditSetVariable(error, document, edit); break;
    case setRemoveVariable: EditRemoveVariable(error, document, edit); break;
    case setRemoveTemplate: EditRemoveTemplate(error, document, edit); break;
    default: error = "This scene tool is not part of this build of KIVO IDE."; break;
    }
}

McpJson SceneEditTool(std::int32_t tool, const McpJson& arguments) {
    if (!arguments.is_object()) return Refuse("scene is missing.");
    const QString sceneText = ArgText(arguments, "scene");
    if (sceneText.isEmpty())
        return Refuse("scene is missing: give the name of the scene, such as \"Level1\" or \"Scenes/Level1.scn\".");
    QString message;
    TProjectNode* node = FindResource(sceneText, kSceneKinds, "a scene", message);
    if (!node) return Refuse(message);
    // A scene file that is a link out of the project is neither read nor
    // saved through, open or not.
    if (!McpNodeInsideProject(node)) return Refuse(McpOutsideProjectText(McpRelativePath(node->FullPath)));
    TSceneEdit edit;
    edit.Tool = tool;
    edit.Arguments = arguments;
    if ((tool == setSetObject || tool == setRemoveObject || tool == setAddTemplate) &&
        ArgText(arguments, "object").isEmpty())
        return Refuse(kObjectMissing);
    if (!SceneOpenInEditor(node)) {
        TSceneAccess access = SceneForNode(node);
        if (!access.Document) return Refuse(access.Error);
    }
    ShowSceneEditor(true);
    QString error;
    SceneEditorAi()->EditScene(error, node, [&edit](QString& e, TSceneDocument& doc) { ApplySceneEdit(e, doc, edit); });
    if (!error.isEmpty()) return Refuse(error);
    TSceneDocument* doc = SceneEditorAi()->SceneOfNode(node->ID);
    if (!doc) return Refuse("The change was made, but the scene is no longer open in the Scene Editor.");
    TMcpLines lines;
    Report(edit, *doc, lines);
    if (!edit.Note.isEmpty()) lines << edit.Note.split('\n');
    lines << "Not saved yet: the user sees it in the Scene Editor and can undo it with Ctrl+Z; build and run save it."
          << "";
    SceneProblemsText(*doc, lines);
    return McpTextResult(lines.join('\n') + '\n', false);
}
