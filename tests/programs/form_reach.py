#!/usr/bin/env python3
"""Every load-time form must earn its place: some end-to-end program runs it.

Runs every case of this folder (as compiled and with --no-superinstr) with a
KivoVM built with -DKIVO_DISPATCH_COUNTS=ON, which writes its dispatches per
instruction when it ends; sums them over all the runs, prints each form's
share of the dispatches and fails naming every load-time form of the
instruction table (vm/core/opcodes.h) that no case ran.

Usage: form_reach.py --compiler KivoCompiler --vm KivoVM [--jobs N]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
OPCODES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "vm", "core", "opcodes.h")


def load_time_forms():
    """The names of the load-time forms, in the order of their table."""
    with open(OPCODES) as f:
        text = f.read()
    table = text[text.index("#define KIVO_QUICK_INSTRUCTIONS"):]
    table = table[:table.index("\n\n")]
    return re.findall(r"X\((\w+), \d+, \d+,", table)


def run_case(args, case, plain, counts):
    folder = os.path.join(counts, os.path.basename(case) + (".plain" if plain else ""))
    os.makedirs(folder)
    env = dict(os.environ, KIVO_DISPATCH_COUNTS=folder + "/")
    command = [sys.executable, os.path.join(HERE, "run_case.py"), "--compiler", args.compiler, "--vm", args.vm,
               "--case", case, "--output", os.path.join(folder, "main.kxr")]
    if plain:
        command.append("--no-superinstr")
    # What a case prints is its own test's business: only the counts are read here.
    subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--vm", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    args.compiler, args.vm = os.path.abspath(args.compiler), os.path.abspath(args.vm)

    cases = sorted(os.path.join(HERE, d) for d in os.listdir(HERE)
                   if os.path.isfile(os.path.join(HERE, d, "main.kvo")))
    totals = {}
    with tempfile.TemporaryDirectory(prefix="kivo-forms-") as counts:
        with ThreadPoolExecutor(args.jobs) as pool:
            folders = list(pool.map(lambda job: run_case(args, *job, counts),
                                    [(case, plain) for case in cases for plain in (False, True)]))
        for folder in folders:
            for name in os.listdir(folder):
                if not name.startswith("dispatch."):
                    continue
                with open(os.path.join(folder, name)) as f:
                    for line in f:
                        fields = line.split()
                        if len(fields) == 3:
                            totals[fields[0]] = totals.get(fields[0], 0) + int(fields[1])
    if not totals:
        print("FAIL: no dispatch counts were written: is %s built with KIVO_DISPATCH_COUNTS=ON?" % args.vm)
        return 1
    everything = sum(totals.values())
    forms = load_time_forms()
    for form in forms:
        print("%-24s %12d %7.3f%%" % (form, totals.get(form, 0), 100.0 * totals.get(form, 0) / everything))
    unreached = [form for form in forms if totals.get(form, 0) == 0]
    if unreached:
        print("FAIL: no end-to-end program runs %s" % ", ".join(unreached))
        return 1
    print("every one of the %d load-time forms runs in some case" % len(forms))
    return 0


if __name__ == "__main__":
    sys.exit(main())
