"""Sealed requests to one device of the LAN discovery responder: the first
password (set_password) and the two-step network change (update_info: a
nonce first, then SHA-256 of password + nonce with the new settings).

A device answers only requests whose multi_id is its own, sealed to its key;
the answer is sealed back to the asker's key. Device state lives in the
face's device dicts: "password" (None until activated unless the device
config gives one), info["activated"], info["wired_ip"], ... A changed
address shows in the device's next search answer.

Device config keys read here: "password", "user" (default "admin"), "dhcp_ip"
(the address the device takes when switched to DHCP; without it it keeps its
address).
Commands (through the discovery face):
  {"cmd": "state"} -> {"devices": [{"multi_id", "activated", "password",
                        "wired_ip", "wired_mask", "wired_gw", "dhcp",
                        "set_password": n, "update_info": n,
                        "sync_ipc_pwd", "conn_ipc_pwd"}]}
  {"cmd": "raw_requests"} -> {"requests": [hex of every Request body received]}
  {"cmd": "force", "kind": "set_password"|"update_info", "result": n}
      every later answer of that kind carries result n (null: normal again);
      with "multi_id" only that device's answers do
  {"cmd": "hold", "on": true|false}: answers to sealed requests are kept back
      (a slow device) instead of sent; {"cmd": "release"} sends the kept ones
      now -> {"released": n}
  {"cmd": "mute", "multi_id": id, "on": true|false}: that device takes its
      requests (they count in its state) but never answers them (a lost
      datagram)
"""
import hashlib
import base64
import os

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDFExpand

UPDATE_FIELDS = {14: 'wired_ip', 15: 'wired_mask', 16: 'wired_gw', 21: 'dhcp'}


def _open(face, device_key, peer_raw, blob):
    """The plaintext of a sealed request (raw or base64 form), None when it
    does not open."""
    candidates = [blob]
    try:
        candidates.append(base64.b64decode(blob, validate=True))
    except Exception:
        pass
    shared = device_key.exchange(X25519PublicKey.from_public_bytes(peer_raw))
    key = HKDFExpand(algorithm=hashes.SHA256(), length=32, info=face.info).derive(shared)
    for data in candidates:
        if len(data) < 29:
            continue
        body = data[1:]
        ct, nonce, tag = body[:-28], body[-28:-16], body[-16:]
        try:
            return AESGCM(key).decrypt(nonce, ct + tag, None)
        except Exception:
            continue
    return None


def _varints(buf):
    from .discovery import read_varint
    out, pos = [], 0
    while pos < len(buf):
        v, pos = read_varint(buf, pos)
        out.append(v)
    return out


def _strings(fields):
    return {n: v for n, wt, v in fields if wt == 2}


def _state(dev):
    if 'state' not in dev:
        dev['password'] = dev['info'].get('password')
        dev['state'] = {'set_password': 0, 'update_info': 0, 'nonce': None}
    return dev['state']


def _forced(face, kind, dev):
    """The result forced for this device's answers of `kind`, else None."""
    own = face.forced.get((kind, dev['multi_id']))
    return own if own is not None else face.forced.get(kind)


def _set_password(face, dev, body):
    from .discovery import parse_fields
    fields = parse_fields(body)
    strings = _strings(fields)
    state = _state(dev)
    password = strings.get(1, b'').decode('utf-8')
    state['set_password'] += 1
    state['sync_ipc_pwd'] = any(n == 4 and v for n, wt, v in fields if wt == 0)
    state['conn_ipc_pwd'] = strings.get(5, b'').decode('utf-8')
    forced = _forced(face, 'set_password', dev)
    if forced is not None:
        return forced
    rule = dev['info'].get('password_rule') or {}
    if len(password) < int(rule.get('min_length', 0) or 0):
        return 4
    dev['password'] = password
    dev['info']['activated'] = True
    return 0


