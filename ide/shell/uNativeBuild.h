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

// One native build. The tool runs on the event loop (QProcess); the handlers
// are called there, in order, and OnFinished exactly once. The tool is never
// killed: the run ends when it has exited and its output is drained.
class TNativeBuildThread : public QObject {
    Q_OBJECT
public:
    explicit TNativeBuildThread(TNativeBuildOptions options, QObject* parent = nullptr);
    ~TNativeBuildThread() override;

    std::function<void(const QString& line, int kind)> OnLine;
    std::function<void(bool success, const QString& productPath, const QString& errorText)> OnFinished;

    void Start();
    bool Running() const { return started && !done; }

private:
    void readOutput();
    void finish(bool success, const QString& error);

    TNativeBuildOptions options;
    QProcess process;
    TNativeOutputParser parser;
    bool started = false;
    bool done = false;
};
