// The AI link's round trips as an AI client makes them: lines written to the
// real kivo-mcp, which calls this process's pipe server, whose tools run on
// the main thread. get_open_file of examples/hopper/Code/main.kvo (median of 100
// calls); on an X11 display, of a running 320 x 240 game window: screenshot,
// PNG encoding included (median of 20), press_key with a 30 ms hold (median
// of 50) and pause, capture and stop (median of 20); and get_variable of 12
// expressions on a program paused at a breakpoint (median of 20).
#include "ai/uMcpBuildTools.h"
#include "ai/uMcpServer.h"
#include "ai/uMcpDebug.h"
#include "ai/uMcpKeys.h"
#include "ai/uMcpTools.h"
#include "ai/uMcpWindowSystem.h"
#include "ai/widgets/uMcpCapture.h"
#include "ai/widgets/uMcpKeysX11.h"
#include "debugger/uDebugManager.h"
#include "shell/IdeServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectLife.h"
#include "shell/uProjectManager.h"
#include "shell/uRunController.h"

#include "../stopwatch.h"
#include "mcp_bridge_client.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

class LinkServices : public TRunServices {
public:
    void McpOnBuildStarted() override { ::McpOnBuildStarted(); }
    void McpOnBuildMessage(const QString& t, const QString& f, std::int32_t l, std::int32_t c, const QString& m) override {
        ::McpOnBuildMessage(t, f, l, c, m);
    }
    void McpOnBuildFinished(bool s, std::int32_t e, std::int32_t w) override { ::McpOnBuildFinished(s, e, w); }
    QString McpClientLogTag() override { return ::McpClientLogTag(); }
    void McpOnDebugEvent(std::int32_t kind, const QByteArray& payload) override { ::McpOnDebugEvent(kind, payload); }
    bool McpIdeMayTakeFocus() override { return ::McpIdeMayTakeFocus(); }
};

