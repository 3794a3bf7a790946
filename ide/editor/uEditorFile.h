// A code tab's file on disk: its bytes as they are (a byte-order mark set
// aside, no line-break or encoding conversion), the line break typed lines
// get, the (last-write time, size) stamp that tells an outside change, and a
// save that replaces the file only once the new bytes are all written.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class QIODevice;

struct TFileStamp {
    std::int64_t WriteTimeNs = 0;   // 0: unknown (no file)
    std::int64_t Size = -1;
    bool Known() const { return WriteTimeNs != 0 || Size >= 0; }
    bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file now; unknown when it cannot be read.
TFileStamp ReadFileStamp(const QString& path);

struct TEditorFileText {
    QByteArray Bom;         // the UTF-8 mark the file started with, or empty
    QByteArray Bytes;       // everything after it
    QByteArray LineBreak;   // the file's first line break; LF when it has none
};

// The first line break of the bytes ("\r\n", "\n" or "\r"); LF when none.
QByteArray FirstLineBreak(const QByteArray& bytes);
// Splits off a UTF-8 byte-order mark.
TEditorFileText SplitFileBytes(const QByteArray& bytes);

// Reads the whole file; false with the reason when it cannot be read.
bool ReadEditorFile(const QString& path, TEditorFileText& text, QString& error);

// Writes the bytes through a temporary file in the same folder and renames
// it over the file, so a failed write leaves the old bytes; a file the user
// may not write is refused. Writes in place only when the folder takes no
// temporary file. False with the reason on failure.
bool WriteEditorFile(const QString& path, const QByteArray& bytes, QString& error);

// Tests replace the writing of the bytes (a writer that fails halfway); an
// empty function restores the plain write. Returns the bytes written, -1 on error.
using TEditorFileWriter = std::function<std::int64_t(QIODevice& device, const QByteArray& bytes)>;
void SetEditorFileWriter(TEditorFileWriter writer);
