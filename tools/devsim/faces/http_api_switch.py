"""Managed PoE switch face: the switch's HTTPS JSON API under "/API/switch/",
one HTTPS listener per simulated switch, for a scenario of cascaded switches
with cameras and a recorder on their ports.

Config (all optional):
  {"host": "127.0.0.1", "cert": "file.pem", "key": "file.pem",
   "scenario": {"switches": [...], "devices": [...], "links": [...]}}
Without a certificate the listeners speak plain HTTP.

Scenario: "switches" are {"name", "mac", "ports" (electric ports), "type"
(64-bit device type code), "version"}; "devices" are the other devices
{"name", "mac", "ip", "type", "version", "media_port", "web_port",
"activated"}; "links" say what hangs on which port: {"switch": NAME, "port":
N, "to": NAME}. What a switch sees on a port is everything reachable through
that port (the other side of the link, and all behind it), as a real switch
learns it from the frames it forwards. The built-in scenario (DEFAULT):

  core (8 ports): 1 camera cam1, 2 recorder nvr1, 3 switch edge,
                  4 an unmanaged hub with cameras cam4, cam5, cam6
  edge (4 ports): 1 cam2, 2 cam3, 5 (uplink G1) core

Paths are answered by the functions of PATHS (path -> fn(face, switch,
request) -> reply dict); other switch paths are added there. Commands:
  {"cmd": "switches"}: name, mac, port of each listener
  {"cmd": "recorders"}: name, mac, port of each recorder listener
A device with "channels" (names of cameras) is a recorder with its own
listener that answers "/API/ChannelConfig/IPChannel/Get" with those cameras
as its IP channels.
  {"cmd": "mode", "switch": NAME, "path": P, "mode": M, ...}: M is "auto",
      "reply" (with "body"), "nonjson", "error" (with "status"), "silence"
  {"cmd": "requests", "switch": NAME}: what that switch received
  {"cmd": "clear"}
"""
import base64
import copy
import json
import ssl
import threading
from urllib.parse import urlsplit

from . import wire

KIND_SWITCH, KIND_CAMERA, KIND_NVR = 7, 4, 3


def type_code(kind, model):
    return (kind << 40) | model


# Device type codes of the switch models the client knows (4, 8 and 16
# electric ports), and of a camera and a recorder.
SWITCH_4 = type_code(KIND_SWITCH, 0x0104)
SWITCH_8 = type_code(KIND_SWITCH, 0x0108)
SWITCH_16 = type_code(KIND_SWITCH, 0x0110)
CAMERA = type_code(KIND_CAMERA, 0x0001)
NVR = type_code(KIND_NVR, 0x0001)

DEFAULT = {
    'switches': [
        {'name': 'core', 'mac': 'AA-00-00-00-00-01', 'ports': 8, 'type': SWITCH_8, 'version': 'SW1.0.8'},
        {'name': 'edge', 'mac': 'AA-00-00-00-00-02', 'ports': 4, 'type': SWITCH_4, 'version': 'SW1.0.4'},
    ],
    'devices': [
        {'name': 'cam1', 'mac': 'CC-00-00-00-00-01', 'ip': '192.168.1.101', 'type': CAMERA, 'web_port': 80,
         'media_port': 9000, 'activated': True},
        {'name': 'cam2', 'mac': 'CC-00-00-00-00-02', 'ip': '192.168.1.102', 'type': CAMERA, 'web_port': 80},
        {'name': 'cam3', 'mac': 'CC-00-00-00-00-03', 'ip': '192.168.1.103', 'type': CAMERA, 'web_port': 80},
        {'name': 'cam4', 'mac': 'CC-00-00-00-00-04', 'ip': '192.168.1.104', 'type': CAMERA},
        # Some cameras report their address with zero-padded bytes.
        {'name': 'cam5', 'mac': 'CC-00-00-00-00-05', 'ip': '192.168.001.105', 'type': CAMERA},
        {'name': 'cam6', 'mac': 'CC-00-00-00-00-06', 'ip': '192.168.1.106', 'type': CAMERA},
        {'name': 'nvr1', 'mac': 'DD-00-00-00-00-01', 'ip': '192.168.1.200', 'type': NVR, 'media_port': 9000,
         'activated': False, 'channels': ['cam1', 'cam2']},
        {'name': 'hub', 'mac': None},   # unmanaged: forwards, never seen itself
    ],
    'links': [
        {'switch': 'core', 'port': 1, 'to': 'cam1'},
        {'switch': 'core', 'port': 2, 'to': 'nvr1'},
        {'switch': 'core', 'port': 3, 'to': 'edge'},
        {'switch': 'core', 'port': 4, 'to': 'hub'},
        {'switch': 'hub', 'port': 1, 'to': 'cam4'},
        {'switch': 'hub', 'port': 2, 'to': 'cam5'},
        {'switch': 'hub', 'port': 3, 'to': 'cam6'},
        {'switch': 'edge', 'port': 1, 'to': 'cam2'},
        {'switch': 'edge', 'port': 2, 'to': 'cam3'},
    ],
}


