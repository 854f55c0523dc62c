"""Managed PoE switch face: the switch's HTTPS JSON API under "/API/switch/",
one HTTPS listener per simulated switch, for a scenario of cascaded switches
with cameras and a recorder on their ports.

Config (all optional):
  {"host": "127.0.0.1", "cert": "file.pem", "key": "file.pem",
   "base_port": 0, "user": "admin", "links_up": false,
   "scenario": {"switches": [...], "devices": [...], "links": [...]}}
Without a certificate the listeners speak plain HTTP. "base_port": the
switches listen on it and the ports after it, in scenario order, then the
recorders; 0 (the default) lets the system pick each port. "links_up": the
port records show the ports with something linked on them up (by default
every port reads down).

Each switch's port also answers the program's login (the simulated SDK
protocol's Login, told apart from TLS by its first bytes) as a switch does:
device kind 7 logged in through its web API (code 152), its "http_info"
naming this same port and "https" (or "http" without a certificate), with
the switch's name, MAC, type and port count; a wrong user or password
(the switch's settings password, "admin" by default) is refused with 104.
The login is served by the SDK face's own code (faces/sdk.py, kind
"switch"), so the SDK face's switch alarm commands (faces/sdk_switch.py)
work here too, sent with "switch": NAME.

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
  {"cmd": "switches"}: name, mac, port of each listener, and how many
      logins it took ("logins") and refused ("failed_logins")
  {"cmd": "recorders"}: name, mac, port of each recorder listener
A device with "channels" (names of cameras) is a recorder with its own
listener that answers "/API/ChannelConfig/IPChannel/Get" with those cameras
as its IP channels.
  {"cmd": "mode", "switch": NAME, "path": P, "mode": M, ...}: M is "auto",
      "reply" (with "body"), "nonjson", "error" (with "status"), "silence",
      "drop" (the connection closes without an answer, as a switch that
      restarts at once); any mode may carry "gate" (a name): the answer
      waits until {"cmd": "open_gate", "gate": NAME} (a late answer whose
      moment the test chooses) and is made then, or "delay" (seconds): the
      answer waits that long (after the gate, if both) and is made then (a
      switch slower than its client's polls). A request's record gets
      "done" once its answer was written, "write_failed" when the client
      had gone.
  {"cmd": "log_download", "switch": NAME, "text": T}: the log file that
      "/API/switch/Maintenance/Log/Download" sends for the token that
      ".../Log/Token" gave last (in its "x-download-token" header)
  {"cmd": "requests", "switch": NAME}: what that switch received
  {"cmd": "clear"}
"""
import base64
import copy
import json
import os
import threading
from urllib.parse import urlsplit

# The cryptography package and ssl are imported where a key or a
# certificate is used: most runs of the face use neither, and they took a
# third of its start.

from . import gates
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
# Extra face commands: name -> fn(face, message) -> answer (run under the lock).
COMMANDS = {}
# The raw body and the headers of the request being answered, for paths
# whose body is not JSON (the firmware upload).
CURRENT = threading.local()


# ---- switch settings: port records and the protected maintenance requests.
# Each switch keeps its own port state (made from its port count on first
# use) and its login password (scenario "password", default "admin"). A Set
# is checked whole before anything changes; the switch's refusals come back
# with a non-200 status and "error_code". Protected requests carry
# "base_secondary_authentication" {"seq", "cipher"}: the PBKDF2-HMAC-SHA256
# proof of the password under the salt this face handed out with that seq,
# checked here with python3-cryptography.

SETTINGS_ITERATIONS = 1000
PORT_FLAGS = ('flow_ctrl', 'port_switch', 'poe_switch', 'far_switch', 'port_isolate_switch', 'mirror_port_switch')


def refuse(code, status=400):
    return status, {'result': 'error', 'error_code': code}


def settings_of(face, switch):
    all_state = face.__dict__.setdefault('settings', {})
    st = all_state.get(switch)
    if st is None:
        sw = face.scenario.switches[switch]
        uplinks = 2 if sw['ports'] == 16 else 1
        # "links_up": a port with something linked on it is up (else every
        # port reads down until a test says otherwise).
        up_ports = set(face.linked_ports(switch)) if face.config.get('links_up') else set()
        linked = lambda i: i in up_ports
        ports = []
        for i in range(1, sw['ports'] + uplinks + 1):
            up = i > sw['ports']
            ports.append({'index': i, 'port_name': port_name(sw, i), 'port_category': 'uplink' if up else 'normal',
                          'port_type': 2 if up else 0, 'bandwidth': 1000 if up else 100, 'port_rate': 0,
                          'port_duplex': 0, 'flow_ctrl': False, 'port_switch': True, 'poe_switch': not up,
                          'far_switch': False, 'port_isolate_switch': False, 'mirror_port_switch': False,
                          'link_state': 'online' if linked(i) else 'offline'})
        st = {'ports': ports, 'mirror': {'mirror_mode': 0, 'mirror_port_monitor': 0}, 'vlan': False,
              'link_aggregation': False, 'password': sw.get('password', face.config.get('password', 'admin')),
              'resets': 0, 'reboots': 0}
        st['factory'] = copy.deepcopy(ports)
        all_state[switch] = st
    return st


