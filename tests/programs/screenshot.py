"""The screenshot form of an end-to-end case (a case folder with
screenshot.txt): KivoVM runs the program on a real window under an Xvfb
server of the case's own. The program prints the line "screenshot" once the
frame to check is on the screen and keeps presenting it until the file
shot.done appears in its folder; the runner takes the screenshot with
ImageMagick's import, writes shot.done, and checks the pixels that
screenshot.txt lists, one "X Y RRGGBB" a line, relative to the window's
top-left corner ('#' starts a comment).
"""

import os
import shutil
import subprocess
import tempfile
import time

MARK = b"screenshot\n"


def tools_missing():
    return [t for t in ("Xvfb", "import", "xdotool") if shutil.which(t) is None]


def read_expected(path):
    points = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                points.append((int(line[0]), int(line[1]), int(line[2], 16)))
    return points


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not a binary 8-bit PPM")
    return int(fields[1]), int(fields[2]), data[pos:]


def start_xvfb(screen="640x480x24"):
    """A private X server on a free display: (process, ":N")."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while True:
        c = os.read(read_end, 1)
        if not c or c == b"\n":
            break
        number += c
    os.close(read_end)
    return server, ":" + number.decode()


def window_origin(env):
    found = subprocess.run(["xdotool", "search", "--sync", "--class", "KivoVM"], env=env, capture_output=True,
                           timeout=30)
    window = found.stdout.split()[0].decode()
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env, capture_output=True,
                           timeout=30).stdout.decode()
    values = dict(line.split("=", 1) for line in shell.split())
    return int(values["X"]), int(values["Y"])


def run_vm(command, folder, env, expected_file, timeout):
    """Runs KivoVM under Xvfb; returns (exit code, stdout, stderr, failures)."""
    server, display = start_xvfb()
    x_env = dict(env, DISPLAY=display, SDL_VIDEODRIVER="x11")
    # SDL's X11 libraries keep memory past their unloading, which a leak check
    # cannot name; every other check of a sanitizer build stays on.
    x_env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    out_path = os.path.join(folder, "vm.out")
    err_path = os.path.join(folder, "vm.err")
    failures = []
    try:
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            vm = subprocess.Popen(command, cwd=folder, env=x_env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        deadline = time.monotonic() + timeout
        while vm.poll() is None and time.monotonic() < deadline:
            with open(out_path, "rb") as f:
                if MARK in f.read():
                    break
            time.sleep(0.05)
        with open(out_path, "rb") as f:
            marked = MARK in f.read()
        if marked and vm.poll() is None:
            failures += check_pixels(x_env, folder, read_expected(expected_file))
        elif not marked:
            failures.append("the program never printed the screenshot line")
        with open(os.path.join(folder, "shot.done"), "wb"):
            pass
        try:
            vm.wait(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            vm.kill()
            vm.wait()
            failures.append("KivoVM did not finish within %d s" % timeout)
        with open(out_path, "rb") as f:
            stdout = f.read()
        with open(err_path, "rb") as f:
            stderr = f.read()
        return vm.returncode, stdout, stderr, failures
    finally:
        server.terminate()
        server.wait()


def check_pixels(env, folder, points):
    x0, y0 = window_origin(env)
    shot = os.path.join(folder, "shot.ppm")
    subprocess.run(["import", "-display", env["DISPLAY"], "-window", "root", "-depth", "8", shot], env=env,
                   check=True, timeout=60)
    width, _, rgb = read_ppm(shot)
    failures = []
    for x, y, want in points:
        i = ((y0 + y) * width + x0 + x) * 3
        got = (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]
        if got != want:
            failures.append("pixel (%d, %d) is %06X, expected %06X" % (x, y, got, want))
    if failures:
        kept = tempfile.mkdtemp(prefix="kivo-shot-")
        shutil.copy(shot, kept)
        failures.append("screenshot kept in " + kept)
    return failures
