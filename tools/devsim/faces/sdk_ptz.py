"""PTZ state of a device of the simulated SDK protocol: what the received
PTZ command records (op "ptz": a code and the eleven words of the command
record) did to each channel, so that tests read presets and cruises back.

Codes: 91 set preset, 92 clear preset, 93 call preset (word 1 the preset
number, word 2 the dwell time); 51 preset cruise (word 1: 0 start, 1
stop); 53 preset tour upload and 54 tour start of newer domes; every other
code is a movement or lens command (word 1 the action, word 2 the speed).
Config "ptz_fail": true answers every PTZ command as failed (0).
"""


def apply(state, code, record):
    """Changes `state` ({"channel": {...}}) by one command record."""
    words = list(record) + [0] * (11 - len(record))
    channel = str(words[0] & 0xff if code == 53 else words[0])
    ch = state.setdefault(channel, {'presets': {}, 'cruise': False, 'last_call': None, 'moves': []})
    if code == 91:
        ch['presets'][str(words[1])] = words[2]
    elif code == 92:
        ch['presets'].pop(str(words[1]), None)
    elif code == 93:
        ch['last_call'] = words[1]
    elif code == 51:
        ch['cruise'] = words[1] == 0
    elif code == 54:
        ch['cruise'] = True
    elif code != 53:
        ch['moves'].append([code, words[1], words[2]])
