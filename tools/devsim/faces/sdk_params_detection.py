"""Golden records of the face, human, intrusion and red-mantle detection
pages of the simulated SDK device: the records each page reads (ParamTypes
705, 706, 725, 726), and the records a set must send after the change the
parameter tests make to what they read.

Every record is filled with a pattern first, so that bytes no key names are
seen to come back as the device sent them; the fields a test looks at are
then written with the values listed at each builder.

CASES: {case: {"param_type", "elements": [hex], "default_elements": [hex],
"expect": [hex], "reads", "default_reads", "change"}}:
- "reads" and "default_reads": what a read of the current values and of the
  defaults must show, [{"element", "key", "index" (an array entry; absent:
  the whole value), "value"}]; a "value" of null means the key is absent;
- "change": the edits the test makes to what it read before it writes it
  back, [{"element", "key", "index", "value", "reads_as" (what a read
  after the set shows, when it is not "value")}] or {"element", "key",
  "remove": true}; an edit with "ignored" names no key of the page;
- "expect": the records that set must send.
"""
import math
import struct

from .sdk_params import hexes, record


def pattern(size, seed):
    """A record of `size` bytes of the simulator's pattern for `seed`, its
    size word first."""
    return record(size, (), seed)


def put(b, fmt, offset, *values):
    struct.pack_into('<' + fmt, b, offset, *values)


def round4(x):
    """The rendering of a float: four decimals, a float 0.3 as 0.3."""
    e = 1e-7 if x >= 0 else -1e-7
    return math.floor((x + 5 / 10 ** 5) * 10 ** 4 + e) / 10 ** 4


