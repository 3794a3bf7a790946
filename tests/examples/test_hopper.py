"""End to end: the shipped game under Xvfb, played by a fixed key script.

KivoVM runs examples/hopper with every frame's delta fixed
(KIVO_FRAME_STEP_MS) and holds at chosen frames (KIVO_FRAME_GATE): there the
test takes a screenshot, reads the simulator block and presses or releases
keys with xdotool, waiting for the VM to echo each key before it lets the
frame go on. So what each frame shows depends on frame numbers alone, never
on how fast the machine is.

Checks: the title, the start, a run that takes the first coins (the score on
screen changes, the LED strip's first pixel lights) and a jump match the
reference pictures in hopper/ within a small per-pixel tolerance; ESC ends the
game with exit code 0. KIVO_KEEP_SHOTS=DIR keeps the screenshots (PNG), which
is also how the references are made.

Usage: test_hopper.py COMPILER VM EXAMPLE_DIR WORK_DIR
"""

import os
import shutil
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "programs"))
from screenshot import read_ppm, start_xvfb  # noqa: E402  the tests' X server and PPM reader

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCES = os.path.join(HERE, "hopper")
TOLERANCE = 24          # per channel
OUTLIERS = 0.001        # share of pixels allowed beyond it

# (frame, screenshot name or None, key actions before the frame goes on)
SCRIPT = [
    (30, "title", [("keydown", "space")]),
    (32, None, [("keyup", "space")]),
    (41, "start", [("keydown", "Right")]),
    (100, "run", [("keydown", "Up")]),
    (120, None, [("keyup", "Up")]),
    (126, "jump", []),
    (170, "landed", [("keyup", "Right"), ("keydown", "Escape")]),
]
KEYCODES = {"space": 44, "Right": 79, "Up": 82, "Escape": 41}

# The LED strip's record and pixel pool in the simulator block.
STRIP0, POOL = 382, 462


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Game:
    def __init__(self, vm, folder, env):
        self.out = []
        self.cond = threading.Condition()
        self.proc = subprocess.Popen([vm, "main.kxr"], cwd=folder, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.cond:
                self.out.append(line.decode(errors="replace").rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.out.append(None)
            self.cond.notify_all()

    def wait_line(self, text, timeout=60):
        """Waits for a line equal to text; the VM's own frame count paces it."""
        with self.cond:
            seen = 0
            while True:
                for line in self.out[seen:]:
                    if line is None:
                        fail("KivoVM ended before '%s':\n%s" % (text, "\n".join(l for l in self.out if l)))
                    if line == text:
                        self.out.remove(line)
                        return
                seen = len(self.out)
                if not self.cond.wait(timeout):
                    fail("no '%s' within %d s" % (text, timeout))

    def go(self):
        self.proc.stdin.write(b"\n")
        self.proc.stdin.flush()



def window(env):
    ids = subprocess.run(["xdotool", "search", "--sync", "--class", "KivoVM"], env=env, capture_output=True,
                         timeout=30).stdout.split()
    if not ids:
        fail("no KivoVM window")
    wid = ids[0].decode()
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=env, capture_output=True,
                           timeout=30).stdout.decode()
    v = dict(line.split("=", 1) for line in shell.split())
    return wid, int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])


