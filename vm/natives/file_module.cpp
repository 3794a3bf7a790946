// File: opening, testing, deleting, renaming and copying files, folders, and
// the choice of the current storage unit. Every path argument is a unit path;
// messages name the host path it resolved to.
#include "natives/storage_units.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "platform/checked_write.h"
#include "platform/regular_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Size of the stack buffer file_copy reads through. A 20000-byte file takes reads of 8192, 8192
// and 3616 bytes, and a further read of 0 ends the loop.
constexpr size_t kCopyBlock = 8192;

// Resolves a path argument; false with the raised error in *error when the
// unit path is refused.
bool host_path_of(Value path, std::string* host, Value* error, int* unit = nullptr) {
    // A null unit means the caller does not care which unit the path landed on; file_rename is the
    // caller that asks for it.
    UnitPathStatus status = unit_host_path(as_cstring(path), host, unit);
    if (status == UnitPathStatus::Ok) return true;
    *error = vm_runtime_error(ERR_INVALID_VALUE, "%s", unit_path_problem(status, as_cstring(path)).c_str());
    return false;
}

// First character r, w or a; then "+" and "b", each at most once, in either order.
bool valid_mode(const char* mode) {
    // An empty mode fails here, because its first character is the terminator; the loop below can
    // therefore start at mode + 1 without reading past the end.
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
    bool plus = false, binary = false;
    for (const char* c = mode + 1; *c; ++c) {
        // Any character but '+' picks the binary flag, which does no harm as the next line refuses
        // whatever is neither '+' nor 'b'. "rb+" sets binary, then plus, and passes; "r++" finds
        // plus already set and fails.
        bool& seen = *c == '+' ? plus : binary;
        if ((*c != '+' && *c != 'b') || seen) return false;
        seen = true;
    }
    return true;
}

// A folder, device or pipe is refused without waiting: opening a pipe would
// block the program until some other process opened its other end.
FILE* open_regular(const std::string& host, const char* mode) { return fopen_regular(host.c_str(), mode); }

Value file_open(int argc, Value* slots) {
    // The arguments start at slots[1], so the count has to be checked before slots[1] and slots[2]
    // are read.
    if (argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "open() expects 2 arguments but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "First argument for open() must be a string (path).");
    if (!is_string(slots[2])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Second argument for open() must be a string (mode).");
    const char* mode = as_cstring(slots[2]);
    // The text goes on unchanged to the opening call, so letters a C library may take as
    // extensions, such as "x" or "e", have to be stopped here.
    if (!valid_mode(mode))
        return vm_runtime_error(ERR_INVALID_VALUE,
                                "Invalid mode '%s' for open(). Use \"r\", \"w\" or \"a\", optionally followed by \"+\" and \"b\".", mode);
    std::string host;
    Value error;
    if (!host_path_of(slots[1], &host, &error)) return error;
    FILE* stream = open_regular(host, mode);
    // A null stream has one message whatever the cause: a missing file and a folder or pipe
    // refused by open_regular look alike to the program.
    if (!stream) return vm_runtime_error(ERR_FILE_NOT_FOUND, "Could not open file '%s' in mode '%s'.", host.c_str(), mode);
    return make_obj(new_file_object(host.c_str(), mode, stream));
}

Value file_exists(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "exists() expects 1 argument but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for exists() must be a string (path).");
    std::string host;
    Value error;
    if (!host_path_of(slots[1], &host, &error)) return error;
    struct stat st;
    // A folder counts as existing too. stat follows symbolic links, so a link whose target is gone
    // gives false, as does a path that may not be searched; neither raises an error.
    return make_bool(stat(host.c_str(), &st) == 0);
}

Value file_delete(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "delete() expects 1 argument but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for delete() must be a string (path).");
    std::string host;
    Value error;
    if (!host_path_of(slots[1], &host, &error)) return error;
    // unlink takes away a name and refuses folders, which go through file_rm_dir. A stream still
    // open on the file keeps working until it is closed.
    if (unlink(host.c_str()) != 0) return vm_runtime_error(ERR_FILE_NOT_FOUND, "Could not delete file '%s'.", host.c_str());
    return TRUE_VAL;
}