def _update_info(face, dev, body):
    """(result, nonce to send back)."""
    from .discovery import parse_fields
    fields = parse_fields(body)
    strings = _strings(fields)
    state = _state(dev)
    state['update_info'] += 1
    digest = strings.get(2, b'')
    if not digest:
        state['nonce'] = os.urandom(16)
        return 0, state['nonce']
    forced = _forced(face, 'update_info', dev)
    if forced is not None:
        return forced, b''
    user = strings.get(1, b'').decode('utf-8')
    nonce = strings.get(3, b'')
    expected = state['nonce']
    state['nonce'] = None
    password = dev.get('password')
    if (password is None or expected is None or nonce != expected or user != dev['info'].get('user', 'admin')
            or digest != hashlib.sha256(password.encode('utf-8') + nonce).digest()):
        return 3, b''
    wanted = set()
    for n, wt, v in fields:
        if n == 5:
            wanted.update(_varints(v) if wt == 2 else [v])
    info_fields = parse_fields(strings.get(4, b''))
    given = {n: v for n, wt, v in info_fields}
    for num in wanted:
        name = UPDATE_FIELDS.get(num)
        if not name:
            continue
        if name == 'dhcp':
            dev['info'][name] = bool(given.get(num, 0))
        else:
            dev['info'][name] = given.get(num, b'').decode('utf-8')
    # A device config's "dhcp_ip" is the address its DHCP server hands it:
    # its next search answer names that one, whatever address came along.
    if dev['info'].get('dhcp') and dev['info'].get('dhcp_ip'):
        dev['info']['wired_ip'] = dev['info']['dhcp_ip']
    return 0, b''


def handle(face, peer_field, fields, addr):
    """One datagram carrying a Request body (field 4 of the envelope)."""
    from .discovery import client_key_bytes, field_bytes, field_varint, parse_fields
    peer_raw = client_key_bytes(peer_field)
    if peer_raw is None:
        return
    for n, wt, request in fields:
        if n != 4 or wt != 2:
            continue
        face.__dict__.setdefault('raw_requests', []).append(request.hex())
        for pn, pwt, pack in parse_fields(request):
            if pn != 2 or pwt != 2:
                continue
            parts = _strings(parse_fields(pack))
            multi_id, sealed = parts.get(1, b''), parts.get(2, b'')
            dev = next((d for d in face.devices if d['multi_id'] == multi_id), None)
            if dev is None:
                continue
            plain = _open(face, dev['key'], peer_raw, sealed)
            if plain is None:
                continue
            body = {bn: bv for bn, bwt, bv in parse_fields(plain) if bwt == 2}
            if 1 in body:
                result = _set_password(face, dev, body[1])
                answer = field_bytes(3, field_varint(1, result) if result else b'')
            elif 2 in body:
                result, nonce = _update_info(face, dev, body[2])
                inner = (field_varint(1, result) if result else b'') + (field_bytes(2, nonce) if nonce else b'')
                answer = field_bytes(4, inner)
            else:
                continue
            if multi_id in face.__dict__.get('muted', set()):
                continue
            dec = field_bytes(1, multi_id) + answer
            sealed_reply = face._seal(dev['key'], peer_raw, dec)
            from .discovery import KEY_TAG, raw_public
            blob = KEY_TAG + raw_public(dev['key'])
            reply = field_bytes(1, sealed_reply) + field_bytes(2, blob)
            datagram = b'\x11\xaa' + field_bytes(2, blob) + field_bytes(5, reply)
            held = face.__dict__.get('held')
            if held is not None:
                held.append((datagram, addr))
            else:
                face.sock.sendto(datagram, addr)


def command(face, msg):
    cmd = msg.get('cmd')
    if cmd == 'state':
        out = []
        for d in face.devices:
            s = _state(d)
            info = d['info']
            out.append({'multi_id': d['multi_id'].decode(), 'activated': bool(info.get('activated')),
                        'password': d.get('password'), 'wired_ip': info.get('wired_ip', ''),
                        'wired_mask': info.get('wired_mask', ''), 'wired_gw': info.get('wired_gw', ''),
                        'dhcp': bool(info.get('dhcp')), 'set_password': s['set_password'],
                        'update_info': s['update_info'], 'sync_ipc_pwd': s.get('sync_ipc_pwd', False),
                        'conn_ipc_pwd': s.get('conn_ipc_pwd', '')})
        return {'devices': out}
    if cmd == 'raw_requests':
        return {'requests': list(face.__dict__.get('raw_requests', []))}
    if cmd == 'hold':
        face.held = [] if msg.get('on', True) else None
        return {'holding': face.held is not None}
    if cmd == 'mute':
        muted = face.__dict__.setdefault('muted', set())
        (muted.add if msg.get('on', True) else muted.discard)(msg['multi_id'].encode())
        return {'muted': len(muted)}
    if cmd == 'release':
        held = face.__dict__.get('held') or []
        face.held = None
        for datagram, addr in held:
            face.sock.sendto(datagram, addr)
        return {'released': len(held)}
    if cmd == 'force':
        key = (msg['kind'], msg['multi_id'].encode()) if msg.get('multi_id') else msg['kind']
        face.forced[key] = msg.get('result')
        return {'forced': len(face.forced)}
    return None
