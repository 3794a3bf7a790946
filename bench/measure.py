"""How the benchmark scripts measure a run of a program, and pair two of
them: used by run-benchmarks and compile-vs-luac.

A run is measured by its wall time, its CPU time (user + system, as wait4
reports it for the child and what it waited for, to the microsecond) or the
instructions it executes under valgrind's callgrind, which are the same on
every run, so that a before/after figure on a busy machine needs no
repeats."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

MEASURES = ("wall", "cpu", "instructions")
COLLECTED = re.compile(r"Collected\s*:\s*(\d+)")


class Run:
    def __init__(self):
        self.returncode = None
        self.stdout = b""
        self.stderr = b""
        self.value = None         # seconds, or instructions; None when not measured
        self.timed_out = False
        self.failure = ""         # why it could not start or be measured


def valgrind_available():
    return shutil.which("valgrind") is not None


def run(argv, cwd, measure, env=None, timeout=None, wrapper=(), keep_stdout=True):
    """Runs argv once in cwd and measures it. wrapper (a command that runs
    argv, such as a time tool) comes before argv when it is timed; callgrind
    counts argv alone. A run longer than timeout seconds is killed with every
    process it started. Without keep_stdout the standard output goes to
    /dev/null, as a long console listing would cost time to keep."""
    result = Run()
    log = None
    command = list(wrapper) + list(argv)
    if measure == "instructions":
        fd, log = tempfile.mkstemp(prefix="callgrind-", suffix=".log")
        os.close(fd)
        # valgrind's own lines go to the log: the program's standard error
        # stays its own
        command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                   "--log-file=" + log] + list(argv)
    try:
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            started = time.perf_counter()
            try:
                # a group of its own, so that a timeout ends all of it
                child = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                         stdout=out if keep_stdout else subprocess.DEVNULL,
                                         stderr=err, start_new_session=True)
            except OSError as e:
                result.failure = "could not start: %s" % e
                return result
            timer = None
            if timeout:
                def stop():
                    result.timed_out = True
                    os.killpg(child.pid, signal.SIGKILL)
                timer = threading.Timer(timeout, stop)
                timer.start()
            try:
                _, status, usage = os.wait4(child.pid, 0)
            finally:
                if timer:
                    timer.cancel()
            wall = time.perf_counter() - started
            child.returncode = result.returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            err.seek(0)
            result.stdout, result.stderr = out.read(), err.read()
        if measure == "instructions":
            with open(log, errors="replace") as f:
                found = COLLECTED.findall(f.read())
            result.value = int(found[-1]) if found else None
            if result.value is None:
                result.failure = "no instruction count in callgrind's log"
        else:
            result.value = usage.ru_utime + usage.ru_stime if measure == "cpu" else wall
    finally:
        if log:
            os.remove(log)
    return result


def in_turn(round_index, first, second):
    """Calls first() and second(), first() first in even rounds and second()
    first in odd ones, so that neither side always meets a cache or a clock
    warmed by the other; returns (first's result, second's)."""
    if round_index % 2 == 0:
        a = first()
        b = second()
    else:
        b = second()
        a = first()
    return a, b
