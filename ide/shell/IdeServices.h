// The few services of the IDE's windows that the window-free libraries call:
// the IDE-wide log and the message box. The output window and the main window
// install the real ones; until then (and in tests) they go to a replaceable
// sink, so that no library needs a widget to report.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>

class QWidget;

// A component-library colour, $BBGGRR (blue in the high byte).
using TColor = std::uint32_t;

constexpr TColor clLogInfo = 0xFFFFFF;
constexpr TColor clLogError = 0x0000FF;
constexpr TColor clLogWarning = 0x00FFFF;
constexpr TColor clLogSuccess = 0x00D200;
constexpr TColor clLogNote = 0x808080;

// The exceptions the IDE's operations raise, with the fixed English texts
// their callers catch and show.
class EIdeError : public std::exception {
public:
    explicit EIdeError(QString message) : Message(std::move(message)), utf8(Message.toUtf8()) {}
    const char* what() const noexcept override { return utf8.constData(); }
    QString Message;

private:
    QByteArray utf8;
};

namespace uOutputWin {
using TLogSink = std::function<void(const QString& text, TColor colour)>;

// The output window, once it exists: every log call goes there, in the colour
// the theme shows for the caller's value (shown) and with the caller's own
// value (raw) for its message list.
class ILogWindow {
public:
    virtual ~ILogWindow() = default;
    virtual void AppendLog(const QString& text, TColor shown, TColor raw, bool newLine) = 0;
    virtual void AppendLogLines(const QStringList& lines, TColor shown, TColor raw) = 0;
    // The build title block (rule, the product name in large letters, rule).
    virtual void ShowTitleBlock() = 0;
};
void SetLogWindow(ILogWindow* window);
ILogWindow* LogWindow();

// A line (or, with newLine false, text continuing the last line) in the IDE's
// log. Without the window the text goes to the sink, else to standard error.
// The log only appends: it never runs the event loop. A call from another
// thread (a build's worker) is posted to the event loop's thread, in order.
void Log(const QString& text, TColor colour = clLogInfo, bool newLine = true);
// All lines as one block in one colour.
void LogLines(const QStringList& lines, TColor colour = clLogInfo);
// The build title block, at the start of every compile; without the window
// its lines go to the sink.
void ShowTitleBlock();
// Installs the sink (a test's recorder); an empty one restores standard error.
void SetLogSink(TLogSink sink);
}  // namespace uOutputWin

enum class TMsgDlgType { mtInformation, mtWarning, mtError, mtConfirmation };
enum class TMsgDlgButton { mbOK, mbCancel };

namespace uDialogs {
// A message box with an OK button. The widgets layer installs QMessageBox;
// without a handler the message is logged, so nothing ever blocks. A call
// from a worker thread is shown later, from the event loop.
using TMessageHandler = std::function<void(const QString& caption, const QString& text, TMsgDlgType type)>;
void ShowMessage(const QString& caption, const QString& text, TMsgDlgType type);
void SetMessageHandler(TMessageHandler handler);

// A message box over its owner window (null: the active window) with the one
// button given. Without a box handler it goes where ShowMessage goes.
using TMessageBoxHandler = std::function<void(QWidget* owner, const QString& caption, const QString& text,
                                              TMsgDlgType type, TMsgDlgButton button)>;
void ShowMessageBox(QWidget* owner, const QString& caption, const QString& text, TMsgDlgType type,
                    TMsgDlgButton button = TMsgDlgButton::mbOK);
void SetMessageBoxHandler(TMessageBoxHandler handler);
}  // namespace uDialogs
