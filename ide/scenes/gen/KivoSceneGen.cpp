// kivo-scenegen: the scene code generation of a project from the command
// line. kivo-scenegen [--features] PROJECT, where PROJECT is a .kpr file or a
// folder holding one. Exit status: 0 on success, 1 when generation failed, 2
// for a usage error or a project file that cannot be read.
#include "scenes/uSceneCodeGen.h"
#include "SceneToolProject.h"

#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
void print(FILE* to, const QString& line) { ToolPrint(to, line); }

int usage() {
    print(stderr, "usage: kivo-scenegen [--features] PROJECT");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool features = false;
    QString project;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--features") features = true;
        else if (arg.startsWith("--") || !project.isEmpty()) return usage();
        else project = arg;
    }
    if (project.isEmpty()) return usage();
    QFileInfo info(project);
    if (info.isDir()) {
        const QStringList found = QDir(project).entryList({"*.kpr"}, QDir::Files, QDir::Name);
        if (found.isEmpty()) {
            print(stderr, "error: no project file (.kpr) in " + project);
            return 2;
        }
        info = QFileInfo(QDir(project).filePath(found.first()));
    }
    if (!info.isFile()) {
        print(stderr, "error: no such project file: " + project);
        return 2;
    }
    // The library's log lines go to standard error.
    uOutputWin::SetLogSink([](const QString& text, TColor) { print(stderr, text); });
    TProjectManager manager;
    if (!OpenToolProject(manager, info)) return 2;
    const TSceneGenResult result = uSceneCodeGen::GenerateSceneRuntime();
    for (const QString& line : result.Lines) print(stdout, line);
    if (features)
        for (const QString& f : result.Features) print(stdout, f);
    ProjectManager = nullptr;
    return result.Failed ? 1 : 0;
}
