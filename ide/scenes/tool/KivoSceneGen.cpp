// kivo-scenegen: the scene build of a project from the command line.
//   kivo-scenegen [--features] PROJECT        the build's scene step
//   kivo-scenegen --room SCENE_FILE [--names NAME,NAME...] PROJECT
//                                             one room's file on standard output
//   kivo-scenegen --play ROOM PROJECT         what Play writes for one room before its
//                                             compile (the harness; in data mode also
//                                             the room's source and the runtime)
//   kivo-scenegen --clean-play PROJECT        what Play left behind, deleted
// PROJECT is a .kpr file or a folder holding one. Exit status: 0 on success,
// 1 when generation failed, 2 for a usage error, a project file that cannot
// be read or (--play) no such room.
#include "scenes/buildstep/uSceneBuildStep.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/buildstep/uScenePlay.h"
#include "scenes/codegen/uSceneRoomGen.h"
#include "SceneToolProject.h"
#include "uSceneGenerationSetup.h"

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
    print(stderr, "       kivo-scenegen --play ROOM PROJECT");
    print(stderr, "       kivo-scenegen --clean-play PROJECT");
    return 2;
}

int build(bool features) {
    // The step's log lines are the tool's output, in order.
    uOutputWin::SetLogSink([](const QString& text, TColor) { print(stdout, text); });
    std::int32_t rooms = 0;
    QString error;
    const bool ok = uSceneCodeGen::BuildScenes(rooms, error);
    uOutputWin::SetLogSink([](const QString& text, TColor) { print(stderr, text); });
    if (ok && rooms == 0) print(stdout, "    - No scenes to generate.");
    else if (ok) print(stdout, QString("    - %1 scene(s) generated").arg(rooms));
    for (const QString& file : uSceneCodeGen::LastBuildWrittenFiles()) print(stdout, "wrote " + file);
    if (features)
        for (const QString& f : uSceneCodeGen::LastRuntimeNames()) print(stdout, f);
    if (!ok) print(stdout, "error: " + error);
    return ok ? 0 : 1;
}

int play(const QString& room) {
    for (const TProjectNode* node : uSceneCodeGen::ProjectSceneNodes()) {
        if (uSceneCodeGen::NodeBaseName(node).compare(room, Qt::CaseInsensitive) != 0) continue;
        TSceneDocument scene;
        QString reason, path, message;
        if (!uSceneCodeGen::ReadSceneNode(node, scene, reason)) {
            print(stderr, "error: Could not read " + node->FileName + ": " + reason);
            return 1;
        }
        // What Play writes before its compile, in data mode the room's own
        // source and the runtime that runs it as program text included.
        if (!uSceneCodeGen::WritePlayFiles(scene, path, message) ||
            !uSceneCodeGen::PreparePlayRuntime(scene, message)) {
            print(stderr, "error: " + message);
            return 1;
        }
        QStringList written;
        for (const QString& file : uSceneCodeGen::LastBuildWrittenFiles())
            if (!written.contains(file)) written << file;
        for (const QString& file : written) print(stdout, "wrote " + file);
        return 0;
    }
    print(stderr, "error: no room named " + room + " in the project");
    return 2;
}

int cleanPlay() {
    const QString folder = ProjectManager->ProjectFolder;
    QStringList before;
    for (const QString& sub : {QString("Code"), QString("Build/Flash")}) {
        QDir dir(QDir(folder).filePath(sub));
        for (const QString& f : dir.entryList(QDir::Files | QDir::System)) before << sub + "/" + f;
    }
    uSceneCodeGen::DeletePlayFiles();
    for (const QString& f : before)
        if (!QFileInfo::exists(QDir(folder).filePath(f)) && !QFileInfo(QDir(folder).filePath(f)).isSymLink())
            print(stdout, "deleted " + f);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The same set-up as KivoIDE's: the same project, the same files and problems.
    SetUpSceneGeneration();
    bool features = false, hasNames = false, cleanPlayMode = false;
    QString project, room, playRoom;
    QStringList names;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--features") features = true;
        else if (arg == "--clean-play") cleanPlayMode = true;
        else if (arg == "--room" && i + 1 < argc && room.isEmpty()) room = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--play" && i + 1 < argc && playRoom.isEmpty()) playRoom = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--names" && i + 1 < argc && !hasNames) {
            hasNames = true;
            names = QString::fromLocal8Bit(argv[++i]).split(',', Qt::SkipEmptyParts);
        } else if (arg.startsWith("--") || !project.isEmpty()) return usage();
        else project = arg;
    }
    const int modes = (features ? 1 : 0) + (room.isEmpty() ? 0 : 1) + (playRoom.isEmpty() ? 0 : 1) + (cleanPlayMode ? 1 : 0);
    if (project.isEmpty() || (hasNames && room.isEmpty()) || modes > 1) return usage();
    QFileInfo info(project);
    if (info.isDir()) {
        const QStringList found = QDir(project).entryList({"*.kpr"}, QDir::Files, QDir::Name);
        if (found.isEmpty()) {
            print(stderr, "error: no project file (.kpr) in " + project);
            return 2;
        }
        info = QFileInfo(QDir(project).filePath(found.first()));
    }
    if (!info.exists() || info.isDir()) {
        print(stderr, "error: no such project file: " + project);
        return 2;
    }
    // The library's log lines go to standard error outside the build.
    uOutputWin::SetLogSink([](const QString& text, TColor) { print(stderr, text); });
    TProjectManager manager;
    if (!OpenToolProject(manager, info)) return 2;
    int code = 0;
    if (!room.isEmpty()) {
        QString text, error;
        code = uSceneCodeGen::RoomTextOfFile(room, hasNames ? &names : nullptr, text, error);
        if (code != 0) print(stderr, "error: " + error);
        else {
            const QByteArray bytes = text.toUtf8();
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        }
    } else if (!playRoom.isEmpty()) {
        code = play(playRoom);
    } else if (cleanPlayMode) {
        code = cleanPlay();
    } else {
        code = build(features);
    }
    ProjectManager = nullptr;
    return code;
}
