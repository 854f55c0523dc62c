"""Golden records of the live and channel pages of the simulated device:
the OSD of each channel (573), the live-view controls (715), the analog
channels (597) and the channel information (701). Each case names the
records the device holds, the answer a page gives for them, a set text and
the records that set sends (record_layout.py builds all three from one
field table, independently of the client's own tables).
"""
import struct

from . import record_layout as rl

OSD_SIZE, LIVE_SIZE, ANALOG_SIZE, INFO_SIZE = 1696, 64, 96, 160

OSD = [
    ('ChnNamePos_X', 8, 'u16', 'W'), ('ChnNamePos_Y', 10, 'u16', 'W'),
    ('DateTimePos_X', 12, 'u16', 'W'), ('DateTimePos_Y', 14, 'u16', 'W'),
    ('ChnName', 16, ('text', 40), 'W'),
    ('ChnNameFlag', 56, 'u8', 'W'), ('PreviewTimeFlag', 57, 'u8', 'W'),
    ('TimeMode', 58, 'lo4', 'W'), ('DateMode', 58, 'hi4', 'W'),
    ('FlickerCtrl', 59, 'u8', 'W'), ('DisplayRule', 60, 'u8', 'W'), ('Covert', 61, 'u8', 'W'),
    ('Transparent', 62, 'u8', 'W'), ('RecTimeFlag', 63, 'u8', 'W'), ('AHD_QESwitch', 64, 'u8', 'W'),
    ('NewNameFlag', 65, 'u8', 'R'), ('ChnName2Enable', 66, 'u8', 'R'), ('NewOsdLenEnable', 67, 'u8', 'R'),
    ('NewChNameStrlen', 68, 'u8', 'R'),
    ('ShowLiveFpsFlag', 70, 'u8', 'W?'), ('signalStrength', 71, 'u8', 'W?'),
    ('NewChName', 72, ('text', 128), 'W'),
    ('ChnNamePosX2', 200, 'u16', 'W'), ('ChnNamePosY2', 202, 'u16', 'W'),
    ('WaterMaskPosX', 204, 'u16', 'W'), ('WaterMaskPosY', 206, 'u16', 'W'),
    ('ShowChnNameFlag2', 208, 'u8', 'W'),
    ('ChnAlarmPosX', 212, 'u16', 'W?'), ('ChnAlarmPosY', 214, 'u16', 'W?'),
    ('ChnName2', 216, ('text', 40), 'W'),
    ('MulitRowOsdPosX', 256, 'u32', 'W'), ('MulitRowOsdPosY', 260, 'u32', 'W'),
    ('MulitRowOsdContent', 264, ('texts', 11, 64), 'W'),
    ('ShowMulitRowOsdEnable', 968, 'u8', 'R'), ('ShowMulitRowOsdFlag', 969, 'u8', 'W'),
    ('TypeAlignment', 970, 'u8', 'W'), ('WaterMark', 971, 'u8', 'W'), ('FontSize', 972, 'u8', 'W'),
    ('ShowChnAlarmFlag', 973, 'u8', 'W?'), ('SupportChnAlarmFlag', 974, 'u8', 'R'),
    ('MulitRowOsdContent2', 976, ('texts', 9, 64), 'W'),
    ('ColorArr', 1552, ('grid', 4, 4), 'W'),
]

LIVE = [
    ('IntCrossSwitch', 8, 'u32', 'W'), ('PreviewAudioEnable', 12, 'u8', 'R'),
    ('FloodLightMode', 13, 'u8', 'W'), ('FloodLightValue', 14, 'u8', 'W'),
    ('AudioAlarmSwitch', 15, 'u8', 'W'), ('FlashLight', 16, 'u8', 'W'), ('LineOutVolume', 17, 'u8', 'W'),
    ('FlashFrequency', 18, 'u8', 'W?'), ('OperBtn', 22, 'u8', 'S'), ('SnapFlag', 23, 'u8', 'S'),
    ('OnvifVersion', 24, ('text', 16), 'R'), ('PageBit', 40, 'u8', 'W?'), ('RedBlueLightSwitch', 41, 'u8', 'W?'),
]

ANALOG = [
    ('ChnName', 8, ('text', 20), 'R'), ('Status', 28, 'u8', 'W'), ('NewNameFlag', 31, 'u8', 'R'),
    ('ExtendChnNameMask', 32, ('text', 64), 'R'),
]

NAMES = ['Gate', 'Back yard', 'Hall', 'Dock']


