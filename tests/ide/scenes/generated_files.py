#!/usr/bin/env python3
"""Every file kivo-scenegen writes, compared byte for byte with the hashes in
golden/generated.sha256: the build's scene step and Play of every room, on
every project of the tree that has rooms (the examples, the window tests'
projects), on each fuzz seed room alone and on a room made of the quoting
table's texts, the last two in source and in data mode.

usage: generated_files.py KIVO_SCENEGEN SOURCE_DIR WORK_DIR
KIVO_UPDATE_GOLDENS=1 rewrites the manifest; KIVO_GENERATED_TEXTS=DIR keeps
every file written there, to diff two versions."""
import hashlib
import json
import os
import shutil
import subprocess
import sys

# The user texts of the scene quoting tests.
QUOTING = ["plain", 'say "hi"', "it's", "both \" and '", 'back\\"slash', "trailing\\", "cr\rhere", "lf\nhere",
           "crlf\r\nhere", "tab\there", "\u00e9\U0001F600", "nul\0here", "", "\\n is not a break"]

FOLDERS = ["Code", "Images", "Sprites", "Maps", "Music", "Scenes"]


def project_file(name, rooms):
    """A project of the six folders, its rooms and Code/main.kvo."""
    nodes = [{"id": i, "name": f, "filename": "", "filepathrelative": f, "filesize": 0, "nodetype": 0,
              "metadata": {}} for i, f in enumerate(FOLDERS)]
    for i, room in enumerate(rooms):
        nodes.append({"id": 10 + i, "name": room, "filename": room, "filepathrelative": "Scenes/" + room,
                      "filesize": 0, "nodetype": 7, "metadata": {}, "parentid": 5})
    main = 10 + len(rooms)
    nodes.append({"id": main, "name": "main.kvo", "filename": "main.kvo", "filepathrelative": "Code/main.kvo",
                  "filesize": 0, "nodetype": 1, "metadata": {}, "parentid": 0})
    return json.dumps({"projectname": name, "description": "", "mainfilename": "main.kvo", "mainfileid": main,
                       "active_esp32_profile_id": "", "active_esp32_chip": "ESP32", "target_id": "windows",
                       "line_numbers": True, "nodes": nodes})


def main_code(room, data):
    if data:
        return 'import "SceneRuntime.gen.kvo"\r\nvar room = SceneLoad("%s", nil)\r\nSceneDraw(room)\r\n' % room
    return 'import "SceneRuntime.gen.kvo"\r\n'


def make_project(folder, name, rooms, data, game=None):
    """rooms: file name -> bytes; the first room is the one main.kvo loads."""
    for sub in FOLDERS:
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    for file, text in rooms.items():
        with open(os.path.join(folder, "Scenes", file), "wb") as f:
            f.write(text)
    if game is not None:
        with open(os.path.join(folder, "Scenes", "Game.json"), "w", encoding="utf-8") as f:
            json.dump(game, f)
    with open(os.path.join(folder, "Code", "main.kvo"), "w", encoding="utf-8", newline="") as f:
        f.write(main_code(os.path.splitext(next(iter(rooms)))[0], data))
    with open(os.path.join(folder, name + ".kpr"), "w", encoding="utf-8") as f:
        f.write(project_file(name, list(rooms)))


def quoting_room():
    """Every text of the table as an object's name and tag, a label shown
    and a room variable's start value."""
    elements, variables = [], []
    for i, text in enumerate(QUOTING):
        variables.append({"name": "text%d" % i, "type": "string", "value": text})
        elements.append({"id": i + 1, "kind": "marker", "name": text, "tag": text, "x": 10 * i, "y": 5,
                         "components": [{"kind": "showvar", "values": {"variable": "text%d" % i, "label": text}}]})
    room = {"version": 2, "name": "Quoting", "variables": variables,
            "layers": [{"name": "Objects", "kind": "entities", "elements": elements}]}
    game = {"version": 1, "variables": [{"name": "game%d" % i, "type": "string", "value": text}
                                        for i, text in enumerate(QUOTING)]}
    return json.dumps(room).encode(), game


