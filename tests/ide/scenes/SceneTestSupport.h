// Compiling and running generated code with the real KivoCompiler and KivoVM,
// headless, in a private folder; and a small test catalogue.
#pragma once

#include "scenes/catalogue/uSceneComponents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// What the program itself printed (the VM's banner lines cut off), or the
// compiler's or VM's complaint prefixed with "COMPILE:" / "RUN:".
inline QByteArray RunKivoProgram(const QString& folder, const QString& main = "main.kvo") {
    QProcess compiler;
    compiler.setWorkingDirectory(folder);
    compiler.start(KIVO_COMPILER_BINARY, {"-i", QDir(folder).filePath(main), "-o", QDir(folder).filePath("main.kxr")});
    compiler.waitForFinished(60000);
    if (compiler.exitCode() != 0) return "COMPILE:" + compiler.readAllStandardOutput() + compiler.readAllStandardError();
    QProcess vm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_VIDEODRIVER", "dummy");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("KIVO_SIM_MEMORY", "/" + QFileInfo(folder).fileName());
    env.insert("KIVO_FRAME_STEP_MS", "40");
    vm.setProcessEnvironment(env);
    vm.setWorkingDirectory(folder);
    vm.start(KIVO_VM_BINARY, {QDir(folder).filePath("main.kxr")});
    vm.waitForFinished(60000);
    const QByteArray out = vm.readAllStandardOutput();
    const QByteArray loaded = "Checksum verified successfully\n";
    const QByteArray end = "\n|    KIVO VM execution ended.    |\n";
    const qsizetype start = out.indexOf(loaded);
    if (start < 0) return "RUN:" + out + vm.readAllStandardError();
    QByteArray text = out.mid(start + loaded.size());
    const qsizetype stop = text.lastIndexOf(end);
    if (stop >= 0 && stop + end.size() == text.size()) text.truncate(stop);
    if (vm.exitCode() != 0) text += "RUN:" + vm.readAllStandardError();
    return text;
}

// KivoVM without a window or sound, its simulated memory named for the
// test, and a fixed frame step.
inline QProcessEnvironment HeadlessVm(const QString& memory, const QString& frameStepMs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_VIDEODRIVER", "dummy");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("KIVO_SIM_MEMORY", "/" + memory);
    env.insert("KIVO_FRAME_STEP_MS", frameStepMs);
    return env;
}

// kivo-scenegen's exit code, and what it printed on both streams.
inline int RunSceneGen(const QStringList& args, QByteArray& out) {
    QProcess p;
    p.start(KIVO_SCENEGEN_BINARY, args);
    p.waitForFinished(60000);
    out = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitCode();
}

inline void WriteTextFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray ReadTextFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A catalogue of two behaviours (one with a field appended later), the damage
// action and three runtime pieces that name each other.
inline uSceneComponents::TCatalogue TestCatalogue() {
    uSceneComponents::TCatalogue c;
    TSceneComponentDef linear;
    linear.Id = "linear";
    linear.Caption = "Move in a line";
    linear.StructName = "SceneBehLinear";
    linear.Code = "struct SceneBehLinear\n    var spr = nil\nend\nfunc SceneBehLinear_Step(b, room)\n    SceneTick(room)\nend\n";
    linear.InitCode = "$spr.vx = $speed";
    linear.Fields = {SceneField("speed", "Speed", sfkNumber, sfeNumber, "40"),
                     SceneField("dir", "Direction", sfkChoice, sfeChoiceIndex, "forward", 0, 0, "forward|backward"),
                     SceneField("enabled", "On", sfkBoolean, sfeBoolean, "true")};
    linear.Fields.back().OmitIfDefault = true;
    TSceneComponentDef health;
    health.Id = "health";
    health.Caption = "Health";
    health.StructName = "SceneBehHealth";
    health.Code = "struct SceneBehHealth\n    var hp = 3\nend\nfunc SceneBehHealth_Step(b, room)\n    SceneGameClamp()\nend\n";
    c.behaviours = {linear, health};
    c.actions = {{"damage", "Damage", "", {SceneField("amount", "How much", sfkInteger, sfeNumber, "1")}}, {"anim", "Animation", "", {}}};
    c.events = {{"key", "Key", "", {SceneField("control", "Control", sfkControl, sfeControlIndex, "")}}};
    c.runtimeSource = "// One frame of the room.\nfunc SceneTick(room)\n    room.elapsed = room.elapsed + 1\nend\n\n"
                      "func SceneTag(room, s, tag)\n    SceneTick(room)\nend\n\n"
                      "struct SceneEntity\n    var name = \"\"\nend\n";
    c.stateMachinePiece = "// --- State machines ---\nfunc SceneMachineStep(room)\nend\n";
    c.behaviourLookupPiece = "func SceneBehOf(list, s)\n    return nil\nend\n";
    c.animationPiece = "func SceneAnimPlay(room, s)\nend\n";
    return c;
}

// Installs the test catalogue (or another) for one test.
class TestCatalogueScope {
public:
    explicit TestCatalogueScope(uSceneComponents::TCatalogue catalogue = TestCatalogue()) {
        uSceneComponents::SetCatalogueForTests(std::move(catalogue));
    }
    ~TestCatalogueScope() { uSceneComponents::SetCatalogueForTests(std::nullopt); }
    TestCatalogueScope(const TestCatalogueScope&) = delete;
    TestCatalogueScope& operator=(const TestCatalogueScope&) = delete;
};
