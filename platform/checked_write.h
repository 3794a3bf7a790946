// The one checked write of the kit's plain C++ parts: the bytes go to a
// temporary beside the file, every one counted, flushed and synced, and the
// temporary is renamed over the file. On a full disk or any other failure the
// old file stays whole and the system's reason is kept.
#pragma once

#include <cstddef>
#include <string>

class TFileReplacement {
public:
    TFileReplacement() = default;
    // Removes the temporary unless it was committed.
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // Starts the temporary for path (through a link: for the file it names).
    // A new file gets newMode less the umask; a file replaced keeps its mode;
    // fixedMode (when not negative) is given to either, as it stands. An
    // existing path that is not a regular file is refused (EISDIR, EINVAL).
    bool Begin(const std::string& path, unsigned newMode = 0666, int fixedMode = -1);
    bool Write(const void* data, size_t length);
    // Synced, closed and renamed over the file.
    bool Commit();
    // The errno of the first failure.
    int Error() const { return error_; }

private:
    bool fail(int code);
    std::string target_, temp_;
    int fd_ = -1;
    int error_ = 0;
};

// A whole file at once; false with *error set on failure.
bool replace_file(const std::string& path, const void* data, size_t length, int* error = nullptr,
                  int fixedMode = -1);
