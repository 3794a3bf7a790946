#!/usr/bin/env python3
"""Writes the loader target's seeds: small sound programs, one file each, in
the layout the program writer uses (header, marker, then one record per
function). Opcode numbers are read from vm/core/opcodes.h. The files carry no
.kxr extension: compiled programs are kept out of the repository by name.

Given a KivoCompiler, it also compiles every end-to-end program of
tests/programs/ into a seed named program_<case> (cases that do not compile
are left out).

Usage: tests/fuzz/make_loader_seeds.py [--compiler PATH] [OUT_DIR]   (default: tests/fuzz/corpus_loader)
"""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def read_opcodes():
    text = open(os.path.join(ROOT, "vm", "core", "opcodes.h"), encoding="utf-8").read()
    body = text[text.index("enum class Opcode"):]
    body = body[:body.index("};")]
    return {m.group(1): int(m.group(2)) for m in re.finditer(r"\b([A-Z][A-Z0-9_]*)\s*=\s*(\d+)", body)}


OP = read_opcodes()


def code(*items):
    """Opcode names and operand bytes, in order."""
    return bytes(OP[i] if isinstance(i, str) else i for i in items)


def record(name, ident, code_bytes, constants=(), tag="FN", owner="<main>", arity=0, upvalues=0, lines=()):
    head = "%s %s 0 %s %s %d %d %d\n" % (tag, name, ident, owner, arity, upvalues, len(code_bytes))
    tail = "\nCN %d\n" % len(constants) + "".join(c + "\n" for c in constants)
    tail += "LN %d\n" % len(lines) + "".join("%d %d\n" % pair for pair in lines)
    return head.encode() + code_bytes + tail.encode() + b"\n"


def script(code_bytes, constants=(), ident="99"):
    return record("<main>", ident, code_bytes, constants, tag="MN", owner="<NULL>",
                  lines=((1, len(code_bytes)),))


def program(*records):
    body = b"".join(records)
    header = b"XRKV" + bytes([0, 9, 9, 0]) + struct.pack("<IH2xII", 1700000000, 76, len(body), len(records))
    header += hashlib.sha256(body).digest()
    header += b"\0" * (76 - len(header))
    return header + b"KXRCODE" + body


def string(text):
    return "O S %d %s" % (len(text.encode()), text)


