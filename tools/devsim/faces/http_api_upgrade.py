"""Firmware upgrade of the device web API face, as a recorder, camera or PoE
switch takes it from a client:

  /API/Maintenance/SystemUpgrade/Token            token for an announced file
  /API/Maintenance/SystemUpgrade/Upgrade          the firmware itself, with
                                                  the token in "X-Upgrade-Token"
  /API/switch/Maintenance/SystemUpgrade/...       the same paths of a switch

The token request carries "file_name", "file_size", "upgrade_head" (the
file's first 1024 bytes as numbers) and the device password, either as a
salted proof "base_secondary_authentication" {"seq", "cipher"} under a salt
of /API/Maintenance/TransKey/Get or in clear as "secondary_authentication"
(counted in "clear_passwords"). The device checks that the head starts with
its firmware magic ("file_invalid" otherwise) and the password
("current_pwd_error"). The upload is read in pieces; it must be as long as
announced and start with the announced head.

Refusals answer HTTP 400 with {"result": "failed", "error_code": ...}.

State (face config key "upgrade" overrides DEFAULT), changed with
{"cmd": "upgrade", "set": {...}} and read with {"cmd": "upgrade"}:
  token_error / upload_error  an error code to refuse that step with
  token_data                  the token reply's "data" instead of the token
  drop_after                  bytes of the upload after which the device
                              closes the connection without an answer
  read_pause                  seconds the device waits after each piece it
                              reads (a slow link: the client's send buffers
                              fill and its progress stays below 100)
  tokens, uploads             what arrived (uploads: size, sha256, token,
                              path, complete, dropped)
"""
import copy
import gzip
import json
import socket
import time
# hashlib is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

PATHS = {
    '/API/Maintenance/SystemUpgrade/Token': 'token',
    '/API/switch/Maintenance/SystemUpgrade/Token': 'token',
    '/API/Maintenance/SystemUpgrade/Upgrade': 'upload',
    '/API/switch/Maintenance/SystemUpgrade/Upgrade': 'upload',
}

DEFAULT = {
    'magic': 'YDFW',
    'token': 'UPG-TOKEN-1',
    'token_error': None,
    'upload_error': None,
    'token_data': None,
    'drop_after': None,
    'read_pause': 0,
    'clear_passwords': 0,
    'tokens': [],
    'uploads': [],
}

PIECE = 65536


def _state(face):
    if not hasattr(face, 'upgrade_state'):
        face.upgrade_state = copy.deepcopy(DEFAULT)
        face.upgrade_state.update(copy.deepcopy(face.config.get('upgrade', {})))
        face.upgrade_state['announced'] = None
    return face.upgrade_state


def command(face, msg):
    with face.lock:
        state = _state(face)
        if isinstance(msg.get('set'), dict):
            state.update(copy.deepcopy(msg['set']))
        out = copy.deepcopy(state)
        out.pop('announced', None)
        return out


def handle(face, h, path):
    """Serves one request of PATHS; returns after answering or dropping."""
    if PATHS[path] == 'token':
        return _token(face, h, path)
    return _upload(face, h, path)


def _send(h, status, obj):
    data = json.dumps(obj).encode()
    h.send_response(status)
    h.send_header('Content-Type', 'application/json;charset=UTF-8')
    h.send_header('Content-Length', str(len(data)))
    h.end_headers()
    h.wfile.write(data)
    h.wfile.flush()


def _refuse(h, code):
    _send(h, 400, {'result': 'failed', 'error_code': code})


def _password_ok(face, state, data):
    from .http_api import salted_proof
    proof = data.get('base_secondary_authentication')
    if isinstance(proof, dict):
        with face.lock:
            salt = face.salts.get(proof.get('seq'))
        return salt is not None and proof.get('cipher') == salted_proof(face.password, salt, face.iterations)
    if 'secondary_authentication' in data:
        with face.lock:
            state['clear_passwords'] += 1
        return data.get('secondary_authentication') == face.password
    return False