def osd_values(ch, name):
    long_name = ch == 1
    return {
        'ChnNamePos_X': 100 + ch, 'ChnNamePos_Y': 40 + ch, 'DateTimePos_X': 500 + ch, 'DateTimePos_Y': 20,
        'ChnName': '' if long_name else name, 'ChnNameFlag': 1, 'PreviewTimeFlag': ch % 2,
        'TimeMode': 1, 'DateMode': 2 + ch % 2, 'FlickerCtrl': 1, 'DisplayRule': 2, 'Covert': 0,
        'Transparent': 128 + ch, 'RecTimeFlag': 1, 'AHD_QESwitch': 0,
        'NewNameFlag': 0xA5 if long_name else 0, 'ChnName2Enable': 1, 'NewOsdLenEnable': 1,
        'NewChNameStrlen': len(name) if long_name else 0, 'ShowLiveFpsFlag': 1, 'signalStrength': 60 + ch,
        'NewChName': name if long_name else '',
        'ChnNamePosX2': 10, 'ChnNamePosY2': 700 + ch, 'WaterMaskPosX': 900, 'WaterMaskPosY': 65535,
        'ShowChnNameFlag2': 0, 'ChnAlarmPosX': 300, 'ChnAlarmPosY': 310 + ch, 'ChnName2': 'Second %d' % ch,
        'MulitRowOsdPosX': 70000 + ch, 'MulitRowOsdPosY': 4294967295,
        'MulitRowOsdContent': ['Row %d.%d' % (ch, j) for j in range(11)],
        'ShowMulitRowOsdEnable': 1, 'ShowMulitRowOsdFlag': 1, 'TypeAlignment': 2, 'WaterMark': 1, 'FontSize': 3,
        'ShowChnAlarmFlag': 1, 'SupportChnAlarmFlag': 1,
        'MulitRowOsdContent2': ['Line %d' % j for j in range(9)],
        'ColorArr': [[ch, 16 * k, 255 - k, 7] for k in range(4)],
    }


def osd_records(names=None):
    names = names or NAMES
    return [rl.build(OSD, OSD_SIZE, osd_values(ch, n), ch, {4: 1 << ch}) for ch, n in enumerate(names)]


def live_values(ch):
    return {'IntCrossSwitch': 0x80000001 + ch, 'PreviewAudioEnable': 1, 'FloodLightMode': 1,
            'FloodLightValue': 60 + ch, 'AudioAlarmSwitch': ch % 2, 'FlashLight': 1, 'LineOutVolume': 4 + ch,
            'FlashFrequency': 2, 'OperBtn': 9, 'SnapFlag': 9, 'OnvifVersion': '19.12 build %d' % ch,
            'PageBit': 3, 'RedBlueLightSwitch': 1}


def live_records(count=4):
    return [rl.build(LIVE, LIVE_SIZE, live_values(ch), 40 + ch, {4: 1 << ch}) for ch in range(count)]


def analog_records(count=4):
    return [rl.build(ANALOG, ANALOG_SIZE, {'ChnName': 'Analog %d' % ch, 'Status': ch + 1, 'NewNameFlag': ch % 2,
                                           'ExtendChnNameMask': 'Extended analog %d' % ch}, 60 + ch)
            for ch in range(count)]


def info_record(ch, present=True):
    """One channel information record and the object the page answers."""
    buf = rl.pattern(INFO_SIZE, 80 + ch)
    struct.pack_into('<i', buf, 0, INFO_SIZE)
    if not present:
        struct.pack_into('<i', buf, 4, 0)
        return buf, {'ch': ch}
    struct.pack_into('<i', buf, 4, 1 << ch)
    streams = 0b101 if ch == 1 else 0b111  # channel 1 has no sub stream
    buf[8] = 2 + ch
    buf[9] = 0b01 if ch == 0 else 0b10 | (buf[9] & 0xFC)
    buf[10] = streams | (buf[10] & 0xF8)
    rl._put_text(buf, 12, 36, 'Alias %d' % ch)
    sizes = [(1920, 1080), (640, 360), (320, 180)]
    rates = [4096, 512, 128]
    fps = [25, 15, 10]
    for s in range(3):
        struct.pack_into('<H', buf, 48 + 2 * s, sizes[s][0])
        struct.pack_into('<H', buf, 56 + 2 * s, sizes[s][1])
        struct.pack_into('<i', buf, 64 + 4 * s, rates[s])
        buf[80 + s] = fps[s]
    buf[95] = 1
    rl._put_text(buf, 96, 64, 'Extended alias %d' % ch)
    answer = {'ch': ch, 'ChnNo': ch, 'ChnStatus': 2 + ch, 'MotionDetection': buf[9] & 1,
              'PrivacyZone': (buf[9] >> 1) & 1, 'ChnAlias': 'Alias %d' % ch, 'NewChnAliasFlag': 1,
              'ExtendChnAliasMask': 'Extended alias %d' % ch}
    for s, key in enumerate(('Mainstream', 'Substream', 'Mobilestream')):
        answer[key] = ('%d x %d,%dFps,%dKbps' % (sizes[s][0], sizes[s][1], fps[s], rates[s])
                       if streams >> s & 1 else 0)
    return buf, answer


