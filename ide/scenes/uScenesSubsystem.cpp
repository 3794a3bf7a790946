#include "scenes/uScenesSubsystem.h"

#include "scenes/buildstep/uSceneBuildService.h"
#include "scenes/buildstep/uSceneBuildStep.h"
#include "scenes/buildstep/uSceneMainNote.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneModelProvider.h"
#include "shell/IdeServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uSceneModelService.h"

void RegisterScenesSubsystem() {
    TIdeSubsystem s;
    s.Name = "scenes";
    s.Start = [] { InstallSceneModelProvider(); };
    s.Stop = [] { ProvideService<ISceneModelService>(nullptr); };
    // The scene step of the resource build.
    s.Start = [start = s.Start] { start(); InstallSceneBuild(); };
    s.Stop = [stop = s.Stop] { RemoveSceneBuild(); stop(); };
    // After the resources: a main file that loads none of the rooms is named,
    // with the example to copy, since Run runs that file and shows no room.
    TBuildStep note;
    note.Id = "scenes.mainnote";
    note.Order = 160;
    note.Run = [](const TBuildContext& context, std::function<void(bool, const QString&)> done) {
        if (!context.ForPreview && context.Source.isEmpty() && context.Project) {
            QStringList rooms;
            for (const QString& file : uSceneCodeGen::LastBuildWrittenFiles())
                if (file.startsWith("Code/") && file.endsWith(".gen.kvo") && !file.endsWith("/SceneRuntime.gen.kvo"))
                    rooms << file;
            const QString line = uSceneMainNote::MainLoadsNoRoomNote(context.Project->ProjectFolder,
                                                                     context.Project->MainFileName, rooms);
            if (!line.isEmpty()) uOutputWin::Log("[SCENES] " + line, uSceneCodeGen::clSceneWarning);
        }
        done(true, {});
    };
    s.BuildSteps.push_back(std::move(note));
    RegisterIdeSubsystem(std::move(s));
}
