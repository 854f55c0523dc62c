"""Golden records of the encode, video and recording pages (the "encode"
family of sdk_params.py): what the simulated device holds for each page,
the JSON a test writes ("change") and the records the set must then send
("expect"), so that every byte no key names shows when a page touches it.

Records are pattern-filled (sdk_params.record); "expect" is built from the
same records with exactly the bytes the change writes put over them.
"""
import copy
import struct

from .sdk_params import hexes, put, record


def _apply(records, writes):
    """Copies of `records` with the (index, offset, format, value) `writes`."""
    out = [bytearray(r) for r in records]
    for i, off, fmt, value in writes:
        put(out[i], off, fmt, value)
    return out


# ---- encode records (132 bytes; the extended mobile record 160) ------------------------
CAPS = [(5 + e, 25 + e, 320 * (e + 1), 240 * (e + 1), 512 * (e + 1)) for e in range(8)]


def _caps(at=20):
    fields = []
    for e, (fmin, fmax, w, h, rate) in enumerate(CAPS):
        base = at + 12 * e
        fields += [(base, '<B', fmin), (base + 1, '<B', fmax), (base + 4, '<H', w), (base + 6, '<H', h),
                   (base + 8, '<I', rate)]
    return fields


def _stream(ch, fps=25, shift=0, size=132, extra=()):
    s = shift
    fields = [(8 + s, '<B', 1), (9 + s, '<B', 5 + ch), (10 + s, '<H', 2048 + ch), (12 + s, '<B', 1),
              (13 + s, '<B', 3), (14 + s, '<B', 1), (15 + s, '<B', 3), (16 + s, '<B', 50), (17 + s, '<B', fps),
              (18 + s, '<B', 2), (19 + s, '<B', 1), (116 + s, '<B', 1), (117 + s, '<B', 7), (118 + s, '<B', 1),
              (119 + s, '<B', 2), (120 + s, '<B', 1), (121 + s, '<B', 1), (122 + s, '<B', 1), (123 + s, '<B', 3),
              (125 + s, '<B', 1)] + _caps(20 + s)
    if not shift:
        fields += [(126, '<B', 9), (127, '5s', bytes([0x11, 0x12, 0x13, 0x14, 0x15]))]
    return record(size, fields + list(extra), seed=ch)


# The keys every encode column writes, with the change's values, and where.
COMMON_CHANGE = {"BitRateMode": 2, "Bitrate": 6, "CustomBitrate": 4096, "BitrateType": 0, "VideoQuality": 4,
                 "AudioSwitch": 0, "IFrameInterval": 60, "Fps": 20, "ResolutionsetIndex": 1, "VideoEncType": 2,
                 "ProfileLevel": 1, "UsedEncType": 2,
                 # read-only keys a caller sends back are not written
                 "Num": 9, "HaveAudio": 0, "SoleResolutionMode": 7, "UseJPEG": 0}
COMMON_AT = [(8, '<B', 2), (9, '<B', 6), (10, '<H', 4096), (12, '<B', 0), (13, '<B', 4), (14, '<B', 0),
             (16, '<B', 60), (17, '<B', 20), (18, '<B', 1), (118, '<B', 2), (119, '<B', 1), (120, '<B', 2)]
# Every written key of an empty element writes 0.
COMMON_ZERO = [(off, fmt, 0) for off, fmt, _ in COMMON_AT]


def _at(i, writes, shift=0):
    return [(i, off + shift, fmt, v) for off, fmt, v in writes]


MAIN = [_stream(ch) for ch in range(2)]
# Element 0: no "AudioEncType" (byte 117 kept: the audio codec stays), no
# "pageBit" (byte 126 kept), "reserver1" given; "VideoSwitch" is not the main
# stream's. Element 1 is empty: the written keys become 0, "OSDSwitch" and
# "AMRSwitch" too, the optional ones keep their bytes.
MAIN_CHANGE = [dict(COMMON_CHANGE, AMRSwitch=0, OSDSwitch=0, reserver1=0x44, VideoSwitch=5), {}]
MAIN_EXPECT = _apply(MAIN, _at(0, COMMON_AT + [(121, '<B', 0), (125, '<B', 0), (128, '<B', 0x44)])
                     + _at(1, COMMON_ZERO + [(121, '<B', 0), (125, '<B', 0)]))

