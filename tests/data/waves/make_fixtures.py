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

files = {
    "saw.fuw": fuw(saw, 255),
    "steps15.fuw": fuw(steps15, 15, name=b"four bits"),
    "pulse.dmw": dmw_narrow(square15, 15),
    "tri.DMW": dmw_wide([abs(31 - 2 * i) * 8 for i in range(32)], 255),
    "lead.WA": b"WA\0" + signed(sine),
    "bank.ws": b"WS\0" + b"".join(signed(w) for w in bank),
    # Damaged ones.
    "cut.fuw": fuw(saw, 255)[:-3],
    "wide.fuw": fuw(saw + saw, 255),
    "magic.fuw": fuw(saw, 255, magic=b"-Furnace instr.-"),
    "narrow.dmw": dmw_narrow(list(range(16)), 15),
    "cut.WA": (b"WA\0" + signed(sine))[:20],
    "cut.WS": (b"WS\0" + b"".join(signed(w) for w in bank))[:1000],
    "header.WA": b"WS\0" + signed(sine),
}
for name, data in files.items():
    with open(name, "wb") as f:
        f.write(data)
