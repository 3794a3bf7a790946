#include "shell/IdeServices.h"

#include <cstdio>

namespace uOutputWin {
namespace {
TLogSink& sink() {
    static TLogSink current;
    return current;
}
}  // namespace

void Log(const QString& text, TColor colour) {
    if (sink()) {
        sink()(text, colour);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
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
    if (handler()) {
        handler()(caption, text, type);
        return;
    }
    uOutputWin::Log(caption + ": " + text, type == TMsgDlgType::mtError ? clLogError : clLogInfo);
}

void SetMessageHandler(TMessageHandler h) { handler() = std::move(h); }
}  // namespace uDialogs