def screenshot(env, work, name, geometry):
    _, x, y, w, h = geometry
    full = os.path.join(work, name + ".full.ppm")
    subprocess.run(["import", "-display", env["DISPLAY"], "-window", "root", "-depth", "8", full], env=env,
                   check=True, timeout=60)
    shot = os.path.join(work, name + ".ppm")
    subprocess.run(["convert", full, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", shot], check=True, timeout=60)
    keep = os.environ.get("KIVO_KEEP_SHOTS")
    if keep:
        os.makedirs(keep, exist_ok=True)
        subprocess.run(["convert", shot, os.path.join(keep, name + ".png")], check=True, timeout=60)
    return read_ppm(shot)


def compare(work, name, shot):
    ref_png = os.path.join(REFERENCES, name + ".png")
    if not os.path.exists(ref_png):
        return ["%s: no reference picture %s" % (name, ref_png)]
    ref_ppm = os.path.join(work, name + ".ref.ppm")
    subprocess.run(["convert", ref_png, "-depth", "8", "ppm:" + ref_ppm], check=True, timeout=60)
    rw, rh, ref = read_ppm(ref_ppm)
    w, h, got = shot
    if (w, h) != (rw, rh):
        return ["%s: the window is %dx%d, the reference %dx%d" % (name, w, h, rw, rh)]
    bad = 0
    first = None
    for i in range(0, len(ref), 3):
        if max(abs(got[i + k] - ref[i + k]) for k in range(3)) > TOLERANCE:
            bad += 1
            if first is None:
                first = (i // 3 % w, i // 3 // w)
    if bad > OUTLIERS * w * h:
        return ["%s: %d pixels differ from the reference, the first at %s" % (name, bad, first)]
    return []


def region_differs(a, b, x0, y0, x1, y1):
    w = a[0]
    for y in range(y0, y1):
        i, j = (y * w + x0) * 3, (y * w + x1) * 3
        if a[2][i:j] != b[2][i:j]:
            return True
    return False


def led_pixel(name):
    with open("/dev/shm" + name, "rb") as f:
        block = f.read()
    offset = block[STRIP0 + 8] | block[STRIP0 + 9] << 8
    return tuple(block[POOL + offset:POOL + offset + 3])


def main():
    compiler, vm, example, work = (os.path.abspath(a) for a in sys.argv[1:5])
    for tool in ("Xvfb", "xdotool", "import", "convert"):
        if shutil.which(tool) is None:
            print("SKIP: %s is not installed" % tool)
            return SKIP
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    flash = os.path.join(example, "Build", "Flash")
    shutil.copytree(flash, work, dirs_exist_ok=True)
    shutil.copy(os.path.join(example, "boot.cfg"), work)
    built = subprocess.run([compiler, "-i", os.path.join(example, "Code", "main.kvo"), "-o", os.path.join(work, "main.kxr")],
                           capture_output=True, timeout=120)
    if built.returncode != 0:
        fail("the game does not compile:\n" + built.stdout.decode(errors="replace")[-3000:])

    server, display = start_xvfb("1024x768x24")
    sim = "/kivo-hopper-test-%d" % os.getpid()
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", KIVO_FRAME_STEP_MS="16",
               KIVO_FRAME_GATE=",".join(str(f) for f, _, _ in SCRIPT), KIVO_SIM_MEMORY=sim)
    # SDL's X11 libraries keep memory past their unloading, which a leak check
    # cannot name; every other check of a sanitizer build stays on.
    env["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    failures = []
    shots = {}
    leds = {}
    game = Game(vm, work, env)
    try:
        geometry = None
        for frame, name, keys in SCRIPT:
            game.wait_line("frame %d" % frame)
            if geometry is None:
                geometry = window(env)
                subprocess.run(["xdotool", "windowfocus", "--sync", geometry[0]], env=env, check=True, timeout=30)
            if name:
                shots[name] = screenshot(env, work, name, geometry)
                failures += compare(work, name, shots[name])
                leds[name] = led_pixel(sim)
            for action, key in keys:
                subprocess.run(["xdotool", action, key], env=env, check=True, timeout=30)
                game.wait_line("key %d %s" % (KEYCODES[key], "down" if action == "keydown" else "up"))
            game.go()
        try:
            code = game.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            game.proc.kill()
            fail("the game did not end after ESC")
        if code != 0:
            failures.append("exit code %d after ESC" % code)
        # The score's text (top left of the view) changes once coins are taken.
        scale = geometry[3] // 320
        if not region_differs(shots["start"], shots["run"], 20 * scale, 16 * scale, 110 * scale, 30 * scale):
            failures.append("the score on screen did not change")
        if leds["start"] != (0, 0, 0) or leds["run"] == (0, 0, 0):
            failures.append("the LED strip's first pixel was %s, then %s" % (leds["start"], leds["run"]))
        with game.cond:
            text = "\n".join(l for l in game.out if l)
        if "Bye after 170 frames, score" not in text:
            failures.append("the game's last line is missing:\n" + text[-2000:])
    finally:
        if game.proc.poll() is None:
            game.proc.kill()
            game.proc.wait()
        server.terminate()
        server.wait()
    if failures:
        print("\n".join(failures))
        print("screenshots are in " + work)
        return 1
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
