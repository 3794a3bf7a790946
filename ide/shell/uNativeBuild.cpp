/*
 * Finds the tool, builds its command line, runs it as a child process and boils its output down to
 * log lines, a product path and one final result. Output goes from readOutput into the parser's
 * Feed, which cuts it into lines and calls OnLine. The process's end flushes the parser, judges
 * success and reaches OnFinished through finish. Set both handlers before Start, since a failed
 * launch may report from inside it.
 */
#include "shell/uNativeBuild.h"

#include "shell/uProcessTree.h"

#include <QDir>
#include <QFileInfo>

namespace uNativeBuild {

// In order of preference: "/opt/kivo" gives /opt/kivo/aot/bin/kivoaot, /opt/kivo/Compiler/kivoaot,
// then /opt/aot/bin/kivoaot.
QStringList NativeToolCandidates(const QString& folder) {
    QString base = QDir::fromNativeSeparators(folder);
    if (!base.endsWith('/')) base += '/';
    QString parent = QFileInfo(base + "..").absoluteFilePath();
    parent = QDir::cleanPath(parent);
    if (!parent.endsWith('/')) parent += '/';
    return {base + "aot/bin/kivoaot", base + "Compiler/kivoaot", parent + "aot/bin/kivoaot"};
}

QString FindNativeTool(const QString& folder) {
    for (const QString& path : NativeToolCandidates(folder))
        if (QFileInfo(path).isFile()) return path;
    return {};
}

QStringList NativeToolArguments(const TNativeBuildOptions& o) {
    QStringList args{o.Input, "--out-dir", o.OutputFolder};
    if (o.NoLineInfo) args << "--no-line-info";
    // Without a target the board options are dropped even when set, Flash and Port included.
    if (!o.Target.isEmpty()) {
        args << "--target" << o.Target;
        if (!o.FlashSize.isEmpty()) args << "--flash-size" << o.FlashSize;
        if (o.UsbCdc) args << "--usb-cdc";
        if (!o.Port.isEmpty()) args << "--port" << o.Port;
        if (o.Flash) args << "--flash";
    }
    return args;
}

}  // namespace uNativeBuild

namespace {

const char* const SummaryPrefixes[] = {
    "Compiled ", "Compiladas ", "Not translated", "No traducidas", "Linked modules", "Modulos ",
    "Assets", "External dependencies", "Dependencias ", "Executable: ", "Ejecutable: ",
    "Target: ", "Destino: ", "Application:", "Aplicacion:", "Firmware: ", "Data:", "Datos:",
    "Generated source: ", "Fuente generado: ", "Flashed to the board", "Grabado en la placa"};

// Cuts everything up to code 32, so the '\r' of a CRLF ending goes too.
QString trimRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() <= 32) --end;
    return text.left(end);
}

QString trimBoth(const QString& text) {
    qsizetype start = 0;
    const QString right = trimRight(text);
    while (start < right.size() && right[start].unicode() <= 32) ++start;
    return right.mid(start);
}

}  // namespace

// Summary prefixes are tested first, so a summary line ends an error block. An indented line after
// an error continues it: "[KIVO] x" followed by "  y" gives two error lines.
int TNativeOutputParser::Classify(const QString& line, bool previousWasError) {
    for (const char* prefix : SummaryPrefixes)
        if (line.startsWith(QLatin1String(prefix))) return nlkSummary;
    if (line.startsWith(QLatin1String("[KIVO]"))) return nlkError;
    if (previousWasError && !line.isEmpty() && line[0].unicode() < 33) return nlkError;
    return nlkPlain;
}

