"""LAN search and network edit of the simulated SDK protocol (see
PROTOCOL.md): one UDP port on which a few devices of the maker answer
searches and take new network settings.

Config: port, devices (list of found-device objects with the keys of the LAN
search JSON: "ip", "mac addr", "netmask", "network mode", "media port", ...,
"system time" as [year, month, day, hour, minute, second]; "user" and
"password" are the device's login for the network edit, "admin"/"admin" by
default, and are never answered), proof_salt and proof_rounds (sdk_proof).

The face listens on its host and, on the same port, on every loopback
address one of its devices has (also one an edit gives it): an edit is taken
only at the device's own address, after the proof of its password; an edit
that carries a password in clear is refused.

Commands: "stats" {"searches", "oem", "edits": [requests], "devices",
"proofs", "refused_proofs", "clear_passwords"}; "set" {"devices": [...]}.
"""
import ipaddress
import json
import socket
import struct
import threading
import time

from . import sdk_proof
from . import wire

LAN_SEARCH, LAN_SEARCH_REPLY, NET_EDIT, NET_EDIT_REPLY = 19, 20, 21, 22
PRIVATE = ('user', 'password')
EDITED = ('netmask', 'gateway', 'dns1', 'dns2', 'media port', 'web port', 'network mode')
# An edit's challenge is answered within this time, or forgotten; so many
# are kept at most.
PENDING_SECONDS = 10
MAX_PENDING = 64


class Face:
    def __init__(self, host, config):
        self.host = host
        self.config = dict(config)
        self.devices = [dict(d) for d in self.config.get('devices', [])]
        self.lock = threading.Lock()
        self.stats = {'searches': 0, 'oem': [], 'edits': []}
        self.prover = sdk_proof.Prover(self.config)
        self.socks = {}
        self.pending = {}
        self.port = 0

    def start(self):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind((self.host, int(self.config.get('port', 0))))
        self.port = sock.getsockname()[1]
        self._listen(self.host, sock)
        self._bind_device_addresses()
        return {'port': self.port}

    def stop(self):
        with self.lock:
            socks = list(self.socks.values())
        for s in socks:
            s.close()

    def _listen(self, address, sock):
        with self.lock:
            self.socks[address] = sock
        wire.receive_in_thread(sock, lambda data, peer: self._datagram(sock, address, data, peer))

    def _bind_device_addresses(self):
        """A socket on the face's port at each loopback address of a device,
        so that what is sent to a device's own address reaches it."""
        with self.lock:
            wanted = {d.get('ip') for d in self.devices} - set(self.socks)
        for address in sorted(a for a in wanted if isinstance(a, str)):
            try:
                if not ipaddress.IPv4Address(address).is_loopback:
                    continue
            except ValueError:
                continue
            sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            try:
                sock.bind((address, self.port))
            except OSError:
                sock.close()
                continue
            self._listen(address, sock)

    def _datagram(self, sock, local, data, peer):
        try:
            magic, mtype, _, _, length = wire.HEADER.unpack(data[:wire.HEADER.size])
            if magic != wire.MAGIC or length != len(data) - wire.HEADER.size:
                return
            body = data[wire.HEADER.size:]
            msg = json.loads(body or b'{}')
        except (struct.error, ValueError):
            return
        if not isinstance(msg, dict):
            return
        if mtype == LAN_SEARCH:
            self._search(sock, msg, peer)
        elif mtype == NET_EDIT:
            self._edit(sock, local, body, msg, peer)
        elif mtype == sdk_proof.PROOF:
            self._proof(sock, local, msg, peer)

    def _search(self, sock, msg, peer):
        with self.lock:
            self.stats['searches'] += 1
            self.stats['oem'].append(msg.get('oem'))
            answers = [{k: v for k, v in d.items() if k not in PRIVATE} for d in self.devices]
        for answer in answers:
            sock.sendto(wire.encode(LAN_SEARCH_REPLY, 0, answer), peer)

    def _device(self, msg, local):
        """The device the edit names by MAC and present address, when that
        address is the one the edit was sent to."""
        for d in self.devices:
            if d.get('mac addr') == msg.get('mac addr') and d.get('ip') == msg.get('original ip'):
                return d if local in ('0.0.0.0', d.get('ip')) else None
        return None

    def _answer(self, sock, peer, mac, result, error):
        sock.sendto(wire.encode(NET_EDIT_REPLY, 0, {'mac addr': mac, 'result': result, 'error': error}), peer)

    def _edit(self, sock, local, body, msg, peer):
        with self.lock:
            self.stats['edits'].append({k: v for k, v in msg.items() if k != 'password'})
            device = self._device(msg, local)
        if self.prover.clear_password(msg):
            return self._answer(sock, peer, msg.get('mac addr'), 0, 'password sent in clear')
        if device is None:
            return self._answer(sock, peer, msg.get('mac addr'), 0, 'no such device')
        nonce, challenge = self.prover.challenge()
        now = time.monotonic()
        with self.lock:
            for n in [n for n, p in self.pending.items() if now - p['at'] > PENDING_SECONDS]:
                del self.pending[n]
            while len(self.pending) >= MAX_PENDING:
                del self.pending[next(iter(self.pending))]
            self.pending[nonce] = {'at': now, 'body': body, 'msg': msg, 'peer': peer, 'local': local}
        challenge['mac addr'] = msg.get('mac addr')
        sock.sendto(wire.encode(sdk_proof.CHALLENGE, 0, challenge), peer)

    def _proof(self, sock, local, answer, peer):
        try:
            nonce = bytes.fromhex(answer.get('nonce', '')) if isinstance(answer.get('nonce'), str) else b''
        except ValueError:
            return
        with self.lock:
            pending = self.pending.pop(nonce, None)
        # A nonce is good for one proof, from the peer it was sent to.
        if pending is None or pending['peer'] != peer or pending['local'] != local:
            return
        msg = pending['msg']
        with self.lock:
            device = self._device(msg, local)
            login = (device.get('user', 'admin'), device.get('password', 'admin')) if device else None
        if login is None:
            return self._answer(sock, peer, msg.get('mac addr'), 0, 'no such device')
        if not self.prover.check(login[0], login[1], nonce, NET_EDIT, pending['body'], msg, answer):
            return self._answer(sock, peer, msg.get('mac addr'), 0, 'wrong user or password')
        with self.lock:
            if msg.get('network mode') == 'static':
                device['ip'] = msg.get('change ip')
            for key in EDITED:
                if key in msg:
                    device[key] = msg[key]
        self._bind_device_addresses()
        self._answer(sock, peer, msg.get('mac addr'), 1, '')

    def command(self, msg):
        cmd = msg.get('cmd')
        if cmd == 'stats':
            with self.lock:
                out = dict(self.stats)
                out['devices'] = [{k: v for k, v in d.items() if k not in PRIVATE} for d in self.devices]
            with self.prover.lock:
                out.update(self.prover.stats)
            return out
        if cmd == 'set':
            with self.lock:
                self.devices = [dict(d) for d in msg.get('devices', [])]
            self._bind_device_addresses()
            return {'ok': True}
        return {'error': 'unknown command'}
