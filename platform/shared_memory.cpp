/*
 * Opens or creates a named block, checks it and maps it for reading and writing. The owner, the
 * mode and the size are settled on the descriptor before mmap, so a block that is refused is never
 * mapped. When the resize or the mapping fails, the name is removed only if this call created it,
 * which leaves another process's block alone.
 */
#include "platform/shared_memory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {

namespace {

bool valid_name(const std::string& name) {
    // The 255 bytes include the leading slash. A NUL is refused because c_str() would end the name
    // there and open a different block.
    return name.size() >= 2 && name.size() <= 255 && name[0] == '/' &&
           name.find('/', 1) == std::string::npos && name.find('\0') == std::string::npos;
}

SharedMemoryResult failure(SharedMemoryStatus status, int code = 0, std::size_t found = 0) {
    SharedMemoryResult r;
    r.status = status;
    r.code = code;
    r.found = found;
    return r;
}

}  // namespace

SharedMemoryResult shared_memory_open(const std::string& name, std::size_t size, SharedMemory* out, bool create) {
    *out = SharedMemory{};
    if (!valid_name(name) || size == 0) return failure(SharedMemoryStatus::BadName);
    bool created = create;
    // O_EXCL tells a new block from an existing one: EEXIST leads to a plain open with created set
    // to false.
    int fd = create ? shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600) : -1;
    if (!create || (fd < 0 && errno == EEXIST)) {
        created = false;
        fd = shm_open(name.c_str(), O_RDWR, 0);
    }
    if (fd < 0) return failure(errno == EACCES ? SharedMemoryStatus::Foreign : SharedMemoryStatus::Error, errno);

    struct stat st {};
    if (fstat(fd, &st) != 0) {
        int code = errno;
        close(fd);
        return failure(SharedMemoryStatus::Error, code);
    }
    // A privileged process can open another user's block whatever its mode, so the owner is
    // compared as well.
    if (st.st_uid != geteuid()) {
        close(fd);
        return failure(SharedMemoryStatus::Foreign);
    }
    // Ours but opened up to others (by hand, or by an older program): closed again.
    if ((st.st_mode & 0777) != 0600) fchmod(fd, 0600);
    const std::size_t found = static_cast<std::size_t>(st.st_size);
    // Asked for 4096, a block of 8192 gives WrongSize with found 8192; an empty one is resized to
    // 4096 when create is true.
    if (found != size) {
        // Only a creator resizes an empty block; an opener waits for it.
        if (found != 0 || !create) {
            close(fd);
            return failure(SharedMemoryStatus::WrongSize, 0, found);
        }
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
            int code = errno;
            close(fd);
            if (created) shm_unlink(name.c_str());
            return failure(SharedMemoryStatus::Error, code);
        }
    }
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Saved before close, which may change errno; it matters only when mmap failed.
    int code = errno;
    // The mapping keeps the object; the descriptor is not needed any more.
    close(fd);
    if (view == MAP_FAILED) {
        if (created) shm_unlink(name.c_str());
        return failure(SharedMemoryStatus::Error, code);
    }
    out->view = view;
    out->size = size;
    out->created = created;
    return SharedMemoryResult{};
}

void shared_memory_close(SharedMemory* memory) {
    // The reset below clears view, so closing twice unmaps once.
    if (memory->view) munmap(memory->view, memory->size);
    *memory = SharedMemory{};
}

bool shared_memory_unlink(const char* name) { return shm_unlink(name) == 0; }

}  // namespace kivo
