// The one way the kit writes a file: whole or not at all. The bytes go to a
// temporary beside the file, are checked to the last byte and synced, and the
// temporary is renamed over the file; on a full disk or any other failure the
// old file stays as it was and the reason is returned.
#pragma once

#include <QByteArray>
#include <QString>

// Writes the file (through a link: the file it names; the old file's mode
// kept, 0600 with ownerOnly). A file the user may not write is refused, as
// is a missing folder. Leftover temporaries of this file from a save that
// was cut short are removed first. False with the reason on failure, the
// reason reading "Could not write <path>: ..." or "Could not replace <path>: ...".
bool TryWriteFileAtomically(const QString& path, const QByteArray& bytes, QString& error, bool ownerOnly = false);
// The same, raising EIdeError with the reason.
void WriteFileAtomically(const QString& path, const QByteArray& bytes, bool ownerOnly = false);

// The reason alone of a failure to write path: the lead "Could not write
// <path>: " or "Could not replace <path>: " taken off, for a message that
// names the file itself. Any other text comes back as it is.
QString AtomicWriteReason(const QString& path, const QString& error);

// Whether a file name is one of the temporaries above: lists of a project's
// files pass over them.
bool IsAtomicWriteTemporary(const QString& fileName);