def port_info_get(face, switch, req):
    st = settings_of(face, switch)
    return {'result': 'success', 'data': {'port': copy.deepcopy(st['ports']), 'port_mirror': dict(st['mirror'])}}


def is_int(v):
    return isinstance(v, int) and not isinstance(v, bool)


def port_info_set(face, switch, req):
    st = settings_of(face, switch)
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict) or not isinstance(data.get('port'), list):
        return refuse('param_error')
    by_index = {p['index']: p for p in st['ports']}
    changes = []
    for e in data['port']:
        if not isinstance(e, dict) or not is_int(e.get('index')) or e['index'] not in by_index:
            return refuse('param_error')
        port = by_index[e['index']]
        for key, value in e.items():
            if key == 'index':
                continue
            if key in PORT_FLAGS:
                if not isinstance(value, bool):
                    return refuse('param_error')
            elif key in ('port_rate', 'port_duplex'):
                if not is_int(value) or not 0 <= value <= 3:
                    return refuse('param_error')
            else:
                return refuse('param_error')
        up = port['port_category'] == 'uplink'
        if up and (e.get('poe_switch') or e.get('far_switch')):
            return refuse('param_error')
        if 'port_rate' in e and e['port_rate'] != port['port_rate'] and port['far_switch']:
            return refuse('farswitch_is_open')
        if e.get('port_isolate_switch') and st['vlan']:
            return refuse('Vlan_mutex_Isolate')
        changes.append((port, e))
    mirror = data.get('port_mirror')
    if mirror is not None:
        if (not isinstance(mirror, dict) or not is_int(mirror.get('mirror_mode', 0))
                or not is_int(mirror.get('mirror_port_monitor', 0)) or not 0 <= mirror.get('mirror_mode', 0) <= 3):
            return refuse('param_error')
        if mirror.get('mirror_mode', 0) and st['link_aggregation']:
            return refuse('LinkAggregation_mutex_PortMirror')
    for port, e in changes:
        port.update({k: v for k, v in e.items() if k != 'index'})
    if mirror is not None:
        st['mirror'] = {'mirror_mode': mirror.get('mirror_mode', 0),
                        'mirror_port_monitor': mirror.get('mirror_port_monitor', 0)}
    return {'result': 'success'}


def settings_trans_key(face, switch, req):
    kinds = ((req or {}).get('data') or {}).get('type', []) if isinstance(req, dict) else []
    keys = face.__dict__.setdefault('settings_keys', {})
    seqs = face.__dict__.setdefault('settings_seq', [0])
    lists = []
    for kind in kinds if isinstance(kinds, list) else []:
        seqs[0] += 1
        if kind == 'base_salt':
            salt = os.urandom(32)
            keys[seqs[0]] = salt
            lists.append({'type': kind, 'key': base64.b64encode(salt).decode(), 'seq': seqs[0],
                          'iter': SETTINGS_ITERATIONS})
        elif kind == 'base_x_public':
            from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey
            from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat
            priv = X25519PrivateKey.generate()
            keys[seqs[0]] = priv
            raw = priv.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)
            # Published as devices do: a leading 0xB0, then the raw key.
            lists.append({'type': kind, 'key': base64.b64encode(b'\xb0' + raw).decode(), 'seq': seqs[0]})
    return {'result': 'success', 'data': {'Key_lists': lists}}


def proof_ok(face, switch, req):
    """True when the request carries the proof of the switch's password."""
    data = req.get('data') if isinstance(req, dict) else None
    auth = data.get('base_secondary_authentication') if isinstance(data, dict) else None
    if not isinstance(auth, dict) or not is_int(auth.get('seq')) or not isinstance(auth.get('cipher'), str):
        return False
    salt = face.__dict__.setdefault('settings_keys', {}).pop(auth['seq'], None)
    if not isinstance(salt, bytes):
        return False
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
    try:
        cipher = base64.b64decode(auth['cipher'], validate=True)
        PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=SETTINGS_ITERATIONS).verify(
            settings_of(face, switch)['password'].encode('utf-8'), cipher)
    except Exception:
        return False
    return True