def osd_defaults():
    return [rl.build(OSD, OSD_SIZE, osd_values(ch, 'CH%d' % (ch + 1)), 20 + ch, {4: 1 << ch}) for ch in range(4)]


def _listed(table, records, key='ch', limit=None):
    n = len(records) if limit is None else min(limit, len(records))
    return [rl.render(table, records[i], **{key: i}) for i in range(n)]


def _osd_case():
    current, defaults = osd_records(), osd_defaults()
    answer = _listed(OSD, current)
    change = [dict(e) for e in answer]
    change[0].update({'ChnName': 'Front gate', 'TimeMode': 3, 'DateMode': 2, 'PreviewTimeFlag': 1,
                      'ColorArr': [[1, 2, 3, 4]] * 4})
    change[1].update({'ChnName': 'N' * 45, 'NewChName': 'A new long name', 'NewNameFlag': 0})  # R only: not written
    for key in ('signalStrength', 'ShowLiveFpsFlag', 'ChnAlarmPosX', 'ChnAlarmPosY', 'ShowChnAlarmFlag',
                'ChnNamePos_X'):
        del change[2][key]
    change[3]['MulitRowOsdContent'] = ['only the first']
    sent = [rl.apply_set(OSD, current[j], change[j], OSD_SIZE) for j in range(4)]
    return {
        'param_type': 573, 'elements': rl.hexes(current), 'default_elements': rl.hexes(defaults),
        'message': 573,
        'reads': [{'type': 1200, 'answer': _listed(OSD, defaults)},
                  {'type': 2, 'answer': rl.render(OSD, current[2], ch=2)},
                  {'type': 1000, 'answer': answer}],
        'set_type': 2000, 'change': change, 'expect': rl.hexes(sent),
        'after': {'type': 1000, 'answer': _listed(OSD, sent)},
    }


def _live_case():
    current = live_records()
    change = {'FloodLightMode': 0, 'FloodLightValue': 20, 'OperBtn': 2, 'IntCrossSwitch': 5,
              'AudioAlarmSwitch': 1, 'FlashLight': 0, 'LineOutVolume': 9,
              'PreviewAudioEnable': 0, 'OnvifVersion': 'not written'}
    sent = rl.apply_set(LIVE, current[1], change, LIVE_SIZE)
    struct.pack_into('<I', sent, 4, 1 << 1)
    after = [bytes(r) for r in current]
    after[1] = bytes(sent)
    return {
        'param_type': 715, 'elements': rl.hexes(current), 'message': 715,
        'reads': [{'type': 900, 'data': '', 'answer': _listed(LIVE, current, 'chn')},
                  {'type': 1, 'answer': rl.render(LIVE, current[1], chn=1)}],
        'set_type': 1, 'change': change, 'expect': rl.hexes([sent]),
        'after': {'type': 1, 'answer': rl.render(LIVE, sent, chn=1)},
    }


# The analog channels of the family's device ("AnalogChNum").
ANALOG_CHANNELS = 2


def _analog_case():
    current, defaults = analog_records(), analog_records()[::-1]
    change = [{'Status': 7}, {'Status': 8, 'ChnName': 'not written'}, {'Status': 9}]
    sent = [bytearray(r) for r in current]
    for j in range(ANALOG_CHANNELS):
        sent[j] = rl.apply_set(ANALOG, current[j], change[j])
    return {
        'param_type': 597, 'elements': rl.hexes(current), 'default_elements': rl.hexes(defaults),
        'message': 597,
        'reads': [{'type': 1200, 'answer': _listed(ANALOG, defaults, limit=ANALOG_CHANNELS)},
                  {'type': 1000, 'answer': _listed(ANALOG, current, limit=ANALOG_CHANNELS)}],
        'set_type': 2000, 'change': change, 'expect': rl.hexes(sent),
        'after': {'type': 1000, 'answer': _listed(ANALOG, sent, limit=ANALOG_CHANNELS)},
    }


def _info_case():
    pairs = [info_record(ch, ch != 3) for ch in range(4)]
    answer = [a for _, a in pairs]
    return {
        'param_type': 701, 'elements': rl.hexes([r for r, _ in pairs]), 'message': 701,
        'reads': [{'type': 1000, 'answer': answer}, {'type': 1200, 'answer': answer}],
        # Read only: a set is a type the page does not answer; nothing is sent.
        'set_type': 2000, 'change': [{'ChnStatus': 9}], 'set_result': -1,
    }


CASES = {
    'live_osd': _osd_case(),
    'live_param': _live_case(),
    'live_analog': _analog_case(),
    'live_info': _info_case(),
}
