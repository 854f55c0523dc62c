"""Golden records of the motion (516) and PIR (723) alarm pages of the
simulated device. Both share their first 280 bytes and the recording
channels and output groups at 312 and 344; the detection area (72..271) is
a block grid or four rectangles, as the record's "MbRow" says, and PIR
records end with eight detection points. Each case names the records the
device holds, the answers of the reads, a set text and the records that
set sends (built with record_layout.py).
"""
import struct

from . import record_layout as rl

MOTION_SIZE, PIR_SIZE = 440, 472
# The alarm outputs of the family's device ("AlarmOutNum").
ALARM_OUTS = 3

HEAD = [('Sensitivity', 8, 'u8', 'W'), ('ChnSwitch', 9, 'u8', 'W'), ('SendEmail', 10, 'u8', 'W'),
        ('BuzzerMooTime', 11, 'u8', 'W'), ('RecordChannel', 12, 'u32', 'W'), ('RecordDelayTime', 16, 'u8', 'W'),
        ('Record', 17, 'u8', 'W'), ('ShowMessage', 18, 'u8', 'W'), ('FullScreen', 19, 'u8', 'W'),
        ('RegionSetting', 20, ('u8s', 32), 'W'), ('MbRow', 52, 'u8', 'R'), ('MbCol', 53, 'u8', 'R'),
        ('AlarmOut', 54, 'u8', 'W'), ('AlarmOutTime', 55, 'u8', 'W'),
        ('AlarmOutManager', 56, ('u8n', ALARM_OUTS), 'W')]
HEAD += [(k, 272 + i, 'u8', 'W') for i, k in enumerate(
    ['FtpLink', 'PushSwitch', 'WirelessAlarmSensor', 'LlluminationRing', 'AudioAlert', 'AudioSelect',
     'AlarmDurationTime', 'CloudNotify'])]
HEAD += [('RecordChannel_EX', 312, ('u32s', 8), 'W'), ('AlarmOutManagerEx', 344, ('grid', 3, 32), 'W')]

MOTION = HEAD + [('Pirflag', 280, 'u8', 'R'), ('SensitivityExNight', 281, 'u8', 'W'), ('onlySDexit', 282, 'u8', 'R'),
                 ('sendToFTP', 283, 'u8', 'W'), ('LightLinkage', 284, 'u8', 'W'), ('LoudSpeaker', 285, 'u8', 'W'),
                 ('Distance', 286, 'u8', 'W'), ('PageBit', 287, 'u8', 'R'), ('FtpVideoLink', 288, 'u8', 'W'),
                 ('CloudPicUpload', 289, 'u8', 'W'), ('CloudVideoUpload', 290, 'u8', 'W'),
                 ('FTPUpload', 291, 'u8', 'W'), ('Snapshot', 294, 'u8', 'W?'), ('HumanDetect', 295, 'u8', 'W?')]
PIR = HEAD + [('PIRFlag', 280, 'u8', 'R'), ('LightLinkage', 283, 'u8', 'W'), ('LoudSpeaker', 284, 'u8', 'W'),
              ('FtpVideoLink', 285, 'u8', 'W'), ('CloudPicUpload', 286, 'u8', 'W'),
              ('CloudVideoUpload', 287, 'u8', 'W'), ('sendToFTP', 288, 'u8', 'W?'), ('Snapshot', 289, 'u8', 'W?')]
POINTS = ('DetectArea', 440, ('points', 8), 'W')

BLOCKS = ('BlockRegion', 72, ('u8s', 200), 'W')
RECT_ARRAYS = [('MotionNum', 72, ('u8n', 4), 'W'), ('Sensitivities', 108, ('u8n', 4), 'W'),
               ('Rect', 76, ('rects', 4), 'W')]


def render(table, buf, ch, points=False):
    out = rl.render(table, buf, ch=ch)
    out['BlockRegion'] = rl.get(buf, BLOCKS)
    out['RectRegion'] = rl.render(RECT_ARRAYS, buf)
    if points:
        out['DetectArea'] = rl.get(buf, POINTS)
    return out


