// Stands in for the interpreter until it is built.
#include "runtime/launch.h"

#include <cstdio>

int LaunchVM(const char* path) {
    (void)path;
    std::fputs("Error: running programs is not built yet.\n", stderr);
    return LAUNCH_RUNTIME_ERROR;
}
