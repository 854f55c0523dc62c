"""Golden records of the I/O and exception alarm pages (ParamTypes 518/531,
808, 818 and 517), with the records a set must send after the change that
each case's "change" names (tests/param/alarmio_test.cpp makes it)."""
from .sdk_params import hexes, put, record

ALARM_IO = 136
NEW_IO = 3632
IO_MANAGE = 1056
ABNORMITY = 128


def _alarm_io(seed):
    return record(ALARM_IO, seed=seed)


def _alarm_io_changed(seed):
    """Element 1 after "IoAlarmSet" 1, "RecordChannel" 4294967295.0,
    "AlarmOutManager" [9, 8, 7] (three outputs), "RecordChannel_EX" 1..8 and
    without "Snapshot" (kept as read)."""
    r = _alarm_io(seed)
    put(r, 8, '<B', 1)
    put(r, 12, '<I', 0xFFFFFFFF)
    put(r, 20, '<B', [9, 8, 7])
    put(r, 40, '<I', list(range(1, 9)))
    return r


def _new_io(seed):
    return record(NEW_IO, seed=seed)


def _sensors():
    names = [(32 + 64 * i, '64s', 'Sensor %d' % i) for i in range(16)]
    return record(IO_MANAGE, [(4, '<i', 0)] + names, seed=5)


_io_manage_changed = _sensors()
put(_io_manage_changed, 4, '<i', 1)
put(_io_manage_changed, 16, '<B', 1)
put(_io_manage_changed, 32 + 64 * 3, '64s', 'x' * 64)

_new_io_changed = [_new_io(1), _new_io(2)]
put(_new_io_changed[1], 8 + 152 + 4, '<B', 1)            # object 3: unit 1 of record 1, "Record"
put(_new_io_changed[1], 2864 + 256 + 5, '<B', 2)         # its "LinkagePtzMode"[5]
put(_new_io_changed[0], 8 + 304 + 40 + 64 + 31, '<B', 1)  # object 4: unit 2 of record 0, "AlarmOutManager"[2][31]

_abnormity = [record(ABNORMITY, seed=20 + i) for i in range(6)]
_abnormity_changed = [bytearray(r) for r in _abnormity]
put(_abnormity_changed[2], 8, '<B', 1)            # JSON element 0 edits record 2: "Enable"
put(_abnormity_changed[0], 12, '<B', 1)           # element 2 edits record 0: "AlarmOut"
put(_abnormity_changed[0], 16, '<B', [4, 5, 6])   # and its three "AlarmOutManager" items

CASES = {
    'alarm_io': {
        'param_type': 518,
        'elements': hexes([_alarm_io(s) for s in (0, 1, 2)]),
        'default_elements': hexes([_alarm_io(s) for s in (10, 11)]),
        'expect': hexes([_alarm_io(0), _alarm_io_changed(1), _alarm_io(2)]),
        'change': 'element 1: IoAlarmSet 1, RecordChannel 4294967295.0, AlarmOutManager [9,8,7], '
                  'RecordChannel_EX 1..8, no Snapshot',
    },
    'alarm_io_ipc': {
        'param_type': 531,
        'elements': hexes([_alarm_io(s) for s in (0, 1, 2)]),
        'expect': hexes([_alarm_io(0), _alarm_io_changed(1), _alarm_io(2)]),
        'change': 'as alarm_io',
    },
    'alarm_new_io': {
        'param_type': 808,
        'elements': hexes([_new_io(1), _new_io(2)]),
        'expect': hexes(_new_io_changed),
        'change': 'object 3 Record 1 and LinkagePtzMode[5] 2; object 4 AlarmOutManager[2][31] 1',
    },
    'io_alarm_manage': {
        'param_type': 818,
        'head': _sensors().hex(),
        'expect': hexes([_io_manage_changed]),
        'change': 'DispatchedFlag 1, ChangeDispatched[0] 1, SensorName[3] 70 x',
    },
    'alarm_abnormity': {
        'param_type': 517,
        'elements': hexes(_abnormity),
        'default_elements': hexes([record(ABNORMITY, seed=40 + i) for i in range(6)]),
        'expect': hexes(_abnormity_changed),
        'change': 'element 0 Enable 1; element 2 AlarmOut 1, AlarmOutManager items 4,5,6 (three outputs)',
    },
}
