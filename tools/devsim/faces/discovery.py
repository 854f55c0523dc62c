"""LAN discovery responder: plays one or more devices that answer the
multicast search on 239.255.255.250:9555 with sealed replies.

The protobuf encoding and the sealing are written here independently of the
program's own code, so a mismatch between the two shows in the tests.

Config:
  iface_addr  address of the interface to join the group on (required)
  devices     list of DeviceInfo field dicts (field names of the schema)
  key_info    ten-character info text of the key derivation ("ZEZ-seal-1")
  mode        "normal" | "wrong_key" (seal to a key that is not the asker's)
              | "garbage" (send undecodable bytes after the prefix)
              | "twice" (the first device's answer goes out twice, byte for byte)
Commands: {"cmd": "searches"} -> {"searches": n, "keys": [client key forms]}
          {"cmd": "set_mode", "mode": ...}
          {"cmd": "announce", "name": ...}: an answer for one more device, sent
          now to whoever searched last
Sealed requests to one device (first password, network change) and their
commands: see discovery_requests.py.
"""
import base64
import os
import socket
import struct
import threading

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDFExpand
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

from . import discovery_requests

GROUP = '239.255.255.250'
PORT = 9555
KEY_TAG = b'\xb0'
SEALED_TAG = b'\x01'

# DeviceInfo field numbers and wire kinds ('s' string, 'u' varint, 'b' bool).
DEVICE_FIELDS = {
    'dev_type': (1, 's'), 'software_version': (2, 's'), 'dev_name': (3, 's'), 'mac': (4, 's'),
    'phyname': (5, 's'), 'manufacture': (6, 's'), 'p2pid': (7, 's'), 'channel_num': (8, 'u'),
    'analog_num': (9, 'u'), 'category': (10, 'u'), 'activated': (13, 'b'), 'wired_ip': (14, 's'),
    'wired_mask': (15, 's'), 'wired_gw': (16, 's'), 'web_port': (19, 'u'), 'dhcp': (21, 'b'),
    'wired_connected': (22, 'b'), 'sys_channel_num': (27, 'u'), 'flag_34': (34, 'b'),
    'media_port': (100, 'u'), 'rtsp_port': (101, 'u'),
}


def varint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def field_bytes(num, data):
    return varint(num << 3 | 2) + varint(len(data)) + data


def field_varint(num, value):
    return varint(num << 3) + varint(value)


def encode_device(info):
    out = b''
    for name, (num, kind) in sorted(DEVICE_FIELDS.items(), key=lambda kv: kv[1][0]):
        if name not in info:
            continue
        v = info[name]
        if kind == 's':
            data = v.encode('utf-8') if isinstance(v, str) else bytes.fromhex(v['hex'])
            if data:
                out += field_bytes(num, data)
        elif v:
            out += field_varint(num, int(v))
    return out


def read_varint(buf, pos):
    shift = 0
    value = 0
    while True:
        b = buf[pos]
        pos += 1
        value |= (b & 0x7F) << shift
        if not b & 0x80:
            return value, pos
        shift += 7


def parse_fields(buf):
    """Top-level fields of a protobuf message: list of (number, wire type, value)."""
    pos = 0
    out = []
    while pos < len(buf):
        key, pos = read_varint(buf, pos)
        num, wt = key >> 3, key & 7
        if wt == 0:
            v, pos = read_varint(buf, pos)
        elif wt == 2:
            n, pos = read_varint(buf, pos)
            v = bytes(buf[pos:pos + n])
            pos += n
        elif wt == 1:
            v = bytes(buf[pos:pos + 8])
            pos += 8
        elif wt == 5:
            v = bytes(buf[pos:pos + 4])
            pos += 4
        else:
            raise ValueError('bad wire type')
        out.append((num, wt, v))
    return out


def raw_public(key):
    return key.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)


def client_key_bytes(field):
    """The asker's raw X25519 key from either form it may send."""
    if len(field) != 33:
        try:
            blob = base64.b64decode(field, validate=True)
            if len(blob) >= 33:
                return blob[1:33]
        except Exception:
            pass
    if len(field) >= 33:
        return field[1:33]
    return None


