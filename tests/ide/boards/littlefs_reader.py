#!/usr/bin/env python3
"""A strict LittleFS v2 image reader for the tests, written from the on-disk
format description alone (metadata pairs, tags XORed with the previous tag,
CRC-32 commits, the superblock, CTZ skip-lists, the threaded tail list).

    littlefs_reader.py IMAGE BLOCK_SIZE OUT_DIR

Unpacks the image into OUT_DIR and checks, failing with exit 1 and a reason:
every commit's CRC, nothing but erased bytes after a block's last commit, the
superblock (version 2.0, the block size, the block count of the image's size,
limits no larger than a board firmware's), that the tail list ends, holds every
folder's pairs and nothing else, that folders list their names in order, and
every pointer of every skip-list block."""

import os
import struct
import sys
import zlib

NAME_MAX, FILE_MAX, ATTR_MAX = 64, 2147483647, 1022


class Bad(Exception):
    pass


def crc(data, value):
    # LittleFS keeps the running CRC-32 without the final inversion.
    return zlib.crc32(data, value ^ 0xFFFFFFFF) ^ 0xFFFFFFFF


class Image:
    def __init__(self, data, bs):
        if bs < 128 or len(data) % bs:
            raise Bad("image size %d is not a whole number of %d-byte blocks" % (len(data), bs))
        self.data, self.bs, self.count = data, bs, len(data) // bs

    def block(self, n):
        if not 0 <= n < self.count:
            raise Bad("block %d outside the image" % n)
        return self.data[n * self.bs:(n + 1) * self.bs]

    def commits(self, n):
        """The tags of block n's valid commits, oldest first, or None."""
        b = self.block(n)
        rev = struct.unpack_from("<I", b, 0)[0]
        running = crc(b[0:4], 0xFFFFFFFF)
        off, prev, pending, done, end = 4, 0xFFFFFFFF, [], [], None
        while off + 4 <= self.bs:
            raw = b[off:off + 4]
            tag = struct.unpack(">I", raw)[0] ^ prev
            if tag >> 31:
                break
            kind, ident, size = (tag >> 20) & 0x7FF, (tag >> 10) & 0x3FF, tag & 0x3FF
            length = 0 if size == 0x3FF else size
            if off + 4 + length > self.bs:
                break
            running = crc(raw, running)
            body = b[off + 4:off + 4 + length]
            if kind & 0x700 == 0x500:
                if length < 4 or struct.unpack_from("<I", body, 0)[0] != running:
                    break
                done.extend(pending)
                pending = []
                end = off + 4 + length
                prev = tag ^ ((kind & 1) << 31)
                running = 0xFFFFFFFF
            else:
                running = crc(body, running)
                pending.append((kind, ident, body))
                prev = tag
            off += 4 + length
        if end is None:
            return None
        return rev, done, end

    def pair(self, a, b):
        got = [(n, self.commits(n)) for n in (a, b)]
        valid = [(n, c) for n, c in got if c is not None]
        if not valid:
            raise Bad("metadata pair {%d, %d} has no valid commit" % (a, b))
        # The newer revision wins (sequence comparison).
        if len(valid) == 2 and 0 < ((valid[1][1][0] - valid[0][1][0]) & 0xFFFFFFFF) < 0x80000000:
            valid.reverse()
        n, (rev, tags, end) = valid[0]
        rest = self.block(n)[end:]
        if rest.strip(b"\xff"):
            raise Bad("block %d holds unerased bytes after its last commit" % n)
        return self.entries(tags)

    @staticmethod
    def entries(tags):
        items, tail = [], None
        for kind, ident, body in tags:
            if kind in (0x600, 0x601):
                tail = (kind == 0x601, struct.unpack("<II", body[:8]))
                continue
            if ident == 0x3FF:
                continue
            if kind == 0x401:
                items.insert(ident, {})
                continue
            if kind == 0x4FF:
                del items[ident]
                continue
            while len(items) <= ident:
                items.append({})
            if kind & 0x700 == 0x000:
                items[ident]["type"], items[ident]["name"] = kind, body
            elif kind & 0x700 == 0x200:
                items[ident]["struct"] = (kind, body)
        return items, tail


