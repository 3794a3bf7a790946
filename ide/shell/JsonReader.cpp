#include "shell/JsonReader.h"

#include "platform/json_depth.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JsonReader {

bool TooDeep(std::string_view text, int maxDepth) { return json_nests_deeper(text, maxDepth); }

QString TooDeepText(int maxDepth) { return QString("JSON nesting deeper than %1 levels").arg(maxDepth); }

namespace {
QString sizeText(std::int64_t bytes) {
    if (bytes % MiB == 0) return QString("%1 MiB").arg(bytes / MiB);
    return QString("%1 bytes").arg(bytes);
}

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

struct TFd {
    int fd;
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
};
}  // namespace

QByteArray ReadFile(const QString& path, const TKind& kind, bool* exists) {
    if (exists) *exists = false;
    // Opened without blocking, so that a FIFO is refused rather than waited on.
    TFd file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        const int error = errno;
        if ((error == ENOENT || error == ENOTDIR) && exists) return {};
        throw EIdeError(systemText(error));
    }
    if (exists) *exists = true;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) throw EIdeError(systemText(errno));
    if (!S_ISREG(info.st_mode)) throw EIdeError("it is not a regular file");
    const QString tooLarge = "the file is larger than " + sizeText(kind.MaxBytes);
    if (info.st_size > kind.MaxBytes) throw EIdeError(tooLarge);
    QByteArray bytes;
    // Sized by the file; a file that grows while it is read stops at the limit.
    bytes.resize(qsizetype(info.st_size) + 1);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > kind.MaxBytes) throw EIdeError(tooLarge);
            bytes.resize(qsizetype(std::min<std::int64_t>(kind.MaxBytes, std::int64_t(used) * 2 + 4096) + 1));
        }
        const ssize_t got = ::read(file.fd, bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EIdeError(systemText(errno));
        }
        if (got == 0) break;
        used += got;
    }
    if (used > kind.MaxBytes) throw EIdeError(tooLarge);
    bytes.resize(used);
    return bytes;
}

std::optional<QByteArray> TryReadFile(const QString& path, const TKind& kind, QString* reason, bool* exists) {
    try {
        return ReadFile(path, kind, exists);
    } catch (const EIdeError& e) {
        if (reason) *reason = e.Message;
        return std::nullopt;
    }
}

}  // namespace JsonReader
