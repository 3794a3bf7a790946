// kivo-scenegen: the scene code generation of a project from the command
// line. kivo-scenegen [--features] PROJECT writes the room files and the
// shared runtime; kivo-scenegen --room SCENE_FILE [--names NAME,NAME...]
// PROJECT prints one room's file and writes nothing. PROJECT is a .kpr file
// or a folder holding one. Exit status: 0 on success, 1 when generation failed, 2
// for a usage error or a project file that cannot be read.
#include "scenes/uSceneCodeGen.h"
#include "scenes/uSceneRoomGen.h"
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
    print(stderr, "       kivo-scenegen --room SCENE_FILE [--names NAME,NAME...] PROJECT");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool features = false, hasNames = false;
    QString project, room;
    QStringList names;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--features") features = true;
        else if (arg == "--room" && i + 1 < argc && room.isEmpty()) room = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--names" && i + 1 < argc && !hasNames) {
            hasNames = true;
            names = QString::fromLocal8Bit(argv[++i]).split(',', Qt::SkipEmptyParts);
        } else if (arg.startsWith("--") || !project.isEmpty()) return usage();
        else project = arg;
    }
    if (project.isEmpty() || (hasNames && room.isEmpty()) || (features && !room.isEmpty())) return usage();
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
    if (!room.isEmpty()) {
        QString text, error;
        const int code = uSceneCodeGen::RoomTextOfFile(room, hasNames ? &names : nullptr, text, error);
        ProjectManager = nullptr;
        if (code != 0) {
            print(stderr, "error: " + error);
            return code;
        }
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        return 0;
    }
    const TSceneGenResult result = uSceneCodeGen::GenerateSceneRuntime();
    for (const QString& line : result.Lines) print(stdout, line);
    if (features)
        for (const QString& f : result.Features) print(stdout, f);
    ProjectManager = nullptr;
    return result.Failed ? 1 : 0;
}
