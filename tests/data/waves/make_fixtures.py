#!/usr/bin/env python3
"""Writes the wave-file fixtures of the tests (run in this folder).

Each file is built from the format's layout as the README describes it; the
tests work out the expected samples on their own.
"""
import math
import struct


def fuw(values, max_value, name=b"saw", magic=b"-Furnace waveta-", width=None):
    width = len(values) if width is None else width
    body = name + b"\0" + struct.pack("<iii", width, 0, max_value)
    body += b"".join(struct.pack("<i", v) for v in values)
    return magic + struct.pack("<HH", 143, 0) + b"WAVE" + struct.pack("<I", len(body)) + body


def dmw_wide(values, max_value):
    return struct.pack("<IBBB", len(values), 0xFF, 1, max_value) + b"".join(
        struct.pack("<i", v) for v in values)


def dmw_narrow(values, max_value):
    return struct.pack("<IB", len(values), max_value) + bytes(values)


def signed(samples):
    return bytes(s & 0xFF for s in samples)


saw = [8 * i for i in range(32)]
square15 = [15 if i < 16 else 0 for i in range(32)]
steps15 = [i % 16 for i in range(32)]
sine = [round(127 * math.sin(2 * math.pi * i / 32)) for i in range(32)]
bank = [[((i * 8 + w * 4) & 0xFF) - 128 for i in range(32)] for w in range(32)]
# Other widths: a 6-bit saw of 64 steps, a 128-step wave with a strong
# harmonic 40, and an 8-step 4-bit triangle.
saw64 = list(range(64))
long128 = [round(127.5 + 90 * math.sin(2 * math.pi * i / 128)
                 + 30 * math.sin(2 * math.pi * 3 * i / 128 + 1)
                 + 7 * math.sin(2 * math.pi * 40 * i / 128)) for i in range(128)]
short8 = [0, 4, 8, 12, 15, 12, 8, 4]

files = {
    "saw.fuw": fuw(saw, 255),
    "steps15.fuw": fuw(steps15, 15, name=b"four bits"),
    "pulse.dmw": dmw_narrow(square15, 15),
    "tri.DMW": dmw_wide([abs(31 - 2 * i) * 8 for i in range(32)], 255),
    "lead.WA": b"WA\0" + signed(sine),
    "bank.ws": b"WS\0" + b"".join(signed(w) for w in bank),
    "fds.fuw": fuw(saw64, 63, name=b"fds"),
    "long.dmw": dmw_wide(long128, 255),
    "short.dmw": dmw_narrow(short8, 15),
    "wide.fuw": fuw(saw + saw, 255),
    "narrow.dmw": dmw_narrow(list(range(16)), 15),
    # Damaged ones.
    "cut.fuw": fuw(saw, 255)[:-3],
    "one.fuw": fuw([255], 255),
    "over.dmw": dmw_narrow([i % 16 for i in range(257)], 15),
    "magic.fuw": fuw(saw, 255, magic=b"-Furnace instr.-"),
    "cut.WA": (b"WA\0" + signed(sine))[:20],
    "cut.WS": (b"WS\0" + b"".join(signed(w) for w in bank))[:1000],
    "header.WA": b"WS\0" + signed(sine),
}
for name, data in files.items():
    with open(name, "wb") as f:
        f.write(data)
