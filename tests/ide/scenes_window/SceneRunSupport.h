// The Scene Editor window with the real KivoCompiler and KivoVM: a source
// compiled as the IDE's compile pipe does, and a program run headless to
// its first frame gate.
#pragma once

#include "SceneWindowSupport.h"

#include "shell/uCompilerComm.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

class SceneRunFixture : public SceneWindowFixture {
protected:
    QString harness() const { return compiled.isEmpty() ? QString() : compiled.last().mid(5); }
    // The first error of compiling a source, as the IDE's compile pipe gives it.
    bool compileFirstError(const QString& source, int& line, QString& file, QString& message) {
        bool done = false, ok = false;
        QDir().mkpath(path("Build"));
        auto* comm = new TCompilerComm(KIVO_COMPILER_BINARY, source, path("Build/out.kxr"), folder.path());
        comm->OnMessage = [&](const QString& type, const QString& f, std::int32_t l, std::int32_t, const QString& t) {
            if (type == "error" && message.isEmpty()) {
                file = f;
                line = l;
                message = t;
            }
        };
        comm->OnComplete = [&](bool success, std::int32_t, std::int32_t, std::int64_t, const QString&, const QString&) {
            ok = success;
            done = true;
        };
        comm->Start();
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done && !ok;
    }
    // Runs the compiled harness headless to its first frame gate: its output.
    QByteArray runToFirstFrame(const QString& program) {
        QProcess vm;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SDL_VIDEODRIVER", "dummy");
        env.insert("SDL_AUDIODRIVER", "dummy");
        env.insert("KIVO_FRAME_STEP_MS", "20");
        env.insert("KIVO_FRAME_GATE", "1");
        env.insert("KIVO_SIM_MEMORY", "/" + QFileInfo(folder.path()).fileName());
        vm.setProcessEnvironment(env);
        vm.setWorkingDirectory(path("Code"));
        vm.start(KIVO_VM_BINARY, {program});
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("frame 1") && t.elapsed() < 30000 && vm.state() != QProcess::NotRunning) {
            vm.waitForReadyRead(200);
            out += vm.readAllStandardOutput();
        }
        vm.kill();
        vm.waitForFinished(5000);
        return out + vm.readAllStandardOutput() + vm.readAllStandardError();
    }
};
