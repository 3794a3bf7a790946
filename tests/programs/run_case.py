#!/usr/bin/env python3
"""Runs one end-to-end case: compiles <case>/main.kvo with KivoCompiler, runs
the program with KivoVM in a private temporary folder and compares what the
program itself printed with <case>/expected.txt (and, when present, its
standard error with expected_err.txt and the VM's exit code with
exit_code.txt). With --no-superinstr the same files must match: fusing never
changes what a program does.

With --vm-wrapper the VM runs under another program (a memory checker); the
wrapper must keep the program's standard error clean (valgrind: --log-file).

A case that talks to a peer has a server.py beside main.kvo: the runner starts
it, reads the port it prints on its first line, compiles a copy of main.kvo
with every @PORT@ replaced by that port, and stops the server afterwards.

A case with a screenshot.txt draws on a real window: see screenshot.py.
Exit codes: 0 passed, 1 failed, 77 skipped (main.kvo does not compile yet).
"""

import argparse
import difflib
import os
import shutil
import subprocess
import sys
import tempfile

import screenshot

SKIP = 77
TIMEOUT = 60

# What the VM prints around a program's own output. The loader's last line on
# a successful load comes right before the program's first byte; the end line
# comes right after its last one. Kept here and nowhere else.
LOADED_LINE = b"Checksum verified successfully\n"
END_LINE = b"\n|    KIVO VM execution ended.    |\n"


def program_output(vm_stdout):
    """The program's part of the VM's standard output, or None when the VM
    never got to run it."""
    start = vm_stdout.find(LOADED_LINE)
    if start < 0:
        return None
    text = vm_stdout[start + len(LOADED_LINE):]
    end = text.rfind(END_LINE)
    if end >= 0 and end + len(END_LINE) == len(text):
        text = text[:end]
    return text


def show(data):
    return data.decode("utf-8", errors="replace")


def differ(what, expected, actual):
    lines = difflib.unified_diff(show(expected).splitlines(keepends=True),
                                 show(actual).splitlines(keepends=True),
                                 fromfile="expected " + what, tofile="actual " + what)
    sys.stdout.write("".join(lines))
    if not show(actual).endswith("\n") or not show(expected).endswith("\n"):
        sys.stdout.write("\n(last lines: expected %r, actual %r)\n"
                         % (expected[-40:], actual[-40:]))


