// A full disk for the length of a scope: the file-size limit stops every
// write past `room` bytes of a file, as a disk without space does (the write
// fails with EFBIG; the signal it raises is ignored). A child process started
// with FullDiskChild() gets the same limit.
#pragma once

#include <csignal>
#include <sys/resource.h>

class TFullDisk {
public:
    explicit TFullDisk(rlim_t room = 0) {
        getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = room;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~TFullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

private:
    struct rlimit saved {};
    void (*oldHandler)(int) = SIG_DFL;
};

// For QProcess::setChildProcessModifier: the child's disk is full.
inline void FullDiskChild() {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &limit);
}
