#include "shell/uCompilerComm.h"

#include "platform/pipe.h"
#include "shell/IdeServices.h"
#include "shell/uProcessTree.h"
#include "shell/JsonReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <nlohmann/json.hpp>

namespace {
// A body of this size or more is no compile event.
constexpr std::int64_t kMaxBody = 4096;
// After the compiler closed the pipe without a completion, how long it may
// take to exit before it counts as no longer answering.
constexpr int kAnswerGraceMs = 2000;
constexpr int kCancelGraceMs = 500;

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

QString text(const nlohmann::json& value) { return QString::fromStdString(value.get<std::string>()); }
QString pathText(const nlohmann::json& value) {
    return QString::fromUtf8(uCompilerComm::FixPathEncoding(QByteArray::fromStdString(value.get<std::string>())));
}
}  // namespace

namespace uCompilerComm {

bool IsWellFormedUtf8(const QByteArray& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

QByteArray FixPathEncoding(const QByteArray& bytes) {
    if (bytes.isEmpty() || IsWellFormedUtf8(bytes)) return bytes;
    return QString::fromLatin1(bytes).toUtf8();
}

bool ReadProgramLineInfo(const QString& programPath, bool& hasLineInfo) {
    hasLineInfo = true;
    QFile file(programPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(8);
    if (head.size() != 8 || !head.startsWith("XRKV")) return false;
    hasLineInfo = (static_cast<unsigned char>(head[7]) & 0x04) == 0;
    return true;
}

}  // namespace uCompilerComm

TCompilerComm::TCompilerComm(const QString& compiler, const QString& source, const QString& output,
                             const QString& root)
    // Owned by the application until it deletes itself, so that a run still
    // waiting for its compiler to exit is not lost at shutdown.
    : QObject(QCoreApplication::instance()), compilerPath(compiler), sourceFile(source), outputFile(output), projectRoot(root) {}

TCompilerComm::~TCompilerComm() {
    if (process) {
        if (process->state() != QProcess::NotRunning) uProcessTree::KillProcessTreeNow(pid_t(pid));
        process->disconnect();
        process->waitForFinished(2000);
    }
}

QStringList TCompilerComm::Arguments(const QString& pipeName) const {
    QString root = QDir::toNativeSeparators(projectRoot);
    while (root.size() > 1 && root.endsWith('/')) root.chop(1);
    QStringList args{"-i", sourceFile, "-o", outputFile, "-r", root, "-s", pipeName};
    if (!LineInfo) args << "--no-line-info";
    return args;
}

void TCompilerComm::Start() {
    startTick = nowMs();
    server = std::make_unique<kivo::PipeServer>();
    kivo::PipeResult r;
    // A number that another compile of this user holds is drawn again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        shortPipeName = "KIVOCompiler" + QString::number(QRandomGenerator::global()->bounded(10000, 65535));
        r = kivo::PipeServer::listen(("\\\\.\\pipe\\" + shortPipeName).toStdString(), kivo::PipeMode::Message,
                                     *server);
        if (r || r.code != EADDRINUSE) break;
    }
    if (!r) {
        QTimer::singleShot(0, this, [this, r] {
            reportMessage("Error creating the pipe: " + QString::fromStdString(r.text));
            complete(false, 1, 0, 0, {}, {});
        });
        return;
    }
    acceptNotifier = new QSocketNotifier(server->fd(), QSocketNotifier::Read, this);
    connect(acceptNotifier, &QSocketNotifier::activated, this, [this] { onConnectionPending(); });

    process = new QProcess(this);
    process->setProgram(compilerPath);
    process->setArguments(Arguments(shortPipeName));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    uProcessTree::StartInOwnGroup(*process);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || completed) return;
        fail("Could not start the compiler (" + compilerPath + "): " + process->errorString());
    });
    connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        onProcessEnded(code, status == QProcess::CrashExit);
    });
    process->start();
    pid = process->processId();
}

