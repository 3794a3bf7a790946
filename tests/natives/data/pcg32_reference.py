#!/usr/bin/env python3
"""Reference draws of the random natives, pasted into test_core_natives_random.cpp.

PCG32 (XSH-RR) from the static initialiser, then after randomize(42).
"""
M = 6364136223846793005
MASK = (1 << 64) - 1


class Pcg:
    def __init__(self):
        self.state, self.inc = 0x853C49E6748FEA9B, 0xDA3E39CB94B95BDB

    def seed(self, s):
        self.inc = 3
        self.state = ((s + 3) * M + 3) & MASK

    def draw(self):
        old = self.state
        self.state = (old * M + self.inc) & MASK
        x = (((old >> 18) ^ old) >> 27) & 0xFFFFFFFF
        r = old >> 59
        return ((x >> r) | (x << ((-r) & 31))) & 0xFFFFFFFF

    def bounded(self, b):
        t = ((1 << 32) - b) % b
        while True:
            r = self.draw()
            if r >= t:
                return r % b


def signed(u):
    return u - (1 << 32) if u >= 1 << 31 else u


p = Pcg()
print("unseeded random():", [signed(p.draw()) for _ in range(6)])
p = Pcg()
p.seed(42)
print("randomize(42) random():", [signed(p.draw()) for _ in range(6)])
p = Pcg()
p.seed(42)
print("randomize(42) random(1, 6):", [1 + p.bounded(6) for _ in range(8)])
p = Pcg()
p.seed(-7)
print("randomize(-7) random(100):", [p.bounded(101) for _ in range(6)])
p = Pcg()
p.seed(42)
print("randomize(42) random(2.0, 3.5):", [repr(2.0 + (p.draw() / 4294967295.0) * 1.5) for _ in range(3)])
