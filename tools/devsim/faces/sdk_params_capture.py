"""Golden records of the capture pages: per-channel snapshot settings (598)
and the weekly snapshot schedule (599).

The cases read as those of sdk_params_schedule: "patch" is the change the
test writes into the first reply before setting it whole, "expect" the
records that set must send, "again" what the second read shows beyond the
patch.
"""
from .sdk_params import hexes, put, record

SNAPSHOT = 344
SCHEDULE = 396


def _snapshot(seed, name):
    r = record(SNAPSHOT, [(88, '64s', name)], seed=seed)
    put(r, 52 + 24 + 4, '<H', 0)           # the sub stream's third entry is empty
    return r


_snapshots = [_snapshot(1, 'CH0_snap'), _snapshot(2, 'CH1_snap')]
_snapshots_set = [bytearray(r) for r in _snapshots]
put(_snapshots_set[0], 11, '<B', 9)               # "NormalCapInterv"
put(_snapshots_set[0], 164, '<I', 4000000000)     # "FTPCapInterv"
put(_snapshots_set[1], 88, '64s', 'x' * 64)       # "FileName" of 80 characters: the first 64, no NUL

_schedules = [record(SCHEDULE, seed=s) for s in (3, 4, 5)]
_schedules_set = [bytearray(r) for r in _schedules]   # bits 4..6 belong to no plane: sent back as read
for k in range(48):
    i = 8 + 48 * 3 + k
    _schedules_set[2][i] = _schedules_set[2][i] & 0x7F | (0x80 if k in (32, 33) else 0)  # "Pir" Wednesday

CASES = {
    'capture_set': {
        'param_type': 598,
        'elements': hexes(_snapshots),
        'default_elements': hexes([record(SNAPSHOT, [(88, '64s', 'default')], seed=6)]),
        'patch': [[[0, 'NormalCapInterv'], 9], [[0, 'FTPCapInterv'], 4000000000],
                  [[1, 'FileName'], 'x' * 80],
                  [[1, 'HideStreamType'], 7], [[1, 'MainResolutionWidth', 0], 1]],
        'again': [[[1, 'FileName'], 'x' * 64], [[1, 'HideStreamType'], None],
                  [[1, 'MainResolutionWidth', 0], None]],
        'expect': hexes(_snapshots_set),
    },
    'capture_schedule': {
        'param_type': 599,
        'elements': hexes(_schedules),
        'default_elements': hexes([record(SCHEDULE, seed=7)]),
        'patch': [[[2, 'Pir', 3], {'PirLo': 0, 'PirHi': 3.9}], [[0, 'PageBit'], 0]],
        'again': [[[2, 'Pir', 3, 'PirHi'], 3], [[0, 'PageBit'], None]],
        'expect': hexes(_schedules_set),
    },
}
