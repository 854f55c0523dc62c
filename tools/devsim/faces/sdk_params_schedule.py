"""Golden records of the alarm schedule and linkage pages: weekly alarm
schedules (716), e-mail schedules with the exception schedule head (578),
the PTZ linkage with its preset table (814) and the status report (810).

Each case names the change its test makes ("patch": [path, value] pairs
written into the first reply, which is then set whole; "data": the path of
the reply that is set, when not the whole), the records that set must send
("expect", and "expect_input" beside them), and what the second read shows
beyond the patch ("again": [path, value]). Record bytes come from the
pattern, so a byte no key names shows when it changes.
"""
from .sdk_params import hexes, put, record

EVENT = 392
EMAIL_HEAD = 1924
PTZ = 112
PRESETS = 65544
REPORT = 160
DAYS = 7
ALL_DAY = [4294967295, 65535]


def _slots(raw, grid, day, bit, on):
    """Sets (on) or clears bit `bit` of every slot of `day`."""
    for k in range(48):
        i = grid + 48 * day + k
        raw[i] = raw[i] | (1 << bit) if on else raw[i] & ~(1 << bit) & 0xFF


def _flags(raw, grid):
    for i in range(grid, grid + 48 * DAYS):
        raw[i] &= 1


# ---- 716: every bit of a slot is a layer, so a read and a set give it back ----
_plans = [record(EVENT, seed=s) for s in (1, 2)]
_plans_set = [bytearray(r) for r in _plans]
_slots(_plans_set[0], 8, 0, 0, True)      # "Alarm1" Sunday all day
_slots(_plans_set[1], 8, 6, 2, False)     # "Alarm3" Saturday off

# ---- 578: bit 7 belongs to no plane (sent back as read); the exception schedule is a flag grid ----
_emails = [record(EVENT, seed=s) for s in (3, 4)]
_email_head = record(EMAIL_HEAD, seed=5)
_emails_set = [bytearray(r) for r in _emails]
_slots(_emails_set[0], 8, 1, 0, False)    # "Motion" Monday off
_email_head_set = bytearray(_email_head)
_flags(_email_head_set, 4)
for k in range(48):
    _email_head_set[4 + k] = 1 if k == 0 else 0   # "Event" Sunday: slot 0 only

# ---- 814: every byte of a channel's linkage is a key ----
_links = [record(PTZ, seed=s) for s in (6, 7, 8)]
_links_set = [bytearray(r) for r in _links]
put(_links_set[1], 10, '<B', 0)           # "IOLinkage"
put(_links_set[0], 48 + 31, '<B', 200)    # "LinkagePtzPointIndex"[31]
_presets = record(PRESETS, seed=9)

# ---- 810: one record; "EnableReport" 1 and clean texts ----
def _report(addr1, addr2, enable=1):
    return record(REPORT, [(4, '64s', addr1), (68, '64s', addr2), (149, '<b', enable)], seed=10)


_report_set = _report('10.1.2.3', 'report.example')
put(_report_set, 136, '<I', 554)          # "Port2"
put(_report_set, 148, '<B', 7)            # "ReportPeriod"

CASES = {
    'schedule_alarm_plan': {
        'param_type': 716,
        'elements': hexes(_plans),
        'default_elements': hexes([record(EVENT, seed=20)]),
        'patch': [[[0, 'Alarm1', 0], {'AlarmLo': ALL_DAY[0], 'AlarmHi': ALL_DAY[1]}],
                  [[1, 'Alarm3', 6], {'AlarmLo': 0, 'AlarmHi': 0}]],
        'expect': hexes(_plans_set),
    },
    'schedule_email_plan': {
        'param_type': 578,
        'head': _email_head.hex(),
        'elements': hexes(_emails),
        'default_elements': hexes([record(EVENT, seed=21)]),
        'patch': [[[0, 'Motion', 1], {'MotionLo': 0, 'MotionHi': 0}],
                  [[0, 'Event', 0], {'EventLo': 1, 'EventHi': 0}],
                  [[1, 'Event', 0], {'EventLo': 1, 'EventHi': 0}]],
        'expect': hexes(_emails_set),
        'expect_input': _email_head_set.hex(),
    },
    'schedule_alarm_ptz': {
        'param_type': 814,
        'head': _presets.hex(),
        'elements': hexes(_links),
        'default_elements': hexes([record(PTZ, seed=22)]),
        'data': ['AllChData'],
        'patch': [[['AllChData', 1, 'IOLinkage'], 0],
                  [['AllChData', 0, 'LinkagePtzPointIndex', 31], 200]],
        'expect': hexes(_links_set),
        'expect_input': '',
    },
    'schedule_vorn_report': {
        'param_type': 810,
        'head': _report('10.1.2.3', 'report.example').hex(),
        'current_defaults': True,
        'patch': [[['Port2'], 554], [['ReportPeriod'], 7], [['ReportTypeMask'], 0]],
        'again': [[['ReportTypeMask'], None]],
        'expect': hexes([_report_set]),
    },
}
