/*
 * Opens paths so that only regular files get through, and puts failed reads into words.
 * fopen_regular turns a stdio mode into open flags, leaves the opening and the type check to
 * open_regular_fd, then wraps the descriptor in a stream. The type is tested with fstat on the
 * open descriptor, so the file checked is the file used.
 */
#include "platform/regular_file.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

int open_regular_fd(const char* path, int flags, FileReadStatus* status, int* error, unsigned mode) {
    *status = FileReadStatus::Ok;
    *error = 0;
    // O_NONBLOCK makes a write-only open of a FIFO without a reader fail with ENXIO instead of
    // hanging, hence ENXIO counts as NotRegular below.
    const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        *error = errno;
        *status = *error == ENOENT || *error == ENOTDIR ? FileReadStatus::Missing : FileReadStatus::Failed;
        // A folder opened for writing is no regular file either.
        if (*error == EISDIR || *error == ENXIO) *status = FileReadStatus::NotRegular;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = errno;
        *status = S_ISREG(info.st_mode) ? FileReadStatus::Failed : FileReadStatus::NotRegular;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

FILE* fopen_regular(const char* path, const char* mode, FileReadStatus* status, int* error) {
    FileReadStatus ignored = FileReadStatus::Ok;
    int code = 0;
    if (!status) status = &ignored;
    if (!error) error = &code;
    const bool update = std::strchr(mode, '+') != nullptr;
    // For example, "rb" gives O_RDONLY and "a+" gives O_RDWR | O_CREAT | O_APPEND.
    int flags = update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
    if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
    const int fd = open_regular_fd(path, flags, status, error);
    if (fd < 0) {
        errno = *error;
        return nullptr;
    }
    FILE* stream = ::fdopen(fd, mode);
    if (!stream) {
        *error = errno;
        *status = FileReadStatus::Failed;
        ::close(fd);
    }
    return stream;
}

// A failed fstat gives 0, which read_regular_file can take as a first guess, since it reads to the
// end of the file and grows its buffer.
std::int64_t regular_file_size(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

std::string file_read_reason(FileReadStatus status, int error, std::int64_t maxBytes) {
    constexpr std::int64_t MiB = 1024 * 1024;
    switch (status) {
        case FileReadStatus::Ok: return "";
        case FileReadStatus::NotRegular: return "it is not a regular file";
        case FileReadStatus::TooLarge:
            // 16777216 reads "16 MiB", while 1000 reads "1000 bytes".
            return "the file is larger than " +
                   (maxBytes % MiB == 0 ? std::to_string(maxBytes / MiB) + " MiB" : std::to_string(maxBytes) + " bytes");
        case FileReadStatus::Missing:
        case FileReadStatus::Failed: break;
    }
    return std::strerror(error ? error : EIO);
}
