// kivo-scenecheck: the validator of one room from the command line.
//   kivo-scenecheck [--project FILE.kpr] [--other-rooms NAME,NAME,...] FILE.scn
// prints one problem a line, in list order: error|warning TAB Where TAB
// ElementId TAB LayerIndex TAB Text. --code-calls and --called-functions
// print those collections instead, one name a line. Without --project the
// game settings are the defaults. Exit status 0; 2 for a usage error or a
// file that does not load.
#include "scenes/check/uSceneCheck.h"
#include "SceneToolProject.h"
#include "uSceneGenerationSetup.h"

#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace {
void print(FILE* to, const QString& line) { ToolPrint(to, line); }

int usage() {
    print(stderr, "usage: kivo-scenecheck [--project FILE.kpr] [--other-rooms NAME,NAME,...] "
                  "[--code-calls|--called-functions] FILE.scn");
    return 2;
}

// The text of a problem's line: its own line breaks would split it.
QString oneLine(QString text) { return text.replace('\r', ' ').replace('\n', ' ').replace('\t', ' '); }
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The same set-up as KivoIDE's: the same project, the same files and problems.
    SetUpSceneGeneration();
    QString project, scene, mode;
    std::optional<QStringList> otherRooms;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if ((arg == "--project" || arg == "--other-rooms") && i + 1 < argc) {
            const QString value = QString::fromLocal8Bit(argv[++i]);
            if (arg == "--project") project = value;
            else otherRooms = value.split(',', Qt::SkipEmptyParts);
        } else if (arg == "--code-calls" || arg == "--called-functions") {
            mode = arg;
        } else if (arg.startsWith("--") || !scene.isEmpty()) {
            return usage();
        } else {
            scene = arg;
        }
    }
    if (scene.isEmpty()) return usage();
    uOutputWin::SetLogSink([](const QString& text, TColor) { print(stderr, text); });
    TProjectManager manager;
    if (!project.isEmpty()) {
        const QFileInfo info(project);
        if (!info.exists() || info.isDir()) {
            print(stderr, "error: no such project file: " + project);
            return 2;
        }
        if (!OpenToolProject(manager, info)) return 2;
    }
    TSceneDocument doc;
    try {
        doc.LoadFromFile(scene);
    } catch (const EIdeError& e) {
        print(stderr, "error: " + e.Message);
        ProjectManager = nullptr;
        return 2;
    }
    if (ProjectManager) {
        doc.RelativePath = QDir(manager.ProjectFolder).relativeFilePath(QFileInfo(scene).absoluteFilePath()).replace('/', '\\');
        if (!otherRooms) {
            otherRooms.emplace();
            uSceneCheck::ListOtherRooms(&doc, *otherRooms);
        }
    }
    if (mode.isEmpty()) {
        TSceneProblems problems;
        uSceneCheck::ValidateScene(&doc, otherRooms ? &*otherRooms : nullptr, &problems);
        for (const auto& p : problems)
            print(stdout, QString("%1\t%2\t%3\t%4\t%5")
                              .arg(p->Kind == splError ? "error" : "warning")
                              .arg(p->Where)
                              .arg(p->ElementId)
                              .arg(p->LayerIndex)
                              .arg(oneLine(p->Text)));
    } else {
        QStringList names;
        if (mode == "--code-calls") uSceneCheck::CollectCodeCalls(&doc, &names);
        else uSceneCheck::CollectCalledFunctions(&doc, &names);
        for (const QString& n : names) print(stdout, n);
    }
    ProjectManager = nullptr;
    return 0;
}
