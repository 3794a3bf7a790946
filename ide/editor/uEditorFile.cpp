#include "editor/uEditorFile.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

namespace {
TEditorFileWriter& writer() {
    static TEditorFileWriter w;
    return w;
}
}  // namespace

TFileStamp ReadFileStamp(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    TFileStamp s;
    s.WriteTimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    text = SplitFileBytes(bytes);
    return true;
}

bool WriteEditorFile(const QString& path, const QByteArray& bytes, QString& error) {
    const QFileInfo info(path);
    // The rename would replace a file the user may not write; refuse as the disk would.
    if (info.exists() && !info.isWritable()) {
        error = "Permission denied";
        return false;
    }
    if (!info.dir().exists()) {
        error = "The folder \"" + info.path() + "\" does not exist";
        return false;
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const std::int64_t written = writer() ? writer()(file, bytes) : file.write(bytes);
    if (written != bytes.size()) {
        error = file.error() != QFileDevice::NoError ? file.errorString() : QString("the file was not written whole");
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void SetEditorFileWriter(TEditorFileWriter w) { writer() = std::move(w); }
