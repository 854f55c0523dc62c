"""Golden records of the image control pages of the simulated device: the
image control of each channel (587) and its three-item form with a mode
byte (712), the lens-cover alarm (592) and the fisheye record (711). Each
case names the records the device holds, the answers of the reads, a set
text and the records that set sends (built with record_layout.py).
"""
import struct

from . import record_layout as rl

IMG_SIZE, MODE_SIZE, LENS_SIZE, FISH_SIZE = 104, 336, 88, 80

_U8 = ['IRCutMode', 'IRCutDelay', 'IRCutSensitive', 'Mirror', 'Flip', 'Rotate', 'BackLightMode', 'BackLightLevel',
       'R3dnrMode', 'R3dnrThreshTarget', 'DwdrMode', 'DwdrStrength', 'GainControlMode', 'WBMode', 'Rgain', 'Ggain',
       'Bgain', 'ShutterMode']


def _image_table(item):
    t = [(k, 8 + i, 'u8', 'W') for i, k in enumerate(_U8)]
    t += [('AgcMode', 27, 'u8', 'R'), ('eShutterSpeed', 28, 'i32', 'W')]
    t += [(k, 32 + i, 'u8', 'W') for i, k in enumerate(['FlickerCtrl', 'DefogMode', 'DefogStrength', 'IRISMode',
                                                           'autoFocus', 'LEDEnable'])]
    clock = 'clock_hm' if item else 'clock'
    t += [('StartTime', 38, clock, 'W'), ('EndTime', 42, clock, 'W'),
          ('HideRotate', 46, 'u8', 'R' if item else 'W')]
    t += [(k, 47 + i, 'u8', 'W') for i, k in enumerate(['GainSwitch', 'ColorGain', 'BrightGain', 'R2dnrMode',
                                                           'DefogFakeLottery'])]
    t += [('BackLightZone', 54, 'u8', 'W'), ('AntiShakeEnable', 55, 'u8', 'W'), ('AntiShakeLevel', 56, 'u8', 'W'),
          ('AntiShakeLevelFlag', 57, 'u8', 'R'), ('BackLightLevelCheck', 58, 'u8', 'R'), ('WDRFlag', 59, 'u8', 'R'),
          ('HLCSwitch', 60, 'u8', 'W'), ('HLCStrength', 61, 'u8', 'W'), ('IRLEDBrightness', 62, 'u8', 'W?'),
          ('IRLEDStrength', 63, 'u8', 'W?'), ('IRLEDStrengthEx', 64, 'u8', 'W?'), ('IRLEDNum', 65, 'u8', 'R')]
    return t


IMAGE, IMAGE_ITEM = _image_table(False), _image_table(True)

# The alarm outputs of the family's device ("AlarmOutNum").
ALARM_OUTS = 4
LENS = [(k, 8 + i, 'u8', 'W') for i, k in enumerate(
    ['ODSwitch', 'Sensitivity', 'EmailLink', 'FtpLink', 'Alarmout', 'LatchTime', 'sendToFTP', 'RecordDelayTime',
     'ShowMessage', 'FullScreen', 'RecordSwitch', 'BuzzerMooTime'])]
LENS += [('RecordChannel', 24, ('u32s', 8), 'W'), ('AlarmOutManager', 56, ('u8n', ALARM_OUTS), 'W'),
         ('FtpVideoLink', 73, 'u8', 'W'), ('CloudPicUpload', 74, 'u8', 'W'), ('CloudVideoUpload', 75, 'u8', 'W')]

FISH = [('code_mode', 4, 'u8', 'W'), ('cur_pos', 5, 'u8', 'W'), ('bsave_pos', 6, 'u8', 'W'),
        ('mount_mode_0', 16, 'u8', 'W'), ('show_mode_0', 17, 'u8', 'W'), ('mount_mode_1', 32, 'u8', 'W'),
        ('show_mode_1', 33, 'u8', 'W'), ('pos', 48, ('rects', 4), 'W')]


