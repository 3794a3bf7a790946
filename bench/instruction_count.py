"""Instructions a program executes, counted by valgrind's callgrind: the same
on every run, so a before/after figure on a busy machine needs no repeats.
Used by run-benchmarks and compile-vs-luac (--instructions)."""

import os
import re
import shutil
import tempfile

COLLECTED = re.compile(r"Collected\s*:\s*(\d+)")


def available():
    return shutil.which("valgrind") is not None


def wrap(argv, folder):
    """(command, log path): argv run under callgrind, valgrind's own lines in
    the log so that the program's standard error stays its own."""
    fd, log = tempfile.mkstemp(prefix="callgrind-", suffix=".log", dir=folder)
    os.close(fd)
    return (["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
             "--log-file=" + log] + argv, log)


def collected(log):
    """The instruction count in a callgrind log, or None; removes the log."""
    try:
        with open(log, errors="replace") as f:
            found = COLLECTED.findall(f.read())
    except OSError:
        found = []
    try:
        os.remove(log)
    except OSError:
        pass
    return int(found[-1]) if found else None
