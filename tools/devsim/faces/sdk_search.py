"""LAN search and network edit of the simulated SDK protocol (see
PROTOCOL.md): one UDP port on which a few devices of the maker answer
searches and take new network settings.

Config: port, devices (list of found-device objects with the keys of the LAN
search JSON: "ip", "mac addr", "netmask", "network mode", "media port", ...,
"system time" as [year, month, day, hour, minute, second]; "user" and
"password" are the device's login for the network edit, "admin"/"admin" by
default, and are never answered).
Commands: "stats" {"searches", "oem", "edits": [requests], "devices"};
"set" {"devices": [...]}.
"""
import json
import socket
import struct
import threading

from . import wire

LAN_SEARCH, LAN_SEARCH_REPLY, NET_EDIT, NET_EDIT_REPLY = 19, 20, 21, 22
PRIVATE = ('user', 'password')
EDITED = ('netmask', 'gateway', 'dns1', 'dns2', 'media port', 'web port', 'network mode')


class Face:
    def __init__(self, host, config):
        self.host = host
        self.config = dict(config)
        self.devices = [dict(d) for d in self.config.get('devices', [])]
        self.lock = threading.Lock()
        self.stats = {'searches': 0, 'oem': [], 'edits': []}
        self.sock = None

    def start(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((self.host, int(self.config.get('port', 0))))
        wire.receive_in_thread(self.sock, self._datagram)
        return {'port': self.sock.getsockname()[1]}

    def stop(self):
        if self.sock:
            self.sock.close()

    def _datagram(self, data, peer):
        try:
            magic, mtype, _, _, length = wire.HEADER.unpack(data[:wire.HEADER.size])
            if magic != wire.MAGIC or length != len(data) - wire.HEADER.size:
                return
            msg = json.loads(data[wire.HEADER.size:] or b'{}')
        except (struct.error, ValueError):
            return
        if mtype == LAN_SEARCH:
            self._search(msg, peer)
        elif mtype == NET_EDIT:
            self._edit(msg, peer)

    def _search(self, msg, peer):
        with self.lock:
            self.stats['searches'] += 1
            self.stats['oem'].append(msg.get('oem'))
            answers = [{k: v for k, v in d.items() if k not in PRIVATE} for d in self.devices]
        for answer in answers:
            self.sock.sendto(wire.encode(LAN_SEARCH_REPLY, 0, answer), peer)

    def _edit(self, msg, peer):
        result, error = 0, 'no such device'
        with self.lock:
            self.stats['edits'].append({k: v for k, v in msg.items() if k != 'password'})
            for d in self.devices:
                if d.get('mac addr') != msg.get('mac addr') or d.get('ip') != msg.get('original ip'):
                    continue
                if msg.get('user') != d.get('user', 'admin') or msg.get('password') != d.get('password', 'admin'):
                    error = 'wrong user or password'
                    break
                if msg.get('network mode') == 'static':
                    d['ip'] = msg.get('change ip')
                for key in EDITED:
                    if key in msg:
                        d[key] = msg[key]
                result, error = 1, ''
                break
        self.sock.sendto(wire.encode(NET_EDIT_REPLY, 0, {'mac addr': msg.get('mac addr'), 'result': result,
                                                         'error': error}), peer)

    def command(self, msg):
        cmd = msg.get('cmd')
        if cmd == 'stats':
            with self.lock:
                out = dict(self.stats)
                out['devices'] = [{k: v for k, v in d.items() if k not in PRIVATE} for d in self.devices]
            return out
        if cmd == 'set':
            with self.lock:
                self.devices = [dict(d) for d in msg.get('devices', [])]
            return {'ok': True}
        return {'error': 'unknown command'}