SUB = [_stream(ch, extra=[(116, '<B', ch % 2)]) for ch in range(4)]
# One element for four records: record 0 changes, all four are sent; the
# sub stream keeps "AudioEncType" (117) whatever the element says.
SUB_CHANGE = [dict(COMMON_CHANGE, VideoSwitch=0, OSDSwitch=0, AudioEncType=3, pageBit=4)]
SUB_EXPECT = _apply(SUB, _at(0, COMMON_AT + [(116, '<B', 0), (125, '<B', 0), (126, '<B', 4)]))

MOBILE = [_stream(ch) for ch in range(2)]
# The mobile stream writes "OSDSwitch" only when given: element 0 keeps 125.
MOBILE_CHANGE = [dict(COMMON_CHANGE, VideoSwitch=0, AudioEncType=2)]
MOBILE_EXPECT = _apply(MOBILE, _at(0, COMMON_AT + [(116, '<B', 0), (117, '<B', 2)]))

MOBILE_EX = [_stream(ch, shift=20, size=160,
                     extra=[(8, '<h', 1920), (10, '<h', 1080), (12, '<H', 0xFFFF), (14, '<h', 10), (16, '<h', 200),
                            (18, '<h', 100), (152, '<B', 1)]) for ch in range(2)]
# The extended record writes "OSDSwitch" (145) whether given or not, and
# takes the rectangle with the unsigned conversion: 65535 is stored 0xFFFF.
MOBILE_EX_CHANGE = [dict(COMMON_CHANGE, VideoSwitch=0, AudioEncType=2, areaSwitch=0, res_w=1,
                         rect={"x": 65535, "y": 20, "w": 300, "h": 150})]
MOBILE_EX_EXPECT = _apply(MOBILE_EX, _at(0, COMMON_AT, 20) + _at(0, [
    (136, '<B', 0), (137, '<B', 2), (145, '<B', 0), (152, '<B', 0), (12, '<H', 0xFFFF), (14, '<H', 20),
    (16, '<H', 300), (18, '<H', 150)]))

ALARM_STREAM = [_stream(ch, fps=10, extra=[(125, '<B', 0)]) for ch in range(2)]
ALARM_MAIN = [_stream(ch, fps=30) for ch in range(2)]
# The top-level "OSDSwitch" is the main stream's, the one of "AlarmStream"
# the alarm stream's; the main stream without "AudioEncType" keeps its codec.
ALARM_CHANGE = [dict(COMMON_CHANGE, AMRSwitch=0, OSDSwitch=0,
                     AlarmStream=dict(COMMON_CHANGE, Fps=12, AMRSwitch=0, OSDSwitch=1, AudioEncType=4))]
ALARM_STREAM_EXPECT = _apply(ALARM_STREAM, _at(0, [w if w[0] != 17 else (17, '<B', 12) for w in COMMON_AT]
                                               + [(117, '<B', 4), (121, '<B', 0), (125, '<B', 1)]))
ALARM_MAIN_EXPECT = _apply(ALARM_MAIN, _at(0, COMMON_AT + [(121, '<B', 0), (125, '<B', 0)]))

# ---- video records -----------------------------------------------------------------------


def _colour(ch, chroma=50):
    return record(96, [(4, '<I', 1 << ch), (8, '<B', chroma + ch), (9, '<B', 40), (10, '<B', 41), (11, '<B', 42),
                       (12, '<B', 0), (13, '<B', 43), (14, '<B', 0x02 | 5 << 2 | 1 << 6), (15, '<B', 0xA5),
                       (16, '<B', 44), (17, '<B', 60), (18, '<B', 61), (19, '<B', 62), (20, '<B', 63),
                       (21, '<B', 64), (88, '<B', 6), (89, '<B', 30), (90, '<B', 15), (92, '<B', 18),
                       (93, '<B', 45), (94, '<B', 5)], seed=40 + ch)


