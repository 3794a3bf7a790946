// LaunchVM: loads the compiled program and runs its script.
#include "runtime/launch.h"

#include "runtime/interpreter.h"
#include "runtime/loader.h"

#include <cstdio>
#include <cstring>

// A nameless script passes the name test; only a name other than <main> is refused, and that
// happens before interpret runs anything.
int LaunchVM(const char* path) {
    std::printf("VM: Starting LaunchVM with program: %s\n", path ? path : "");
    std::fflush(stdout);
    std::printf("VM: Loading program...\n");
    std::fflush(stdout);

    // A null or empty path skips load_program and ends in the same branch as a failed load, where
    // a null path prints as an empty name.
    ObjFunction* script = path && *path ? load_program(path) : nullptr;
    if (!script) {
        std::fprintf(stderr, "[VM Startup Error] Error loading file '%s'.\n", path ? path : "");
        return LAUNCH_LOAD_FAILED;
    }
    if (script->name && std::strcmp(script->name->chars(), "<main>") != 0) {
        std::fprintf(stderr, "[VM Startup Error] Function 'main' not found in program '%s'.\n", path);
        return LAUNCH_LOAD_FAILED;
    }
    int result = interpret(script);
    return result == 0 ? LAUNCH_OK : LAUNCH_RUNTIME_ERROR;
}
