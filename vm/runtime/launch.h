// Runs one compiled program: loads it, then interprets it to the end.
#pragma once

// What LaunchVM reports, so that KivoVM's exit status can tell a program that
// never started from one that failed while running.
enum LaunchResult : int {
    LAUNCH_OK = 0,
    LAUNCH_LOAD_FAILED = 1,    // missing, unreadable or invalid program file
    LAUNCH_RUNTIME_ERROR = 2,  // uncaught exception or fatal condition while running
};

// A LaunchResult. Load failures are reported on standard error.
int LaunchVM(const char* path);