COLOUR = [_colour(ch) for ch in range(4)]
COLOUR_DEFAULTS = [_colour(ch, chroma=32) for ch in range(4)]
# Every channel: element 0 without sun times keeps the device's times.
COLOUR_CHANGE = [{"Chroma": 70, "Brightness": 71, "contrast": 72, "saturation": 73, "Sharpness": 74, "Gamma": 75,
                  "Chroma2": 76, "Brightness2": 77, "contrast2": 78, "saturation2": 79, "Sharpness2": 80,
                  "DisplayRule": 0, "ShowDefault": 0},
                 {"Chroma": 1, "SunRiseTime": {"Hour": 5, "Minute": 10, "Second": 59}, "SunSetTime": {"Hour": 20}}]
COLOUR_EXPECT = _apply(COLOUR, [(0, 8 + i if i < 4 else {4: 13, 5: 16}.get(i, 17 + i - 6), '<B', 70 + i)
                                for i in range(11)]
                       + [(1, off, '<B', 1 if off == 8 else 0) for off in (8, 9, 10, 11, 13, 16, 17, 18, 19, 20, 21)]
                       + [(1, 88, '<B', 5), (1, 89, '<B', 10), (1, 92, '<B', 20)])


def _cover(ch, mode):
    fields = [(4, '<I', 1 << ch), (8, '<B', 1 | mode << 2 | 0x30), (9, '<B', 4), (11, '<B', 3),
              (300, '<I', 1920), (304, '<I', 1080)]
    if mode == 0:
        for k in range(8):
            fields += [(12 + 24 * k + 4, '<5i', 0)]
            base = 12 + 24 * k + 4
            fields += [(base, '<i', k % 2), (base + 4, '<i', 10 * k), (base + 8, '<i', 20 * k),
                       (base + 12, '<i', 30 + k), (base + 16, '<i', 40 + k)]
    for k in range(4):
        base = 204 + 24 * k + 4
        fields += [(base, '<i', 1), (base + 4, '<i', -k), (base + 8, '<i', k), (base + 12, '<i', 5), (base + 16, '<i', 6)]
    return record(308, [f for f in fields if f[1] != '<5i'], seed=80 + ch)


COVER = [_cover(0, 0), _cover(1, 1)]
# Channel 0 keeps its areas (mode 0); channel 1 its grid (mode 1): each set
# writes the form of the device's mode and ignores the other.
COVER_CHANGE = [{"VideoCoverSwitch": 2, "ShelterMode": 1,
                 "VideoCoverArea": [{"CoverSwitch": 1, "x": -5, "y": 6, "w": 7, "h": 8}],
                 "regionSonix": [9] * 48, "mosaicLevel": 7},
                {"VideoCoverSwitch": 0, "VideoCoverArea": [{"CoverSwitch": 1, "x": 1, "y": 1, "w": 1, "h": 1}],
                 "regionSonix": [1, 2, 3],
                 "VideoCoverArea2": [{"CoverSwitch": 0, "x": 100, "y": 101, "w": 102, "h": 103}]}]
COVER_EXPECT = _apply(COVER, [(0, 8, '<B', 2 | 0 << 2 | 0x30), (0, 16, '<i', 1), (0, 20, '<i', -5), (0, 24, '<i', 6),
                              (0, 28, '<i', 7), (0, 32, '<i', 8), (0, 11, '<B', 7),
                              (1, 8, '<B', 0 | 1 << 2 | 0x30), (1, 12, '48s', bytes([1, 2, 3] + [0] * 45)),
                              (1, 208, '<i', 0), (1, 212, '<i', 100), (1, 216, '<i', 101), (1, 220, '<i', 102),
                              (1, 224, '<i', 103)])


