#include "shell/IdeServices.h"

#include "shell/uIDETheme.h"

#include <QCoreApplication>

#include <cstdio>

namespace uOutputWin {
namespace {
TLogSink& sink() {
    static TLogSink current;
    return current;
}
ILogWindow* window = nullptr;
int callCount = 0;
std::function<void()>& pumpHook() {
    static std::function<void()> hook;
    return hook;
}
void pump() {
    if (pumpHook()) {
        pumpHook()();
    } else if (QCoreApplication::instance()) {
        QCoreApplication::processEvents();
    }
}
void toSink(const QString& text, TColor colour) {
    if (sink()) {
        sink()(text, colour);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}
bool append(const QString& text, TColor colour, bool newLine) {
    if (!window) {
        toSink(text, colour);
        return false;
    }
    window->AppendLog(text, uIDETheme::MapLegacyColor(colour), colour, newLine);
    ++callCount;
    return true;
}
}  // namespace

void SetLogWindow(ILogWindow* w) { window = w; }
ILogWindow* LogWindow() { return window; }

void Log(const QString& text, TColor colour, bool newLine) {
    if (!append(text, colour, newLine)) return;
    if (callCount >= 20) {
        // Reset first: the pump may log in turn.
        callCount = 0;
        pump();
    }
}

void LogNoPump(const QString& text, TColor colour, bool newLine) { append(text, colour, newLine); }

void LogLines(const QStringList& lines, TColor colour) {
    if (lines.isEmpty()) return;
    if (!window) {
        for (const QString& line : lines) toSink(line, colour);
        return;
    }
    window->AppendLogLines(lines, uIDETheme::MapLegacyColor(colour), colour);
    pump();
}

void ProcessMessages() {
    if (!window) return;
    callCount = 0;
    pump();
}

int LogCallCount() { return callCount; }
void SetPumpHook(std::function<void()> hook) { pumpHook() = std::move(hook); }
void SetLogSink(TLogSink s) { sink() = std::move(s); }
}  // namespace uOutputWin

namespace uDialogs {
namespace {
TMessageHandler& handler() {
    static TMessageHandler current;
    return current;
}
}  // namespace

void ShowMessage(const QString& caption, const QString& text, TMsgDlgType type) {
    if (handler()) {
        handler()(caption, text, type);
        return;
    }
    uOutputWin::Log(caption + ": " + text, type == TMsgDlgType::mtError ? clLogError : clLogInfo);
}

void SetMessageHandler(TMessageHandler h) { handler() = std::move(h); }
}  // namespace uDialogs
