// A compiled program in a folder of its own, a debug session over the real
// KivoVM with its events and log recorded, and waiting on the event loop.
#pragma once

#include "../IdeTestSupport.h"
#include "debugger/uDebugManager.h"
#include "shell/IdeServices.h"
#include "shell/uCodeEditorService.h"
#include "shell/uIdeSubsystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

inline bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for a while (to see that nothing more comes).
inline void Settle(int ms) {
    WaitUntil([] { return false; }, ms);
}

struct TRecordedEvent {
    std::int32_t Kind;
    QByteArray Body;
};

// The stop lines the session showed, as the code editor would.
class TRecordingEditor : public ICodeEditorService {
public:
    void ShowDebugLine(TProjectNode* node, std::int32_t line) override { shown.push_back({node, line}); }
    void ClearDebugLines() override { ++cleared; }
    std::vector<std::pair<TProjectNode*, std::int32_t>> shown;
    int cleared = 0;
};

class DebugFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        uOutputWin::SetLogSink([this](const QString& text, TColor) { log << text; });
        editor = std::make_shared<TRecordingEditor>();
        ProvideService<ICodeEditorService>(editor);
        session = std::make_unique<TDebugManager>();
        session->SetEventHandler([this](std::int32_t kind, const QByteArray& body) { events.push_back({kind, body}); });
    }
    void TearDown() override {
        session.reset();
        ProvideService<ICodeEditorService>(nullptr);
        uOutputWin::SetLogSink(nullptr);
    }

    QString path(const QString& relative) const { return folder.path() + "/" + relative; }
    void write(const QString& relative, const QByteArray& text) const {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Compiles main.kvo of the folder into main.kxr; the compiler's output on failure.
    QString compile() const {
        QProcess p;
        p.setWorkingDirectory(folder.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(KIVO_COMPILER_BINARY, {"-i", "main.kvo", "-o", "main.kxr"});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) return "compile failed: " + QString(p.readAll());
        return {};
    }
    QString program() const { return path("main.kxr"); }
    // A stand-in for KivoVM: a shell script of the given body.
    QString script(const QString& name, const QByteArray& body) const {
        write(name, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path(name);
    }

    int count(std::int32_t kind) const {
        int n = 0;
        for (const auto& e : events) n += e.Kind == kind;
        return n;
    }
    bool waitFor(std::int32_t kind, int ms = 20000) {
        const int before = count(kind);
        return WaitUntil([&] { return count(kind) > before; }, ms);
    }
    // Waits for the next pause and gives its line (0: none came).
    std::int32_t nextStop(int ms = 20000) {
        const std::size_t before = events.size();
        const bool stopped = WaitUntil([&] {
            for (std::size_t i = before; i < events.size(); ++i) {
                if (events[i].Kind == 1 || events[i].Kind == 2 || events[i].Kind == 4) return true;
            }
            return false;
        }, ms);
        if (!stopped) return 0;
        for (std::size_t i = before; i < events.size(); ++i) {
            if (events[i].Kind == 4) return -1;
            if (events[i].Kind == 1 || events[i].Kind == 2) return session->CurrentLine();
        }
        return 0;
    }
    bool logHas(const QString& part) const {
        for (const QString& line : log) {
            if (line.contains(part)) return true;
        }
        return false;
    }
    QString joinedLog() const { return log.join('\n'); }

    QTemporaryDir folder;
    QStringList log;
    std::vector<TRecordedEvent> events;
    std::shared_ptr<TRecordingEditor> editor;
    std::unique_ptr<TDebugManager> session;
};