def _roi(stream):
    fields = [(4, '<I', stream), (200, '<B', 20 + stream)]
    for k in range(8):
        base = 8 + 24 * k
        fields += [(base, '<B', k), (base + 1, '<B', k % 2), (base + 2, '<B', 1), (base + 3, '<B', 3),
                   (base + 4, '<B', 15), (base + 8, '<I', 16 * k), (base + 12, '<I', 9 * k), (base + 16, '<I', 100),
                   (base + 20, '<I', 0xFFFFFFF0)]
    return record(208, fields, seed=120 + stream)


ROI = [_roi(s) for s in range(3)]
# "data" has one element for three streams: the other two go back as read;
# the one given has "RoiIndex" 0 to 7 whatever is sent.
ROI_CHANGE = {"data": [{"StreamType": 0, "Maxfps": 12,
                        "roi": [{"RoiIndex": 5, "RoiSwitch": 1, "IsAbsQp": 0, "ROILevel": 2, "ROIBgFrameRate": 8,
                                 "Rect_x": 1, "Rect_y": 2, "Rect_w": 3, "Rect_h": 4}]}]}


def _roi_expect():
    writes = []
    for k in range(8):
        base = 8 + 24 * k
        first = k == 0
        writes += [(0, base, '<B', k), (0, base + 1, '<B', 1 if first else 0), (0, base + 2, '<B', 0),
                   (0, base + 3, '<B', 2 if first else 0), (0, base + 4, '<B', 8 if first else 0)]
        writes += [(0, base + 8 + 4 * n, '<I', (n + 1) if first else 0) for n in range(4)]
    writes += [(0, 4, '<I', 0), (0, 200, '<B', 12)]
    return _apply(ROI, writes)


def _output():
    fields = []
    for i in range(4):
        fields += [(4 + 4 * i, '<I', 0x100 + i), (20 + 4 * i, '<I', 0x200 + i), (36 + 4 * i, '<I', 0x300 + i),
                   (56 + 4 * i, '<I', 5 + i), (72 + i, '<B', 1 + i), (76 + i, '<B', 2), (80 + i, '<B', 3),
                   (88 + i, '<B', 1), (92 + i, '<B', 0)]
        fields += [(128 + 256 * i, '256s', bytes((j + i) & 0xFF for j in range(256)))]
    fields += [(52, '<I', 0xABCD), (84, '<B', 1), (85, '<B', 1), (86, '<B', 4), (87, '<B', 9),
               (1152, '<I', 0xF0), (1156, '<I', 0xF1), (1160, '<B', 1)]
    fields += [(96 + 4 * k, '<I', 1 << k) for k in range(8)]
    return record(1216, fields, seed=160)


OUTPUT = [_output()]
# "VideoIndex" is written only into its own 1024 bytes; the masks and the
# device flag are read only; "HideNCD" and "IsSpot" are optional: missing
# they keep their bytes. A missing array writes zeros.
OUTPUT_CHANGE = {"UseMask": [0, 0, 0, 0], "OutputDevFlag": 0, "AutoSEQTime": [10, 11, 12, 13],
                 "SeqSplitMode": [4, 4, 4, 4], "resolution": [1, 1, 1, 1], "transparency": [0, 0, 0, 0],
                 "HDMIOverscan": 0, "SpotOutSplitModeMode": [1, 1], "IsStaticMode": [0, 0, 0, 0],
                 "IsEnFullScreen": [1, 1, 1, 1], "VideoIndex": [[7] * 256, [8] * 256],
                 "SpotOutSplitModeMask": [0x33, 0x34]}