def maintenance_reset(face, switch, req):
    if not proof_ok(face, switch, req):
        return refuse('no_permission', 401)
    st = settings_of(face, switch)
    st['ports'] = copy.deepcopy(st['factory'])
    st['mirror'] = {'mirror_mode': 0, 'mirror_port_monitor': 0}
    st['resets'] += 1
    return {'result': 'success'}


def maintenance_reboot(face, switch, req):
    if not proof_ok(face, switch, req):
        return refuse('no_permission', 401)
    settings_of(face, switch)['reboots'] += 1
    return {'result': 'success'}


def settings_command(face, msg):
    """{"cmd": "settings", "switch": NAME, "set": {...}}: changes the switch's
    own state ("vlan", "link_aggregation", "password", or "ports": a list of
    {"index", key: value}); answers the whole state."""
    st = settings_of(face, msg['switch'])
    for key, value in (msg.get('set') or {}).items():
        if key == 'ports':
            by_index = {p['index']: p for p in st['ports']}
            for e in value:
                by_index[e['index']].update({k: v for k, v in e.items() if k != 'index'})
        elif key == 'mirror':
            st['mirror'] = dict(value)
        else:
            st[key] = value
    return {k: v for k, v in st.items() if k != 'factory'}


PATHS.update({
    '/API/switch/portConfig/info/Get': port_info_get,
    '/API/switch/portConfig/info/Set': port_info_set,
    '/API/Maintenance/TransKey/Get': settings_trans_key,
    '/API/switch/Maintenance/Reset/Set': maintenance_reset,
    '/API/switch/Maintenance/DeviceReboot/Set': maintenance_reboot,
})
COMMANDS['settings'] = settings_command
# ---- end of switch settings

from . import http_api_switch_status  # noqa: E402  (port status and advanced settings)
http_api_switch_status.register(PATHS, COMMANDS, settings_of)


# ---- switch log: "/API/switch/Maintenance/Log/Search". Each switch keeps its
# own log rows {"main_type", "sub_type", "start_date" ("yyyy:MM:dd"),
# "start_time" ("hh:mm:ss"), "port" (optional), "ip"}, set with
# {"cmd": "switch_log", "switch": NAME, "set": [rows]} (answers the rows). A
# search takes "MM/dd/yyyy" dates and "hh:mm:ss" times and a main type ("All"
# or one of LOG_MAIN_TYPES) and answers the rows in that range, oldest first.

LOG_MAIN_TYPES = ('System', 'Operate', 'Account', 'Alarm')


def _log_moment(date, time, date_sep):
    import datetime
    try:
        if date_sep == ':':
            y, m, d = (int(x) for x in date.split(':'))
        else:
            m, d, y = (int(x) for x in date.split('/'))
        hh, mm, ss = (int(x) for x in time.split(':'))
        return datetime.datetime(y, m, d, hh, mm, ss)
    except (ValueError, TypeError, AttributeError):
        return None


def log_search(face, switch, req):
    data = req.get('data') if isinstance(req, dict) else None
    keys = ('start_date', 'end_date', 'start_time', 'end_time', 'main_type')
    if not isinstance(data, dict) or not all(isinstance(data.get(k), str) for k in keys):
        return refuse('param_error')
    if data['main_type'] != 'All' and data['main_type'] not in LOG_MAIN_TYPES:
        return refuse('param_error')
    start = _log_moment(data['start_date'], data['start_time'], '/')
    end = _log_moment(data['end_date'], data['end_time'], '/')
    if start is None or end is None:
        return refuse('param_error')
    rows = []
    for row in face.__dict__.setdefault('switch_logs', {}).get(switch, []):
        when = _log_moment(row.get('start_date'), row.get('start_time'), ':')
        if when is None or not start <= when <= end:
            continue
        if data['main_type'] != 'All' and row.get('main_type') != data['main_type']:
            continue
        rows.append(copy.deepcopy(row))
    return {'result': 'success', 'data': {'log': rows}}


def switch_log_command(face, msg):
    logs = face.__dict__.setdefault('switch_logs', {})
    if 'set' in msg:
        logs[msg['switch']] = copy.deepcopy(msg['set'])
    return {'rows': logs.get(msg['switch'], [])}


