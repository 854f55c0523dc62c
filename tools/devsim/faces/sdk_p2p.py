"""The P2P server of the simulated SDK protocol (see PROTOCOL.md): it knows
devices by their P2P identifier and carries a tunnel's bytes to one port of
the device.

Config: port, devices ({"id": {"ip": "127.0.0.1", "ports": {"80": real port}}};
a port not in "ports" is used as it is).
A link may instead start with a hello (type 23), answered with type 24
{"code": 0}: how the stand-in learns that its main server is there.
Commands: "set" {"devices": {...}} replaces the device table; "stats" gives
{"probes", "tunnels", "open", "refused", "bytes", "hellos"}.
"""
import json
import socket
import threading

from . import wire

TUNNEL_OPEN, TUNNEL_REPLY = 17, 18
HELLO, HELLO_REPLY = 23, 24


def _reply(conn, code, mtype=TUNNEL_REPLY):
    conn.sendall(wire.encode(mtype, 0, {'code': code}))


class Face:
    def __init__(self, host, config):
        self.host = host
        self.config = dict(config)
        self.devices = dict(self.config.get('devices', {}))
        self.lock = threading.Lock()
        self.stats = {'probes': 0, 'tunnels': 0, 'open': 0, 'refused': 0, 'bytes': 0, 'hellos': 0}
        self.sock = None

    def start(self):
        self.sock = wire.listen_tcp(self.host, self.config.get('port', 0), 16)
        wire.accept_in_thread(self.sock, self._tunnel)
        return {'port': self.sock.getsockname()[1]}

    def stop(self):
        if self.sock:
            self.sock.close()

    def _target(self, ident, port):
        with self.lock:
            dev = self.devices.get(ident)
        if not isinstance(dev, dict):
            return None
        real = int(dev.get('ports', {}).get(str(port), port))
        return dev.get('ip', '127.0.0.1'), real

    def _tunnel(self, conn):
        device = None
        try:
            mtype, _, length = wire.read_header(conn, 65536)
            if mtype not in (TUNNEL_OPEN, HELLO):
                return
            if mtype == HELLO:
                wire.read_exact(conn, length)
                with self.lock:
                    self.stats['hellos'] += 1
                _reply(conn, 0, HELLO_REPLY)
                return
            req = json.loads(wire.read_exact(conn, length) or b'{}')
            target = self._target(str(req.get('id', '')), int(req.get('port', 0)))
            probe = bool(req.get('probe'))
            with self.lock:
                self.stats['probes' if probe else 'tunnels'] += 1
            if target:
                try:
                    device = socket.create_connection(target, timeout=3)
                    device.settimeout(None)
                except OSError:
                    device = None
            if device is None:
                with self.lock:
                    self.stats['refused'] += 1
                _reply(conn, 2)
                return
            _reply(conn, 101)
            if probe:
                return
            with self.lock:
                self.stats['open'] += 1
            threading.Thread(target=self._pump, args=(device, conn), daemon=True).start()
            self._pump(conn, device)
        except (ConnectionError, OSError, ValueError):
            pass
        finally:
            for s in (conn, device):
                if s is not None:
                    try:
                        s.close()
                    except OSError:
                        pass

    def _pump(self, src, dst):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                with self.lock:
                    self.stats['bytes'] += len(data)
                dst.sendall(data)
        except OSError:
            pass
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def command(self, msg):
        cmd = msg.get('cmd')
        if cmd == 'set':
            with self.lock:
                self.devices = dict(msg.get('devices', {}))
            return {'ok': True}
        if cmd == 'stats':
            with self.lock:
                return dict(self.stats)
        return {'error': 'unknown command'}
