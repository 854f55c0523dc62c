"""Golden records of the people-counting, meter, analytics display, analytics
schedule, analytics tuning and face-capture pages of the simulated SDK device
(ParamTypes 707, 724, 708, 520, 826, 817): what each page reads and what a
set must send after the parameter tests' change to what they read. Layout of
CASES as in sdk_params_detection; the schedule cases differ by the kind of
device they are read from ("counting_plan_nvr", "counting_plan_dvr49" on a DVR
whose UiType is 49, "counting_plan_ipc").
"""
import struct

from .sdk_params_detection import ZERO_SEGMENT, case, edit, pattern, put, read, resent, settle_segments


# ---- CrossCountRule, 440 bytes (707) ----------------------------------------

def cross_count(ch, defaults=False):
    """Line 0 (-1, 5, 6, 7) reads as zeros, line 1 (3, -5, 6, 7) as stored;
    "AlarmOutManager" 9, 8, 7, 6; "RuleScene" 2 + ch (0 for defaults)."""
    b = pattern(440, 300 + ch + (100 if defaults else 0))
    put(b, '4h', 32, -1, 5, 6, 7)
    put(b, '4h', 40, 3, -5, 6, 7)
    put(b, '4B', 12, 9, 8, 7, 6)
    put(b, 'B', 25, 0 if defaults else 2 + ch)
    return b


def cross_count_after(records):
    """Element 0: "AlarmOutManager" [1] (byte 12 only), "RecordChannel"
    4294967295, "RuleLine" cut to three entries (1, 2, 3, 4), (5, 6, 7, 8),
    (9, 10, 11, 12) (lines 3 to 31 kept as stored)."""
    def change(j, b):
        if j == 0:
            put(b, 'B', 12, 1)
            put(b, 'I', 16, 0xFFFFFFFF)
            put(b, '12h', 32, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)
        else:
            settle_segments(b, 32, 32)
    return resent(records, 440, change)


# ---- MeterRecognitionRecord, 48 bytes (724) ---------------------------------

def meter(ch, defaults=False):
    """"Enable" 1 on channel 0, 0xFF (reads -1) on the others; "left" 100 + ch
    (0 for defaults), "begangle" -45."""
    b = pattern(48, 400 + ch + (100 if defaults else 0))
    put(b, 'b', 40, 1 if ch == 0 else -1)
    put(b, 'i', 8, 0 if defaults else 100 + ch)
    put(b, 'i', 24, -45)
    return b


def meter_after(records):
    """Element 0: "Enable" 255 (byte 0xFF), "left" -3."""
    def change(j, b):
        if j == 0:
            put(b, 'B', 40, 0xFF)
            put(b, 'i', 8, -3)
    return resent(records, 48, change)


# ---- ShowIntellRecord, 288 bytes (708, read only) ---------------------------

def show_intell(ch, defaults=False):
    """"FunSwitchDisplay" 0xFFFFFFFF, "InCountDisplay" 10 + ch,
    "SceneDisplay" 3; defaults: "InCountDisplay" 0."""
    b = pattern(288, 500 + ch + (100 if defaults else 0))
    put(b, 'I', 8, 0xFFFFFFFF)
    put(b, 'I', 28, 0 if defaults else 10 + ch)
    put(b, 'B', 36, 3)
    return b


# ---- RecScheduleRecord, 2268 bytes (520, the analytics schedule) ------------

SLOT_BYTES = 348
SLOT_WORDS = 732


def schedule(ch, defaults=False):
    """The pattern in every slot byte and word (any bit may be set);
    defaults: every slot byte and word 0."""
    b = pattern(2268, 600 + ch)
    if defaults:
        b[SLOT_BYTES:SLOT_BYTES + 8 * 48] = bytes(8 * 48)
        b[SLOT_WORDS:SLOT_WORDS + 8 * 192] = bytes(8 * 192)
    return b


def _set_bit(b, offset, width, bit, on):
    fmt = 'B' if width == 1 else 'I'
    v = struct.unpack_from('<' + fmt, b, offset)[0]
    v = v | 1 << bit if on else v & ~(1 << bit)
    put(b, fmt, offset, v)


def schedule_after(records, kind):
    """Element 0: "Intelligent" Sunday {"IntelligentLow": 1, "IntelligentHi":
    32768} (slots 0 and 47 only), "AI_FD" Monday {"AI_FDLow": 4294967295,
    "AI_FDHi": 65535} (every slot; not written on a camera). Where the
    "Intelligent" bit lives follows the device: bit 3 of the slot byte on the
    DVR whose UiType is 49, else bit 0 of the slot word."""
    def change(j, b):
        if j == 0:
            for k in range(48):
                on = k in (0, 47)
                if kind == 'dvr49':
                    _set_bit(b, SLOT_BYTES + k, 1, 3, on)
                else:
                    _set_bit(b, SLOT_WORDS + 4 * k, 4, 0, on)
                if kind != 'ipc':
                    _set_bit(b, SLOT_WORDS + 192 + 4 * k, 4, 1, True)
    return resent(records, 2268, change)


# ---- IntelligentUserParam, 208 bytes (826) ----------------------------------

def intelligent_user(ch, defaults=False):
    """"Rect" (0xFFFF, 2, 3, 4) (x reads -1); "SnapShotFrame" 5, 6;
    "delaycount" 0x80000000 + ch (reads 2147483648 + ch; 1 for defaults)."""
    b = pattern(208, 700 + ch + (100 if defaults else 0))
    put(b, '4H', 48, 0xFFFF, 2, 3, 4)
    put(b, '2I', 68, 5, 6)
    put(b, 'I', 8, 1 if defaults else 0x80000000 + ch)
    return b


