// Runs a program as a child process: standard input from /dev/null, standard
// output and standard error on one pipe (so their text stays in the order it
// was written), in a folder of the test's, with the test's environment plus
// a few entries.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

struct ProgramRun {
    int exit_code = -1;  // -1 unless the program exited
    int signal = 0;      // the signal that ended it, if one did
    std::string output;  // standard output and standard error together
};

// A program started and still running: its process and the read end of the
// pipe that carries its standard output and standard error.
struct SpawnedProgram {
    pid_t pid = -1;
    int output = -1;
};

// args[0] is the program's path; env_extra holds "NAME=value" entries that
// replace or add to the environment. pid stays -1 when it could not start.
inline SpawnedProgram spawn_program(const std::string& folder, std::vector<std::string> args,
                                    const std::vector<std::string>& env_extra = {}) {
    SpawnedProgram spawned;
    int fds[2];
    // Close-on-exec: a child spawned meanwhile by another thread must not
    // hold the write end open, or this read would wait for that child too.
    if (pipe2(fds, O_CLOEXEC) != 0) return spawned;
    std::vector<std::string> env_copy(env_extra);
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : env_extra)
            if (entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0) replaced = true;
        if (!replaced) env_copy.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env_copy) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // A clean signal mask and default actions: the child must not inherit
    // signals the test runner (or a sanitizer's spawn) happens to block.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return spawned;
    }
    spawned.pid = pid;
    spawned.output = fds[0];
    return spawned;
}

// Reads the program's output to its end and waits for it. With a limit (ms),
// a program still running after it is killed (the result then shows SIGKILL).
inline ProgramRun finish_program(SpawnedProgram& spawned, int limit_ms = -1) {
    ProgramRun result;
    if (spawned.pid < 0) return result;
    if (limit_ms >= 0) fcntl(spawned.output, F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    char buf[4096];
    for (;;) {
        ssize_t n = read(spawned.output, buf, sizeof buf);
        if (n > 0) {
            result.output.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0 || errno != EAGAIN) break;
        if (std::chrono::steady_clock::now() > deadline) kill(spawned.pid, SIGKILL);
        usleep(2000);
    }
    int status = 0;
    if (waitpid(spawned.pid, &status, 0) == spawned.pid) {
        if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
    close(spawned.output);
    spawned = SpawnedProgram{};
    return result;
}

inline ProgramRun run_program(const std::string& folder, std::vector<std::string> args,
                              const std::vector<std::string>& env_extra = {}) {
    SpawnedProgram spawned = spawn_program(folder, std::move(args), env_extra);
    return finish_program(spawned);
}
