// create_scene: a new, empty scene added through the Project window and
// opened in the Scene Editor. It never overwrites a scene.
#include "ai/uMcpFileChanges.h"
#include "ai/uMcpFileTools.h"
#include "ai/uMcpResources.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/model/uSceneTypes.h"
#include "shell/uExplorerModel.h"
#include "shell/uProjectManager.h"

// Makes a new scene on request and finds an existing one for a run. Both paths end with a project
// node that passed the inside-the-project test before its scene is opened or loaded. Creation
// validates the bare name, has the Project window add the file, then opens the scene and describes
// it. A refusal before the add changes nothing, while one after it leaves the new scene in the
// project. The run path returns null with the reason in message.
McpJson ToolCreateScene(const McpJson& arguments) {
    QString name = ArgText(arguments, "name");
    // The ending is optional and its case is ignored: "Level2.SCN" and "Level2" both become
    // "Level2", and ".scn" goes back on when the scene is added.
    if (name.endsWith(".scn", Qt::CaseInsensitive)) name.chop(4);
    if (!IsNewSceneName(name))
        return McpTextResult("\"" + name + "\" is not a valid name for a new scene. Use letters, digits and _ only, "
                                           "starting with a letter and with no folders: for example \"Level2\".",
                             true);
    if (const QString reserved = uSceneCodeGen::ReservedRoomNameReason(name); !reserved.isEmpty())
        return McpTextResult("\"" + name + "\" cannot be the name of a scene: " + reserved +
                                 ". Choose another name, such as \"Level2\".",
                             true);
    TExplorerCommands* explorer = McpExplorer();
    if (!explorer) return McpTextResult("The Project window of KIVO IDE is not ready.", true);
    QString error;
    TProjectNode* node = explorer->AddSceneByName(name + ".scn", error);
    if (!node) {
        if (error.isEmpty()) error = "KIVO IDE could not add the scene to the project.";
        return McpTextResult(error + " create_scene never overwrites: change that one with the scene tools, or "
                                     "choose another name.",
                             true);
    }
    const QString path = McpRelativePath(node->FullPath);
    // The Scenes folder itself may be a link out of the project: nothing is
    // read or opened through it.
    if (!McpNodeInsideProject(node)) return McpTextResult(McpOutsideProjectText(McpNodePath(node)), true);
    ShowSceneEditor(true);
    SceneEditorAi()->OpenScene(node);
    // OpenScene's outcome is read from the editor's state, so this test has to follow it.
    if (!SceneOpenInEditor(node))
        return McpTextResult("Created " + path + " and added it to the project, but the Scene Editor could not "
                                                 "open it.",
                             true);
    TMcpLines lines{"Created " + path + " and added it to the project. It is open in the Scene Editor, empty, with "
                                        "the settings and the two layers every new scene starts with:",
                    ""};
    std::optional<McpJson> item;
    // A failed description is not a failed creation: its error joins the text and the result still
    // counts as a success.
    if (!DescribeSceneResource(node, false, lines, item, error)) lines << error;
    lines << ""
          << "Give it its size with scene_set_settings, a tilemap with scene_set_layer and its objects with "
             "scene_add_object. build and run save it.";
    return McpTextResult(lines.join('\n') + '\n', false);
}

TProjectNode* FindSceneForRun(const QString& name, QString& message) {
    TProjectNode* node = FindResource(name, kSceneKinds, "a scene", message);
    if (!node) return nullptr;
    // Play saves the scene: never through a link out of the project.
    if (!McpNodeInsideProject(node)) {
        message = McpOutsideProjectText(McpNodePath(node));
        return nullptr;
    }
    // A scene already open in the editor is accepted as it stands. One that is not open must yield
    // a document first, so a scene that cannot be loaded stops the run here with its own error.
    if (!SceneOpenInEditor(node)) {
        TSceneAccess access = SceneForNode(node);
        if (!access.Document) {
            message = access.Error;
            return nullptr;
        }
    }
    return node;
}

void ShowSceneEditorForRun() { ShowSceneEditor(true); }
