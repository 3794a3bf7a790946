#!/usr/bin/env python3
"""Writes the compiled-music fixtures of the sound tests into data/: each tune
as NAME.kmu and, beside it, NAME.schedule, the events' start times as this
script works them out from what it wrote (one line per event taken by the
player: stream offset, code, sample at 22050 Hz, sample at 44100 Hz).

Run it again after changing a tune: python3 tests/sound/make_kmu.py
"""

import os
import struct

DEFAULT_DURATIONS = [1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 48, 64]
RATES = (22050, 44100)


def instrument(noise=False, waveform=0, volume=255, duty=50, noise_kind=0, decay_ticks=0,
               attack=0, decay=0, sustain=255, release=0,
               vibrato=(0, 0, 0), pwm=(0, 0, 0), tremolo=(0, 0, 0)):
    data = struct.pack("<BBBBBBBHHBH", 0, 1 if noise else 0, waveform, volume, duty, noise_kind,
                       decay_ticks, attack, decay, sustain, release)
    for depth, rate, delay in (vibrato, pwm, tremolo):
        data += struct.pack("<BBH", depth, rate, delay)
    assert len(data) == 26
    return data


class Tune:
    """An event stream with the wait each event sets, in music ticks."""

    def __init__(self, tick_ms, volume=255, loop_offset=None, durations=None, instruments=None):
        self.tick_ms = tick_ms
        self.volume = volume
        self.loop_offset = loop_offset
        self.durations = durations
        self.instruments = instruments or [instrument()]
        self.events = []  # (bytes, ticks waited after it, new tick length or None)

    def table(self):
        return self.durations or DEFAULT_DURATIONS

    def note(self, channel, note, code=0):
        self.events.append((bytes([(channel << 4) | code, note]), self.table()[code - 1] if code else 0, None))

    def noise(self, period, code=0):
        self.events.append((bytes([0x40 | code, period]), self.table()[code - 1] if code else 0, None))

    def rest(self, code):
        self.events.append((bytes([0x50 | code, 0]), self.table()[code - 1], None))

    def wait(self, ticks):
        if 1 <= ticks <= 0x3F:
            self.events.append((bytes([0x80 | ticks]), ticks, None))
            return
        groups = []
        n = ticks
        while True:
            groups.append(n & 0x7F)
            n >>= 7
            if not n:
                break
        data = bytes([g | 0x80 for g in groups[:-1]] + [groups[-1]])
        self.events.append((bytes([0x80]) + data, ticks, None))

    def tick_length(self, ms):
        self.events.append((bytes([0xC2, ms]), 0, ms))

    def raw(self, data):
        self.events.append((bytes(data), 0, None))

    def end(self):
        self.events.append((bytes([0xC0]), 0, None))

    def stream(self):
        return b"".join(e[0] for e in self.events)

    def resource(self):
        flags = 0x10
        head = b""
        if self.loop_offset is not None:
            flags |= 1
            head += struct.pack("<H", self.loop_offset)
        if self.durations:
            flags |= 2
            head += bytes(self.durations)
        data = bytes([flags, self.tick_ms, self.volume]) + head
        data += bytes([len(self.instruments)]) + b"".join(self.instruments)
        return data + self.stream()

    def schedule(self, passes=1):
        """Offset, code and the sample at each rate of every event taken in
        `passes` runs through the stream (a loop restarts at its offset)."""
        lines = []
        times = {r: 0 for r in RATES}
        tick = {r: self.tick_ms for r in RATES}
        offsets = []
        at = 0
        for e in self.events:
            offsets.append(at)
            at += len(e[0])
        start = 0
        for p in range(passes):
            for i in range(start, len(self.events)):
                data, ticks, new_tick = self.events[i]
                lines.append((offsets[i], data[0], times[22050], times[44100]))
                for r in RATES:
                    if new_tick is not None:
                        tick[r] = new_tick
                    spt = max(1, (tick[r] * r + 500) // 1000)
                    times[r] += ticks * spt
            if self.loop_offset is not None:
                start = offsets.index(self.loop_offset)
        return lines


def write(folder, name, tune, passes=1):
    with open(os.path.join(folder, name + ".kmu"), "wb") as f:
        f.write(tune.resource())
    with open(os.path.join(folder, name + ".schedule"), "w") as f:
        for offset, code, a, b in tune.schedule(passes):
            f.write("%d %d %d %d\n" % (offset, code, a, b))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
    os.makedirs(folder, exist_ok=True)

    # Every kind of wait, notes on all five channels, a change of tick length.
    t = Tune(72)
    t.note(0, 60, 7)
    t.note(1, 64)
    t.note(2, 67, 3)
    t.noise(12, 2)
    t.rest(4)
    t.wait(5)
    t.wait(300)
    t.note(3, 72, 1)
    t.tick_length(20)
    t.note(0, 0, 2)
    t.wait(17)
    t.end()
    write(folder, "schedule", t)

    # A loop: two notes of intro, then three that repeat.
    t = Tune(10, loop_offset=4)
    t.note(0, 48, 2)
    t.note(0, 50, 2)
    t.note(0, 52, 1)
    t.note(1, 55, 3)
    t.wait(2)
    t.end()
    write(folder, "loop", t, passes=3)

    # A custom duration table: code 1 waits 7 ticks, code 15 waits 200.
    t = Tune(5, durations=[7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 200])
    t.note(0, 60, 1)
    t.note(0, 62, 15)
    t.note(0, 64, 2)
    t.end()
    write(folder, "durations", t)

    # Instruments: a pulse lead with an envelope and vibrato on channel 0, a
    # noise drum with its decay on channel 4.
    lead = instrument(waveform=3, volume=200, duty=25, attack=50, decay=100, sustain=128, release=40,
                      vibrato=(255, 50, 0), pwm=(100, 20, 10), tremolo=(60, 30, 0))
    drum = instrument(noise=True, volume=180, noise_kind=2, decay_ticks=3, tremolo=(0, 0, 0))
    t = Tune(25, volume=204, instruments=[lead, drum])
    t.raw([0xEC, 0, 0])
    t.raw([0xEC, 4, 1])
    t.note(0, 69, 4)
    t.noise(20, 4)
    t.end()
    write(folder, "instruments", t)


if __name__ == "__main__":
    main()
