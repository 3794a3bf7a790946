// Tracker music documents (.kms) into the compiled music resource (.kmu) that
// KivoVM's music player plays. The compiler is strict: the first problem ends
// it with one line of text, and nothing is written unless the whole document
// compiles into a tune the player takes from start to end.
#pragma once

#include "music/MusicTables.h"

#include <QByteArray>
#include <QString>

namespace uMusicResourceCompiler {
using MusicTables::DurationCode;
using MusicTables::DurationTicks;

// The resource of a document given as UTF-8 bytes, built in memory; false
// with the first problem otherwise. Writes no file.
bool CompileMusicBytes(const QByteArray& utf8, QByteArray& output, QString& error);
// Compiles the text and writes the output file (its folder made when missing)
// through a temporary file, so a failed compile leaves any old file as it was.
bool CompileMusicText(const QString& jsonText, const QString& outputFile, QString& error);
bool CompileMusicFile(const QString& sourceFile, const QString& outputFile, QString& error);
}  // namespace uMusicResourceCompiler
