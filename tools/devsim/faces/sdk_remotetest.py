"""Remote tests and the firmware-upgrade report of the simulated SDK device
(PROTOCOL.md, "Remote tests"), served on the sdk face's control links.

Config of the sdk face read here (all optional, changed with "set"):
  firmware_status (0): "status" of the firmware check (test 626);
  upgrade_info ({"OldVersion", "NewVersion", "model", "message"}): report
    615 sent for simple command 615 (versions default to the device's);
  upgrade_report_silent (false): simple command 615 gets no report 615;
  wifi_list ([{"ssid", "mac", "security", "rssi", "pskValue"}]): test 420;
  check_value (1): "RetValue" of test 337;
  remote_retval (0), remote_msg ("ok"): the reply of other tests;
  remote_test_replies ({"type": ["hex", ...]}): raw reply records of a test
    type instead of the built ones (the last one ends the test);
  remote_test_silent (false): tests get no reply;
  remote_test_hold (false): replies are kept, and sent before those of the
    first test that comes after it is cleared.
Stats: "remote_tests" [{"type", "input_hex", "timeout", "ex", "test"}] and
"remote_test_stops" [{"type", "input_hex", "test"}].
"""
import struct

from . import sdk_livecell

REPORT, REPLY = 3, 5
UPGRADE_REPORT_SIZE = 1056
WIFI_ITEM = 236
DEFAULT_WIFI = [
    {'ssid': 'office', 'mac': '00:11:22:aa:bb:01', 'security': 'WPA2-PSK', 'rssi': -40, 'pskValue': ''},
    {'ssid': 'guest', 'mac': '00:11:22:aa:bb:02', 'security': 'NONE', 'rssi': -71, 'pskValue': ''},
]


def _text(value, width):
    """A fixed-width ASCII text field, NUL-padded, cut at the width."""
    data = str(value).encode('ascii', 'replace')[:width]
    return data + b'\0' * (width - len(data))


def upgrade_report(face):
    """Report 615: OldVersion (8 bytes at 0), NewVersion (8 at 8), model (16
    at 16), message (512 at 32) in a 1056-byte record."""
    info = face.device_info()
    up = dict(face.config.get('upgrade_info', {}))
    version = str(info.get('DevVer', '')).split(' ')[0]
    rec = _text(up.get('OldVersion', version), 8) + _text(up.get('NewVersion', version), 8) + \
        _text(up.get('model', info.get('device_type', '')), 16) + _text(up.get('message', ''), 512)
    rec += b'\0' * (UPGRADE_REPORT_SIZE - len(rec))
    # Report bytes travel as a text; its characters are all below 128.
    return {'kind': 615, 'text': rec.decode('ascii')}


def _generic(face, test_type):
    rec = struct.pack('<i', int(face.config.get('remote_retval', 0))) + _text(face.config.get('remote_msg', 'ok'), 500)
    return [rec]


def _replies(face, test_type, data):
    """The reply records of one test, in order."""
    raw = face.config.get('remote_test_replies', {}).get(str(test_type))
    if raw is not None:
        return [bytes.fromhex(h) for h in raw]
    if test_type == 336:
        return [sdk_livecell.zero_record(face)]
    if test_type == 626:
        return [struct.pack('<ii', 0, int(face.config.get('firmware_status', 0))) + b'\0' * 256]
    if test_type == 309:
        bitmap = struct.unpack_from('<I', data, 0)[0] if len(data) >= 4 else 0
        disk = next((i for i in range(32) if bitmap >> i & 1), 0)
        # Formatting progress, then done.
        return [bytes([disk, p, s]) + b'\0' * 13 for p, s in ((0, 1), (50, 1), (100, 0))]
    if test_type == 337:
        req_type, sub_type = (data[0], data[1]) if len(data) >= 2 else (0, 0)
        return [bytes([req_type, sub_type, 0, 0]) + struct.pack('<i', int(face.config.get('check_value', 1)))
                + b'\0' * 504]
    if test_type == 420:
        out = b''
        for net in face.config.get('wifi_list', DEFAULT_WIFI):
            out += _text(net.get('ssid', ''), 36) + _text(net.get('mac', ''), 32) + \
                _text(net.get('security', ''), 128) + struct.pack('<i', int(net.get('rssi', 0))) + \
                _text(net.get('pskValue', ''), 36)
        return [out]
    return _generic(face, test_type)


def _record(face, key, entry):
    with face.lock:
        face.stats.setdefault(key, []).append(entry)


def serves(face, conn, rid, req):
    """Handles the remote-test requests of a control link; True when `req`
    was one. Simple command 615 is counted before its report 615 goes out,
    so that a client that saw the report also sees the count."""
    from .wire import encode
    op = req.get('op')
    if op == 'simple_cmd' and req.get('main') == 890 and req.get('sub') == 615:
        _record(face, 'simple_cmds', [req.get('main'), req.get('sub')])
        if not face.config.get('upgrade_report_silent'):
            face._send(conn, encode(REPORT, 0, upgrade_report(face)))
        return True
    if op == 'remote_test_stop':
        _record(face, 'remote_test_stops', {'type': req.get('type'), 'input_hex': req.get('input_hex', ''),
                                            'test': req.get('test')})
        return True
    if op != 'remote_test':
        return False
    test_type = int(req.get('type', 0))
    _record(face, 'remote_tests', {'type': test_type, 'input_hex': req.get('input_hex', ''),
                                   'timeout': req.get('timeout'), 'ex': bool(req.get('ex')), 'test': rid})
    if face.config.get('remote_test_silent') or rid == 0:
        return True
    replies = _replies(face, test_type, bytes.fromhex(req.get('input_hex', '')))
    if replies:
        out = [(conn, encode(REPLY, rid, {'type': test_type, 'reply_hex': rec.hex(), 'final': i == len(replies) - 1}))
               for i, rec in enumerate(replies)]
    else:  # ends the test without a reply record
        out = [(conn, encode(REPLY, rid, {'type': test_type, 'final': True}))]
    with face.lock:
        held = face.__dict__.setdefault('remote_test_held', [])
        if face.config.get('remote_test_hold'):
            held.extend(out)
            return True
        out = held + out
        held.clear()
    for c, msg in out:
        try:
            face._send(c, msg)
        except OSError:
            pass
    return True
