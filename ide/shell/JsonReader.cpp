/*
 * Reads a file whole within the size limit of its kind and turns each failed status into an
 * EIdeError, which TryReadFile catches and hands back as a reason.
 */
#include "shell/JsonReader.h"

#include "platform/json_depth.h"
#include "platform/regular_file.h"

#include <QFile>

namespace JsonReader {

bool TooDeep(std::string_view text, int maxDepth) { return json_nests_deeper(text, maxDepth); }

QString TooDeepText(int maxDepth) { return QString("JSON nesting deeper than %1 levels").arg(maxDepth); }

QByteArray ReadFile(const QString& path, const TKind& kind, bool* exists) {
    if (exists) *exists = false;
    QByteArray bytes;
    int error = 0;
    const FileReadStatus status = read_regular_file(QFile::encodeName(path).constData(), kind.MaxBytes, bytes, &error);
    if (status == FileReadStatus::Missing && exists) return {};
    // Set before the throw, so a file that is there but refused, such as one too large, still
    // reports true.
    if (exists) *exists = status != FileReadStatus::Missing;
    if (status != FileReadStatus::Ok)
        throw EIdeError(QString::fromLocal8Bit(file_read_reason(status, error, kind.MaxBytes)));
    return bytes;
}

std::optional<QByteArray> TryReadFile(const QString& path, const TKind& kind, QString* reason, bool* exists) {
    try {
        // With exists given, a missing file returns an optional holding empty bytes, not nullopt.
        return ReadFile(path, kind, exists);
    } catch (const EIdeError& e) {
        if (reason) *reason = e.Message;
        return std::nullopt;
    }
}

}  // namespace JsonReader