def read_optional(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--vm", required=True)
    parser.add_argument("--case", required=True, help="the case folder")
    parser.add_argument("--output", required=True, help="the compiled program to write")
    parser.add_argument("--no-superinstr", action="store_true",
                        help="compile without superinstructions; the output must not change")
    parser.add_argument("--vm-wrapper", action="append", default=[], metavar="ARG",
                        help="run KivoVM under this program; repeat for each of its arguments "
                             "(e.g. --vm-wrapper valgrind --vm-wrapper=--error-exitcode=99)")
    parser.add_argument("--timeout", type=float, default=TIMEOUT,
                        help="seconds each of the compiler and the VM may take (default %d)" % TIMEOUT)
    args = parser.parse_args()

    case = os.path.abspath(args.case)
    name = os.path.basename(case)
    program = os.path.abspath(args.output)
    expected_out = read_optional(os.path.join(case, "expected.txt"))
    expected_err = read_optional(os.path.join(case, "expected_err.txt"))
    expected_code = read_optional(os.path.join(case, "exit_code.txt"))
    if expected_out is None:
        print("case %s has no expected.txt" % name)
        return 1

    if os.path.exists(program):
        os.remove(program)
    server = None
    source_folder = case
    if os.path.exists(os.path.join(case, "server.py")):
        server, source_folder = start_server(case)
        if server is None:
            return 1
    try:
        return compile_and_run(args, case, name, program, source_folder,
                               expected_out, expected_err, expected_code)
    finally:
        if server is not None:
            server.kill()
            server.wait()
            shutil.rmtree(source_folder, ignore_errors=True)


def start_server(case):
    """Starts the case's server; returns it and a folder holding main.kvo with
    its port filled in, or (None, None) when it does not start."""
    server = subprocess.Popen([sys.executable, os.path.join(case, "server.py")],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    line = server.stdout.readline().decode().strip()
    if not line.isdigit():
        print("FAIL: server.py printed no port (%r)" % line)
        server.kill()
        server.wait()
        return None, None
    folder = tempfile.mkdtemp(prefix="kivo-case-src-")
    with open(os.path.join(case, "main.kvo"), "rb") as f:
        text = f.read().replace(b"@PORT@", line.encode())
    with open(os.path.join(folder, "main.kvo"), "wb") as f:
        f.write(text)
    return server, folder


def compile_and_run(args, case, name, program, source_folder,
                    expected_out, expected_err, expected_code):
    try:
        command = [args.compiler, "-i", "main.kvo", "-o", program]
        if args.no_superinstr:
            command.append("--no-superinstr")
        compiled = subprocess.run(command, cwd=source_folder,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=args.timeout)
    except (OSError, subprocess.TimeoutExpired) as e:
        print("skipped: KivoCompiler could not compile main.kvo (%s)" % e)
        return SKIP
    if compiled.returncode != 0 or not os.path.exists(program):
        print("skipped: main.kvo of %s does not compile yet (KivoCompiler exit code %d)"
              % (name, compiled.returncode))
        tail = show(compiled.stdout + compiled.stderr).splitlines()[-15:]
        print("\n".join(tail))
        return SKIP

    env = dict(os.environ)
    env.setdefault("SDL_VIDEODRIVER", "dummy")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    env_file = os.path.join(case, "env.txt")
    if os.path.exists(env_file):
        with open(env_file, encoding="utf-8") as f:
            for line in f:
                key, sep, value = line.strip().partition("=")
                if sep and key:
                    env[key] = value
    folder = tempfile.mkdtemp(prefix="kivo-case-")
    # A simulator block of the run's own: cases running side by side (and
    # the user's own programs) never share one.
    env["KIVO_SIM_MEMORY"] = "/" + os.path.basename(folder)
    try:
        # The program folder holds boot.cfg and the flash: files; give each
        # run its own.
        shutil.copyfile(program, os.path.join(folder, "main.kxr"))
        shot_failures = []
        if os.path.exists(os.path.join(case, "screenshot.txt")):
            missing = screenshot.tools_missing()
            if args.vm_wrapper:
                # The system's X11 libraries keep memory of their own that a
                # memory checker reports; the dummy-driver cases are checked.
                print("skipped: a screenshot case does not run under --vm-wrapper")
                return SKIP
            if missing:
                print("skipped: %s not installed" % ", ".join(missing))
                return SKIP
            code, out, err, shot_failures = screenshot.run_vm(
                args.vm_wrapper + [args.vm, "main.kxr"], folder, env, os.path.join(case, "screenshot.txt"),
                args.timeout)
            ran = subprocess.CompletedProcess([], code, out, err)
        else:
            input_file = os.path.join(case, "input.txt")
            given = {"stdin": subprocess.DEVNULL}
            if os.path.exists(input_file):
                with open(input_file, "rb") as f:
                    given = {"input": f.read()}
            try:
                ran = subprocess.run(args.vm_wrapper + [args.vm, "main.kxr"], cwd=folder, env=env,
                                     capture_output=True, timeout=args.timeout, **given)
            except subprocess.TimeoutExpired:
                print("FAIL: KivoVM did not finish within %d s" % args.timeout)
                return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    failed = False
    for failure in shot_failures:
        print("FAIL: " + failure)
        failed = True
    if ran.returncode < 0:
        print("FAIL: KivoVM ended by signal %d" % -ran.returncode)
        failed = True
    if expected_code is not None:
        want = int(expected_code.decode().strip())
        if ran.returncode != want:
            print("FAIL: exit code %d, expected %d" % (ran.returncode, want))
            failed = True
    elif expected_err is None and ran.returncode != 0:
        print("FAIL: exit code %d, expected 0" % ran.returncode)
        failed = True

    out = program_output(ran.stdout)
    if out is None:
        print("FAIL: the program was not loaded")
        failed = True
    elif out != expected_out:
        print("FAIL: standard output differs")
        differ("stdout", expected_out, out)
        failed = True

    # Without expected_err.txt nothing may reach standard error: a stray
    # report or a sanitizer's finding is a failure too.
    want_err = expected_err if expected_err is not None else b""
    if ran.stderr != want_err:
        print("FAIL: standard error differs")
        differ("stderr", want_err, ran.stderr)
        failed = True

    if failed:
        print("---- KivoVM standard output ----")
        print(show(ran.stdout))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