class Scenario:
    """The cabling as an undirected graph of named nodes."""

    def __init__(self, spec):
        self.switches = {s['name']: dict(s) for s in spec['switches']}
        self.devices = {d['name']: dict(d) for d in spec.get('devices', [])}
        self.edges = {}   # node -> list of (own port or None, other node)
        for link in spec.get('links', []):
            a, port, b = link['switch'], link['port'], link['to']
            self.edges.setdefault(a, []).append((port, b))
            # The other side's port: a switch names its uplink in the link
            # list when it is given, else its last port plus one (the uplink).
            back = link.get('back_port')
            if back is None and b in self.switches:
                back = self.switches[b]['ports'] + 1
            self.edges.setdefault(b, []).append((back, a))

    def behind(self, start, first):
        """Every node reachable from `first` without passing `start`."""
        seen, todo = {start, first}, [first]
        while todo:
            node = todo.pop()
            for _, other in self.edges.get(node, []):
                if other not in seen:
                    seen.add(other)
                    todo.append(other)
        seen.discard(start)
        return seen

    def record(self, name):
        if name in self.switches:
            s = self.switches[name]
            return {'name': name, 'mac': s['mac'], 'ip': s.get('ip', '127.0.0.1'), 'type': s['type'],
                    'version': s.get('version', ''), 'web_port': s.get('web_port', 443)}
        return self.devices.get(name)

    def port_devices(self, switch):
        """The "port_dev" array of `switch`, port by port in port order."""
        out = []
        for port, first in sorted((p, o) for p, o in self.edges.get(switch, []) if p is not None):
            for name in sorted(self.behind(switch, first)):
                rec = self.record(name)
                if not rec or not rec.get('mac'):
                    continue
                out.append(element(rec, port=port, port_name=port_name(self.switches[switch], port)))
        return out


def port_name(switch, port):
    if port > switch['ports']:
        return 'G%d' % (port - switch['ports'])
    return 'Eth%d' % port


def element(rec, port=None, port_name=None):
    e = {'dev_ip': rec.get('ip', ''), 'dev_mac': rec['mac'],
         'dev_name': base64.b64encode(rec['name'].encode('utf-8')).decode(),
         'dev_ver': rec.get('version', 'V1.0.0'), 'dev_type': rec.get('type', 0)}
    for key in ('media_port', 'web_port'):
        if key in rec:
            e[key] = rec[key]
    if 'activated' in rec:
        e['is_activated'] = rec['activated']
    if port is not None:
        e['index'] = port
        e['port_name'] = port_name
    return e


def broadcast(face, switch, req):
    return {'result': 'success',
            'data': {'other_dev': [], 'port_dev': face.scenario.port_devices(switch)}}


def ip_channels(face, recorder, req):
    """A recorder's IP channels, one member per channel ("CH1", ...)."""
    rec = face.scenario.devices.get(recorder) or {}
    info = {}
    for i, cam in enumerate(rec.get('channels', []), 1):
        c = face.scenario.devices.get(cam) or {}
        info['CH%d' % i] = {'channel': i, 'ip_address': c.get('ip', ''), 'mac_address': c.get('mac', ''),
                            'name': cam, 'status': 'online'}
    return {'result': 'success', 'data': {'channel_info': info}}


