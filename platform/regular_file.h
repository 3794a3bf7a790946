// The one way the kit's plain C++ parts (KivoVM, KivoCompiler, the tools)
// open and read a file named from outside: a regular file only, opened
// without blocking (a FIFO would stall the reader until a writer came) and
// read only up to a bound (a link to /dev/zero or a huge sparse file would
// fill the memory).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

enum class FileReadStatus { Ok, Missing, NotRegular, TooLarge, Failed };

// A descriptor of path opened with flags (O_NONBLOCK is added for the open
// and taken off after), or -1 with the status and errno. A path that is not a
// regular file is closed again and gives NotRegular.
int open_regular_fd(const char* path, int flags, FileReadStatus* status, int* error, unsigned mode = 0666);
// The same as a stream with the C library's mode ("r", "wb", "a+" ...).
FILE* fopen_regular(const char* path, const char* mode, FileReadStatus* status = nullptr, int* error = nullptr);

// The words of a failed read: "it is not a regular file", "the file is
// larger than 16 MiB", or the system's reason.
std::string file_read_reason(FileReadStatus status, int error, std::int64_t maxBytes);

// The whole of a regular file of at most maxBytes into out (a std::string,
// a std::vector<char> ...: anything with size, resize and data).
template <class Buffer>
FileReadStatus read_regular_file(const char* path, std::int64_t maxBytes, Buffer& out, int* error = nullptr);

// ---- implementation ------------------------------------------------------------

std::int64_t regular_file_size(int fd);

template <class Buffer>
FileReadStatus read_regular_file(const char* path, std::int64_t maxBytes, Buffer& out, int* error) {
    FileReadStatus status = FileReadStatus::Ok;
    int code = 0;
    if (!error) error = &code;
    const int fd = open_regular_fd(path, 0, &status, error);
    if (fd < 0) return status;
    const std::int64_t size = regular_file_size(fd);
    if (size > maxBytes) {
        ::close(fd);
        return FileReadStatus::TooLarge;
    }
    // Sized by the file; one that grows while it is read stops at the bound.
    out.resize(static_cast<decltype(out.size())>(size) + 1);
    size_t used = 0;
    for (;;) {
        const size_t room = static_cast<size_t>(out.size());
        if (used == room) {
            if (static_cast<std::int64_t>(used) > maxBytes) {
                ::close(fd);
                return FileReadStatus::TooLarge;
            }
            const std::int64_t grown = std::int64_t(used) * 2 + 4096;
            out.resize(static_cast<decltype(out.size())>((grown < maxBytes ? grown : maxBytes) + 1));
        }
        const ssize_t got = ::read(fd, out.data() + used, static_cast<size_t>(out.size()) - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            ::close(fd);
            return FileReadStatus::Failed;
        }
        if (got == 0) break;
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    if (static_cast<std::int64_t>(used) > maxBytes) return FileReadStatus::TooLarge;
    out.resize(static_cast<decltype(out.size())>(used));
    return FileReadStatus::Ok;
}
