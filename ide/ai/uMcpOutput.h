// What the program printed and what the Output window shows, as text for the
// AI: the run's two capture files and the log's tail.
//
// A capture file grows without limit while a program prints in a loop: only
// its last MaxTailBytes are read for the lines shown, and the total is counted
// in blocks, never holding the file in memory.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace uMcpOutput {

inline constexpr qint64 MaxTailBytes = 4 * 1024 * 1024;

// The index of the first line after the VM's start-up report (0 for none).
int SkipVmStartup(const QStringList& lines);

struct TCapture {
    QString Text;        // the lines shown, each followed by a line feed
    qint64 Total = 0;    // program lines in the file
};
TCapture ReadCaptureFile(const QString& path, int maxLines, bool dropStartup);

// The "## What it printed" report, with "## Runtime errors" when the error
// file holds something.
QString ProgramOutputReport(const QString& outFile, const QString& errFile, int maxLines);

// The Output window's tail; null lines: there is no Output window.
QString OutputWindowTail(const QStringList* logLines, int maxLines);

// A line that is not UTF-8, read as Windows-1252.
QString DecodeLine(const QByteArray& bytes);

}  // namespace uMcpOutput