def cases(source, work):
    """(name, folder) of every project to generate, each made in work."""
    found = []
    for top in ("examples", "tests"):
        for root, dirs, files in os.walk(os.path.join(source, top)):
            dirs.sort()
            scenes = os.path.join(root, "Scenes")
            if any(f.endswith(".kpr") for f in files) and os.path.isdir(scenes) and \
                    any(f.endswith(".scn") for f in os.listdir(scenes)):
                name = os.path.relpath(root, source).replace(os.sep, "/")
                folder = os.path.join(work, name.replace("/", "_"))
                shutil.copytree(root, folder, symlinks=True)
                found.append((name, folder))
    fuzz = os.path.join(source, "tests", "fuzz")
    seeds = sorted(os.path.join(d, f) for d in os.listdir(fuzz) if d.startswith("corpus_")
                   for f in sorted(os.listdir(os.path.join(fuzz, d))) if f.endswith(".scn"))
    quoting, game = quoting_room()
    for mode in ("source", "data"):
        for seed in seeds:
            name = "seed/%s/%s" % (seed.replace("/", "-"), mode)
            folder = os.path.join(work, name.replace("/", "_"))
            with open(os.path.join(fuzz, seed), "rb") as f:
                make_project(folder, "Seed", {"Room.scn": f.read()}, mode == "data")
            found.append((name, folder))
        name = "quoting/" + mode
        folder = os.path.join(work, name.replace("/", "_"))
        make_project(folder, "Quoting", {"Quoting.scn": quoting}, mode == "data", game)
        found.append((name, folder))
    return found


def run(tool, args):
    p = subprocess.run([tool] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    written = []
    for line in p.stdout.decode("utf-8", "replace").splitlines():
        if line.startswith("wrote ") and line[6:] not in written:
            written.append(line[6:])
    return p.returncode, written


def main():
    tool, source, work = sys.argv[1:4]
    manifest = os.path.join(source, "tests", "ide", "scenes", "golden", "generated.sha256")
    keep = os.environ.get("KIVO_GENERATED_TEXTS")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env_home = os.path.join(work, "home")
    os.makedirs(env_home)
    os.environ["XDG_DATA_HOME"] = env_home
    lines = []
    files = projects = 0
    for name, folder in cases(source, work):
        projects += 1
        rooms = sorted(os.path.splitext(f)[0] for f in os.listdir(os.path.join(folder, "Scenes")) if f.endswith(".scn"))
        steps = [("build", [folder])] + [("play-" + r, ["--play", r, folder]) for r in rooms]
        for step, args in steps:
            code, written = run(tool, args)
            lines.append("%s/%s exit %d" % (name, step, code))
            for rel in written:
                with open(os.path.join(folder, rel), "rb") as f:
                    data = f.read()
                key = "%s/%s/%s" % (name, step, rel)
                lines.append("%s %s %d" % (key, hashlib.sha256(data).hexdigest(), len(data)))
                files += 1
                if keep:
                    path = os.path.join(keep, key)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, "wb") as f:
                        f.write(data)
            if step != "build":
                run(tool, ["--clean-play", folder])
    text = "\n".join(lines) + "\n"
    if os.environ.get("KIVO_UPDATE_GOLDENS"):
        with open(manifest, "w", encoding="utf-8") as f:
            f.write(text)
    with open(manifest, encoding="utf-8") as f:
        expected = f.read().splitlines()
    got = text.splitlines()
    missing = [l for l in expected if l not in set(got)]
    extra = [l for l in got if l not in set(expected)]
    for l in missing:
        print("expected: " + l)
    for l in extra:
        print("got:      " + l)
    print("generated files compared: %d in %d projects" % (files, projects))
    shutil.rmtree(work, ignore_errors=True)
    return 1 if missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())
