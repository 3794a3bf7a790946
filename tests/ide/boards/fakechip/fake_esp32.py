#!/usr/bin/env python3
"""A chip's serial ROM loader on a pseudo-terminal, for the board tests.

It speaks the ROM's SLIP command protocol (sync, register reads and writes,
SPI set-up, baud change, security info, RAM download of the flasher stub) and
then the stub's (compressed and plain flash writes, MD5 of a flash range, flash
reads, erases) into a flash image it holds. It starts in download mode, prints
the pseudo-terminal's path as its first line, and serves until it is ended
(SIGTERM, SIGINT, or the end of a pipe on its standard input); then it writes
its flash image back to --flash.

  fake_esp32.py --chip esp32|esp32s2|esp32s3|esp32c3 --flash FILE
                [--flash-mb 4] [--mac 24:6f:28:ab:cd:ef] [--jedec 0x1640ef]
                [--drop-after N] [--silent S]

--flash FILE is read when it exists (its size is the flash size), else the
flash is erased (FF). --drop-after N: after N bytes of flash data the line
goes dead: what comes is read and lost, nothing more is answered. --silent S:
the first flash data block is answered only after S seconds (a host that gives
up sooner retries it, and the retry is answered without writing twice).
"""

import argparse
import hashlib
import os
import pty
import select
import signal
import stat
import struct
import sys
import time
import tty
import zlib

CHIPS = {
    # magic register value, chip id of GET_SECURITY_INFO (None: no such
    # command; "s2": the 12-byte form without a chip id), SPI register base,
    # SPI W0 offset, MAC eFuse words (low word, high word), UART clock divider.
    "esp32": dict(magic=0x00F01D83, security=None, spi=0x3FF42000, w0=0x80,
                  mac=(0x3FF5A004, 0x3FF5A008), clkdiv=0x3FF40014, status=4,
                  # a D0WD package of revision 3.1
                  efuse={0x3FF5A00C: 1 << 15 | 1 << 9, 0x3FF5A014: 1 << 20 | 1 << 24, 0x3FF6607C: 1 << 31}),
    "esp32s2": dict(magic=0x000007C6, security="s2", spi=0x3F402000, w0=0x58,
                    mac=(0x3F41A044, 0x3F41A048), clkdiv=0x3F400014, status=2),
    "esp32s3": dict(magic=0x00000009, security=9, spi=0x60002000, w0=0x58,
                    mac=(0x60007044, 0x60007048), clkdiv=0x60000014, status=2),
    "esp32c3": dict(magic=0x1B31506F, security=5, spi=0x60002000, w0=0x58,
                    mac=(0x60008844, 0x60008848), clkdiv=0x3FF40014, status=2),
}

MAGIC_REG = 0x40001000
SECTOR = 4096
CHECKSUM_SEED = 0xEF

# Responses' error codes.
ERR_INVALID = 0x05
ERR_FAILED = 0x06
ERR_CHECKSUM = 0x07
ERR_FLASH_WRITE = 0x08
ERR_DEFLATE = 0x0B


def slip(data):
    return b"\xc0" + data.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc") + b"\xc0"


