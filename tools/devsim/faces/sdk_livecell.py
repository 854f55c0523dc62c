"""What the simulated SDK device answers to a live cell's own requests on
the control link (PROTOCOL.md, "Live cell requests"):

- the zero-channel state, asked as remote test 336 (served with the other
  remote tests, sdk_remotetest.py, which takes its reply from here): one
  40-byte record with the split mode at byte 4, the preview mode at 5 and
  the 32 window channels from byte 8, from the face config "zero_channel"
  {"split_mode", "preview_mode", "chn_list"};
- the zero-channel choice, simple command 890/336 with a 32-byte record
  (size word 32, byte 4 = 1, preview mode at 5, encode channel at 6): kept
  in "zero_channel_sets" ({"preview_mode", "encode_ch"}) and applied to the
  state's "preview_mode";
- the auto-focus set, a param_set with command 429 whose "json" is
  {"msgType": "setAfocusInfo", "data": {...}}: kept in "afocus_sets" and
  answered {"json": {"msgType": "setAfocusInfo", "data": {"result":
  "success"}}} ("error" with the config "afocus_refuse").
"""
import json
import struct

from .wire import encode

REPLY = 5
ZERO_MESSAGE = 336
ZERO_RECORD = 32
DEFAULT_ZERO = {'split_mode': 4, 'preview_mode': 0, 'chn_list': [0, 1, 2, 3]}


def _zero_state(face):
    state = dict(DEFAULT_ZERO)
    state.update(face.config.get('zero_channel', {}))
    return state


def zero_record(face):
    """The reply record of remote test 336; the query is counted in
    "zero_channel_queries"."""
    _record(face, 'zero_channel_queries', '')
    state = _zero_state(face)
    chans = [int(c) & 0xFF for c in state.get('chn_list', [])][:32]
    chans += [0] * (32 - len(chans))
    return struct.pack('<I', 40)[:4] + bytes([int(state['split_mode']) & 0xFF, int(state['preview_mode']) & 0xFF,
                                             0, 0]) + bytes(chans)


def _record(face, key, entry):
    with face.lock:
        face.stats.setdefault(key, []).append(entry)


def serves(face, conn, rid, req):
    """Handles the requests above; False for any other request."""
    op = req.get('op')
    if op == 'simple_cmd' and req.get('main') == 890 and req.get('sub') == ZERO_MESSAGE:
        data = bytes.fromhex(req.get('data_hex', ''))
        with face.lock:
            face.stats['simple_cmds'].append([req.get('main'), req.get('sub')])
        if len(data) != ZERO_RECORD or struct.unpack_from('<I', data, 0)[0] != ZERO_RECORD or data[4] != 1:
            _record(face, 'zero_channel_refused', data.hex())
            return True
        _record(face, 'zero_channel_sets', {'preview_mode': data[5], 'encode_ch': data[6]})
        with face.lock:
            zero = dict(face.config.get('zero_channel', {}))
            zero['preview_mode'] = data[5]
            face.config['zero_channel'] = zero
        return True
    if op == 'param_set' and req.get('command') == 429:
        try:
            page = json.loads(req.get('json') or '{}')
        except ValueError:
            return False
        if not isinstance(page, dict) or page.get('msgType') != 'setAfocusInfo':
            return False
        _record(face, 'afocus_sets', page.get('data'))
        refuse = bool(face.config.get('afocus_refuse', False))
        body = {'msgType': 'setAfocusInfo', 'data': {'result': 'error' if refuse else 'success'}}
        face._send(conn, encode(REPLY, rid, {'json': json.dumps(body)}))
        return True
    return False
