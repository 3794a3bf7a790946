// What the Scene Editor's benchmarks share: the result line, a file written
// with its folders, the median of rounds, and the start of every run: a
// project in a temporary folder with a home of its own, the IDE's log and
// message boxes silenced.
#pragma once

#include "shell/IdeServices.h"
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
    ~TSceneBenchProject() { ProjectManager = nullptr; }
    TSceneBenchProject(const TSceneBenchProject&) = delete;
    TSceneBenchProject& operator=(const TSceneBenchProject&) = delete;
};