def ctz_blocks(img, head, size, name):
    """The blocks of a skip-list, first to last, checking every pointer."""
    bs = img.bs
    # Position of the last byte: block index and offset, by walking the layout.
    index, left = 0, size
    while True:
        room = bs if index == 0 else bs - 4 * ((index & -index).bit_length())
        if left <= room:
            break
        left -= room
        index += 1
    chain = [head]
    for i in range(index, 0, -1):
        chain.append(struct.unpack_from("<I", img.block(chain[-1]), 0)[0])
        if len(chain) > img.count:
            raise Bad("%s: skip-list longer than the image" % name)
    chain.reverse()
    for n in range(1, len(chain)):
        pointers = (n & -n).bit_length()
        for k in range(pointers):
            got = struct.unpack_from("<I", img.block(chain[n]), 4 * k)[0]
            if got != chain[n - (1 << k)]:
                raise Bad("%s: block %d pointer %d is %d, not %d" % (name, n, k, got, chain[n - (1 << k)]))
    return chain


def read_file(img, kind, body, name):
    if kind == 0x201:
        return bytes(body)
    if kind != 0x202:
        raise Bad("%s: no data record" % name)
    head, size = struct.unpack("<II", body[:8])
    if size == 0:
        return b""
    out = bytearray()
    for n, blk in enumerate(ctz_blocks(img, head, size, name)):
        skip = 0 if n == 0 else 4 * ((n & -n).bit_length())
        out += img.block(blk)[skip:skip + min(img.bs - skip, size - len(out))]
    return bytes(out)


def main():
    if len(sys.argv) != 4:
        print("usage: littlefs_reader.py IMAGE BLOCK_SIZE OUT_DIR", file=sys.stderr)
        return 2
    data = open(sys.argv[1], "rb").read()
    img = Image(data, int(sys.argv[2]))
    out = sys.argv[3]

    # The tail list from the superblock pair: every pair once, then its end.
    order, seen, at = [], set(), (0, 1)
    while at is not None:
        if at in seen:
            raise Bad("the tail list comes back to {%d, %d}" % at)
        seen.add(at)
        items, tail = img.pair(*at)
        order.append((at, items, tail))
        at = tail[1] if tail and tail[1] != (0xFFFFFFFF, 0xFFFFFFFF) else None

    first_items = order[0][1]
    if not first_items or first_items[0].get("type") != 0x0FF or first_items[0].get("name") != b"littlefs":
        raise Bad("no superblock entry in pair {0, 1}")
    kind, sb = first_items[0].get("struct", (0, b""))
    if kind != 0x201 or len(sb) < 24:
        raise Bad("the superblock has no inline record")
    version, bs, count, name_max, file_max, attr_max = struct.unpack("<6I", sb[:24])
    if version != 0x00020000:
        raise Bad("disk version %08x, not 2.0" % version)
    if bs != img.bs or count != img.count:
        raise Bad("superblock says %d blocks of %d bytes" % (count, bs))
    if name_max > NAME_MAX or file_max > FILE_MAX or attr_max > ATTR_MAX:
        raise Bad("superblock limits above a firmware's: %d %d %d" % (name_max, file_max, attr_max))

    by_pair = {p: (items, tail) for p, items, tail in order}
    claimed = set()

    def walk(pair, path, depth):
        if depth > 64:
            raise Bad("folders nested too deep")
        names = []
        while True:
            if pair not in by_pair:
                raise Bad("folder %s: pair {%d, %d} is not on the tail list" % (path or "/", pair[0], pair[1]))
            if pair in claimed:
                raise Bad("pair {%d, %d} belongs to two folders" % pair)
            claimed.add(pair)
            items, tail = by_pair[pair]
            for it in items:
                if it.get("type") not in (0x001, 0x002):
                    continue
                name = bytes(it["name"])
                names.append(name)
                full = os.path.join(path, name.decode("utf-8", "surrogateescape"))
                if len(name) > NAME_MAX or b"/" in name or name in (b".", b".."):
                    raise Bad("bad name %r" % name)
                kind, body = it.get("struct", (0, b""))
                if it["type"] == 0x002:
                    if kind != 0x200 or len(body) < 8:
                        raise Bad("folder %s has no pair" % full)
                    os.makedirs(os.path.join(out, full), exist_ok=True)
                    walk(struct.unpack("<II", body[:8]), full, depth + 1)
                else:
                    with open(os.path.join(out, full), "wb") as f:
                        f.write(read_file(img, kind, body, full))
            if not (tail and tail[0]):
                break
            pair = tail[1]
        if names != sorted(names):
            raise Bad("folder %s lists its names out of order" % (path or "/"))

    os.makedirs(out, exist_ok=True)
    walk((0, 1), "", 0)
    unclaimed = set(by_pair) - claimed
    if unclaimed:
        raise Bad("pairs on the tail list that no folder owns: %s" % sorted(unclaimed))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Bad as e:
        print("littlefs_reader: %s" % e, file=sys.stderr)
        sys.exit(1)