def image_values(ch):
    v = {k: (ch * 3 + i) % 7 for i, k in enumerate(_U8)}
    v.update({'AgcMode': 5, 'eShutterSpeed': -40000 + ch, 'FlickerCtrl': 1, 'DefogMode': 2, 'DefogStrength': 50,
              'IRISMode': 1, 'autoFocus': 1, 'LEDEnable': 1, 'StartTime': {'Hour': 6, 'Minute': ch, 'Second': 30},
              'EndTime': {'Hour': 18, 'Minute': 45, 'Second': 59}, 'HideRotate': 1, 'GainSwitch': 1,
              'ColorGain': 100 + ch, 'BrightGain': 90, 'R2dnrMode': 2, 'DefogFakeLottery': 1, 'BackLightZone': 3,
              'AntiShakeEnable': 1, 'AntiShakeLevel': 4, 'AntiShakeLevelFlag': 1, 'BackLightLevelCheck': 1,
              'WDRFlag': 1, 'HLCSwitch': 1, 'HLCStrength': 70, 'IRLEDBrightness': 80, 'IRLEDStrength': 81,
              'IRLEDStrengthEx': 82, 'IRLEDNum': 6})
    return v


def image_records(count=4, seed=0):
    return [rl.build(IMAGE, IMG_SIZE, image_values(ch + seed), ch + seed, {4: 1 << ch}) for ch in range(count)]


def mode_record(ch):
    buf = rl.pattern(MODE_SIZE, 30 + ch)
    struct.pack_into('<iI', buf, 0, MODE_SIZE, 1 << ch)
    buf[8] = ch + 1
    for k in range(3):
        item = rl.build(IMAGE, IMG_SIZE, image_values(ch + k), 50 + k)
        buf[24 + 104 * k + 8:24 + 104 * (k + 1)] = item[8:]
    return buf


def render_mode(buf, ch):
    return {'ch': ch, 'mode': buf[8],
            'item': [rl.render(IMAGE, buf[24 + 104 * k:24 + 104 * (k + 1)]) for k in range(3)]}


def set_mode(buf, element):
    out = bytearray(buf)
    out[8] = int(element.get('mode') or 0) & 0xFF
    items = element.get('item') or []
    for k in range(3):
        sub = out[24 + 104 * k:24 + 104 * (k + 1)]
        out[24 + 104 * k:24 + 104 * (k + 1)] = rl.apply_set(IMAGE_ITEM, sub, items[k] if k < len(items) else {})
    struct.pack_into('<i', out, 0, MODE_SIZE)
    return out


def _listed(table, records, key='ch'):
    return [rl.render(table, r, **({key: i} if key else {})) for i, r in enumerate(records)]


def _image_case():
    current, defaults = image_records(), image_records(seed=4)
    answer = _listed(IMAGE, current)
    change = [dict(e) for e in answer[:2]]
    change[0].update({'StartTime': {'Hour': 8, 'Minute': 30, 'Second': 15}, 'ch': 3, 'eShutterSpeed': -1})
    for key in ('IRLEDBrightness', 'Mirror'):
        del change[1][key]
    sent = [rl.apply_set(IMAGE, current[j], change[j], IMG_SIZE) if j < 2 else bytearray(current[j])
            for j in range(4)]
    for r in sent:
        struct.pack_into('<i', r, 0, IMG_SIZE)
    return {
        'param_type': 587, 'elements': rl.hexes(current), 'default_elements': rl.hexes(defaults), 'message': 587,
        'reads': [{'type': 1200, 'answer': _listed(IMAGE, defaults)},
                  {'type': 1, 'answer': rl.render(IMAGE, current[1], ch=1)},
                  {'type': 1000, 'answer': answer}],
        'set_type': 2000, 'change': change, 'expect': rl.hexes(sent),
        'after': {'type': 1000, 'answer': _listed(IMAGE, sent)},
    }