PATHS = {
    '/API/switch/broadcast/Get': broadcast,
    '/API/ChannelConfig/IPChannel/Get': ip_channels,
}


class Face:
    def __init__(self, host, config):
        self.host = config.get('host', host)
        self.config = config
        self.scenario = Scenario(copy.deepcopy(config.get('scenario', DEFAULT)))
        self.lock = threading.Lock()
        self.modes = {}      # (switch, path) -> mode message
        self.requests = {}   # switch -> list of records
        self.servers = {}    # switch -> server
        self.stop_event = threading.Event()

    def start(self):
        tls = None
        if self.config.get('cert'):
            tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            tls.minimum_version = ssl.TLSVersion.TLSv1_2
            tls.load_cert_chain(self.config['cert'], self.config.get('key'))
        ready = {'switches': {}}
        for name in self.scenario.switches:
            server = wire.http_server(self.host, 0, lambda h, method, n=name: self.handle(n, h), tls=tls)
            self.servers[name] = server
            ready['switches'][name] = server.server_address[1]
        ready['recorders'] = {}
        for name, dev in self.scenario.devices.items():
            if 'channels' in dev:
                server = wire.http_server(self.host, 0, lambda h, method, n=name: self.handle(n, h), tls=tls)
                self.servers[name] = server
                ready['recorders'][name] = server.server_address[1]
        ready['port'] = next(iter(ready['switches'].values()), 0)
        return ready

    def stop(self):
        self.stop_event.set()
        for s in self.servers.values():
            s.shutdown()
            s.server_close()

    def command(self, msg):
        cmd = msg.get('cmd')
        with self.lock:
            if cmd == 'switches':
                return {'switches': [{'name': n, 'mac': s['mac'], 'ports': s['ports'], 'type': s['type'],
                                      'port': self.servers[n].server_address[1]}
                                     for n, s in self.scenario.switches.items()]}
            if cmd == 'recorders':
                return {'recorders': [{'name': n, 'mac': d['mac'], 'port': self.servers[n].server_address[1]}
                                      for n, d in self.scenario.devices.items() if n in self.servers]}
            if cmd == 'mode':
                self.modes[(msg['switch'], msg['path'])] = msg
                return {'ok': True}
            if cmd == 'requests':
                return {'requests': list(self.requests.get(msg.get('switch'), []))}
            if cmd == 'clear':
                self.requests.clear()
                return {'ok': True}
        return {'error': 'unknown command'}

    def handle(self, switch, h):
        parts = urlsplit(h.path)
        length = int(h.headers.get('Content-Length') or 0)
        body = h.rfile.read(length) if length else b''
        try:
            req = json.loads(body) if body else {}
        except ValueError:
            req = None
        with self.lock:
            self.requests.setdefault(switch, []).append(
                {'path': parts.path, 'query': parts.query, 'body': body.decode('utf-8', 'replace'),
                 'headers': {k: v for k, v in h.headers.items()}})
            mode = self.modes.get((switch, parts.path), {})
        name = mode.get('mode', 'auto')
        if name == 'silence':
            self.stop_event.wait(60)
            return
        if name == 'nonjson':
            return wire.reply(h, 200, b'<html>not json</html>', 'text/html')
        if name == 'error':
            return wire.reply(h, int(mode.get('status', 500)), b'{"result": "error"}', 'application/json')
        if name == 'reply':
            return wire.reply(h, 200, json.dumps(mode.get('body', {})).encode(), 'application/json')
        fn = PATHS.get(parts.path)
        if fn is None:
            return wire.reply(h, 404, b'{"result": "error", "error_code": "unknown_path"}', 'application/json')
        with self.lock:
            answer = fn(self, switch, req)
        return wire.reply(h, 200, json.dumps(answer).encode(), 'application/json;charset=UTF-8')
