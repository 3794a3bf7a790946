// One compilation: a fresh compile pipe, KivoCompiler started on it in its
// own process group, and the compiler's events handed to the owner on the
// main thread as they arrive. Everything runs on the event loop (the pipe
// through socket notifiers), so the owner's window stays live.
//
// Every run ends with exactly one completion report, also when the compiler
// cannot be started, never connects, crashes, stops answering or is
// cancelled; those cases first report an error message of their own for the
// source at 0:0. Only a cancel (or the IDE's end) kills the compiler.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QProcess;
class QSocketNotifier;
class QTimer;
namespace kivo {
class PipeServer;
class PipeConnection;
}  // namespace kivo

class TCompilerComm : public QObject {
public:
    using TProgressHandler = std::function<void(std::int32_t progress, const QString& status)>;
    using TMessageHandler = std::function<void(const QString& type, const QString& file, std::int32_t line,
                                               std::int32_t column, const QString& text)>;
    using TCompleteHandler =
        std::function<void(bool success, std::int32_t errors, std::int32_t warnings, std::int64_t durationMs,
                           const QString& outputFile, const QString& debugFile)>;

    TCompilerComm(const QString& compilerPath, const QString& sourceFile, const QString& outputFile,
                  const QString& projectRoot);
    ~TCompilerComm() override;

    bool LineInfo = true;
    TProgressHandler OnProgress;
    TMessageHandler OnMessage;
    TCompleteHandler OnComplete;

    // Starts the run. The object deletes itself (later) once its completion
    // handler has returned; the owner drops its pointer in that handler.
    void Start();
    // Stops the compiler; the run then reports the cancel message and a
    // failed completion. Nothing happens once the run has completed.
    void Cancel();
    bool Completed() const { return completed; }

    // The compiler's arguments for a pipe's short name, in their fixed order.
    QStringList Arguments(const QString& pipeName) const;
    const QString& PipeName() const { return shortPipeName; }

private:
    void onConnectionPending();
    void onReadable();
    void drain();
    void handleBody(const QByteArray& body);
    QString sourcePath(const QString& file) const;
    void onProcessEnded(int exitCode, bool crashed);
    void fail(const QString& text);
    void reportMessage(const QString& text);
    void complete(bool success, std::int32_t errors, std::int32_t warnings, std::int64_t durationMs,
                  const QString& outputFile, const QString& debugFile);

    QString compilerPath, sourceFile, outputFile, projectRoot;
    QString shortPipeName;
    std::unique_ptr<kivo::PipeServer> server;
    std::unique_ptr<kivo::PipeConnection> connection;
    QSocketNotifier* acceptNotifier = nullptr;
    QSocketNotifier* readNotifier = nullptr;
    QProcess* process = nullptr;
    QTimer* answerTimer = nullptr;
    qint64 startTick = 0;
    qint64 pid = 0;
    std::int64_t bodyLength = -1;  // -1: the next message is a length
    bool skipNext = false;
    bool connected = false;
    bool cancelled = false;
    bool completed = false;
};

namespace uCompilerComm {
// True for text that is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no stray or missing continuation bytes.
bool IsWellFormedUtf8(const QByteArray& bytes);
// The text as UTF-8: unchanged when it is already, else read as the
// system's single-byte code page (Latin-1 here).
QByteArray FixPathEncoding(const QByteArray& bytes);
// Reads a compiled program's header: false when the file cannot be read or
// is no program; otherwise hasLineInfo tells whether it keeps line numbers.
bool ReadProgramLineInfo(const QString& programPath, bool& hasLineInfo);
}  // namespace uCompilerComm