def _output_expect():
    w = [(0, 56 + 4 * i, '<I', 10 + i) for i in range(4)]
    w += [(0, 72 + i, '<B', 4) for i in range(4)] + [(0, 76 + i, '<B', 1) for i in range(4)]
    w += [(0, 80 + i, '<B', 0) for i in range(4)] + [(0, 84, '<B', 0), (0, 86, '<B', 1), (0, 87, '<B', 1)]
    w += [(0, 88 + i, '<B', 0) for i in range(4)] + [(0, 92 + i, '<B', 1) for i in range(4)]
    w += [(0, 96 + 4 * k, '<I', 0) for k in range(8)]
    w += [(0, 128, '256s', bytes([7] * 256)), (0, 384, '256s', bytes([8] * 256)), (0, 640, '512s', bytes(512))]
    w += [(0, 1152, '<I', 0x33), (0, 1156, '<I', 0x34)]
    return _apply(OUTPUT, w)


ZERO = [record(352, [(4, '64s', 'Zero channel'), (68, '<B', 1), (69, '<B', 25), (70, '<B', 2), (71, '<B', 1),
                     (72, '<B', 6), (73, '<B', 4), (74, '<B', 5), (80, '256s', bytes(range(256)))], seed=200)]
# A name of 70 bytes keeps its first 64, without NUL; "ChnList" entries the
# array lacks write 0.
ZERO_CHANGE = {"ChnName": "N" * 70, "Position": 2, "fps": 15, "resolution": 1, "zeroChnSwitch": 0, "bitrate": 3,
               "SplitMode": 9, "DwellTime": 10, "ChnList": [5, 6, 7]}
ZERO_EXPECT = _apply(ZERO, [(0, 4, '64s', 'N' * 64), (0, 68, '7s', bytes([2, 15, 1, 0, 3, 9, 10])),
                            (0, 80, '256s', bytes([5, 6, 7] + [0] * 253))])

# ---- recording records ---------------------------------------------------------------------


def _rec_config(ch):
    return record(116, [(8, '<B', 1), (9, '<B', ch % 2), (10, '<B', 1), (11, '<B', 0)] + _caps(12)
                  + [(108, '<B', 4), (109, '<B', 2), (111, '<B', 1), (112, '<B', 1), (113, '<B', 3), (114, '<B', 1),
                     (115, '<B', 6)], seed=220 + ch)


REC_CONFIG = [_rec_config(ch) for ch in range(3)]
REC_CONFIG_HEAD = record(8, [(4, '<B', 1), (5, '<B', 60), (6, '<B', 5), (7, '<B', 0)], seed=230)
# The options come from the element "curCh" of element 0 names (1); "Audio"
# and "EncTypeVal" are optional, "Num" and "EncTypeList" read only.
REC_CONFIG_CHANGE = [{"curCh": 1, "ChnCloseOrOpen": 0, "RecordStreamMode": 1, "PreRecSwitch": 0,
                      "RecordAudioEnable": 1, "ResolutionIndex": 3, "OffLineRecSwitch": 0, "Num": 8,
                      "EncTypeList": 9, "PackTime": 99, "RecordMode": 9},
                     {"ChnCloseOrOpen": 1, "RecordStreamMode": 0, "PreRecSwitch": 1, "RecordAudioEnable": 0,
                      "ResolutionIndex": 1, "OffLineRecSwitch": 1, "Audio": 0, "EncTypeVal": 2,
                      "RecordMode": 2, "PackTime": 30, "PreRecordTime": 10, "RedundanceRec": 1}]
REC_CONFIG_EXPECT = _apply(REC_CONFIG, [(0, 8, '4s', bytes([0, 1, 0, 1])), (0, 109, '<B', 3), (0, 111, '<B', 0),
                                        (1, 8, '4s', bytes([1, 0, 1, 0])), (1, 109, '<B', 1), (1, 111, '<B', 1),
                                        (1, 112, '<B', 0), (1, 114, '<B', 2)])
REC_CONFIG_EXPECT_HEAD = bytes(struct.pack('<i4B', 8, 2, 30, 10, 1))


def _rec_info(ch):
    if ch == 2:
        return record(32, [(4, '<i', 0)], seed=240 + ch)
    return record(32, [(4, '<i', 1), (8, '<B', 1), (9, '<B', ch), (10, '<B', 25), (12, '<I', 4096 + ch),
                       (16, '<H', 1280), (18, '<H', 720), (20, '<B', 0), (21, '<B', 1)], seed=240 + ch)