void TCompilerComm::Cancel() {
    if (completed || cancelled) return;
    cancelled = true;
    if (process && process->state() != QProcess::NotRunning) {
        uProcessTree::KillProcessTree(pid_t(pid), kCancelGraceMs);
        return;  // the end of the process reports the cancel
    }
    fail("The build was cancelled: the compiler was stopped. The program was not compiled.");
}

void TCompilerComm::onConnectionPending() {
    if (completed || connected) return;
    kivo::PipeConnection peer;
    kivo::PipeResult r = server->accept(peer, 0);
    if (!r) return;
    // Only the compiler this run started may speak on its pipe.
    if (pid <= 0 || peer.peer_pid() != pid_t(pid)) return;
    connected = true;
    connection = std::make_unique<kivo::PipeConnection>(std::move(peer));
    acceptNotifier->setEnabled(false);
    readNotifier = new QSocketNotifier(connection->fd(), QSocketNotifier::Read, this);
    connect(readNotifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
}

void TCompilerComm::onReadable() {
    drain();
    if (completed || !connection || connection->is_open()) return;
    // The compiler closed its end without a completion: it should be gone
    // shortly, with its exit code telling why.
    if (process && process->state() != QProcess::NotRunning && !answerTimer) {
        answerTimer = new QTimer(this);
        answerTimer->setSingleShot(true);
        connect(answerTimer, &QTimer::timeout, this, [this] {
            if (completed || !process || process->state() == QProcess::NotRunning) return;
            // Only a cancel kills the compiler: this one is left to end by
            // itself, and is reaped when it does.
            fail("The compiler stopped answering before finishing. The program was not compiled.");
        });
        answerTimer->start(kAnswerGraceMs);
    }
}

void TCompilerComm::drain() {
    if (!connection || !connection->is_open()) return;
    std::string message;
    while (!completed) {
        kivo::PipeResult r = connection->receive(message, 0);
        if (r.status == kivo::PipeStatus::Timeout) return;
        if (r.status == kivo::PipeStatus::TooLarge) {
            // Dropped by the pipe; if it was a body, its length was refused already.
            bodyLength = -1;
            skipNext = false;
            continue;
        }
        if (!r) {
            if (readNotifier) readNotifier->setEnabled(false);
            connection->close();
            return;
        }
        if (skipNext) {
            skipNext = false;
            continue;
        }
        if (bodyLength < 0) {
            if (message.size() != 4) continue;  // no length: ignored
            const auto* b = reinterpret_cast<const unsigned char*>(message.data());
            const std::int64_t n = std::int64_t(b[0]) | std::int64_t(b[1]) << 8 | std::int64_t(b[2]) << 16 |
                                   std::int64_t(b[3]) << 24;
            // An announced body that is no event is skipped whole: in message
            // mode it is the next message.
            if (n == 0) continue;
            if (n >= kMaxBody) {
                skipNext = true;
                continue;
            }
            bodyLength = n;
            continue;
        }
        const std::int64_t expected = bodyLength;
        bodyLength = -1;
        if (std::int64_t(message.size()) != expected) continue;  // short or long: dropped
        handleBody(QByteArray::fromStdString(message));
    }
}

QString TCompilerComm::sourcePath(const QString& file) const {
    // The compiler names a file relative to the project root, and a phase
    // ("Preprocesor", "ProgramWriter") where it has no file: only a file that
    // is there becomes a path every view can open.
    if (file.isEmpty() || !QFileInfo(file).isRelative() || projectRoot.isEmpty()) return file;
    const QString full = QDir::cleanPath(QDir(projectRoot).filePath(file));
    return QFileInfo(full).isFile() ? full : file;
}

void TCompilerComm::handleBody(const QByteArray& raw) {
    // The compiler passes some bytes of names through raw; repair them
    // first, or one odd byte would throw a whole event away.
    const QByteArray body = uCompilerComm::FixPathEncoding(raw);
    nlohmann::json event;
    try {
        event = JsonReader::Parse<nlohmann::json>(body, JsonReader::Message);
    } catch (const std::exception& e) {
        uOutputWin::Log(QString("[COMPILE] A message of the compiler could not be read: ") + e.what(),
                        clLogWarning);
        return;
    }
    try {
        if (!event.is_object() || !event.contains("event") || !event["event"].is_string()) return;
        const std::string kind = event["event"].get<std::string>();
        auto has = [&](std::initializer_list<const char*> keys) {
            for (const char* k : keys) {
                if (!event.contains(k)) return false;
            }
            return true;
        };
        if (kind == "EVENT_COMPILE_PROGRESS" && has({"progress", "statusMessage"})) {
            if (!event["progress"].is_number_integer()) return;
            const auto progress = event["progress"].get<std::int32_t>();
            const QString status = text(event["statusMessage"]);
            if (OnProgress) OnProgress(progress, status);
        } else if (kind == "EVENT_COMPILE_MESSAGE" && has({"type", "file", "line", "column", "message"})) {
            const QString type = text(event["type"]);
            const QString file = sourcePath(pathText(event["file"]));
            const auto line = event["line"].get<std::int32_t>();
            const auto column = event["column"].get<std::int32_t>();
            const QString message = text(event["message"]);
            if (OnMessage) OnMessage(type, file, line, column, message);
        } else if (kind == "EVENT_COMPILE_COMPLETE" &&
                   has({"status", "errorCount", "warningCount", "durationMs", "outputFile", "debugFile"})) {
            const bool success = QString::fromStdString(event["status"].get<std::string>())
                                     .compare("success", Qt::CaseInsensitive) == 0;
            const auto errors = event["errorCount"].get<std::int32_t>();
            const auto warnings = event["warningCount"].get<std::int32_t>();
            const auto duration = event["durationMs"].get<std::int64_t>();
            const QString out = pathText(event["outputFile"]);
            const QString debug = pathText(event["debugFile"]);
            complete(success, errors, warnings, duration, out, debug);
        }
    } catch (const std::exception&) {
        // A member of the wrong kind: that event is dropped.
    }
}

void TCompilerComm::onProcessEnded(int exitCode, bool crashed) {
    drain();  // what it wrote before it ended still counts
    if (completed) return;
    if (cancelled) {
        fail("The build was cancelled: the compiler was stopped. The program was not compiled.");
        return;
    }
    // A crash is reported with the shell's number for its signal.
    const int code = crashed ? 128 + exitCode : exitCode;
    if (connected) {
        fail(QString::asprintf("The compiler stopped unexpectedly (exit code 0x%.8x). The program was not compiled.",
                               unsigned(code)));
    } else {
        fail(QString::asprintf(
            "The compiler ended without connecting to the IDE (exit code %d). The program was not compiled.", code));
    }
}

void TCompilerComm::fail(const QString& text) {
    if (completed) return;
    reportMessage(text);
    complete(false, 1, 0, nowMs() - startTick, {}, {});
}

void TCompilerComm::reportMessage(const QString& text) {
    if (OnMessage) OnMessage("error", sourceFile, 0, 0, text);
}

void TCompilerComm::complete(bool success, std::int32_t errors, std::int32_t warnings, std::int64_t durationMs,
                             const QString& out, const QString& debug) {
    if (completed) return;
    completed = true;
    if (acceptNotifier) acceptNotifier->setEnabled(false);
    if (readNotifier) readNotifier->setEnabled(false);
    if (answerTimer) answerTimer->stop();
    if (connection) connection->close();
    if (server) server->close();
    if (OnComplete) OnComplete(success, errors, warnings, durationMs, out, debug);
    // The compiler exits on its own after its completion (or after it
    // stopped answering); the object waits for that before it goes, so that
    // it is reaped. A later cancel still ends it.
    if (process && process->state() != QProcess::NotRunning) {
        process->disconnect(this);
        connect(process, &QProcess::finished, this, [this] { deleteLater(); });
        return;
    }
    deleteLater();
}
