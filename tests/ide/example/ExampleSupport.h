// The shipped examples: a projects folder of the test's own with the
// IDE's templates, the real Scene Editor and Tilemap Editor started as the
// IDE starts them, the AI link's tools called as the pipe server calls them,
// and a run controller on the real KivoCompiler.
#pragma once

#include "../ai/McpTestSupport.h"

#include "ai/uMcpBuildTools.h"
#include "ai/uMcpFileChanges.h"
#include "ai/uMcpResources.h"
#include "assets/widgets/uTilemapEditor.h"
#include "boards/uESP32Paths.h"
#include "boards/widgets/BoardsSubsystem.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/buildstep/uSceneGamepadDriver.h"
#include "scenes/uScenesSubsystem.h"
#include "scenes/widgets/uSceneEditorSubsystem.h"
#include "shell/uExplorerModel.h"

#include <QCryptographicHash>
#include <QDirIterator>

inline const QString kExampleFolder = QStringLiteral(KIVO_EXAMPLES "/meadow");

// The files of a project folder that a user's project keeps, git's own and
// what its build writes left out; the generated code only when asked for.
inline QStringList ProjectDocuments(const QString& folder, bool generated = false) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(folder).relativeFilePath(it.next());
        if (relative.startsWith("Build/") || relative.startsWith(".git") ||
            (!generated && relative.endsWith(".gen.kvo")))
            continue;
        files << relative;
    }
    files.sort();
    return files;
}

inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A tool that must succeed.
inline McpJson Tool(const std::string& name, const McpJson& args = McpJson::object()) {
    const McpJson r = RunTool(name, args);
    EXPECT_FALSE(IsError(r)) << name << " " << args.dump() << ":\n" << Text(r).toStdString();
    return r;
}

// The build tool: every editor saved, the resources and the program built.
inline void BuildProject() {
    const McpJson r = RunTool("build");
    ASSERT_FALSE(IsError(r)) << Text(r).toStdString();
    ASSERT_TRUE(Text(r).contains("succeeded")) << Text(r).toStdString();
}

// The hardware profiles the IDE ships, as its first start puts them in the user's folder.
inline void InstallShippedHwProfiles() {
    const QString profiles = uESP32Paths::HWProfilesFolder();
    QDir().mkpath(profiles);
    for (const QFileInfo& p : QDir(KIVO_EXAMPLES "/../ide/Resources/HWProfiles").entryInfoList({"*.khp"}))
        QFile::copy(p.filePath(), profiles + p.fileName());
}

class ExampleFixture : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_TRUE(projects.isValid());
        uSceneCodeGen::DiscardGameSettings();
        manager->ClearProject();
        manager->ProjectsFolder = projects.path();
        manager->IdeFolder = KIVO_EXAMPLES "/../ide/";
        manager->PathCompiler = KIVO_COMPILER_BINARY;
        manager->PathVM = KIVO_VM_BINARY;
        // The I2C driver library the IDE ships, for the game's gamepad.
        const QString drivers = uSceneCodeGen::DriverLibraryFolders().first() + "/input";
        QDir().mkpath(drivers);
        QFile::copy(KIVO_EXAMPLES "/../ide/Resources/DriversI2C/input/DRV_SEESAW_GAMEPAD.kvo",
                    drivers + "/DRV_SEESAW_GAMEPAD.kvo");
        // The scene step of the resource build, the Scene Editor and the
        // board code step (Code/Board.gen.kvo for the build target).
        RegisterBoardsSubsystem();
        RegisterScenesSubsystem();
        RegisterSceneEditorSubsystem();
        for (const TIdeSubsystem& s : IdeSubsystems())
            if ((s.Name == "boards" || s.Name == "scenes" || s.Name == "scenes.editor") && s.Start) s.Start();
        model = std::make_unique<TExplorerTreeModel>();
        commands = std::make_unique<TExplorerCommands>(*model);
        McpSetExplorer(commands.get());
        tilemaps = std::make_unique<TFormTilemapEditor>();
        controller = std::make_unique<TRunController>(host, &services);
        controller->StopGraceMs = 200;
        McpSetRunController(controller.get());
    }
    void TearDown() override {
        controller->Stop();
        WaitUntil([&] { return !controller->IsBusy(); }, 5000);
        McpBuildToolsShutdown();
        McpSetRunController(nullptr);
        controller.reset();
        tilemaps.reset();
        McpSetExplorer(nullptr);
        commands.reset();
        model.reset();
        for (const TIdeSubsystem& s : IdeSubsystems())
            if ((s.Name == "boards" || s.Name == "scenes" || s.Name == "scenes.editor") && s.Stop) s.Stop();
        UnregisterIdeSubsystem("scenes.editor");
        UnregisterIdeSubsystem("scenes");
        UnregisterIdeSubsystem("boards");
        uSceneCodeGen::DiscardGameSettings();
        ProjectFixture::TearDown();
    }

    QTemporaryDir projects;
    std::unique_ptr<TExplorerTreeModel> model;
    std::unique_ptr<TExplorerCommands> commands;
    std::unique_ptr<TFormTilemapEditor> tilemaps;
    IRunHost host;
    LinkServices services;
    std::unique_ptr<TRunController> controller;
};

