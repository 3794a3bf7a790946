/*
 * Routes log lines and messages to whichever outlet is installed. A log call goes to the window,
 * else to the sink, else to standard error; a message box request goes to the box handler, else to
 * the message handler, else to the log. Calls from a thread other than the application's are
 * queued to its event loop and repeated there. The setters make no such hop: they store at once on
 * the calling thread.
 */
#include "shell/IdeServices.h"

#include "shell/uIDETheme.h"
#include "shell/uOutputLog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>

namespace uOutputWin {
namespace {
TLogSink& sink() {
    // Built on first use, so the sink can be set or read even while other files' statics are still
    // being initialised.
    static TLogSink current;
    return current;
}
// Not owned: it has to be reset with SetLogWindow(nullptr) before the window dies.
ILogWindow* window = nullptr;
void toSink(const QString& text, TColor colour) {
    if (sink()) {
        sink()(text, colour);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}
// True when the call was posted to the event loop's thread (the window and
// the sink belong to it).
bool postedFromWorker(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no loop to post to, so the caller goes on in its own
    // thread.
    if (!app || QThread::currentThread() == app->thread()) return false;
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    return true;
}
}  // namespace

void SetLogWindow(ILogWindow* w) { window = w; }
ILogWindow* LogWindow() { return window; }

void Log(const QString& text, TColor colour, bool newLine) {
    // The lambda copies its arguments, as the caller's text may be gone when it runs. The repeated
    // call is then on the application's thread and passes this line.
    if (postedFromWorker([text, colour, newLine] { Log(text, colour, newLine); })) return;
    if (!window) {
        // newLine is not handed on: on standard error a continuation starts a line of its own.
        toSink(text, colour);
        return;
    }
    window->AppendLog(text, uIDETheme::MapLegacyColor(colour), colour, newLine);
}

void LogLines(const QStringList& lines, TColor colour) {
    if (lines.isEmpty()) return;
    if (postedFromWorker([lines, colour] { LogLines(lines, colour); })) return;
    if (!window) {
        for (const QString& line : lines) toSink(line, colour);
        return;
    }
    window->AppendLogLines(lines, uIDETheme::MapLegacyColor(colour), colour);
}

void ShowTitleBlock() {
    if (postedFromWorker([] { ShowTitleBlock(); })) return;
    if (window) {
        window->ShowTitleBlock();
        return;
    }
    toSink(uOutputLog::TitleRule(), uOutputLog::TitleRuleColor);
    for (const QString& line : uOutputLog::TitleArtLines()) toSink(line, uOutputLog::TitleArtColor);
    toSink(uOutputLog::TitleRule(), uOutputLog::TitleRuleColor);
}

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
    // A message box belongs to the event loop's thread; a worker's message waits for it.
    if (QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [caption, text, type] { ShowMessage(caption, text, type); },
                                  Qt::QueuedConnection);
        return;
    }
    if (handler()) {
        handler()(caption, text, type);
        return;
    }
    // Caption "Build" with text "failed" is logged as "Build: failed". Only mtError gets the error
    // colour; a warning is logged as plain information.
    uOutputWin::Log(caption + ": " + text, type == TMsgDlgType::mtError ? clLogError : clLogInfo);
}

void SetMessageHandler(TMessageHandler h) { handler() = std::move(h); }

namespace {
TMessageBoxHandler& boxHandler() {
    static TMessageBoxHandler current;
    return current;
}
}  // namespace

void ShowMessageBox(QWidget* owner, const QString& caption, const QString& text, TMsgDlgType type,
                    TMsgDlgButton button) {
    // The fallback drops the owner and the button. A worker's call takes it even with a box
    // handler installed, so no owner pointer is kept for a later event.
    if (!boxHandler() || (QCoreApplication::instance() && QThread::currentThread() != qApp->thread())) {
        ShowMessage(caption, text, type);
        return;
    }
    boxHandler()(owner, caption, text, type, button);
}

void SetMessageBoxHandler(TMessageBoxHandler h) { boxHandler() = std::move(h); }
}  // namespace uDialogs