def apply_set(table, buf, element, size, points=False):
    out = rl.apply_set(table, buf, element, size)
    if buf[52] in (200, 201, 202):
        out = rl.apply_set(RECT_ARRAYS, out, element.get('RectRegion') or {})
    else:
        rl.put(out, BLOCKS, element.get('BlockRegion'))
    if points and element.get('DetectArea') is not None:
        rl.put(out, POINTS, element['DetectArea'])
    return out


def values(ch, mb_row, points=False):
    v = {k: (ch * 5 + i) % 9 for i, (k, _, kind, _) in enumerate(HEAD) if kind == 'u8'}
    v.update({'MbRow': mb_row, 'MbCol': 22, 'RecordChannel': 0xF0000000 | ch,
              'RegionSetting': [(i * 3 + ch) & 0xFF for i in range(32)],
              'AlarmOutManager': [1, ch % 2, 1],
              'RecordChannel_EX': [0xFFFFFFFF, ch, 0, 0, 0, 0, 0, 1 << 31],
              'AlarmOutManagerEx': [[(g + k + ch) % 2 for k in range(32)] for g in range(3)]})
    for i, (k, _, kind, _) in enumerate(MOTION[len(HEAD):] if not points else PIR[len(HEAD):]):
        v[k] = (ch + i) % 4 + 1
    return v


def record(table, size, ch, mb_row, seed, points=False):
    buf = rl.build(table, size, values(ch, mb_row, points), seed, {4: 1 << ch})
    for k in range(200):
        buf[72 + k] = (k * 11 + ch) & 0xFF
    if points:
        rl.put(buf, POINTS, [{'x': 100 * p + ch, 'y': 50 * p} for p in range(8)])
    return buf


def _case(table, size, param_type, points):
    mb_rows = [22, 200, 201]
    current = [record(table, size, ch, mb_rows[ch], 10 + ch, points) for ch in range(3)]
    defaults = [record(table, size, ch, mb_rows[ch], 20 + ch, points) for ch in range(3)]
    answer = [render(table, r, ch, points) for ch, r in enumerate(current)]
    change = [dict(e) for e in answer]
    # Record 0 shows its area as blocks: the first ten change, the rest stay.
    change[0].update({'BlockRegion': list(range(10)), 'RegionSetting': [9, 9, 9, 9],
                      'AlarmOutManager': [0, 1, 0], 'RecordChannel': 4294967295.0})
    # Without the optional keys their bytes stay as read.
    for key in ('Snapshot', 'HumanDetect', 'sendToFTP'):
        change[0].pop(key, None)
    # Record 1 shows rectangles: those are written, the blocks are not.
    change[1]['RectRegion'] = {'MotionNum': [1, 2], 'Sensitivities': [3, 4, 5, 6],
                               'Rect': [{'x': -1, 'y': 2, 'w': 300, 'h': 200}]}
    change[1]['BlockRegion'] = [0] * 200
    if points:
        change[1]['DetectArea'] = [{'x': 65535, 'y': 1}, {'x': 2, 'y': 3}]
    # Record 2: an element with nothing in it writes zeros where keys are written.
    change[2] = {}
    sent = [apply_set(table, current[j], change[j], size, points) for j in range(3)]
    return {
        'param_type': param_type, 'elements': rl.hexes(current), 'default_elements': rl.hexes(defaults),
        'message': param_type,
        'reads': [{'type': 1200, 'answer': [render(table, r, ch, points) for ch, r in enumerate(defaults)]},
                  {'type': 1, 'answer': render(table, current[1], 1, points)},
                  {'type': 1000, 'answer': answer}],
        'set_type': 2000, 'change': change, 'expect': rl.hexes(sent),
        'after': {'type': 1000, 'answer': [render(table, r, ch, points) for ch, r in enumerate(sent)]},
    }


CASES = {
    'motion_motion': _case(MOTION, MOTION_SIZE, 516, False),
    'motion_pir': _case(PIR, PIR_SIZE, 723, True),
}
