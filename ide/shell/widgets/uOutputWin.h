// The output window: the IDE's log, a coloured text that every subsystem
// writes through uOutputWin::Log, with the controls that subsystems bring
// (the serial monitor's) in the toolbar above it.
// A flood of lines (a program printing in a loop) is gathered and appended in
// batches, and the log keeps its last uOutputLog::MaxLogLines lines.
#pragma once

#include "shell/IdeServices.h"

#include <QWidget>
#include <functional>
#include <vector>

class QHBoxLayout;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace uOutputWin {
// The toolbar's look, for the controls put there: flat buttons, dark combo boxes.
QString FlatButtonSheet();
QString ComboSheet();
}  // namespace uOutputWin

class TOutputWin : public QWidget, public uOutputWin::ILogWindow {
    Q_OBJECT
public:
    explicit TOutputWin(QWidget* parent = nullptr);
    ~TOutputWin() override;

    void AppendLog(const QString& text, TColor shown, TColor raw, bool newLine) override;
    void AppendLogLines(const QStringList& lines, TColor shown, TColor raw) override;
    // The build title block, at the start of every compile.
    void ShowTitleBlock() override;
    void AddToListView(const QString& text, int icon, TColor raw);
    // Grows the dock until the log shows n lines (docked and visible only).
    void EnsureLogLinesVisible(int n);
    void ClearLog();
    // Writes what is still gathered; the text and the list are then complete.
    void Flush();
    QString LogText();
    QPlainTextEdit* LogControl() const { return Log; }
    QListWidget* MessageList() const { return ListView1; }
    // Where keys typed into the log go (the running program's input), when
    // set: Enter as CR LF. Typed characters are also added at the log's end;
    // nothing typed, pasted or dropped changes what the log already holds.
    std::function<void(const QByteArray&)> KeySink;

    // Puts a subsystem's controls in the toolbar, after "Clear Log" and the
    // controls put there before; the toolbar takes them over.
    void InstallToolBarControls(QWidget* controls);

    QPushButton* btClearLog = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct TPending {
        QString Text;
        TColor Shown, Raw;
        bool NewLine;
        bool InText;
        bool ListEntry;
    };
    void schedule();
    void EchoTyped(const QString& text);
    QHBoxLayout* toolBarRow = nullptr;
    int installedControls = 0;
    QPlainTextEdit* Log = nullptr;
    QListWidget* ListView1 = nullptr;
    std::vector<TPending> pending;
    bool flushQueued = false;
    bool firstText = true;
};

extern TOutputWin* OutputWin;
