// Times the IDE's compile of the example project against the same compile
// started from a shell, and the IDE's Run of the compiled example up to the
// program's first line in the log. Median of several rounds each.
#include "assets/uAssetsSubsystem.h"
#include "music/uMusicSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uRunController.h"

#include "../stopwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int kRounds = 7;

// Tests done before the time limit, so a condition that already holds succeeds at once. The short
// sleep between polls can add about 0.2 ms to a measured time.
bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The resource build runs before every compile, as in KivoIDE.
    RegisterAssetsSubsystem();
    RegisterMusicSubsystem();
    QTemporaryDir home, project;
    if (!home.isValid() || !project.isValid()) return 1;
    // Set before the manager and controller exist, so they and the processes they start see the
    // temporary folders and not the user's.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("HOME", home.path().toUtf8());

    bool sawFirstLine = false;
    uOutputWin::SetLogSink([&](const QString& text, TColor) {
        // The match is exact, including the two leading spaces; a change to the example's greeting
        // or to the log's indent makes the run step time out.
        if (text == "  Hello, Kivo!") sawFirstLine = true;
    });
    TProjectManager manager;
    ProjectManager = &manager;
    manager.ClearProject();
    manager.ProjectFolder = project.path();
    manager.ProjectName = "Bench";
    // Must come before the copy below, since QFile::copy does not create the missing Code folder.
    manager.EnsureRequiredFolders();
    manager.PathCompiler = KIVO_COMPILER_BINARY;
    manager.PathVM = KIVO_VM_BINARY;
    const QString source = project.filePath("Code/main.kvo");
    QFile::copy(KIVO_EXAMPLES "/hello/main.kvo", source);
    TProjectNode* node = manager.AddCodeFile(source, manager.FindFolderByName("Code")->ID);
    manager.MainFileName = "Code\\main.kvo";
    manager.MainFileID = node->ID;

    IRunHost host;
    TRunController controller(host);
    std::vector<double> shell, ide, run;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess compiler;
        compiler.start(KIVO_COMPILER_BINARY, {"-i", source, "-o", project.filePath("shell.kxr"), "-r", project.path()});
        // Each step has its own exit code, 2 to 5, which tells a caller where the round failed.
        if (!compiler.waitForFinished(30000) || compiler.exitCode() != 0) return 2;
        shell.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        controller.CompileProject();
        if (!waitUntil([&] { return !controller.IsBusy(); })) return 3;
        ide.push_back(t.nsecsElapsed() / 1e6);

        // Cleared before Run, or the line seen in the previous round would end the wait
        // immediately.
        sawFirstLine = false;
        t.restart();
        controller.Run();
        if (!waitUntil([&] { return sawFirstLine; })) return 4;
        run.push_back(t.nsecsElapsed() / 1e6);
        // The program's remaining run time is not measured, but it must end before the next round
        // compiles again.
        if (!waitUntil([&] { return !controller.IsBusy(); })) return 5;
    }
    ProjectManager = nullptr;
    // The sink holds a reference to sawFirstLine, a local of main, so it is removed before that
    // variable goes away.
    uOutputWin::SetLogSink(nullptr);
    std::printf("ide.compile_shell %.2f ms\n", median(shell));
    std::printf("ide.compile %.2f ms\n", median(ide));
    std::printf("ide.run_first_line %.2f ms\n", median(run));
    // A ratio of two medians, not a median of per-round ratios: 30 ms in the IDE against 24 ms
    // from the shell prints 1.250.
    std::printf("ide.compile/shell %.3f ratio\n", median(ide) / median(shell));
    return 0;
}