PATHS['/API/switch/Maintenance/Log/Search'] = log_search
COMMANDS['switch_log'] = switch_log_command
# ---- end of switch log


# ---- log download: a token in a reply header, then the file for that token
class Raw:
    """A path function's answer sent as it is: status, bytes, content type
    and extra headers."""

    def __init__(self, status, data, ctype, headers=None):
        self.status, self.data, self.ctype, self.headers = status, data, ctype, headers or {}


def _log_file(face, switch):
    return face.__dict__.setdefault('log_downloads', {}).setdefault(
        switch, {'text': 'log of %s\n' % switch, 'issued': 0, 'token': None})


def log_token(face, switch, req):
    entry = _log_file(face, switch)
    entry['issued'] += 1
    entry['token'] = 'dl-%s-%d' % (switch, entry['issued'])
    return Raw(200, json.dumps({'result': 'success'}).encode(), 'application/json',
               {'x-download-token': entry['token']})


def log_download(face, switch, req):
    entry = _log_file(face, switch)
    sent = (CURRENT.body or b'').decode('latin-1')
    if not entry['token'] or sent != 'x-download-token:' + entry['token']:
        return refuse('no_permission', 401)
    return Raw(200, entry['text'].encode('utf-8'), 'text/plain;charset=UTF-8')


def log_download_command(face, msg):
    entry = _log_file(face, msg['switch'])
    if 'text' in msg:
        entry['text'] = msg['text']
    return {'text': entry['text'], 'token': entry['token'], 'issued': entry['issued']}


PATHS['/API/switch/Maintenance/Log/Token'] = log_token
PATHS['/API/switch/Maintenance/Log/Download'] = log_download
COMMANDS['log_download'] = log_download_command
# ---- end of log download


def login_commands():
    from . import sdk_switch
    return sdk_switch.COMMANDS