class Chip:
    def __init__(self, args):
        self.kind = CHIPS[args.chip]
        self.jedec = args.jedec
        self.drop_after = args.drop_after
        self.silent = args.silent
        self.flash_path = args.flash
        if args.flash and os.path.exists(args.flash):
            with open(args.flash, "rb") as f:
                self.flash = bytearray(f.read())
        else:
            self.flash = bytearray(b"\xff" * (args.flash_mb * 1024 * 1024))
        mac = bytes(int(b, 16) for b in args.mac.split(":"))
        self.regs = {
            MAGIC_REG: self.kind["magic"],
            self.kind["mac"][0]: struct.unpack(">I", mac[2:6])[0],
            self.kind["mac"][1]: (mac[0] << 8) | mac[1],
            self.kind["clkdiv"]: 347,  # 40 MHz crystal at 115200 baud
        }
        self.regs.update(self.kind.get("efuse", {}))
        self.stub = False
        self.write = None  # the flash write in progress
        self.data_bytes = 0
        self.dead = False

    # --- responses -------------------------------------------------------
    def status_len(self):
        return 2 if self.stub else self.kind["status"]

    def reply(self, op, value=0, data=b"", error=0):
        status = bytes([1 if error else 0, error]) + b"\0" * (self.status_len() - 2)
        body = data + status
        return slip(struct.pack("<BBHI", 1, op, len(body), value) + body)

    # --- flash -----------------------------------------------------------
    def erase(self, start, end):
        self.flash[start:end] = b"\xff" * (end - start)

    def put(self, data):
        """Writes the next bytes of the write in progress, erasing each sector
        the first time the write reaches it, as the flash must be."""
        w = self.write
        at = w["offset"] + w["written"]
        if at + len(data) > len(self.flash):
            return False
        first = (at + SECTOR - 1) // SECTOR * SECTOR if w["written"] else at // SECTOR * SECTOR
        last = (at + len(data) + SECTOR - 1) // SECTOR * SECTOR
        if last > first:
            self.erase(first, min(last, len(self.flash)))
        self.flash[at:at + len(data)] = data
        w["written"] += len(data)
        return True

    def save(self):
        if self.flash_path:
            tmp = self.flash_path + ".tmp"
            with open(tmp, "wb") as f:
                f.write(self.flash)
            os.replace(tmp, self.flash_path)

    # --- commands --------------------------------------------------------
    def handle(self, pkt):
        """Answers one command packet: the frames to send back."""
        if len(pkt) < 8 or pkt[0] != 0:
            return []  # the host's read acknowledgements, or noise
        _, op, size, chk = struct.unpack("<BBHI", pkt[:8])
        data = pkt[8:8 + size]
        u32 = lambda i: struct.unpack_from("<I", data, 4 * i)[0]

        if op == 0x08:  # SYNC
            if data[:4] != b"\x07\x07\x12\x20" or data[4:] != b"\x55" * 32:
                return [self.reply(op, error=ERR_INVALID)]
            # The line has no reset wire: a new sync stands for the reset that
            # ends every session, so the chip is back in its ROM loader.
            self.stub, self.write = False, None
            return [self.reply(op, 0x20120707)] * 8
        if op == 0x0A:  # READ_REG
            return [self.reply(op, self.regs.get(u32(0), 0))]
        if op == 0x09:  # WRITE_REG: records of address, value, mask, delay
            for i in range(0, len(data) // 16):
                addr, value, mask = u32(4 * i), u32(4 * i + 1), u32(4 * i + 2)
                self.regs[addr] = (self.regs.get(addr, 0) & ~mask | value & mask) & 0xFFFFFFFF
                if addr == self.kind["spi"] and value & (1 << 18):  # SPI user command: RDID
                    self.regs[addr] = 0
                    self.regs[self.kind["spi"] + self.kind["w0"]] = self.jedec
            return [self.reply(op)]
        if op in (0x0B, 0x0D, 0x0F):  # SPI_SET_PARAMS, SPI_ATTACH, CHANGE_BAUDRATE
            return [self.reply(op)]
        if op == 0x14:  # GET_SECURITY_INFO
            sec = self.kind["security"]
            if sec is None:
                return [self.unsupported()]
            info = b"\0" * 12 if sec == "s2" else b"\0" * 12 + struct.pack("<II", sec, 1)
            return [self.reply(op, data=info)]
        if op == 0x05:  # MEM_BEGIN
            return [self.reply(op)]
        if op == 0x07:  # MEM_DATA
            return [self.reply(op, error=0 if self.checksum(data[16:]) == chk else ERR_CHECKSUM)]
        if op == 0x06:  # MEM_END: the stub starts and greets
            frames = [self.reply(op)]
            if u32(0) == 0:
                self.stub = True
                frames.append(slip(b"OHAI"))
            return frames
        if op in (0x02, 0x10):  # FLASH_BEGIN, FLASH_DEFL_BEGIN
            self.write = dict(offset=u32(3), block=u32(2), written=0, seq=0,
                              inflate=zlib.decompressobj() if op == 0x10 else None)
            if u32(3) + (u32(0) if op == 0x02 or self.stub else 0) > len(self.flash):
                self.write = None
                return [self.reply(op, error=ERR_FAILED)]
            return [self.reply(op)]
        if op in (0x03, 0x11):  # FLASH_DATA, FLASH_DEFL_DATA
            return self.flash_data(op, data, chk)
        if op in (0x04, 0x12):  # FLASH_END, FLASH_DEFL_END
            self.write = None
            return [self.reply(op)]
        if op == 0x13:  # SPI_FLASH_MD5
            addr, length = u32(0), u32(1)
            digest = hashlib.md5(self.flash[addr:addr + length])
            return [self.reply(op, data=digest.digest() if self.stub else digest.hexdigest().encode())]
        if op == 0xD0 and self.stub:  # ERASE_FLASH
            self.erase(0, len(self.flash))
            return [self.reply(op)]
        if op == 0xD1 and self.stub:  # ERASE_REGION
            addr, length = u32(0), u32(1)
            if addr % SECTOR or length % SECTOR or addr + length > len(self.flash):
                return [self.reply(op, error=ERR_FAILED)]
            self.erase(addr, addr + length)
            return [self.reply(op)]
        if op == 0xD2 and self.stub:  # READ_FLASH: data packets, then the MD5
            addr, length, packet = u32(0), u32(1), u32(3)
            if addr + length > len(self.flash) or packet == 0:
                return [self.reply(op, error=ERR_FAILED)]
            chunk = bytes(self.flash[addr:addr + length])
            frames = [self.reply(op)]
            frames += [slip(chunk[i:i + packet]) for i in range(0, length, packet)]
            frames.append(slip(hashlib.md5(chunk).digest()))
            return frames
        if op == 0xD3 and self.stub:  # RUN_USER_CODE
            return []
        return [self.unsupported()]

    def unsupported(self):
        # The ROM answers a command it lacks with the invalid-message status
        # and no command number of its own.
        return self.reply(0, error=ERR_INVALID)

    @staticmethod
    def checksum(data):
        c = CHECKSUM_SEED
        for b in data:
            c ^= b
        return c

    def flash_data(self, op, data, chk):
        if self.write is None:
            return [self.reply(op, error=ERR_FAILED)]
        payload = data[16:]
        if len(payload) != struct.unpack_from("<I", data)[0] or self.checksum(payload) != chk:
            return [self.reply(op, error=ERR_CHECKSUM)]
        seq = struct.unpack_from("<I", data, 4)[0]
        if seq < self.write["seq"]:  # the host's retry of a block that arrived
            return [self.reply(op)]
        if seq > self.write["seq"]:
            return [self.reply(op, error=ERR_FAILED)]
        self.write["seq"] += 1
        if self.silent > 0:
            time.sleep(self.silent)
            self.silent = 0
        self.data_bytes += len(payload)
        if 0 <= self.drop_after < self.data_bytes:
            self.dead = True
            return []
        if self.write["inflate"] is not None:
            try:
                payload = self.write["inflate"].decompress(payload)
            except zlib.error:
                return [self.reply(op, error=ERR_DEFLATE)]
        if not self.put(payload):
            return [self.reply(op, error=ERR_FLASH_WRITE)]
        return [self.reply(op)]


def frames_in(buffer):
    """Splits complete SLIP frames off the buffer: (frames, rest)."""
    frames = []
    while True:
        start = buffer.find(b"\xc0")
        if start < 0:
            return frames, b""
        end = buffer.find(b"\xc0", start + 1)
        if end < 0:
            return frames, buffer[start:]
        raw = buffer[start + 1:end]
        buffer = buffer[end:]
        if not raw:
            continue
        frames.append(raw.replace(b"\xdb\xdc", b"\xc0").replace(b"\xdb\xdd", b"\xdb"))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chip", choices=sorted(CHIPS), default="esp32")
    p.add_argument("--flash")
    p.add_argument("--flash-mb", type=int, default=4)
    p.add_argument("--mac", default="24:6f:28:ab:cd:ef")
    p.add_argument("--jedec", type=lambda s: int(s, 0), default=0x1640EF)
    p.add_argument("--drop-after", type=int, default=-1)
    p.add_argument("--silent", type=float, default=0)
    chip = Chip(p.parse_args())

    master, slave = pty.openpty()
    tty.setraw(slave)  # the line must carry every byte as it is
    print(os.ttyname(slave), flush=True)

    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(1))
    signal.signal(signal.SIGINT, lambda *_: stopping.append(1))
    # A parent holding a pipe to the standard input ends the fake by closing it.
    stdin_is_pipe = stat.S_ISFIFO(os.fstat(sys.stdin.fileno()).st_mode)
    watched = [master] + ([sys.stdin.fileno()] if stdin_is_pipe else [])
    buffer = b""
    try:
        while not stopping:
            try:
                ready, _, _ = select.select(watched, [], [], 0.5)
            except InterruptedError:
                continue
            if sys.stdin.fileno() in ready and not os.read(sys.stdin.fileno(), 4096):
                break
            if master not in ready:
                continue
            try:
                buffer += os.read(master, 65536)
            except OSError:
                time.sleep(0.05)  # no one holds the line open at the moment
                continue
            if chip.dead:
                buffer = b""  # the line is dead: what comes is read and lost
                continue
            frames, buffer = frames_in(buffer)
            for frame in frames:
                for out in chip.handle(frame):
                    while out:
                        out = out[os.write(master, out):]
                if chip.dead:
                    break
    finally:
        chip.save()
        os.close(slave)
        os.close(master)


if __name__ == "__main__":
    main()