def _token(face, h, path):
    length = int(h.headers.get('Content-Length') or 0)
    raw = h.rfile.read(length) if length else b''
    # A device that announced gzip takes a compressed token request.
    body = raw
    if h.headers.get('Content-Encoding') == 'gzip' and raw[:2] == b'\x1f\x8b':
        try:
            body = gzip.decompress(raw)
        except Exception:
            body = raw
    with face.lock:
        state = _state(face)
        face.requests.append({'method': h.command, 'path': path, 'headers': dict(h.headers.items()),
                              'body_size': len(body), 'raw_gzip': raw[:2] == b'\x1f\x8b',
                              'body': body.decode('utf-8', 'replace')})
    try:
        req = json.loads(body)
        data = req['data']
        head = data['upgrade_head']
        size = int(data['file_size'])
        name = str(data['file_name'])
    except (ValueError, KeyError, TypeError):
        return _refuse(h, 'param_error')
    if not isinstance(head, list) or len(head) != 1024 or not all(isinstance(b, int) and 0 <= b <= 255 for b in head):
        return _refuse(h, 'file_error')
    record = {'path': path, 'file_name': name, 'file_size': size, 'version': req.get('version'),
              'salted': 'base_secondary_authentication' in data,
              'clear': 'secondary_authentication' in data, 'csrf': h.headers.get('X-csrftoken'),
              'cookie': h.headers.get('Cookie')}
    with face.lock:
        state['tokens'].append(record)
    if state['token_error']:
        return _refuse(h, state['token_error'])
    if not _password_ok(face, state, data):
        return _refuse(h, 'current_pwd_error')
    if bytes(head[:len(state['magic'])]) != state['magic'].encode():
        return _refuse(h, 'file_invalid')
    with face.lock:
        state['announced'] = {'size': size, 'head': bytes(head)}
    reply_data = state['token_data'] if state['token_data'] is not None else {'upgrade_token': state['token']}
    _send(h, 200, {'result': 'success', 'data': reply_data})


def _upload(face, h, path):
    length = int(h.headers.get('Content-Length') or 0)
    with face.lock:
        state = _state(face)
        drop_after = state['drop_after']
        read_pause = float(state.get('read_pause') or 0)
        announced = state['announced']
        record = {'path': path, 'token': h.headers.get('X-Upgrade-Token'), 'content_length': length,
                  'size': 0, 'sha256': '', 'complete': False, 'dropped': False}
        state['uploads'].append(record)
        face.requests.append({'method': h.command, 'path': path, 'headers': dict(h.headers.items()),
                              'body_size': length})
    if read_pause > 0:
        # A device that pauses holds a small receive window: the system's
        # own would grow to megabytes on loopback and take the whole file
        # while the device reads nothing.
        try:
            h.connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 * 1024)
        except OSError:
            pass
    import hashlib
    digest = hashlib.sha256()
    first = b''
    received = 0
    while received < length:
        want = min(PIECE, length - received)
        if drop_after is not None:
            want = min(want, max(1, int(drop_after) - received))
        piece = h.rfile.read(want)
        if not piece:
            break
        received += len(piece)
        digest.update(piece)
        if len(first) < 1024:
            first += piece[:1024 - len(first)]
        with face.lock:
            record['size'] = received
        if read_pause > 0:
            time.sleep(read_pause)
        if drop_after is not None and received >= int(drop_after):
            with face.lock:
                record['dropped'] = True
            h.close_connection = True
            try:
                h.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
    with face.lock:
        record['sha256'] = digest.hexdigest()
        record['complete'] = received == length
    if received < length:
        return
    if record['token'] != state['token']:
        return _refuse(h, 'token_invalid')
    if state['upload_error']:
        return _refuse(h, state['upload_error'])
    if announced is None or announced['size'] != length:
        return _refuse(h, 'size_error')
    if first != announced['head'][:len(first)]:
        return _refuse(h, 'file_invalid')
    _send(h, 200, {'result': 'success'})