class Face:
    def __init__(self, host, config):
        self.host = config.get('host', host)
        self.config = config
        self.scenario = Scenario(copy.deepcopy(config.get('scenario', DEFAULT)))
        self.lock = threading.Lock()
        self.modes = {}      # (switch, path) -> mode message
        self.requests = {}   # switch -> list of records
        self.servers = {}    # switch -> server
        self.logins = {}     # switch -> the SDK face answering its login
        self.stop_event = threading.Event()
        self.gates = gates.Gates(self.stop_event)

    def start(self):
        tls = None
        if self.config.get('cert'):
            import ssl
            tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            tls.minimum_version = ssl.TLSVersion.TLSv1_2
            tls.load_cert_chain(self.config['cert'], self.config.get('key'))
        base = int(self.config.get('base_port', 0) or 0)
        ports = iter(range(base, 65536)) if base else None
        ready = {'switches': {}}
        for name in self.scenario.switches:
            server = wire.http_server(self.host, next(ports) if ports else 0,
                                      lambda h, method, n=name: self.handle(n, h), tls=tls,
                                      other=lambda conn, n=name: self.login(n, conn))
            self.servers[name] = server
            ready['switches'][name] = server.server_address[1]
            self.logins[name] = self.login_face(name, server.server_address[1], tls is not None)
        ready['recorders'] = {}
        for name, dev in self.scenario.devices.items():
            if 'channels' in dev:
                server = wire.http_server(self.host, next(ports) if ports else 0,
                                          lambda h, method, n=name: self.handle(n, h), tls=tls)
                self.servers[name] = server
                ready['recorders'][name] = server.server_address[1]
        ready['port'] = next(iter(ready['switches'].values()), 0)
        return ready

    def login_face(self, name, port, https):
        """The SDK face that answers the login on the switch's port: the
        switch logged in through its web API on that same port."""
        from . import sdk
        sw = self.scenario.switches[name]
        uplinks = 2 if sw['ports'] == 16 else 1
        user = self.config.get('user', 'admin')
        mac = (sw.get('mac') or '').replace('-', ':')
        # What the switch's web API tells about itself at the login.
        about = {'result': 'success', 'data': {'dev_type': sw['type'], 'mac_addr': mac, 'device_type': 'SWITCH'}}
        face = sdk.Face(self.host, {
            'kind': 'switch', 'channels': sw['ports'], 'user': user, 'login_ok_code': 152,
            # Its ports' link states at every login: up where something hangs.
            'switch_snapshot_on_login': True, 'switch_links': self.linked_ports(name),
            # A channel per port, the uplinks too.
            'device_info': {'dev_type': sw['type'], 'DeviceName': name, 'MacAddr': mac,
                            'DevVer': sw.get('version', ''), 'ChannelNum': sw['ports'] + uplinks,
                            'device_type': 'SWITCH'},
            'http_info': {'ip': sw.get('ip', '127.0.0.1'), 'port': port, 'real_port': port,
                          'protocol': 'https' if https else 'http', 'is_https': 1 if https else 0,
                          'username': user, 'token': 'csrf-' + name, 'cookie': 'session=' + name},
            'device_info_text': json.dumps(about)})
        face.peers = {}
        return face

    def linked_ports(self, name):
        """The ports of switch `name` with something linked on them."""
        return sorted(p for p, _ in self.scenario.edges.get(name, []) if p is not None)

    def login(self, name, conn):
        face = self.logins.get(name)
        if face is None:
            conn.close()
            return
        with self.lock:
            # The switch's own password, which its settings may change.
            face.config['password'] = settings_of(self, name)['password']
        face._session(conn)

    def stop(self):
        self.stop_event.set()
        for face in self.logins.values():
            face.stop()
        for s in self.servers.values():
            s.shutdown()
            s.server_close()

    def command(self, msg):
        cmd = msg.get('cmd')
        with self.lock:
            if cmd == 'switches':
                return {'switches': [{'name': n, 'mac': s['mac'], 'ports': s['ports'], 'type': s['type'],
                                      'port': self.servers[n].server_address[1],
                                      'logins': self.logins[n].stats['logins'] if n in self.logins else 0,
                                      'failed_logins': self.logins[n].stats['failed_logins'] if n in self.logins
                                      else 0}
                                     for n, s in self.scenario.switches.items()]}
            if cmd == 'recorders':
                return {'recorders': [{'name': n, 'mac': d['mac'], 'port': self.servers[n].server_address[1]}
                                      for n, d in self.scenario.devices.items() if n in self.servers]}
            if cmd == 'mode':
                self.modes[(msg['switch'], msg['path'])] = msg
                if msg.get('gate'):
                    self.gates.close(msg['gate'])
                return {'ok': True}
            if cmd == 'open_gate':
                self.gates.open(msg['gate'])
                return {'ok': True}
            if cmd == 'requests':
                return {'requests': list(self.requests.get(msg.get('switch'), []))}
            if cmd in COMMANDS:
                return COMMANDS[cmd](self, msg)
            login = self.logins.get(msg.get('switch'))
        if login is not None and cmd in login_commands():
            return login.command(msg)
        with self.lock:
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
        record = {'path': parts.path, 'query': parts.query, 'body': body.decode('utf-8', 'replace'),
                  'headers': {k: v for k, v in h.headers.items()}, 'local': h.connection.getsockname()[0], 'done': False,
                  'write_failed': False}
        with self.lock:
            self.requests.setdefault(switch, []).append(record)
            mode = self.modes.get((switch, parts.path), {})
        if mode.get('gate'):
            self.gates.wait(mode['gate'])
        delay = float(mode.get('delay', 0) or 0)
        if delay > 0:
            self.stop_event.wait(delay)
        try:
            self.respond(switch, h, parts, mode, body, req)
        except OSError:   # the client has gone
            with self.lock:
                record['write_failed'] = True
            return
        with self.lock:
            record['done'] = True

    def respond(self, switch, h, parts, mode, body, req):
        name = mode.get('mode', 'auto')
        if name == 'drop':
            h.close_connection = True
            return
        if name == 'silence':
            self.stop_event.wait(60)
            return
        if name == 'nonjson':
            return wire.reply(h, 200, b'<html>not json</html>', 'text/html')
        if name == 'error':
            return wire.reply(h, int(mode.get('status', 500)), json.dumps(mode.get('body', {'result': 'error'})).encode(),
                              'application/json')
        if name == 'reply':
            return wire.reply(h, 200, json.dumps(mode.get('body', {})).encode(), 'application/json')
        fn = PATHS.get(parts.path)
        CURRENT.body, CURRENT.headers = body, h.headers
        if fn is None:
            return wire.reply(h, 404, b'{"result": "error", "error_code": "unknown_path"}', 'application/json')
        with self.lock:
            answer = fn(self, switch, req)
        if isinstance(answer, Raw):
            return wire.reply(h, answer.status, answer.data, answer.ctype, answer.headers)
        status = 200
        if isinstance(answer, tuple):   # (status, body): a refusal
            status, answer = answer
        return wire.reply(h, status, json.dumps(answer).encode(), 'application/json;charset=UTF-8')


# The system paths (general, network, user, upgrade) register themselves.
from . import http_api_switch_system  # noqa: E402,F401
