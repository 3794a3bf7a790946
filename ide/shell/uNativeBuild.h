// The outside ahead-of-time tool kivoaot: finding it, its command line, and a
// run that reads its merged output, classifies each line for the log and
// picks the product path and a short error text out of it.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

struct TNativeBuildOptions {
    QString ToolPath;
    QString Input;
    QString OutputFolder;
    QString Target;  // board chip; empty for a PC executable
    QString Port;
    QString FlashSize;
    bool Flash = false;
    bool UsbCdc = false;
    bool NoLineInfo = false;
};

namespace uNativeBuild {
QStringList NativeToolCandidates(const QString& folder);
// The first candidate that exists as a file, or empty.
QString FindNativeTool(const QString& folder);
QStringList NativeToolArguments(const TNativeBuildOptions& options);
}  // namespace uNativeBuild

enum TNativeLineKind { nlkPlain = 0, nlkSummary = 1, nlkError = 2 };

// The line splitter and classifier, apart from the process so that it can be
// fed any chunking of the output.
class TNativeOutputParser {
public:
    using TLineHandler = std::function<void(const QString& line, int kind)>;
    // Appends bytes and reports every complete line; with final, the rest too.
    void Feed(const QByteArray& bytes, bool final, const TLineHandler& onLine);
    static int Classify(const QString& line, bool previousWasError);

    QString ProductPath;
    QString ErrorText;

private:
    QByteArray pending;
    bool previousWasError = false;
};

// One native build. The tool runs on the event loop (QProcess), in a process
// group of its own; the handlers are called there, in order, and OnFinished
// exactly once. Cancel ends the tool's whole group (the finish then reports a
// failure); a run destroyed while the tool runs ends the group and does not
// report.
class TNativeBuildThread : public QObject {
    Q_OBJECT
public:
    explicit TNativeBuildThread(TNativeBuildOptions options, QObject* parent = nullptr);
    ~TNativeBuildThread() override;

    std::function<void(const QString& line, int kind)> OnLine;
    std::function<void(bool success, const QString& productPath, const QString& errorText)> OnFinished;

    void Start();
    void Cancel();
    bool Running() const { return started && !done; }
    // SIGTERM first, SIGKILL to what is left after this.
    int CancelGraceMs = 1000;

private:
    void readOutput();
    void finish(bool success, const QString& error);

    TNativeBuildOptions options;
    QProcess process;
    TNativeOutputParser parser;
    qint64 pid = 0;
    bool started = false;
    bool done = false;
    bool cancelled = false;
};