REC_INFO = [_rec_info(ch) for ch in range(3)]


def _schedule(ch, smart):
    raw = record(2268, [(136, '<B', smart), (137, '<B', 1), (138, '<B', 1), (139, '<B', 1)]
                 + [(140 + d, '<B', d) for d in range(8)] + [(148 + d, '<B', 10 + d) for d in range(8)]
                 + [(156 + 4 * d, '<i', 0x00FF00FF) for d in range(8)] + [(188 + 4 * d, '<i', -1) for d in range(8)]
                 + [(220 + 4 * d, '<i', 1 << d) for d in range(8)] + [(252 + 4 * d, '<i', 3 << d) for d in range(8)],
                 seed=250 + ch)
    return raw


PLAN = [_schedule(0, 1), _schedule(1, 0)]
PLAN_IPC = [_schedule(0, 0), _schedule(1, 0)]
SMART = [record(392, [(8 + 48 * d + k, '<B', 0x3E if k % 3 else 0x01) for d in range(8) for k in range(48)],
                seed=260 + ch) for ch in range(2)]

# ---- the cases -------------------------------------------------------------------------------
CASES = {
    "encode_main": {"param_type": 570, "elements": hexes(MAIN),
                    "default_elements": hexes([_stream(ch, fps=15) for ch in range(2)]),
                    "change": MAIN_CHANGE, "expect": hexes(MAIN_EXPECT)},
    "encode_sub": {"param_type": 571, "elements": hexes(SUB), "change": SUB_CHANGE, "expect": hexes(SUB_EXPECT)},
    "encode_mobile": {"param_type": 572, "elements": hexes(MOBILE), "change": MOBILE_CHANGE,
                      "expect": hexes(MOBILE_EXPECT)},
    "encode_mobile_ex": {"param_type": 704, "elements": hexes(MOBILE_EX), "change": MOBILE_EX_CHANGE,
                         "expect": hexes(MOBILE_EX_EXPECT)},
    "encode_alarm_stream": {"param_type": 815, "elements": hexes(ALARM_STREAM), "change": ALARM_CHANGE,
                            "expect": hexes(ALARM_STREAM_EXPECT)},
    "encode_alarm_main": {"param_type": 570, "elements": hexes(ALARM_MAIN), "expect": hexes(ALARM_MAIN_EXPECT)},
    "video_colour": {"param_type": 508, "elements": hexes(COLOUR), "default_elements": hexes(COLOUR_DEFAULTS),
                     "change": COLOUR_CHANGE, "expect": hexes(COLOUR_EXPECT)},
    "video_cover": {"param_type": 509, "elements": hexes(COVER), "change": COVER_CHANGE,
                    "expect": hexes(COVER_EXPECT)},
    "video_roi": {"param_type": 591, "elements": hexes(ROI), "change": ROI_CHANGE, "expect": hexes(_roi_expect())},
    "video_output": {"param_type": 807, "head": hexes(OUTPUT)[0], "change": OUTPUT_CHANGE,
                     "expect": hexes(_output_expect())},
    "video_zero": {"param_type": 601, "head": hexes(ZERO)[0], "change": ZERO_CHANGE, "expect": hexes(ZERO_EXPECT)},
    "rec_config": {"param_type": 519, "head": bytes(REC_CONFIG_HEAD).hex(), "elements": hexes(REC_CONFIG),
                   "change": REC_CONFIG_CHANGE, "expect": hexes(REC_CONFIG_EXPECT),
                   "expect_input": REC_CONFIG_EXPECT_HEAD.hex()},
    "rec_info": {"param_type": 702, "elements": hexes(REC_INFO)},
    "rec_plan": {"param_type": 520, "elements": hexes(PLAN)},
    "rec_plan_ipc": {"param_type": 520, "elements": hexes(PLAN_IPC)},
    "rec_plan_smart": {"param_type": 585, "elements": hexes(SMART)},
}
