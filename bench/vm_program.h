// For the benchmarks that time a program inside the VM: compiling its source
// with KivoCompiler (KIVO_COMPILER_BINARY, started directly, its report
// silenced) and reading a global the program left behind.
#pragma once

#include "core/object.h"
#include "core/table.h"
#include "core/vm.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

inline bool compile_program(const std::string& source, const std::string& output) {
    std::vector<std::string> argv = {KIVO_COMPILER_BINARY, "-i", source, "-o", output};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program's global of that name, or nil.
inline Value program_global(const char* name) {
    Value v = NIL_VAL;
    table_get(&vm.globals, make_obj(copy_string(name)), &v);
    return v;
}