// The main file of Meadow: the loop the generated room files show at their
// top, for two rooms, with each room's background set as Play sets it. It
// prints the room it enters and the score and lives when they change. The
// shipped one runs the rooms' own files; asData, the same loop loads each
// room by name out of the rooms table and runs it with the shared runtime.
inline QByteArray MeadowMain(bool asData) {
    const char* const head = asData ? R"KVO(// Meadow with its rooms as data: the game loop of meadow.kvo, each room
// loaded by name out of the rooms table (Scenes/World.gmap).
)KVO"
                                    : R"KVO(// Meadow: the game loop. The rooms are made in the Scene Editor; this file
// runs them as the usage example at the top of Code/Meadow.gen.kvo shows,
// and prints the room it enters and the score and lives when they change.
)KVO";
    const char* const imports = asData ? "import \"SceneRuntime.gen.kvo\"\n"
                                       : "import \"Meadow.gen.kvo\"\nimport \"Cave.gen.kvo\"\n";
    const char* const enter = asData ? R"KVO(    if (name == "Cave") then
        roomName = "Cave"
        Draw.colorBG = 0x1E1E32
    else
        roomName = "Meadow"
        Draw.colorBG = 0x78C8F0
    end
    Draw.cls()
    room = SceneLoad(roomName, nil)
    SceneFollowCamera(room)
)KVO"
                                     : R"KVO(    if (name == "Cave") then
        roomName = "Cave"
        Draw.colorBG = 0x1E1E32
        Draw.cls()
        room = CaveLoad(nil)
        CaveFollowCamera(room)
    else
        roomName = "Meadow"
        Draw.colorBG = 0x78C8F0
        Draw.cls()
        room = MeadowLoad(nil)
        MeadowFollowCamera(room)
    end
)KVO";
    const char* const frame = asData ? R"KVO(    SceneUpdate(room)
    room.scene.update()
    SceneResolve(room)
    SceneDraw(room)
)KVO"
                                     : R"KVO(    if (roomName == "Cave") then
        CaveUpdate(room)
        room.scene.update()
        CaveResolve(room)
        CaveDraw(room)
    else
        MeadowUpdate(room)
        room.scene.update()
        MeadowResolve(room)
        MeadowDraw(room)
    end
)KVO";
    return QByteArray(head) + R"KVO(use Display
use Draw
use Input
use Sound
import "Board.gen.kvo"
import "Screen.kvo"
)KVO" + imports + R"KVO(
const QUIT = 15
Sound.init()
SceneInputMap()
if (platform() == HW_WIN32) then
    Input.map(QUIT, "ESC")
end

var roomName = ""
var room = nil

// Each room clears the screen with its own Background, as on the canvas.
func Enter(name)
)KVO" + enter + R"KVO(    println("room " + roomName)
end

var score = sceneGame.score
var lives = sceneGame.lives
Enter("Meadow")
while (not Input.pressed(QUIT))
)KVO" + frame + R"KVO(    Display.update()
    if (sceneGame.score != score or sceneGame.lives != lives) then
        score = sceneGame.score
        lives = sceneGame.lives
        println("score ", score, " lives ", lives)
    end
    if (room.nextScene != "") then Enter(room.nextScene) end
end
Display.close()
)KVO";
}