def as_float(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def settle_floats(b, offsets):
    """A float read and written back: rounded to four decimals, then narrowed."""
    for off in offsets:
        put(b, 'f', off, round4(struct.unpack_from('<f', b, off)[0]))


def resent(records, size, change):
    """The records a set sends back: a copy of each read record `j`, changed
    by `change(j, b)`, with the size word `size`."""
    out = []
    for j, r in enumerate(records):
        b = bytearray(r)
        change(j, b)
        put(b, 'i', 0, size)
        out.append(b)
    return out


def settle_segments(b, offset, n):
    """Segments read and written back: one whose x1 is negative comes back as
    four zeros."""
    for k in range(n):
        if struct.unpack_from('<h', b, offset + 8 * k)[0] < 0:
            put(b, '4h', offset + 8 * k, 0, 0, 0, 0)


def settle_each_value(b, offset, n):
    """Segments clamped one value at a time: each negative value comes back 0."""
    for k in range(2 * 2 * n):
        if struct.unpack_from('<h', b, offset + 2 * k)[0] < 0:
            put(b, 'h', offset + 2 * k, 0)


# ---- IvaDetectRule, 440 bytes (face 706, human 705) -------------------------

def iva_detect(ch, face, defaults=False):
    """Rect 0 (-1, -1, -1, -1) reads as zeros, rect 1 (10, -5, 20, 30) as
    stored; "Sensitive" 4 + ch (1 for defaults); "RecordChannel" 0x80000001;
    "SnapNum" 3; "MinPixel" 1000 + ch; "FaceEnhance" 7; "DetectType" 2."""
    b = pattern(440, ch + (20 if face else 40) + (100 if defaults else 0))
    put(b, 'B', 26, 1 if defaults else 4 + ch)
    put(b, 'I', 16, 0x80000001)
    put(b, '4h', 32, -1, -1, -1, -1)
    put(b, '4h', 40, 10, -5, 20, 30)
    put(b, 'H', 428, 1000 + ch)
    put(b, 'B', 431, 3)
    put(b, 'B', 432, 2)
    put(b, 'B', 434, 7)
    return b


def iva_detect_after(records, face):
    """Element 1 changed: "Sensitive" 9, "AlarmOutManager" [1], "RecordChannel"
    4294967295, "RuleRect" entry 2 (100, -7, 300, 400), "MinPixel" 65535,
    "SnapNum" left out (0), "FaceEnhance" left out (kept), and on the human
    page "DetectType" 5 and "FaceType" 99 (not its key: byte 423 kept)."""
    def change(j, b):
        settle_segments(b, 32, 16)
        settle_segments(b, 160, 16)
        if j == 1:
            put(b, 'B', 26, 9)
            put(b, 'B', 12, 1)
            put(b, 'I', 16, 0xFFFFFFFF)
            put(b, '4h', 32 + 16, 100, -7, 300, 400)
            put(b, 'H', 428, 65535)
            put(b, 'B', 431, 0)
            if not face:
                put(b, 'B', 432, 5)
    return resent(records, 440, change)


# ---- IntrusionAlgoParam, 200 bytes (725) ------------------------------------

INTRUSION_FLOATS = [140, 144, 168, 172, 176, 180, 184]


def intrusion(ch, defaults=False):
    """Channel 0: "totalPoints" 3, points (1, 2), (3, 4), (0xFFFFFFFF, 5),
    the rest of the 16 the pattern; "imgResizeFactor" 0.3, "minPersonConf"
    0.123456 (reads 0.1235), "minOverlapRatio" -0.00004 (reads 0),
    "bgsUpdataFactor" 0xFFFFFFF0 (reads -16), "skipFrameNum" 12, "Enable"
    0xFF (reads -1). Channel 1: "totalPoints" 0. Defaults: "totalPoints" 0,
    "skipFrameNum" 99."""
    b = pattern(200, ch + 60 + (100 if defaults else 0))
    put(b, 'i', 8, 0 if defaults or ch else 3)
    put(b, '6I', 12, 1, 2, 3, 4, 0xFFFFFFFF, 5)
    for off, v in zip(INTRUSION_FLOATS, [0.3, 0.123456, -0.00004, 1.5, 2.25, 0.6, 0.9]):
        put(b, 'f', off, v)
    put(b, 'i', 148, 99 if defaults else 12)
    put(b, 'I', 152, 0xFFFFFFF0)
    put(b, 'b', 188, -1)
    return b


def intrusion_after(records):
    """Element 0: "totalPoints" 2 with its first two points (7, 8) and
    (4294967295, 9) (the third point stays as stored), "minPersonConf" 0.75,
    "bgsUpdataFactor" 4294967295; element 1 as read ("totalPoints" 0: its
    points stay)."""
    def change(j, b):
        settle_floats(b, INTRUSION_FLOATS)
        if j == 0:
            put(b, 'i', 8, 2)
            put(b, '4I', 12, 7, 8, 0xFFFFFFFF, 9)
            put(b, 'f', 144, 0.75)
            put(b, 'I', 152, 0xFFFFFFFF)
    return resent(records, 200, change)


# ---- RedMantleAlgoParam, 80 bytes (726) -------------------------------------

RED_MANTLE_FLOATS = [8, 12, 16] + list(range(28, 72, 4))


def red_mantle(ch, defaults=False):
    """Floats 0.1 * (k + 1) + ch for the k-th float field ("fImgResizeFactor"
    0.1 on channel 0); "minFilterSize" -7; "nSkipFrames" 0xFFFFFFFE (reads
    -2); "Enable" 1 (0 for defaults)."""
    b = pattern(80, ch + 80 + (100 if defaults else 0))
    for k, off in enumerate(RED_MANTLE_FLOATS):
        put(b, 'f', off, 0.1 * (k + 1) + ch)
    put(b, 'i', 20, -7)
    put(b, 'I', 24, 0xFFFFFFFE)
    put(b, 'b', 72, 0 if defaults else 1)
    return b


def red_mantle_after(records):
    """Element 0: "Enable" -1 (byte 0xFF), "fImgResizeFactor" 0.25."""
    def change(j, b):
        settle_floats(b, RED_MANTLE_FLOATS)
        if j == 0:
            put(b, 'b', 72, -1)
            put(b, 'f', 8, 0.25)
    return resent(records, 80, change)


def case(param_type, build, after, channels, reads=(), default_reads=(), change=()):
    """A golden case of `channels` records built by `build(ch, defaults)`;
    `after(records)` gives the records the set of `change` sends (None: the
    page sends nothing)."""
    current = [build(ch) for ch in range(channels)]
    out = {'param_type': param_type, 'elements': hexes(current),
           'default_elements': hexes(build(ch, True) for ch in range(channels)),
           'reads': list(reads), 'default_reads': list(default_reads), 'change': list(change)}
    if after:
        out['expect'] = hexes(after(current))
    return out


def read(element, key, value, index=None):
    out = {'element': element, 'key': key, 'value': value}
    if index is not None:
        out['index'] = index
    return out


def edit(element, key, value=None, index=None, remove=False, ignored=False, reads_as=None):
    out = read(element, key, value, index)
    if reads_as is not None:
        out['reads_as'] = reads_as
    if remove:
        out['remove'] = True
    if ignored:
        out['ignored'] = True
    return out


ZERO_SEGMENT = {'x1': 0, 'y1': 0, 'x2': 0, 'y2': 0}

_IVA_READS = [read(0, 'ch', 0), read(3, 'ch', 3), read(0, 'Sensitive', 4), read(2, 'Sensitive', 6),
              read(0, 'RuleRect', ZERO_SEGMENT, 0), read(1, 'RuleRect', {'x1': 10, 'y1': -5, 'x2': 20, 'y2': 30}, 1),
              read(0, 'RecordChannel', 0x80000001), read(1, 'MinPixel', 1001), read(0, 'SnapNum', 3)]
_IVA_CHANGE = [edit(1, 'Sensitive', 9), edit(1, 'AlarmOutManager', [1]), edit(1, 'RecordChannel', 4294967295),
               edit(1, 'RuleRect', {'x1': 100, 'y1': -7, 'x2': 300, 'y2': 400}, 2), edit(1, 'MinPixel', 65535),
               edit(1, 'SnapNum', remove=True)]

CASES = {
    'detection_face': case(
        706, lambda ch, d=False: iva_detect(ch, True, d), lambda r: iva_detect_after(r, True), 4,
        _IVA_READS + [read(0, 'FaceEnhance', 7), read(0, 'DetectType', None)],
        [read(0, 'Sensitive', 1), read(3, 'Sensitive', 1)],
        _IVA_CHANGE + [edit(1, 'FaceEnhance', remove=True)]),
    'detection_human': case(
        705, lambda ch, d=False: iva_detect(ch, False, d), lambda r: iva_detect_after(r, False), 4,
        _IVA_READS + [read(0, 'DetectType', 2), read(0, 'FaceType', None), read(0, 'FaceEnhance', None)],
        [read(1, 'Sensitive', 1)],
        _IVA_CHANGE + [edit(1, 'DetectType', 5), edit(1, 'FaceType', 99, ignored=True)]),
    'detection_intrusion': case(
        725, intrusion, intrusion_after, 2,
        [read(0, 'totalPoints', 3), read(0, 'points', [{'x': 1, 'y': 2}, {'x': 3, 'y': 4}, {'x': -1, 'y': 5}]),
         read(1, 'points', None), read(0, 'imgResizeFactor', 0.3), read(0, 'minPersonConf', 0.1235),
         read(0, 'minOverlapRatio', 0), read(0, 'bgsUpdataFactor', -16), read(0, 'Enable', -1),
         read(0, 'skipFrameNum', 12)],
        [read(0, 'points', None), read(0, 'skipFrameNum', 99)],
        [edit(0, 'totalPoints', 2), edit(0, 'points', [{'x': 7, 'y': 8}, {'x': 4294967295, 'y': 9}],
                                           reads_as=[{'x': 7, 'y': 8}, {'x': -1, 'y': 9}]),
         edit(0, 'minPersonConf', 0.75), edit(0, 'bgsUpdataFactor', 4294967295, reads_as=-1)]),
    'detection_red_mantle': case(
        726, red_mantle, red_mantle_after, 2,
        [read(0, 'fImgResizeFactor', 0.1), read(1, 'fImgResizeFactor', 1.1), read(0, 'minFilterSize', -7),
         read(0, 'nSkipFrames', -2), read(0, 'Enable', 1)],
        [read(0, 'Enable', 0)],
        [edit(0, 'Enable', -1), edit(0, 'fImgResizeFactor', 0.25)]),
}
