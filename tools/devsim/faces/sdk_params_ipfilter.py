"""Golden records of the IP filter pages as a device keeps them: the
filter's switch record and its address entries (547), and the black and
white lists of address ranges (863)."""
from .sdk_params_network import put, record


def switch():
    r = record(8, 0xA5)
    put(r, 'B', 4, 1)
    return r


def entry(a, b, c, d, enable):
    r = record(16, 0x5A)
    put(r, '5B', 8, a, b, c, d, enable)
    return r


def entries():
    """Five entries whose third is empty: two in use."""
    return [entry(192, 168, 1, 10, 1), entry(10, 0, 0, 5, 0), entry(0, 1, 2, 3, 1),
            entry(172, 16, 0, 1, 1), entry(172, 16, 0, 2, 0)]


def lists(default=False):
    r = record(5136, 0xA5)
    put(r, 'BBB', 4, 1, 2, 3)
    put(r, 'II', 8, 2, 1 if not default else 0)
    for base in (16, 2576):
        for i in range(64):
            off = base + 40 * i
            put(r, '16B', off, *[(i + j) % 256 for j in range(16)])
            put(r, '16B', off + 16, *[(i + j + 100) % 256 for j in range(16)])
            put(r, 'B', off + 32, (i % 2) + (1 if base == 2576 else 0))
    return r


def records():
    return {
        '547': {'head': switch().hex(), 'elements': [e.hex() for e in entries()]},
        '863': {'head': lists().hex(), 'default_head': lists(True).hex()},
    }


RECORDS = records()
