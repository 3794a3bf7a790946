// What the AI link's benchmarks share: the real kivo-mcp driven over its
// standard input and output as a client drives it, while this process's pipe
// server answers from its event loop; a copy of an example; timed calls.
#pragma once

#include "ai/uMcpServer.h"
#include "ai/uMcpTools.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <functional>
#include <vector>

inline bool copyTree(const QString& from, const QString& to) {
    QDir source(from);
    if (!QDir().mkpath(to)) return false;
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target)) return false;
    }
    return true;
}

// The bridge over its standard input and output, as a client drives it.
class Bridge {
public:
    bool Start(const QString& pipe) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KIVO_MCP_PIPE", pipe);
        process.setProcessEnvironment(env);
        process.start(KIVO_MCP_BINARY, {});
        if (!process.waitForStarted()) return false;
        McpJson init = Send({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"},
                             {"params", {{"protocolVersion", "2025-03-26"}, {"capabilities", McpJson::object()},
                                         {"clientInfo", {{"name", "mcp-bench"}, {"version", "1"}}}}}});
        process.write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
        return init.contains("result");
    }
    void Stop() {
        process.closeWriteChannel();
        process.waitForFinished(5000);
    }
    McpJson Send(const McpJson& message) {
        process.write(QByteArray::fromStdString(McpDump(message)) + "\n");
        QElapsedTimer clock;
        clock.start();
        // The server answers from this thread's event loop: wait in it.
        while (!process.canReadLine() && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (!process.canReadLine()) return nullptr;
        return McpJson::parse(process.readLine().toStdString(), nullptr, false);
    }
    McpJson Call(const char* tool, McpJson args = McpJson::object()) {
        return Send({{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "tools/call"},
                     {"params", {{"name", tool}, {"arguments", std::move(args)}}}});
    }

private:
    QProcess process;
    int id = 0;
};

inline std::string TextOf(const McpJson& reply) {
    if (!reply.is_object() || !reply.contains("result")) return "(no result)";
    return reply["result"]["content"][0].value("text", "");
}

inline bool IsErrorReply(const McpJson& reply) {
    return !reply.is_object() || !reply.contains("result") || reply["result"].value("isError", false);
}

// The median time of n calls of a tool; negative when one fails.
inline double TimedCalls(Bridge& bridge, int n, const char* tool, const McpJson& args, const std::function<void()>& after = {}) {
    std::vector<double> times;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer clock;
        clock.start();
        McpJson r = bridge.Call(tool, args);
        times.push_back(clock.nsecsElapsed() / 1e6);
        if (IsErrorReply(r)) {
            std::fprintf(stderr, "%s: %s\n", tool, TextOf(r).c_str());
            return -1;
        }
        if (after) after();
    }
    return median(times);
}


// A private home for the benchmark's IDE side, a quiet log, and the pipe
// path that kivo-mcp and the server share.
inline QString PrivateHome(const QString& home, const QString& work) {
    qputenv("XDG_DATA_HOME", home.toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.toUtf8());
    qputenv("HOME", home.toUtf8());
    const QString pipe = work + "/ide.sock";
    qputenv("KIVO_MCP_PIPE", pipe.toUtf8());
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    return pipe;
}

// One "NAME VALUE ms" line, printed at once; FAILED when the figure is negative.
inline void PrintFigure(const char* name, double ms) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (ms < 0)
        std::printf("%s FAILED\n", name);
    else
        std::printf("%s %.2f ms\n", name, ms);
}

// An empty project "game" in the folder, with the folders a project has, open in the manager.
inline void EmptyProject(TProjectManager& manager, const QString& folder) {
    ProjectManager = &manager;
    manager.ClearProject();
    manager.ProjectFolder = folder + "/game";
    manager.ProjectName = "game";
    QDir().mkpath(manager.ProjectFolder);
    manager.EnsureRequiredFolders();
}

// The pipe server on and kivo-mcp started against it; false, with the reason
// printed, when either did not start.
inline bool StartBridge(Bridge& bridge, const QString& pipe) {
    McpSetEnabled(true);
    if (!McpServerRunning()) {
        std::fprintf(stderr, "the pipe server did not start\n");
        return false;
    }
    if (!bridge.Start(pipe)) {
        std::fprintf(stderr, "kivo-mcp did not start\n");
        return false;
    }
    return true;
}
