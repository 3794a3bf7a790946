// A code tab's file on disk: its bytes as they are (a byte-order mark set
// aside, no line-break or encoding conversion), the line break typed lines
// get, the (last-write time, size) stamp that tells an outside change, and a
// save that replaces the file only once the new bytes are all written.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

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
// Why a tab cannot open the file: "File not found: <path>", "<path> is not a
// regular file" (a FIFO, a device, a folder); empty for a regular file.
QString EditorFileProblem(const QString& path);

// Writes the file whole or not at all (WriteFileAtomically); false with the
// reason on failure.
bool WriteEditorFile(const QString& path, const QByteArray& bytes, QString& error);