// A code file added to the project and made its main file.
void UseMainFile(TProjectManager& manager, const QString& path, const QByteArray& text) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    TProjectNode* node = manager.AddCodeFile(path, manager.RootNodes.front()->ID);
    manager.MainFileName = QFileInfo(path).fileName();
    manager.MainFileID = node->ID;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home, work;
    if (!home.isValid() || !work.isValid()) return 1;
    const QString pipe = PrivateHome(home.path(), work.path());

    TProjectManager manager;
    ProjectManager = &manager;
    manager.ClearProject();
    const QString hopper = work.path() + "/hopper";
    if (!copyTree(KIVO_EXAMPLES "/hopper", hopper) || !uProjectLife::OpenProject(hopper + "/hopper.kpr", [] { return true; })) {
        std::fprintf(stderr, "cannot open the copy of examples/hopper\n");
        return 1;
    }
    manager.PathCompiler = KIVO_COMPILER_BINARY;
    manager.PathVM = KIVO_VM_BINARY;
    IRunHost host;
    LinkServices services;
    auto session = std::make_shared<TDebugManager>();
    ProvideService<IDebugSessionService>(session);
    TRunController controller(host, &services);
    controller.StopGraceMs = 200;
    McpSetRunController(&controller);
    McpSetEnabled(true);
    if (!McpServerRunning()) return 1;
    Bridge bridge;
    if (!bridge.Start(pipe)) {
        std::fprintf(stderr, "kivo-mcp did not start\n");
        return 1;
    }

    // get_open_file: read from the disk (no code editor in this process).
    McpJson first = bridge.Call("get_open_file", {{"file", "main.kvo"}});
    if (IsErrorReply(first)) {
        std::fprintf(stderr, "get_open_file: %s\n", TextOf(first).c_str());
        return 1;
    }
    std::vector<double> reads;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer clock;
        clock.start();
        McpJson r = bridge.Call("get_open_file", {{"file", "main.kvo"}});
        reads.push_back(clock.nsecsElapsed() / 1e6);
        if (IsErrorReply(r)) return 1;
    }
    std::printf("get_open_file of main.kvo (%d bytes of reply text), 100 calls\n", int(TextOf(first).size()));

    // screenshot: a game that fills its 320 x 240 window with one colour.
    double shot = -1, press = -1, pause = -1;
    if (QGuiApplication::platformName() == "xcb") {
        McpCaptureHook = CaptureProgramWindow;
        McpSetWindowSystem(std::make_shared<TMcpX11Windows>());
        UseMainFile(manager, hopper + "/shot.kvo",
                    "use Display\nuse Draw\nDisplay.open(320, 240);\nwhile (true)\n  Draw.cls(0x3366CC);\n"
                    "  Display.update();\nend\n");
        McpJson run = bridge.Call("run");
        if (TextOf(run).find("The program is running") == std::string::npos) {
            std::fprintf(stderr, "run: %s\n", TextOf(run).c_str());
            return 1;
        }
        // Until the window is mapped and drawn.
        for (int i = 0; i < 200 && IsErrorReply(bridge.Call("screenshot")); ++i) QThread::msleep(50);
        std::vector<double> shots;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer clock;
            clock.start();
            McpJson r = bridge.Call("screenshot");
            shots.push_back(clock.nsecsElapsed() / 1e6);
            if (IsErrorReply(r)) {
                std::fprintf(stderr, "screenshot: %s\n", TextOf(r).c_str());
                return 1;
            }
        }
        shot = median(shots);
        std::printf("screenshot of a 320 x 240 window, 20 calls\n");
        // press_key answers once the key is up again.
        press = TimedCalls(bridge, 50, "press_key", {{"key", "SPACE"}, {"hold_ms", 30}});
        std::printf("press_key SPACE held 30 ms, 50 calls\n");
        // pause captures the frame and stops the process; resume is not timed.
        pause = TimedCalls(bridge, 20, "pause", McpJson::object(), [&] { bridge.Call("resume"); });
        std::printf("pause of a 320 x 240 window, 20 calls\n");
        bridge.Call("stop");
    } else {
        std::printf("screenshot: not measured (no X11 display: run under Xvfb)\n");
    }

    // get_variable: 12 expressions on a program paused at a breakpoint.
    UseMainFile(manager, hopper + "/vars.kvo",
                "var a = 1;\nvar b = 2.5;\nvar c = \"text\";\nvar d = [1, 2, 3];\nvar e = {\"k\": 1};\n"
                "var f = true;\nvar n = 0;\nwhile (true)\n  n = n + 1;\nend\n");
    double vars = -1;
    bridge.Call("set_breakpoint", {{"file", "vars.kvo"}, {"line", 9}});
    McpJson start = bridge.Call("debug_start");
    if (TextOf(start).find("Paused at vars.kvo, line 9") != std::string::npos) {
        const McpJson read = bridge.Call("get_variable", {{"expression", "a, b, c, d, d[0], d[2], e, e[\"k\"], f, n, a, b"}});
        if (getenv("KIVO_BENCH_VERBOSE")) std::fprintf(stderr, "%s\n", TextOf(read).c_str());
        vars = TimedCalls(bridge, 20, "get_variable", {{"expression", "a, b, c, d, d[0], d[2], e, e[\"k\"], f, n, a, b"}});
        std::printf("get_variable of 12 expressions, 20 calls\n");
    } else {
        std::fprintf(stderr, "debug_start: %s\n", TextOf(start).c_str());
    }
    bridge.Call("debug_stop");
    for (int i = 0; i < 200 && (session->DebugActive() || controller.IsBusy()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    bridge.Stop();
    McpShutdown();
    McpSetWindowSystem(nullptr);
    ProvideService<IDebugSessionService>(nullptr);
    McpSetRunController(nullptr);
    McpCaptureHook = nullptr;
    ProjectManager = nullptr;
    std::printf("mcp.get_open_file %.3f ms\n", median(reads));
    if (shot >= 0) std::printf("mcp.screenshot %.3f ms\n", shot);
    if (press >= 0) std::printf("mcp.press_key %.3f ms\n", press);
    if (pause >= 0) std::printf("mcp.pause %.3f ms\n", pause);
    if (vars >= 0) std::printf("mcp.get_variable12 %.3f ms\n", vars);
    return 0;
}