def _image_one_case():
    current = image_records()
    element = rl.render(IMAGE, current[2], ch=2)
    element.update({'Flip': 1, 'HideRotate': 0, 'EndTime': {'Hour': 23, 'Minute': 0}})
    sent = rl.apply_set(IMAGE, current[2], element, IMG_SIZE)
    after = list(current)
    after[2] = sent
    return {
        'param_type': 587, 'elements': rl.hexes(current), 'message': 587,
        'reads': [{'type': 1000, 'answer': _listed(IMAGE, current)}],
        'set_type': 2000, 'change': [element], 'expect': rl.hexes([sent]),
        'after': {'type': 1000, 'answer': _listed(IMAGE, after)},
    }


def _modes_case():
    current = [mode_record(ch) for ch in range(2)]
    answer = [render_mode(r, ch) for ch, r in enumerate(current)]
    change = [dict(answer[0]), {'item': answer[1]['item']}]
    items = [dict(i) for i in answer[0]['item']]
    items[1].update({'StartTime': {'Hour': 8, 'Minute': 30, 'Second': 15}, 'HideRotate': 0, 'Mirror': 1})
    change[0].update({'mode': 2, 'item': items})
    sent = [set_mode(current[j], change[j]) for j in range(2)]
    return {
        'param_type': 712, 'elements': rl.hexes(current), 'message': 587,
        'reads': [{'type': 900, 'data': '{"isDefault": false}', 'answer': answer}],
        'set_type': 2000, 'change': change, 'expect': rl.hexes(sent),
        'after': {'type': 900, 'data': '{"isDefault": true}', 'answer': [render_mode(r, ch) for ch, r in
                                                                       enumerate(sent)]},
    }


def lens_values(ch):
    v = {k: (ch + i) % 5 for i, (k, _, kind, _) in enumerate(LENS) if kind == 'u8'}
    v.update({'RecordChannel': [1 << ch, 0, 0x80000000, 0, 0, 0, 0, 7], 'AlarmOutManager': [1, 0, ch % 2, 1]})
    return v


def _lens_case():
    current = [rl.build(LENS, LENS_SIZE, lens_values(ch), 70 + ch) for ch in range(3)]
    answer = _listed(LENS, current, None)
    change = [dict(e) for e in answer]
    change[0].update({'RecordChannel': [4294967295, 1.0, 2], 'AlarmOutManager': [0, 1, 1, 0], 'ODSwitch': 1})
    del change[1]['AlarmOutManager']
    sent = [rl.apply_set(LENS, current[j], change[j], LENS_SIZE) for j in range(3)]
    return {
        'param_type': 592, 'elements': rl.hexes(current), 'message': 592,
        'reads': [{'type': 1200, 'answer': answer}, {'type': 1000, 'answer': answer}],
        'set_type': 2000, 'change': change, 'expect': rl.hexes(sent),
        'after': {'type': 1000, 'answer': _listed(LENS, sent, None)},
    }


def _fisheye_case():
    head = rl.build(FISH, FISH_SIZE, {'code_mode': 1, 'cur_pos': 2, 'bsave_pos': 3, 'mount_mode_0': 1,
                                      'show_mode_0': 4, 'mount_mode_1': 2, 'show_mode_1': 5,
                                      'pos': [{'x': -1, 'y': 2, 'w': 640, 'h': 360}, {'x': 10, 'y': 20, 'w': 30,
                                                                                     'h': 40}]}, 90)
    answer = rl.render(FISH, head)
    change = dict(answer)
    change.update({'cur_pos': 7, 'pos': [{'x': 5, 'y': -6, 'w': 7, 'h': 8}]})
    sent = rl.apply_set(FISH, head, change, FISH_SIZE)
    return {
        'param_type': 711, 'head': bytes(head).hex(), 'message': 711,
        'reads': [{'type': 1000, 'answer': answer}, {'type': 1200, 'answer': answer}],
        'set_type': 2000, 'change': change, 'expect': rl.hexes([sent]),
        'after': {'type': 1000, 'answer': rl.render(FISH, sent)},
    }


CASES = {
    'image_ctrl': _image_case(),
    'image_ctrl_one': _image_one_case(),
    'image_modes': _modes_case(),
    'image_lens': _lens_case(),
    'image_fisheye': _fisheye_case(),
}
