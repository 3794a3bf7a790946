#include "shell/uAtomicWrite.h"

#include "shell/IdeServices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// ".<name>.<pid>-<random>.kivo-save": hidden, and telling which process wrote
// it, so that a later save knows a leftover from a write still under way.
constexpr char kSuffix[] = ".kivo-save";
// The name part is cut so the temporary's name stays within the system's limit.
constexpr int kNamePart = 180;

QString reasonOf(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QString tempPrefix(const QString& fileName) {
    QByteArray name = QFile::encodeName(fileName);
    if (name.size() > kNamePart) name.truncate(kNamePart);
    return "." + QFile::decodeName(name) + ".";
}

bool processGone(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

// Temporaries of this file left by a save that was killed midway: ours by
// their process being gone, and those of the earlier scene save
// ("<name>.<random>.tmp") by their age.
void removeLeftovers(const QString& folder, const QString& fileName) {
    const QString prefix = tempPrefix(fileName);
    static const QRegularExpression ours(R"(^(\d+)-[0-9a-z]+\.kivo-save$)");
    static const QRegularExpression older(R"(^[0-9a-z]{1,13}\.tmp$)");
    const QDir dir(folder);
    // Fixed patterns: a name's own "[" or "*" would be read as a wildcard.
    const QStringList candidates =
        dir.entryList({QString("*") + kSuffix, "*.tmp"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : candidates) {
        const bool own = entry.startsWith(prefix), earlier = entry.startsWith(fileName + ".");
        if (!own && !earlier) continue;
        const QFileInfo info(dir.filePath(entry));
        if (info.isSymLink()) continue;
        bool stale = false;
        if (own) {
            const QRegularExpressionMatch m = ours.match(entry.mid(prefix.size()));
            stale = m.hasMatch() && processGone(m.captured(1).toLongLong());
        } else {
            stale = older.match(entry.mid(fileName.size() + 1)).hasMatch() &&
                    info.lastModified().secsTo(QDateTime::currentDateTime()) > 600;
        }
        if (stale) ::unlink(QFile::encodeName(info.filePath()).constData());
    }
}

// Where the bytes go: a link is written through to the file it names.
QString resolvedTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(info.symLinkTarget()).absoluteFilePath() : canonical;
}
}  // namespace

bool IsAtomicWriteTemporary(const QString& fileName) {
    static const QRegularExpression pattern(R"(^\..+\.\d+-[0-9a-z]+\.kivo-save$)");
    return pattern.match(fileName).hasMatch();
}

bool TryWriteFileAtomically(const QString& path, const QByteArray& bytes, QString& error, bool ownerOnly) {
    const QString target = resolvedTarget(path);
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QByteArray targetName = QFile::encodeName(target);
    auto failed = [&](const QString& reason) {
        error = "Could not write " + path + ": " + reason;
        return false;
    };

    mode_t mode = 0;
    struct stat st {};
    if (::stat(targetName.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = "Could not replace " + path + ": " + reasonOf(EISDIR);
            return false;
        }
        // The rename would put a file in place of a device, or of a pipe or a
        // socket a link leads to (a document linked to /dev/zero would
        // replace the device itself). A pipe standing at the path is the
        // folder's own entry and is replaced like a file.
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || (!S_ISREG(st.st_mode) && target != QFileInfo(path).absoluteFilePath())) {
            error = "Could not replace " + path + ": it is not a regular file (a device, a pipe or a socket)";
            return false;
        }
        // The rename would replace a file the user may not write: refused as the disk would.
        if (::access(targetName.constData(), W_OK) != 0) return failed(reasonOf(errno));
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (ownerOnly) mode = 0600;
    if (!QFileInfo(folder).isDir()) return failed("the folder " + folder + " does not exist");

    removeLeftovers(folder, info.fileName());

    // A name of its own for each writer, made exclusively and never through a
    // link, so that two saves of one file cannot write into each other's.
    const QByteArray stem = QFile::encodeName(folder + "/" + tempPrefix(info.fileName())) +
                            QByteArray::number(qint64(::getpid())) + "-";
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = stem + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + kSuffix;
        // Owner-only until the bytes are in, so a secret is never readable by others.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = "Could not create a temporary file beside " + path + ": " + reasonOf(errno);
        return false;
    }
    auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(temp.constData());
        return failed(reasonOf(code));
    };
    // Every byte is counted: a full disk or a size limit shows as a short or
    // failed write, never as a file that merely looks saved.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        if (n == 0) return abandon(ENOSPC);
        done += n;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        return failed(reasonOf(code));
    }
    if (::rename(temp.constData(), targetName.constData()) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        error = "Could not replace " + path + ": " + reasonOf(code);
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

QString AtomicWriteReason(const QString& path, const QString& error) {
    for (const QString& lead : {"Could not write " + path + ": ", "Could not replace " + path + ": "})
        if (error.startsWith(lead)) return error.mid(lead.size());
    return error;
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    QString error;
    if (!TryWriteFileAtomically(path, bytes, error, ownerOnly)) throw EIdeError(error);
}
