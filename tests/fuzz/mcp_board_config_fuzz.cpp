// A board's settings and a hardware profile on any bytes: the input up to its
// first zero byte is the settings' JSON text, the rest a profile file. The
// summaries stay on one line, the one without the network parts is the start
// of the one with them, and nothing crashes or throws.
#include "ai/uMcpBoards.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype zero = bytes.indexOf('\0');
    const QString config = QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
    const QString plain = uMcpBoards::ConfigSummary(config, false);
    const QString full = uMcpBoards::ConfigSummary(config, true);
    if (plain.contains('\n') || plain.contains('\r') || full.contains('\n') || full.contains('\r')) std::abort();
    if (!full.startsWith(plain)) std::abort();
    if (zero >= 0) {
        const QString path = dir.path() + "/board.khp";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(bytes.mid(zero + 1));
        file.close();
        const QString summary = uMcpBoards::ProfileSummary(path);
        if (summary.contains('\n') || summary.contains('\r')) std::abort();
    }
    return 0;
}
