// Runs a program as a child process: standard input from /dev/null, standard
// output and standard error on one pipe (so their text stays in the order it
// was written), in a folder of the test's, with the test's environment plus
// a few entries.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct ProgramRun {
    int exit_code = -1;  // -1 unless the program exited
    int signal = 0;      // the signal that ended it, if one did
    std::string output;  // standard output and standard error together
};

// args[0] is the program's path; env_extra holds "NAME=value" entries that
// replace or add to the environment.
inline ProgramRun run_program(const std::string& folder, std::vector<std::string> args,
                              const std::vector<std::string>& env_extra = {}) {
    ProgramRun result;
    int fds[2];
    // Close-on-exec: a child spawned meanwhile by another thread must not
    // hold the write end open, or this read would wait for that child too.
    if (pipe2(fds, O_CLOEXEC) != 0) return result;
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
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
        int status = 0;
        if (waitpid(pid, &status, 0) == pid) {
            if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        }
    }
    close(fds[0]);
    return result;
}
