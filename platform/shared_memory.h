// Named shared memory blocks over POSIX shared memory (shm_open).
//
// A block is private to its user: it is created with mode 0600, and an
// existing block is used only when it belongs to our effective user and has
// exactly the size asked for (an empty one of ours, caught between another
// process's create and its resize, is given the size). Nothing here prints.
#pragma once

#include <cstddef>
#include <string>

namespace kivo {

enum class SharedMemoryStatus {
    Ok,
    Foreign,    // the name exists but belongs to another user
    WrongSize,  // the name exists with another size
    BadName,    // not "/NAME" with NAME free of '/' and at most 254 bytes
    Error,      // anything else; see code
};

struct SharedMemoryResult {
    SharedMemoryStatus status = SharedMemoryStatus::Ok;
    int code = 0;             // errno where one applies
    std::size_t found = 0;    // the existing size, for WrongSize

    bool ok() const { return status == SharedMemoryStatus::Ok; }
};

struct SharedMemory {
    void* view = nullptr;     // size bytes, read and write; null when not mapped
    std::size_t size = 0;
    bool created = false;     // the name did not exist before open
};

// Creates or opens the block name of size bytes and maps all of it. With
// create false only a block that exists is opened (Error with ENOENT else),
// and an empty one is WrongSize.
SharedMemoryResult shared_memory_open(const std::string& name, std::size_t size, SharedMemory* out,
                                      bool create = true);
// Unmaps the view (the name stays).
void shared_memory_close(SharedMemory* memory);
// Removes the name; mappings that exist stay valid.
bool shared_memory_unlink(const char* name);

}  // namespace kivo
