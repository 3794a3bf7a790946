// What the Scene Editor's benchmarks share: the result line, a file written
// with its folders, the median of rounds, and the start of every run: a
// project in a temporary folder with a home of its own, the IDE's log and
// message boxes silenced, its rooms and the Scene Editor started on it.
#pragma once

#include "scenes/model/uSceneTypes.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorSubsystem.h"
#include "shell/IdeServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

inline void SceneBenchPrint(const char* name, double ms) {
    std::printf("%s %.3f ms\n", name, ms);
    std::fflush(stdout);
}

inline void SceneBenchWrite(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

inline double SceneBenchMedian(const std::function<void()>& job, int rounds) {
    std::vector<double> v;
    for (int i = 0; i < rounds; ++i) v.push_back(timed_ms(job));
    return median(v);
}

// The project the run works on, the current one while it lives.
struct TSceneBenchProject {
    QTemporaryDir Dir, User;
    TProjectManager Manager;

    TSceneBenchProject() {
        qputenv("XDG_DATA_HOME", User.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", User.path().toUtf8());
        uOutputWin::SetLogSink([](const QString&, TColor) {});
        uDialogs::SetMessageHandler([](const QString&, const QString&, TMsgDlgType) {});
        ProjectManager = &Manager;
        Manager.ProjectFolder = Dir.path();
        Manager.ProjectName = "Bench";
        Manager.EnsureRequiredFolders();
    }
    // The subsystems stop before the project goes.
    ~TSceneBenchProject() {
        if (started)
            for (const TIdeSubsystem& s : IdeSubsystems())
                if (s.Stop) s.Stop();
        ProjectManager = nullptr;
    }

    // The room saved as Scenes/<its name>.scn and added to the project.
    TProjectNode* AddRoom(TSceneDocument& room) {
        const QString path = Dir.filePath("Scenes/" + room.name + ".scn");
        QDir().mkpath(QFileInfo(path).path());
        room.SaveToFile(path);
        return Manager.AddSceneFile(path, Manager.FindFolderByName("Scenes")->ID);
    }

    // The IDE's subsystems started, the Scene Editor among them.
    TFormSceneEditor* StartEditor() {
        RegisterSceneEditorSubsystem();
        for (const TIdeSubsystem& s : IdeSubsystems())
            if (s.Start) s.Start();
        started = true;
        return EnsureSceneEditor();
    }
    TSceneBenchProject(const TSceneBenchProject&) = delete;
    TSceneBenchProject& operator=(const TSceneBenchProject&) = delete;

private:
    bool started = false;
};