SEEDS = {
    # A global function called with an integer and a float, the sum printed.
    "call_add": program(
        record("add", "1", code("ADD_LL", 1, 2, "ADD", "RETURN", "HALT"), arity=2, lines=((2, 6),)),
        script(code("CLOSURE", 0, 0, "DEFGLOBAL", 0, 1, "GETGLOBAL", 0, 1, "CONSTANT8", 2, "CONSTANT8", 3,
                    "CALL", 2, "PRINT", "PRINTLN", "NIL", "RETURN", "HALT"),
               ["O F add 1", string("add"), "I 2", "F 3.5"])),
    # Every kind of constant, and a closure over a parameter.
    "constants_closure": program(
        record("add", "10", code("GETLOCAL8", 1, "GET_UPVALUE", 0, "ADD", "RETURN", "HALT"),
               owner="outer", arity=2, upvalues=1, lines=((3, 5), (4, 2))),
        record("outer", "16", code("CLOSURE", 0, 0, 1, 1, "RETURN", "HALT"), ["O F add 10"], arity=1),
        script(code("CLOSURE", 0, 4, "CONSTANT8", 7, "CALL", 1, "CONSTANT8", 0, "CONSTANT8", 7, "CALL", 2,
                    "PRINT", "PRINTLN", "NIL", "RETURN", "HALT"),
               ["I -2147483648", "F 0.10000000000000001", string("a b\nc"), string(""), "O F outer 16",
                "F 1e+100", string("  x"), "I 7"])),
    # A counting loop: while i < 10 print i, i = i + 1.
    "loop": program(script(
        code("CONSTANT8", 0, "GETLOCAL8", 1, "CONSTANT8", 1, "LES", "JUMP_IF_FALSE_POP", 0, 14,
             "GETLOCAL8", 1, "PRINT", "PRINTLN", "GETLOCAL8", 1, "CONSTANT8", 2, "ADD", "SETLOCAL8_POP", 1,
             "LOOP", 0, 22, "NIL", "RETURN", "HALT"),
        ["I 0", "I 10", "I 1"])),
    # An undefined global read inside a try: the handler drops the exception.
    "try_catch": program(script(
        code("SETUP_CATCH", 0, 8, "GETGLOBAL", 0, 0, "POP", "POP_CATCH", "JUMP", 0, 1, "POP", "NIL", "RETURN", "HALT"),
        [string("nope")])),
    # Math.sqrt(2.0) printed.
    "math_module": program(script(
        code("USEMODULE", 0, "GETMODULE", 0, "CONSTANT8", 0, "INVOKE", 0, 1, 1, "PRINT", "PRINTLN",
             "NIL", "RETURN", "HALT"),
        ["F 2.0", string("sqrt")])),
    # JSON.stringify(JSON.parse(text)) printed.
    "json_module": program(script(
        code("USEMODULE", 3, "GETMODULE", 3, "CONSTANT8", 0, "INVOKE", 0, 1, 1, "GETMODULE", 3, "SWAP",
             "INVOKE", 0, 2, 1, "PRINT", "PRINTLN", "NIL", "RETURN", "HALT"),
        [string('[1,{"a":2.5,"b":[true,null]},"x"]'), string("parse"), string("stringify")])),
    # A fused add on a closure's result, a list and a map built and printed.
    "fused_collections": program(
        record("inner", "1", code("GET_UPVALUE", 0, "JUMP_IF_FALSE_POP", 0, 2, "NIL", "NIL", "RETURN", "HALT"),
               upvalues=1, lines=((1, 9),)),
        script(code("CLOSURE", 0, 0, 1, 0, "CONSTANT8", 1, "ADD_K", 2, "ADD", "CONSTANT8", 2, "BUILD_LIST", 0, 2,
                    "PRINT", "PRINTLN", "CONSTANT8", 3, "CONSTANT8", 2, "BUILD_MAP", 0, 1, "PRINT", "PRINTLN",
                    "POP", "NIL", "RETURN", "HALT"),
               ["O F inner 1", "I 5", "I 7", string("ab\ncd")])),
    # A class with one method: P().get() printed.
    "class_method": program(
        record("get", "1", code("CONSTANT8", 0, "RETURN", "HALT"), ["I 42"], tag="MT", owner="P"),
        script(code("CLASS", 0, 0, "CLOSURE", 0, 1, "METHOD", 0, 2, "DEFGLOBAL", 0, 0, "GETGLOBAL", 0, 0, "CALL", 0,
                    "INVOKE", 0, 2, 0, "PRINT", "PRINTLN", "NIL", "RETURN", "HALT"),
               [string("P"), "O F get 1", string("get")])),
    # foreach (v in [1, 2, 3]) v = v * 10, written back through the iterator.
    "foreach_store": program(script(
        code("CONSTANT8", 0, "CONSTANT8", 1, "CONSTANT8", 2, "BUILD_LIST", 0, 3, "DUPTOP", "BUILD_ITER",
             "ITER_CHECK", "JUMP_IF_FALSE_POP", 0, 21, "GETLOCAL8", 1, "GETLOCAL8", 2, "GETLOCAL8", 2, "ITER_GET",
             "CONSTANT8", 3, "MULT", "ITER_STORE", "STORE_INDEX", "POP", "GETLOCAL8", 2, "ITER_INC", "POP", "POP",
             "LOOP", 0, 25, "POP", "PRINT", "PRINTLN", "NIL", "RETURN", "HALT"),
        ["I 1", "I 2", "I 3", "I 10"])),
}


def compile_programs(compiler, out):
    cases = os.path.join(ROOT, "tests", "programs")
    with tempfile.TemporaryDirectory() as work:
        for case in sorted(os.listdir(cases)):
            source = os.path.join(cases, case, "main.kvo")
            if not os.path.isfile(source):
                continue
            program = os.path.join(work, case + ".kxr")
            done = subprocess.run([compiler, "-i", "main.kvo", "-o", program], cwd=os.path.dirname(source),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            if done.returncode == 0 and os.path.isfile(program):
                shutil.copyfile(program, os.path.join(out, "program_" + case))


def main():
    args = sys.argv[1:]
    compiler = None
    if len(args) >= 2 and args[0] == "--compiler":
        compiler = os.path.abspath(args[1])
        args = args[2:]
    if len(args) > 1 or (args and args[0].startswith("-")):
        sys.exit(__doc__.strip().splitlines()[-1])
    out = args[0] if args else os.path.join(HERE, "corpus_loader")
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    if compiler:
        compile_programs(compiler, out)


if __name__ == "__main__":
    main()
