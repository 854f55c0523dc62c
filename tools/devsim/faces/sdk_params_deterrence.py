"""Golden records of the deterrence and sound pages: flood light and siren
(838), sound detection alarm (861) and the audio settings (581).

Channel 0 of the flood light gives its region as blocks ("MbRow" 18),
channel 1 as rectangles ("MbRow" 200). The cases read as those of
sdk_params_schedule ("patch", "expect", "again").
"""
from .sdk_params import hexes, put, record

FLOOD = 624
SOUND = 664
VOICE = 24


def _flags(raw, grid):
    for i in range(grid, grid + 48 * 7):
        raw[i] &= 1


_floods = [record(FLOOD, [(13, '<B', 18)], seed=1), record(FLOOD, [(13, '<B', 200)], seed=2)]
_floods_set = [bytearray(r) for r in _floods]
for r in _floods_set:
    _flags(r, 16)
put(_floods_set[0], 10, '<B', 55)                 # "FloodLightValue"
put(_floods_set[0], 400 + 100, '<B', 1)           # "BlockRegion"[100], block mode
put(_floods_set[1], 404 + 8 * 2 + 4, '<h', -1)    # "RectRegion" "Rect"[2] "w", rectangle mode

_sounds = [record(SOUND, seed=s) for s in (3, 4)]
_sounds_set = [bytearray(r) for r in _sounds]
for r in _sounds_set:
    _flags(r, 24)
put(_sounds_set[0], 442 + 1, '<B', 0)             # "AlarmOutManager"[1] of the two outputs
put(_sounds_set[1], 408, '<I', 0xFFFFFFFF)        # "RecordChannel"[0]

_voice = record(VOICE, seed=5)
_voice_set = bytearray(_voice)
put(_voice_set, 5, '<B', 3)                        # "MicInVolume"

CASES = {
    'deterrence_flood_light': {
        'param_type': 838,
        'elements': hexes(_floods),
        'default_elements': hexes([record(FLOOD, seed=6)]),
        'patch': [[[0, 'FloodLightValue'], 55], [[0, 'BlockRegion', 100], 1],
                  [[0, 'RectRegion', 'Rect', 0, 'x'], 9],
                  [[1, 'RectRegion', 'Rect', 2, 'w'], -1], [[1, 'BlockRegion', 0], 9]],
        # The two views share bytes 400..599: each read shows what the other wrote.
        'again': [[[0, 'RectRegion', 'Rect', 0, 'x'], None],
                  [[1, 'BlockRegion', 0], None], [[1, 'BlockRegion', 24], 255], [[1, 'BlockRegion', 25], 255]],
        'expect': hexes(_floods_set),
    },
    'deterrence_sound_alarm': {
        'param_type': 861,
        'elements': hexes(_sounds),
        'default_elements': hexes([record(SOUND, seed=7)]),
        'device_info': {'AlarmOutNum': 2},
        'patch': [[[0, 'AlarmOutManager', 1], 0], [[1, 'RecordChannel', 0], 4294967295.0]],
        'again': [[[1, 'RecordChannel', 0], 4294967295]],
        'expect': hexes(_sounds_set),
    },
    'deterrence_voice': {
        'param_type': 581,
        'head': _voice.hex(),
        'current_defaults': True,
        'patch': [[['MicInVolume'], 3], [['AudioSampleEnable'], 0], [['AdecEncodingSupport'], 0]],
        'again': [[['AudioSampleEnable'], None], [['AdecEncodingSupport'], None]],
        'expect': hexes([_voice_set]),
    },
}