void TNativeOutputParser::Feed(const QByteArray& bytes, bool final, const TLineHandler& onLine) {
    pending += bytes;
    for (;;) {
        QByteArray raw;
        const qsizetype feed = pending.indexOf('\n');
        if (feed >= 0) {
            raw = pending.left(feed);
            pending.remove(0, feed + 1);
        } else {
            // An unfinished line waits in pending for the next call. With final it is taken as the
            // last line, unless it is only blanks.
            if (!final || pending.trimmed().isEmpty()) {
                if (final) pending.clear();
                return;
            }
            raw = pending;
            pending.clear();
        }
        // Decoded per whole line, so a UTF-8 character split between two reads stays intact.
        const QString line = trimRight(QString::fromUtf8(raw));
        // Blank lines leave previousWasError alone: an indented line after one still belongs to
        // the error.
        if (trimBoth(line).isEmpty()) continue;
        const int kind = Classify(line, previousWasError);
        previousWasError = kind == nlkError;
        if (line.startsWith(QLatin1String("Executable: ")) || line.startsWith(QLatin1String("Ejecutable: ")))
            ProductPath = trimBoth(line.mid(12));
        else if (line.startsWith(QLatin1String("Firmware: ")))
            ProductPath = trimBoth(line.mid(10));
        // The limit is tested before appending, so at 399 characters one more line is still added
        // whole.
        if (kind == nlkError && ErrorText.size() < 400) ErrorText += trimBoth(line) + ' ';
        if (onLine) onLine(line, kind);
    }
}

TNativeBuildThread::TNativeBuildThread(TNativeBuildOptions o, QObject* parent)
    : QObject(parent), options(std::move(o)) {
    // One stream for both outputs keeps error lines in sequence with their continuations.
    process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&process, &QProcess::readyRead, this, &TNativeBuildThread::readOutput);
    // QProcess emits no finished signal when the launch fails, so that case reports here; a crash
    // is left to the handler below.
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false, "No se pudo lanzar el generador: " + process.errorString());
    });
    connect(&process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // Drain and flush first: the line naming the product may still be unread or lack its
        // newline.
        readOutput();
        parser.Feed({}, true, OnLine);
        // Whatever the tool left behind in its group goes with it.
        uProcessTree::KillProcessTree(pid_t(pid), CancelGraceMs);
        // A tool that crashed has no meaningful exit code: count it as failed.
        const int exitCode = status == QProcess::NormalExit ? code : -1;
        // Exit code 0 is not enough: the output must also have named a product that exists as a
        // file.
        const bool success =
            exitCode == 0 && !parser.ProductPath.isEmpty() && QFileInfo(QDir::fromNativeSeparators(parser.ProductPath)).isFile();
        QString error = parser.ErrorText;
        // Cancelling overrides collected errors. A crash without error lines reads "code -1".
        if (cancelled) error = "The native build was cancelled.";
        else if (!success && error.isEmpty()) error = "the generator ended with code " + QString::number(exitCode);
        finish(success, error);
    });
}

TNativeBuildThread::~TNativeBuildThread() {
    if (process.state() != QProcess::NotRunning) {
        // Disconnected before the wait, so no handler runs on an object being destroyed.
        process.disconnect(this);
        uProcessTree::EndProcessTreeAndWait(process, pid_t(pid), CancelGraceMs);
    }
}

void TNativeBuildThread::Start() {
    // An object runs once; another build needs a new one.
    if (started) return;
    started = true;
    process.setWorkingDirectory(QFileInfo(options.ToolPath).absolutePath());
    // A tool that reads its input gets end of file and cannot hang waiting for it.
    process.setStandardInputFile(QProcess::nullDevice());
    uProcessTree::StartInOwnGroup(process);
    process.start(options.ToolPath, uNativeBuild::NativeToolArguments(options));
    // Kept because processId() is 0 once the process has ended, while the finished handler still
    // needs the group.
    pid = process.processId();
}

void TNativeBuildThread::Cancel() {
    // Does not report itself: the result arrives through the finished signal.
    if (!Running() || cancelled) return;
    cancelled = true;
    uProcessTree::KillProcessTree(pid_t(pid), CancelGraceMs);
}

void TNativeBuildThread::readOutput() {
    while (process.bytesAvailable() > 0) parser.Feed(process.read(4096), false, OnLine);
}

void TNativeBuildThread::finish(bool success, const QString& error) {
    if (done) return;
    // Set before the call, so Running() is already false inside OnFinished.
    done = true;
    if (OnFinished) OnFinished(success, parser.ProductPath, error);
}
