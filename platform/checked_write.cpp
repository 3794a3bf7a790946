/*
 * Replaces a file by way of a temporary: Begin settles the target, the mode and the temporary,
 * Write may be called repeatedly, and Commit puts the result in place. The first failure stays in
 * error_ and makes Commit refuse, and the destructor then removes the temporary.
 */
#include "platform/checked_write.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TFileReplacement::~TFileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool TFileReplacement::fail(int code) {
    if (!error_) error_ = code ? code : EIO;
    return false;
}

bool TFileReplacement::Begin(const std::string& path, unsigned newMode, int fixedMode) {
    target_ = path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) target_ = resolved;
    }
    mode_t mode = 0;
    if (::stat(target_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return fail(EISDIR);
        if (!S_ISREG(info.st_mode)) return fail(EINVAL);
        // Rename asks for write permission on the folder only, so without this check a read-only
        // file would be replaced.
        if (::access(target_.c_str(), W_OK) != 0) return fail(errno);
        mode = info.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so the old value goes straight back. 0666
        // under umask 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = static_cast<mode_t>(newMode) & ~mask;
    }
    if (fixedMode >= 0) mode = static_cast<mode_t>(fixedMode);
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // Rename works only within one file system, hence the same folder. The cut at 180 bytes leaves
    // room for the dots and the suffix.
    std::string temp = folder + "." + name.substr(0, 180) + ".XXXXXX";
    fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) return fail(errno);
    temp_ = temp;
    if (::fchmod(fd_, mode) != 0) return fail(errno);
    return true;
}

bool TFileReplacement::Write(const void* data, size_t length) {
    if (fd_ < 0) return fail(error_);
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd_, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool TFileReplacement::Commit() {
    if (fd_ < 0 || error_) return fail(error_);
    if (::fsync(fd_) != 0) return fail(errno);
    const int fd = fd_;
    // Given up before the close, so that the destructor cannot close the same number twice.
    fd_ = -1;
    if (::close(fd) != 0) return fail(errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
    temp_.clear();
    return true;
}

bool replace_file(const std::string& path, const void* data, size_t length, int* error, int fixedMode) {
    TFileReplacement file;
    const bool ok = file.Begin(path, 0666, fixedMode) && file.Write(data, length) && file.Commit();
    if (error) *error = ok ? 0 : file.Error();
    return ok;
}
