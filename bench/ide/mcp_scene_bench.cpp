// The AI's scene and game tools as a client calls them, through the real
// kivo-mcp to this process's pipe server, offscreen, with the real Scene
// Editor open on a room of 2000 objects on 4 layers with 50 rules (median of
// 30 calls; each includes the snapshot, the views' refresh, the problem list
// and the report).
#include "ai/uMcpFileChanges.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/model/uSceneTypes.h"
#include "scenes/widgets/uSceneEditorSubsystem.h"
#include "shell/uExplorerModel.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include "mcp_bridge_client.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home, work;
    if (!home.isValid() || !work.isValid()) return 1;
    const QString pipe = PrivateHome(home.path(), work.path());
    TProjectManager manager;
    EmptyProject(manager, work.path());
    manager.SaveProjectFile("game.kpr");
    const QString root = manager.ProjectFolder + "/";

    TSceneDocument scene;
    scene.name = "Big";
    // The objects below reach x = 499 * 8 = 3992 and y = 3 * 64 = 192, so they all start inside
    // this world.
    scene.worldWidth = 4096, scene.worldHeight = 1024, scene.maxX = 4096, scene.maxY = 1024;
    for (int l = 0; l < 4; ++l) {
        TSceneLayer* layer = scene.AddLayer(QString("Layer %1").arg(l), lkEntities);
        for (int i = 0; i < 500; ++i) {
            auto e = std::make_unique<TSceneElement>();
            e->id = scene.NewElementId();
            e->kind = ekShape;
            e->name = QString("o%1_%2").arg(l).arg(i);
            // The rules below name this tag on both sides, so every object in the room is a
            // candidate for each of them.
            e->tag = "block";
            e->x = i * 8;
            e->y = l * 64;
            layer->elements.push_back(std::move(e));
        }
    }
    for (int i = 0; i < 50; ++i) {
        auto rule = std::make_unique<TSceneEvent>();
        rule->kind = "collide";
        rule->values.Add("taga", "block");
        rule->values.Add("tagb", "block");
        rule->actions.push_back(std::make_unique<TSceneAction>());
        // The action was moved into the list as a temporary, so it is reached through back() to
        // set its kind.
        rule->actions.back()->kind = "destroy";
        scene.events.push_back(std::move(rule));
    }
    QDir().mkpath(root + "Scenes");
    scene.SaveToFile(root + "Scenes/Big.scn");
    TProjectNode* big = manager.AddSceneFile(root + "Scenes/Big.scn", manager.FindFolderByName("Scenes")->ID);

    // Registration has to come before the loop, which can only find the editor among the
    // registered subsystems. Only that one is started, and a subsystem may have no Start function,
    // hence the test before the call.
    RegisterSceneEditorSubsystem();
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Name == "scenes.editor" && s.Start) s.Start();
    TExplorerTreeModel model;
    TExplorerCommands commands(model);
    // The tools keep using this pointer to a local object, so it is set back to null before main
    // returns.
    McpSetExplorer(&commands);
    // Needs both the started editor and the node from AddSceneFile.
    SceneEditorAi()->OpenScene(big);

    McpSetEnabled(true);
    if (!McpServerRunning()) return 1;
    Bridge bridge;
    if (!bridge.Start(pipe)) {
        std::fprintf(stderr, "kivo-mcp did not start\n");
        return 1;
    }
    // KIVO_BENCH_CALLS shortens a trial run.
    const int n = qEnvironmentVariableIntValue("KIVO_BENCH_CALLS") > 0 ? qEnvironmentVariableIntValue("KIVO_BENCH_CALLS") : 30;
    // Each addition is taken back, untimed, so every call meets the room of 2000 objects.
    const auto undo = [] { FindCommand("scenes.undo")->Run(); };
    // TimedCalls reads the clock before it runs undo, which is called directly in this process and
    // not through the bridge. After a failed call undo is not run, since the measurement ends
    // there.
    PrintFigure("mcp.scene_add_object",
                TimedCalls(bridge, n, "scene_add_object", {{"scene", "Big"}, {"kind", "zone"}, {"x", 64}, {"y", 64}}, undo));
    McpJson objects = McpJson::array();
    // The rectangles stand at x 0 to 796 on y 300, below the rows of existing objects. Undo runs
    // once per call, so the whole batch must come off as a single step for the room to return to
    // 2000 objects.
    for (int i = 0; i < 200; ++i) objects.push_back({{"kind", "rect"}, {"x", i * 4}, {"y", 300}});
    PrintFigure("mcp.scene_add_objects_200",
                TimedCalls(bridge, n, "scene_add_objects", {{"scene", "Big"}, {"objects", objects}}, undo));
    // Calls whose arguments change from one call to the next.
    auto varied = [&](const char* tool, const std::function<McpJson(int)>& args) {
        std::vector<double> times;
        for (int i = 0; i < n; ++i) {
            QElapsedTimer clock;
            clock.start();
            // The arguments are built after the clock starts, so making them is part of the time;
            // they are a few fields each.
            const McpJson r = bridge.Call(tool, args(i));
            if (IsErrorReply(r)) {
                std::fprintf(stderr, "%s: %s\n", tool, TextOf(r).c_str());
                // Written as -1.0 because both returns of the lambda must deduce to double;
                // PrintFigure shows a negative value as FAILED.
                return -1.0;
            }
            times.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        // The list is never empty, as n is at least 1. For 30 calls this is index 15, the
        // sixteenth smallest time.
        return times[times.size() / 2];
    };
    // The object is saved at x = 2000 and then moved to 1, 2, 3 and so on, so no call repeats the
    // value already there.
    PrintFigure("mcp.scene_set_object", varied("scene_set_object", [](int i) {
                    return McpJson{{"scene", "Big"}, {"object", "o1_250"}, {"x", i + 1}};
                }));
    // Gravity goes from 400 to 429 over 30 calls, again a new value each time.
    PrintFigure("mcp.scene_set_settings", varied("scene_set_settings", [](int i) {
                    return McpJson{{"scene", "Big"}, {"gravity", 400 + i}};
                }));
    PrintFigure("mcp.game_set_variable", varied("game_set_variable", [](int i) {
                    return McpJson{{"name", "coins"}, {"value", i + 1}};
                }));
    PrintFigure("mcp.reference_behaviours", TimedCalls(bridge, n, "reference", {{"name", "behaviours"}}));
    // Each call needs a fresh name, Room0, Room1 and so on. The new scenes are not taken back, so
    // this figure comes last, where the growing project cannot affect the others.
    PrintFigure("mcp.create_scene", varied("create_scene", [](int i) {
                    return McpJson{{"name", QString("Room%1").arg(i).toStdString()}};
                }));
    // Taken down from the outside in: the client, the server, the explorer link, the editor, and
    // last the project pointer.
    bridge.Stop();
    McpSetEnabled(false);
    McpSetExplorer(nullptr);
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Name == "scenes.editor" && s.Stop) s.Stop();
    ProjectManager = nullptr;
    return 0;
}