// Moves without ever replacing an existing target.
bool move_no_replace(const char* from, const char* to) {
    // The kernel checks for the target and moves in one step, so no other process can slip a file
    // in between.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    // EINVAL means the file system does not know the flag, ENOSYS that the kernel lacks the call.
    // Other errors, such as EEXIST for a taken target, are final. EINVAL also comes from moving a
    // folder into itself; the plain rename below then fails in the same way.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // The file system cannot refuse a replacement itself: a hard link can.
    struct stat st;
    // lstat looks at a symbolic link itself, so a link to a folder takes the hard link path below
    // and not the folder branch.
    if (lstat(from, &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        // Folders cannot be hard linked, and a plain rename would replace an empty target folder
        // without a word, so the target is looked up first. Just ENOENT proves it absent; a lookup
        // that fails for another reason refuses the move.
        if (lstat(to, &st) == 0 || errno != ENOENT) return false;
        return std::rename(from, to) == 0;
    }
    // link fails when the target name exists, which stands in for the flag the file system lacks.
    if (link(from, to) != 0) return false;
    // For a moment both names lead to the same file. If the old one cannot be removed, the new one
    // is taken back, so a failed move leaves the source under its old name alone.
    if (unlink(from) != 0) {
        unlink(to);
        return false;
    }
    return true;
}

Value file_rename(int argc, Value* slots) {
    if (argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "rename() expects 2 arguments but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "First argument for rename() must be a string (old path).");
    if (!is_string(slots[2])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Second argument for rename() must be a string (new path).");
    std::string from, to;
    int from_unit = kUnitFlash, to_unit = kUnitFlash;
    Value error;
    // The second path is not resolved once the first is refused, so a single error is raised and
    // returned.
    if (!host_path_of(slots[1], &from, &error, &from_unit) || !host_path_of(slots[2], &to, &error, &to_unit)) return error;
    if (from_unit != to_unit)
        return vm_runtime_error(ERR_INVALID_VALUE, "Cannot rename across different units. Use copy() + delete() instead.");
    if (!move_no_replace(from.c_str(), to.c_str()))
        return vm_runtime_error(ERR_FILE_NOT_FOUND, "Could not rename file '%s' to '%s'.", from.c_str(), to.c_str());
    return TRUE_VAL;
}

Value file_copy(int argc, Value* slots) {
    if (argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "copy() expects 2 arguments but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "First argument for copy() must be a string (source path).");
    if (!is_string(slots[2]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Second argument for copy() must be a string (destination path).");
    std::string from, to;
    Value error;
    if (!host_path_of(slots[1], &from, &error) || !host_path_of(slots[2], &to, &error)) return error;
    // The source is opened before anything is done to the destination, so a mistyped source name
    // leaves the destination alone.
    FILE* source = open_regular(from, "rb");
    if (!source) return vm_runtime_error(ERR_FILE_NOT_FOUND, "Could not open source file '%s'.", from.c_str());
    // Opening the destination empties it: copying a file onto itself would lose it.
    struct stat src_st, dst_st;
    // Device and inode number together identify a file, so the same file is recognised through
    // another spelling of its path, a hard link or a symbolic link. If stat finds no destination,
    // there is nothing to confuse it with.
    if (fstat(fileno(source), &src_st) == 0 && stat(to.c_str(), &dst_st) == 0 && src_st.st_dev == dst_st.st_dev &&
        src_st.st_ino == dst_st.st_ino) {
        std::fclose(source);
        return vm_runtime_error(ERR_INVALID_VALUE, "Cannot copy file '%s' onto itself.", from.c_str());
    }
    // Written beside the destination and renamed over it: a copy that fails
    // midway (a full disk) leaves the old file as it was.
    TFileReplacement target;
    if (!target.Begin(to)) {
        std::fclose(source);
        return vm_runtime_error(ERR_FILE_NOT_FOUND, "Could not create destination file '%s': %s.", to.c_str(),
                                std::strerror(target.Error()));
    }
    char block[kCopyBlock];
    size_t n;
    bool written = true;
    while (written && (n = std::fread(block, 1, sizeof block, source)) > 0) written = target.Write(block, n);
    // fread returns 0 both at the end of the file and on a fault; ferror tells them apart and has
    // to be asked before the stream is closed.
    const bool read_fault = std::ferror(source) != 0;
    std::fclose(source);
    // Leaving before Commit keeps a source that was read only in part from taking the place of the
    // destination.
    if (read_fault) return vm_runtime_error(ERR_FILE_READ_FAIL, "Error reading source file '%s'.", from.c_str());
    // Commit is skipped once a write has failed.
    if (!written || !target.Commit())
        return vm_runtime_error(ERR_FILE_WRITE_FAIL, "Error writing to destination file '%s': %s.", to.c_str(),
                                std::strerror(target.Error()));
    return TRUE_VAL;
}

Value file_is_dir(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "isDirectory() expects 1 argument but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for isDirectory() must be a string (path).");
    std::string host;
    Value error;
    if (!host_path_of(slots[1], &host, &error)) return error;
    struct stat st;
    // st is filled in only when stat succeeds, so the order of the two tests matters. A link to a
    // folder counts as a folder.
    return make_bool(stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

Value file_mk_dir(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "mkdir() expects 1 argument but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for mkdir() must be a string (path).");
    std::string host;
    Value error;
    if (!host_path_of(slots[1], &host, &error)) return error;
    // The process umask is taken off 0777: with 022 the folder gets 0755. One level is made per
    // call, so a missing parent ends in the second message.
    if (mkdir(host.c_str(), 0777) != 0) {
        if (errno == EEXIST) return vm_runtime_error(ERR_FILE_WRITE_FAIL, "Directory '%s' already exists.", host.c_str());
        return vm_runtime_error(ERR_FILE_WRITE_FAIL, "Could not create directory '%s'.", host.c_str());
    }
    return TRUE_VAL;
}

Value file_rm_dir(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "rmdir() expects 1 argument but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for rmdir() must be a string (path).");
    std::string host;
    Value error;
    if (!host_path_of(slots[1], &host, &error)) return error;
    // rmdir removes an empty folder only; contents have to be deleted first.
    if (rmdir(host.c_str()) != 0) return vm_runtime_error(ERR_FILE_WRITE_FAIL, "Could not remove directory '%s'.", host.c_str());
    return TRUE_VAL;
}

// Sizes past the integer range come back as a float, which holds them exactly.
Value file_size(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "size() expects 1 argument but got %d.", argc);
    if (!is_string(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for size() must be a string (path).");
    std::string host;
    Value error;
    if (!host_path_of(slots[1], &host, &error)) return error;
    // Opened rather than asked of stat, so that folders, devices and pipes are refused just as in
    // file_open.
    FILE* stream = open_regular(host, "rb");
    // Stays -1 when the file does not open or the seek fails, and ftello returns -1 on failure
    // too, so one test below covers all three.
    off_t size = -1;
    if (stream) {
        if (fseeko(stream, 0, SEEK_END) == 0) size = ftello(stream);
        std::fclose(stream);
    }
    if (size < 0) return vm_runtime_error(ERR_FILE_NOT_FOUND, "Could not open file '%s'.", host.c_str());
    // 2147483647 bytes still come back as an integer; 2147483648 is the first size returned as a
    // float.
    if (size > INT32_MAX) return make_float(static_cast<double>(size));
    return make_int(static_cast<int32_t>(size));
}

Value file_set_unit(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "setUnit() expects 1 argument but got %d.", argc);
    if (!is_string(slots[1]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for setUnit() must be a string (\"flash:\" or \"sd:\").");
    const char* unit = as_cstring(slots[1]);
    // The match is exact: "sd" and "SD:" are both refused, and the current unit then stays as it
    // was.
    if (std::strcmp(unit, "flash:") == 0)
        set_current_unit(kUnitFlash);
    else if (std::strcmp(unit, "sd:") == 0)
        set_current_unit(kUnitSd);
    else
        return vm_runtime_error(ERR_INVALID_VALUE, "setUnit() received unknown unit '%s'. Use \"flash:\" or \"sd:\".", unit);
    return TRUE_VAL;
}

Value file_get_unit(int, Value*) {
    // These are the same texts file_set_unit accepts, so a program can save the unit and set it
    // again later.
    return make_obj(copy_string(current_unit() == kUnitSd ? "sd:" : "flash:"));
}

// On the PC the SD folder is always there: there is no card to mount.
Value file_mount_sd(int argc, Value*) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "mountSD() expects no arguments but got %d.", argc);
    return FALSE_VAL;
}

}  // namespace

ObjModule* register_file_module() {
    // The chosen unit is state shared by the whole process, so registering the module puts it back
    // to a known start.
    set_current_unit(kUnitFlash);
    ObjString* name = copy_string("File");
    // The name and the module stay on the VM stack while later calls allocate, so that a
    // collection started by one of them still finds both. drop(2) below must match the two pushes.
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    Table* t = &module->members;
    define_native(t, "open", file_open);
    define_native(t, "exists", file_exists);
    define_native(t, "delete", file_delete);
    define_native(t, "rename", file_rename);
    define_native(t, "copy", file_copy);
    define_native(t, "isDir", file_is_dir);
    define_native(t, "mkDir", file_mk_dir);
    define_native(t, "rmDir", file_rm_dir);
    define_native(t, "size", file_size);
    define_native(t, "setUnit", file_set_unit);
    define_native(t, "getUnit", file_get_unit);
    define_native(t, "mountSD", file_mount_sd);
    drop(2);
    return module;
}
