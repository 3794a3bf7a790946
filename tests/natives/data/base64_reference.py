#!/usr/bin/env python3
"""Random inputs and their standard Base64, pasted into test_core_natives.cpp."""
import base64
import random

rng = random.Random(20261216)
for n in [0, 1, 2, 3, 4, 5, 17, 31]:
    data = bytes(rng.randrange(256) for _ in range(n))
    print('{"%s", "%s"},' % (data.hex(), base64.b64encode(data).decode()))
