/*
 * Turns a path into a stamp, a byte buffer or an error text, and writes bytes back without
 * converting them. Reading goes through the bounded JsonReader call and then SplitFileBytes, which
 * sets the mark aside before it looks for the first line break. Nothing is kept between calls: the
 * caller holds the stamp, and the bytes it saves must already include the mark.
 */
#include "editor/uEditorFile.h"

#include "shell/JsonReader.h"
#include "shell/uAtomicWrite.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

TFileStamp ReadFileStamp(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    TFileStamp s;
    s.WriteTimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // A write time of 0 stands for no file, so a file dated exactly at the epoch is moved on by
    // one nanosecond.
    if (s.WriteTimeNs == 0) s.WriteTimeNs = 1;
    s.Size = std::int64_t(st.st_size);
    return s;
}

QByteArray FirstLineBreak(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') return "\n";
        if (bytes[i] == '\r') return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\n";
}

TEditorFileText SplitFileBytes(const QByteArray& bytes) {
    TEditorFileText text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text.Bom = bytes.left(3);
        text.Bytes = bytes.mid(3);
    } else {
        text.Bytes = bytes;
    }
    text.LineBreak = FirstLineBreak(text.Bytes);
    return text;
}

bool ReadEditorFile(const QString& path, TEditorFileText& text, QString& error) {
    // A regular file up to the editor's bound: a FIFO would block the window,
    // a link to /dev/zero would fill the memory.
    const std::optional<QByteArray> bytes = JsonReader::TryReadFile(path, JsonReader::Text, &error);
    if (!bytes) return false;
    text = SplitFileBytes(*bytes);
    return true;
}

QString EditorFileProblem(const QString& path) {
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile()) return {};
    // A dangling link does not exist for QFileInfo but is still a link, so it falls through to the
    // second message.
    if (path.isEmpty() || (!info.exists() && !info.isSymLink())) return "File not found: " + path;
    return path + " is not a regular file";
}

bool WriteEditorFile(const QString& path, const QByteArray& bytes, QString& error) {
    if (TryWriteFileAtomically(path, bytes, error)) return true;
    // The tab names the file already: the reason alone.
    error = AtomicWriteReason(path, error);
    return false;
}