def intelligent_user_after(records):
    """Element 0: "Rect" {"x": 65535, "y": 20, "w": 30, "h": 40},
    "SnapShotFrame" [7] (entry 1 kept), "delaycount" 4294967295."""
    def change(j, b):
        if j == 0:
            put(b, '4H', 48, 0xFFFF, 20, 30, 40)
            put(b, 'I', 68, 7)
            put(b, 'I', 8, 0xFFFFFFFF)
    return resent(records, 208, change)


# ---- FaceCaptureParam, 96 bytes (817) ---------------------------------------

def face_capture(ch, defaults=False):
    """"faceSensitivity" 50 + ch (0 for defaults), "faceImageType" -3,
    "SiaIntSwitch" 1."""
    b = pattern(96, 800 + ch + (100 if defaults else 0))
    put(b, 'I', 8, 0 if defaults else 50 + ch)
    put(b, 'i', 68, -3)
    put(b, 'B', 84, 1)
    return b


def face_capture_after(records):
    """Element 0: "faceSensitivity" 80, "faceImageType" -4."""
    def change(j, b):
        if j == 0:
            put(b, 'I', 8, 80)
            put(b, 'i', 68, -4)
    return resent(records, 96, change)


def _all_days(lo, hi, value=0):
    return [{lo: value, hi: value} for _ in range(7)]


_PLAN_CHANGE = [edit(0, 'Intelligent', {'IntelligentLow': 1, 'IntelligentHi': 32768}, 0),
                edit(0, 'AI_FD', {'AI_FDLow': 4294967295, 'AI_FDHi': 65535}, 1)]
_PLAN_DEFAULTS = [read(0, 'Intelligent', _all_days('IntelligentLow', 'IntelligentHi')),
                  read(1, 'AI_PD', _all_days('AI_PDLow', 'AI_PDHi'))]
_NO_AI = [read(0, 'AI_FD', _all_days('AI_FDLow', 'AI_FDHi')), read(0, 'AI_PD', _all_days('AI_PDLow', 'AI_PDHi')),
          read(0, 'aiIntelligent', _all_days('aiIntelligentLow', 'aiIntelligentHi'))]

CASES = {
    'counting_cross': case(
        707, cross_count, cross_count_after, 2,
        [read(0, 'RuleLine', ZERO_SEGMENT, 0), read(0, 'RuleLine', {'x1': 3, 'y1': -5, 'x2': 6, 'y2': 7}, 1),
         read(0, 'AlarmOutManager', [9, 8, 7, 6]), read(1, 'RuleScene', 3), read(1, 'ch', 1)],
        [read(0, 'RuleScene', 0)],
        [edit(0, 'AlarmOutManager', [1]), edit(0, 'RecordChannel', 4294967295),
         edit(0, 'RuleLine', [{'x1': 1, 'y1': 2, 'x2': 3, 'y2': 4}, {'x1': 5, 'y1': 6, 'x2': 7, 'y2': 8},
                              {'x1': 9, 'y1': 10, 'x2': 11, 'y2': 12}])]),
    'counting_meter': case(
        724, meter, meter_after, 2,
        [read(0, 'Enable', 1), read(1, 'Enable', -1), read(0, 'left', 100), read(0, 'begangle', -45)],
        [read(0, 'left', 0)],
        [edit(0, 'Enable', 255, reads_as=-1), edit(0, 'left', -3)]),
    'counting_show': case(
        708, show_intell, None, 2,
        [read(0, 'FunSwitchDisplay', 4294967295), read(1, 'InCountDisplay', 11), read(0, 'SceneDisplay', 3)],
        [read(1, 'InCountDisplay', 11)],
        [edit(0, 'SceneDisplay', 1)]),
    'counting_plan_nvr': case(520, schedule, lambda r: schedule_after(r, 'nvr'), 2, [], _PLAN_DEFAULTS, _PLAN_CHANGE),
    'counting_plan_dvr49': case(520, schedule, lambda r: schedule_after(r, 'dvr49'), 2, [], _PLAN_DEFAULTS, _PLAN_CHANGE),
    'counting_plan_ipc': case(520, schedule, lambda r: schedule_after(r, 'ipc'), 2, _NO_AI, _PLAN_DEFAULTS,
                              _PLAN_CHANGE[:1] + [edit(0, 'AI_FD', _PLAN_CHANGE[1]['value'], 1, ignored=True)]),
    'counting_user': case(
        826, intelligent_user, intelligent_user_after, 2,
        [read(0, 'Rect', {'x': -1, 'y': 2, 'w': 3, 'h': 4}), read(0, 'SnapShotFrame', [5, 6]),
         read(1, 'delaycount', 2147483649)],
        [read(0, 'delaycount', 1)],
        [edit(0, 'Rect', {'x': 65535, 'y': 20, 'w': 30, 'h': 40}, reads_as={'x': -1, 'y': 20, 'w': 30, 'h': 40}), edit(0, 'SnapShotFrame', [7]),
         edit(0, 'delaycount', 4294967295)]),
    'counting_face_capture': case(
        817, face_capture, face_capture_after, 2,
        [read(0, 'faceSensitivity', 50), read(1, 'faceSensitivity', 51), read(0, 'faceImageType', -3),
         read(0, 'ch', None)],
        [read(0, 'faceSensitivity', 50)],
        [edit(0, 'faceSensitivity', 80), edit(0, 'faceImageType', -4)]),
}