class Face:
    def __init__(self, host, config):
        self.config = config
        self.mode = config.get('mode', 'normal')
        self.info = config.get('key_info', 'ZEZ-seal-1').encode('ascii')
        self.devices = []
        for i, d in enumerate(config.get('devices', [])):
            self.devices.append({'info': d, 'key': X25519PrivateKey.generate(),
                                 'multi_id': d.get('multi_id', 'dev-%d' % i).encode()})
        self.searches = 0
        self.keys = []
        self.last_asker = None
        self.sock = None
        self.stopping = False
        self.forced = {}  # sealed requests: see discovery_requests

    def start(self):
        iface = self.config['iface_addr']
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(('0.0.0.0', PORT))
        mreq = socket.inet_aton(GROUP) + socket.inet_aton(iface)
        s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
        s.settimeout(0.2)
        self.sock = s
        threading.Thread(target=self._serve, daemon=True).start()
        return {'port': PORT}

    def _seal(self, device_key, peer_raw, plain):
        shared = device_key.exchange(X25519PublicKey.from_public_bytes(peer_raw))
        aes = HKDFExpand(algorithm=hashes.SHA256(), length=32, info=self.info).derive(shared)
        nonce = os.urandom(12)
        sealed = AESGCM(aes).encrypt(nonce, plain, None)  # ciphertext + tag
        return SEALED_TAG + sealed[:-16] + nonce + sealed[-16:]

    def _answer_search(self, peer_field, addr, devices=None):
        peer_raw = client_key_bytes(peer_field)
        if peer_raw is None:
            return
        for i, dev in enumerate(devices if devices is not None else self.devices):
            dec = field_bytes(1, dev['multi_id'])
            search = field_bytes(1, encode_device(dev['info']))
            rule = dev['info'].get('password_rule')
            if rule:
                r = field_varint(1, rule.get('min_length', 0)) + field_varint(2, rule.get('max_length', 0))
                combos = b''.join(varint(c) for c in rule.get('combinations', []))
                if combos:
                    r += field_bytes(4, combos)
                search += field_bytes(3, field_bytes(13, r))
            dec += field_bytes(2, search)
            target = peer_raw
            if self.mode == 'wrong_key':
                target = raw_public(X25519PrivateKey.generate())
            sealed = self._seal(dev['key'], target, dec)
            blob = KEY_TAG + raw_public(dev['key'])
            reply = field_bytes(1, sealed) + field_bytes(2, blob)
            envelope = field_bytes(2, blob) + field_bytes(5, reply)
            if self.mode == 'garbage':
                envelope = b'\xff\xff\xff'
            self.sock.sendto(b'\x11\xaa' + envelope, addr)
            if self.mode == 'twice' and i == 0:
                self.sock.sendto(b'\x11\xaa' + envelope, addr)

    def _serve(self):
        while not self.stopping:
            try:
                data, addr = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            except OSError:
                return
            try:
                fields = parse_fields(data[2:]) if len(data) > 2 else []
            except (ValueError, IndexError):
                continue
            key = next((v for n, wt, v in fields if n == 2 and wt == 2), None)
            is_search = any(n == 3 for n, wt, v in fields)
            if is_search and key is not None:
                self.searches += 1
                self.keys.append('raw' if len(key) == 33 else 'text')
                self.last_asker = (key, addr)
                self._answer_search(key, addr)
            elif key is not None and any(n == 4 for n, wt, v in fields):
                discovery_requests.handle(self, key, fields, addr)

    def command(self, msg):
        cmd = msg.get('cmd')
        if cmd == 'searches':
            return {'searches': self.searches, 'keys': self.keys}
        if cmd == 'announce':
            if not self.last_asker:
                return {'error': 'nobody searched yet'}
            dev = {'info': {'dev_name': msg.get('name', 'late')}, 'key': X25519PrivateKey.generate(),
                   'multi_id': b'late'}
            self._answer_search(self.last_asker[0], self.last_asker[1], [dev])
            return {'sent': 1}
        if cmd == 'set_mode':
            self.mode = msg['mode']
            return {'mode': self.mode}
        return discovery_requests.command(self, msg) or {'error': 'unknown command'}

    def stop(self):
        self.stopping = True
        if self.sock:
            self.sock.close()
