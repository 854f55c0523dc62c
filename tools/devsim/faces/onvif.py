"""ONVIF device face: SOAP 1.2 device, media, media2, events, PTZ, imaging,
search and replay services over HTTP, answered with hand-written XML.

Authentication is checked like a camera does: HTTP Digest (MD5, qop=auth;
every nonce count used once per nonce, a nonce past its life answered with
stale=true) and/or a WS-Security UsernameToken with a password digest whose Created time
must lie near the device's own clock (the clock can be offset from the host's).
Every request body is recorded so that a test can validate it.

Configuration keys (all optional):
  user, password            credentials (admin / admin)
  auth                      list of accepted methods: "none", "digest", "wsse"
  unauth_status             HTTP status of a refusal without digest: 400 (fault
                            ter:NotAuthorized) or 401 (challenge + fault)
  challenge                 "digest" (default) or "basic": the scheme a 401 asks
  nonce_uses                requests a digest nonce is good for (0: no limit);
                            after them a correct request gets stale=true
  nonce_life                seconds a digest nonce is good for (0: no limit)
                            for (a Basic request is never accepted)
  snapshot_challenge        the same for the picture download only (default: challenge)
  snapshot, snapshots       the picture's bytes, and {profile token: bytes} per profile
  snapshot_status           HTTP status of the picture download (an error page)
  snapshot_cut              the picture download stops after half the bytes
  clock_offset              seconds added to the host clock for the device clock
  clock_auth                the clock query needs the same authentication as
                            every other call (default: open to everyone)
  open_ops                  operations answered to anyone, without
                            authentication, as a camera may answer the calls
                            a client makes before it logs in (e.g.
                            ["GetServices"])
  fixed_time                a device clock that stands still (seconds since 1970)
  date_header               false: answers carry no HTTP Date header
  wsse_window               accepted distance of Created from the device clock
  video_sources, relay_outputs, io_only (report the channels in Device.IO)
  profiles                  [{"token", "source", "ptz"}...] media profiles
  media2                    offer the media2 service (profiles from `profiles`)
  https_port                listed as an enabled HTTPS protocol when set
  fail                      {"Operation": [status or null, ...]} per call
  pull_point                WSPullPointSupport of the event service (true)
  presets                   [[token, name], ...] of the PTZ service
  ptz_default_speed         [pan, tilt, zoom] of the PTZ configuration, or null
  speed_spaces              the speed spaces the PTZ node lists (the generic
                            pan/tilt and zoom ones); a go-to or home request
                            whose Speed names another is refused, and each
                            names a profile that has a PTZ configuration;
                            GetConfiguration knows only the configurations'
                            own tokens ("PTZC_" and the profile's token)
  recordings, search_state  recording tokens the search finds, and the state
                            answered once all of them were handed out;
                            a recording may be {"token", "source", "replay_uri",
                            "earliest", "latest", "time_offset"}: the video
                            source token its Source names, its own replay URI
                            (else replay_uri), and the first and last moments
                            it holds (seconds since 1970), answered in UTC
                            ("Z") as ONVIF's times are, or with the offset of
                            time_offset (seconds east of UTC) as some cameras
                            write them. A search is a session, as on a
                            recorder: FindRecordings stops at its MaxMatches,
                            each GetRecordingSearchResults hands out the next
                            results (at most MaxResults, and at most
                            search_batch when set) with the state Searching
                            while more remain, and a search token that was
                            ended (EndSearch) or never given is refused
  search_sessions           searches open at once (0: no limit); one more is
                            refused until EndSearch or the keep-alive time
                            ends one
  osds                      the OSD texts (see DEFAULTS); a SetOSD keeps what
                            it leaves out (a colour not sent stays the device's)
  osd_keep_token            CreateOSD keeps the token the client proposes, and
                            refuses one that is taken (default: the device
                            gives its own)
  tours                     [{"token", "name", "state", "spots", "profile"}...]
  tours_per_profile         each tour belongs to its "profile": the tour requests
                            see and touch only the tours of the profile named
  split_notify              send a pushed Notify's headers and body apart
  delay                     {"Operation": seconds}: a slow device answers that
                            operation only after the given time
  gate                      {"Operation": name}: that operation's answers wait
                            until the command {"cmd": "open_gate", "gate":
                            name}; a config naming a gate closes it anew
  trickle                   {"Operation": name}: a camera that keeps its
                            answer coming and never ends it: the status line,
                            then one byte of a header every half second
                            until the gate of that name opens, then the link
                            closes (a config naming it closes the gate anew)
  services_extra            number of filler services in GetServices
  tls_cert, tls_key         PEM files: also serve HTTPS on "tls_port"
  stream_uris               {profile token: RTSP URI} answered by GetStreamUri
                            (default rtsp://<host>:554/stream/<token>)
  replay_uri                RTSP URI answered by GetReplayUri (default: one on
                            port 554 with a whole day of 2024-01-01)
  upload_auth               the firmware upload asks for the same
                            authentication as the services (default: none)
  host                      the loopback address to listen on instead of the
                            simulator's (e.g. 127.0.0.2: a second host)
  xaddrs                    {service: XAddr} reported instead of the device's
                            own one by GetCapabilities and GetServices
                            ("device", "media", "media2", "events", "ptz",
                            "imaging", "search", "analytics", "deviceio")

Command "hold_connects": the camera stops taking connections. It no longer
accepts and fills its own queue, so a new connection's opening is never
answered (only the caller's connect time-out ends it); links already open
are served to their end.
Command "refuse_connects": the camera closes its port. A connection still
opening is refused at its next try (the caller's own retry of the opening),
which the test chooses the moment of.
"""
import base64
import calendar
import copy
import json
import os
import re
import socket
import threading
import time
import xml.etree.ElementTree as ET
# Imported where they are used: hashlib, uuid. A face imports this module at
# its start, which a test suite makes hundreds of times, and most runs never
# need them.

from . import gates
from . import wire

NS = {
    's': 'http://www.w3.org/2003/05/soap-envelope',
    'wsse': 'http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd',
    'wsu': 'http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd',
}
SERVICE_NS = {
    'http://www.onvif.org/ver10/device/wsdl': 'device',
    'http://www.onvif.org/ver10/media/wsdl': 'media',
    'http://www.onvif.org/ver20/media/wsdl': 'media2',
    'http://www.onvif.org/ver10/events/wsdl': 'events',
    'http://www.onvif.org/ver20/ptz/wsdl': 'ptz',
    'http://www.onvif.org/ver20/imaging/wsdl': 'imaging',
    'http://www.onvif.org/ver10/search/wsdl': 'search',
    'http://www.onvif.org/ver10/replay/wsdl': 'replay',
    'http://docs.oasis-open.org/wsn/b-2': 'wsn',
}

ENVELOPE = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" '
            'xmlns:tt="http://www.onvif.org/ver10/schema" '
            'xmlns:tds="http://www.onvif.org/ver10/device/wsdl" '
            'xmlns:trt="http://www.onvif.org/ver10/media/wsdl" '
            'xmlns:tr2="http://www.onvif.org/ver20/media/wsdl" '
            'xmlns:tev="http://www.onvif.org/ver10/events/wsdl" '
            'xmlns:ter="http://www.onvif.org/ver10/error">'
            '<s:Body>%s</s:Body></s:Envelope>')

DEFAULTS = {
    'user': 'admin',
    'password': 'admin',
    'auth': ['none'],
    'unauth_status': 400,
    'challenge': 'digest',
    'nonce_uses': 0,
    'nonce_life': 0,
    'clock_offset': 0,
    'wsse_window': 60,
    'video_sources': 1,
    'relay_outputs': 1,
    'io_only': False,
    'profiles': None,
    'media2': False,
    'https_port': 0,
    'fail': {},
    'services_extra': 0,
    'manufacturer': 'ZEZ Sim',
    'model': 'SIM-CAM',
    'firmware': 'V1.0.0',
    'serial': 'SN0001',
    'hardware': 'HW01',
    'mac': '00:11:22:33:44:55',
    'ipv4': {'enabled': True, 'dhcp': False, 'address': '192.168.1.64', 'prefix': 24},
    'dns': {'from_dhcp': False, 'manual': ['192.168.1.1'], 'dhcp': [], 'search': []},
    'hostname': 'simcam',
    'gateway': '192.168.1.1',
    'protocols': [['HTTP', True, [80]], ['RTSP', True, [554]]],
    'tz': 'CST-8',
    'date_marker': False,
    'snapshot': 'JPEGDATA',
    'osd': True,
    'pull_point': True,
    'presets': [['1', 'Home'], ['2', 'Gate']],   # [token, name or null]
    'ptz_default_speed': [0.5, 0.25, 1.0],      # null for none
    'speed_spaces': ['http://www.onvif.org/ver10/tptz/PanTiltSpaces/GenericSpeedSpace',
                     'http://www.onvif.org/ver10/tptz/ZoomSpaces/ZoomGenericSpeedSpace'],
    'max_presets': 255,
    'recordings': ['Rec1'],
    'search_state': 'Completed',
    'tours': [],  # [{"token", "name", "auto_start", "state", "spots": [{"token", "stay"}]}]
    # [{"token", "text_type", "x", "y", "plain", "date_format", "time_format",
    #   "position" (its Position Type, "Custom" by default), "font_color" and
    #   "background_color" ([X, Y, Z]), "font_space", "background_space",
    #   "font_transparent", "background_transparent"}]
    'osds': [],
    'split_notify': False,
}


def wire_time(seconds, offset=0):
    """An xsd:dateTime of the moment `seconds` (since 1970): in UTC ("Z"), or
    as the wall clock `offset` seconds east of UTC reads it, with that offset."""
    zone = '%s%02d:%02d' % ('+' if offset > 0 else '-', abs(offset) // 3600, abs(offset) % 3600 // 60) if offset else 'Z'
    return time.strftime('%Y-%m-%dT%H:%M:%S', time.gmtime(seconds + offset)) + zone


def esc(text):
    return (str(text).replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
            .replace('"', '&quot;'))


def md5(text):
    import hashlib
    return hashlib.md5(text.encode()).hexdigest()


class SubscriptionGone(Exception):
    """The event subscription a pull or renewal names was dropped."""


class Refused(Exception):
    """A request the device answers with a fault of the given subcode."""

    def __init__(self, subcode, reason):
        Exception.__init__(self, reason)
        self.subcode = subcode
        self.reason = reason


class Face:
    def __init__(self, host, config):
        self.cfg = copy.deepcopy(DEFAULTS)
        self.cfg.update(config)
        self.host = self.cfg.get('host') or host
        self.lock = threading.Lock()
        self.requests = []   # {"service", "op", "body", "auth"}
        self.uploads = []
        self.gets = []       # {"path", "authorization"} of the picture downloads
        self.server = None
        self.port = 0
        self.nonces = {}       # nonce -> {"issued", "uses", "counts", "stale"}
        self.pending = []      # notification messages waiting for a pull
        self.consumer = None   # consumer address of a notification subscription
        self.renewals = []
        self.searches = {}     # search token -> {"pending": [...], "expires": time}
        self.search_count = 0
        self.held = []         # the connections filling the queue (hold_connects)
        self.stop_event = threading.Event()
        self.gates = gates.Gates(self.stop_event)
        for key in ('gate', 'trickle'):
            for name in self.cfg.get(key, {}).values():
                self.gates.close(name)

    # ------------------------------------------------------------ face API
    def start(self):
        self.server = wire.http_server(self.host, self.cfg.get('port', 0), self.handle, date_time=self.device_now)
        self.port = self.server.server_address[1]
        ready = {'port': self.port}
        self.tls_server = None
        if self.cfg.get('tls_cert'):
            # The same services over HTTPS, on a port of their own.
            import ssl
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(self.cfg['tls_cert'], self.cfg['tls_key'])
            self.tls_server = wire.http_server(self.host, 0, self.handle, date_time=self.device_now, tls=ctx)
            ready['tls_port'] = self.tls_server.server_address[1]
        return ready

    def stop(self):
        self.stop_event.set()
        if self.server:
            self.server.shutdown()
            self.server.server_close()
        for s in self.held:
            s.close()

    def command(self, msg):
        cmd = msg.get('cmd')
        with self.lock:
            if cmd == 'requests':
                return {'requests': list(self.requests)}
            if cmd == 'clear':
                self.requests.clear()
                return {'ok': True}
            if cmd == 'expire_nonces':
                # Every nonce handed out so far is past its life from now on.
                for n in self.nonces.values():
                    n['stale'] = True
                return {'ok': True, 'expired': len(self.nonces)}
            if cmd == 'set':
                for k, v in msg.get('values', {}).items():
                    self.cfg[k] = v
                for key in ('gate', 'trickle'):
                    for name in msg.get('values', {}).get(key, {}).values():
                        self.gates.close(name)
                return {'ok': True}
            if cmd == 'open_gate':
                self.gates.open(msg['gate'])
                return {'ok': True}
            if cmd == 'uploads':
                return {'uploads': list(self.uploads)}
            if cmd == 'gets':
                return {'gets': list(self.gets)}
            if cmd == 'tours':
                return {'tours': self.cfg['tours']}
            if cmd == 'osds':
                return {'osds': self.cfg['osds']}
            if cmd == 'events':
                return {'consumer': self.consumer, 'renewals': list(self.renewals), 'pending': len(self.pending)}
        if cmd == 'notify':
            return self.notify(msg)
        if cmd == 'hold_connects':
            return self.hold_connects()
        if cmd == 'refuse_connects':
            return self.refuse_connects()
        return {'error': 'unknown command'}

    def hold_connects(self):
        # The accept loop ends, the socket still listens: the kernel queues
        # connections until its queue is full, then drops every new opening.
        self.server.shutdown()
        # The kernel queues one past the backlog the port listens with: those
        # openings are waited for whatever the load (a loaded machine answers
        # a loopback opening late, and a queue left short takes the caller's
        # opening in, which then waits for an answer instead).
        try:
            with open('/proc/sys/net/core/somaxconn') as f:
                cap = int(f.read())
        except (OSError, ValueError):
            cap = self.server.request_queue_size
        for _ in range(min(self.server.request_queue_size, cap) + 1):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.settimeout(10)
            try:
                s.connect((self.host, self.port))
            except OSError:
                s.close()
                return {'ok': True, 'held': len(self.held)}
            self.held.append(s)
        # A longer queue than that is filled too.
        while True:
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.settimeout(0.3)
            try:
                s.connect((self.host, self.port))
            except OSError:
                s.close()
                break
            self.held.append(s)
        return {'ok': True, 'held': len(self.held)}

    def refuse_connects(self):
        # Nothing listens on the port any more: the kernel answers the next
        # opening with a reset.
        self.server.shutdown()
        self.server.server_close()
        for s in self.held:
            s.close()
        self.held = []
        return {'ok': True}

    # ------------------------------------------------------------- helpers
    def device_now(self):
        if self.cfg.get('fixed_time'):
            return float(self.cfg['fixed_time'])
        return time.time() + float(self.cfg['clock_offset'])

    def base(self):
        return 'http://%s:%d' % (self.host, self.port)

    def xaddr(self, service, own):
        """The XAddr reported for `service`: the configured one, else `own`."""
        given = (self.cfg.get('xaddrs') or {}).get(service)
        return esc(given) if given is not None else own

    def profiles(self):
        p = self.cfg['profiles']
        if p is None:
            p = [{'token': 'Profile_%d' % (i + 1), 'source': 'VideoSource_%d' % (i + 1)}
                 for i in range(max(1, int(self.cfg['video_sources'])))]
        return p

    # ------------------------------------------------------- authentication
    def digest_check(self, handler, method):
        """'ok' for a valid digest on a live nonce, 'stale' for a valid one on
        a nonce past its life, None otherwise (also for a nonce count that
        this nonce saw before: a replay)."""
        hdr = handler.headers.get('Authorization', '')
        if not hdr.lower().startswith('digest '):
            return None
        fields = {k: a or b for k, a, b in re.findall(r'(\w+)=(?:"([^"]*)"|([^,\s]*))', hdr[7:])}
        ha1 = md5('%s:%s:%s' % (self.cfg['user'], 'onvif-sim', self.cfg['password']))
        ha2 = md5('%s:%s' % (method, fields.get('uri', '')))
        # The challenge offers qop=auth: an answer without it (the older
        # form, without a nonce count) is refused, as it could be replayed.
        if fields.get('qop') != 'auth':
            return None
        expect = md5('%s:%s:%s:%s:%s:%s' % (ha1, fields.get('nonce', ''), fields.get('nc', ''),
                                            fields.get('cnonce', ''), fields['qop'], ha2))
        if fields.get('username') != self.cfg['user'] or expect != fields.get('response'):
            return None
        with self.lock:
            entry = self.nonces.get(fields.get('nonce'))
            if entry is None:
                return None
            nc = fields.get('nc', '')
            if not re.fullmatch(r'[0-9a-fA-F]{8}', nc) or int(nc, 16) in entry['counts']:
                return None
            entry['counts'].add(int(nc, 16))
            entry['uses'] += 1
            uses, life = int(self.cfg['nonce_uses']), float(self.cfg['nonce_life'])
            if (entry['stale'] or (uses and entry['uses'] > uses) or
                    (life and time.monotonic() - entry['issued'] > life)):
                return 'stale'
        return 'ok'

    def challenge(self, stale=False):
        if self.cfg['challenge'] == 'basic':
            return 'Basic realm="onvif-sim"'
        import uuid
        nonce = uuid.uuid4().hex
        with self.lock:
            self.nonces[nonce] = {'issued': time.monotonic(), 'uses': 0, 'counts': set(), 'stale': False}
        return 'Digest realm="onvif-sim", qop="auth", nonce="%s", algorithm=MD5%s' % (
            nonce, ', stale=true' if stale else '')

    def wsse_ok(self, root):
        tok = root.find('s:Header/wsse:Security/wsse:UsernameToken', NS)
        if tok is None:
            return False
        user = tok.findtext('wsse:Username', default='', namespaces=NS)
        pw = tok.findtext('wsse:Password', default='', namespaces=NS)
        nonce = tok.findtext('wsse:Nonce', default='', namespaces=NS)
        created = tok.findtext('wsu:Created', default='', namespaces=NS)
        if user != self.cfg['user']:
            return False
        import calendar
        try:
            raw = base64.b64decode(nonce)
            # Created is UTC: read without the host's zone (mktime would apply
            # its summer time on the token's date).
            t = calendar.timegm(time.strptime(created, '%Y-%m-%dT%H:%M:%SZ'))
        except Exception:
            return False
        import hashlib
        digest = base64.b64encode(hashlib.sha1(raw + created.encode() + self.cfg['password'].encode()).digest()).decode()
        if digest != pw:
            return False
        return abs(t - self.device_now()) <= float(self.cfg['wsse_window'])

    # ------------------------------------------------------------- serving
    def send(self, handler, status, body, ctype='application/soap+xml; charset=utf-8', extra=None):
        data = body.encode() if isinstance(body, str) else body
        # Many embedded SOAP servers write no Date header.
        wire.reply(handler, status, data, ctype, extra, date=bool(self.cfg.get('date_header', True)))

    def trickle(self, handler, gate):
        """An answer that keeps coming, a byte at a time, until the gate opens;
        then the link closes with the answer never whole."""
        try:
            handler.wfile.write(b'HTTP/1.1 200 OK\r\nX-Hold: ')
            handler.wfile.flush()
            while not self.gates.wait_for(gate, 0.5) and not self.stop_event.is_set():
                handler.wfile.write(b'.')
                handler.wfile.flush()
            handler.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        handler.close_connection = True

    def fault(self, handler, status, subcode, reason, extra=None):
        body = ('<s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>%s</s:Value>'
                '</s:Subcode></s:Code><s:Reason><s:Text xml:lang="en">%s</s:Text></s:Reason></s:Fault>'
                % (subcode, esc(reason)))
        self.send(handler, status, ENVELOPE % body, extra=extra)

    def authorised(self, handler, method, root):
        """True, or the refusal's kind: 'stale' or None."""
        auth = self.cfg['auth']
        if 'none' in auth:
            return True
        digest = self.digest_check(handler, method) if 'digest' in auth else None
        if digest == 'ok':
            return True
        if 'wsse' in auth and root is not None and self.wsse_ok(root):
            return True
        return digest

    def refuse(self, handler, stale=False):
        auth = self.cfg['auth']
        if 'digest' in auth or int(self.cfg['unauth_status']) == 401:
            self.fault(handler, 401, 'ter:NotAuthorized', 'Sender not Authorized',
                       extra={'WWW-Authenticate': self.challenge(stale)})
        else:
            self.fault(handler, int(self.cfg['unauth_status']), 'ter:NotAuthorized', 'Sender not Authorized')

    def handle(self, handler, method):
        length = int(handler.headers.get('Content-Length', '0') or 0)
        body = handler.rfile.read(length) if length else b''
        path = handler.path
        if method == 'GET':
            if path.startswith('/snapshot'):
                with self.lock:
                    self.gets.append({'path': path, 'authorization': handler.headers.get('Authorization', '')})
                verdict = self.authorised(handler, 'GET', None)
                if verdict is not True:
                    scheme = self.cfg.get('snapshot_challenge') or self.cfg['challenge']
                    challenge = 'Basic realm="onvif-sim"' if scheme == 'basic' else self.challenge(verdict == 'stale')
                    self.send(handler, 401, 'denied', 'text/plain', {'WWW-Authenticate': challenge})
                    return
                picture = (self.cfg.get('snapshots') or {}).get(path[len('/snapshot/'):].split('.')[0],
                                                                  self.cfg['snapshot']).encode()
                status = int(self.cfg.get('snapshot_status') or 200)
                if status != 200:
                    self.send(handler, status, '<html>error page</html>', 'text/html')
                elif self.cfg.get('snapshot_cut'):
                    # The connection drops after half the picture.
                    handler.send_response(200)
                    handler.send_header('Content-Type', 'image/jpeg')
                    handler.send_header('Content-Length', str(len(picture)))
                    handler.end_headers()
                    handler.wfile.write(picture[:len(picture) // 2])
                    handler.wfile.flush()
                    handler.close_connection = True
                else:
                    self.send(handler, 200, picture, 'image/jpeg')
                return
            self.send(handler, 404, 'not found', 'text/plain')
            return
        if path.startswith('/upload'):
            if self.cfg.get('upload_auth'):
                verdict = self.authorised(handler, 'POST', None)
                if verdict is not True:
                    self.send(handler, 401, 'denied', 'text/plain',
                              {'WWW-Authenticate': self.challenge(verdict == 'stale')})
                    return
            with self.lock:
                self.uploads.append({'size': len(body), 'type': handler.headers.get('Content-Type', '')})
            self.send(handler, int(self.cfg.get('upload_status', 200)), 'upload done', 'text/plain')
            return
        try:
            root = ET.fromstring(body)
            op_el = list(root.find('s:Body', NS))[0]
            ns, op = op_el.tag[1:].split('}')
        except Exception:
            self.fault(handler, 400, 'ter:InvalidArgVal', 'bad request')
            return
        service = SERVICE_NS.get(ns, 'unknown')
        with self.lock:
            self.requests.append({'service': service, 'op': op, 'path': path,
                                  'body': body.decode('utf-8', 'replace'),
                                  'authorization': handler.headers.get('Authorization', ''),
                                  'auth': 'digest' if handler.headers.get('Authorization') else
                                          ('wsse' if root.find('s:Header/wsse:Security', NS) is not None else 'none')})
            fails = self.cfg['fail'].get(op)
            status = fails.pop(0) if fails else None
        delay = self.cfg.get('delay', {}).get(op)
        if delay:
            time.sleep(float(delay))
        gate = self.cfg.get('gate', {}).get(op)
        if gate:
            self.gates.wait(gate)
        trickle = self.cfg.get('trickle', {}).get(op)
        if trickle:
            self.trickle(handler, trickle)
            return
        # The clock query is open to everyone, as the standard allows, unless
        # the device guards it like every other call (clock_auth).
        open_clock = op == 'GetSystemDateAndTime' and not self.cfg.get('clock_auth')
        open_op = open_clock or op in (self.cfg.get('open_ops') or [])
        verdict = True if open_op else self.authorised(handler, method, root)
        if verdict is not True:
            self.refuse(handler, verdict == 'stale')
            return
        if status:
            # A broken server rather than a SOAP fault: the status is all there is.
            self.send(handler, int(status), '<html>failure</html>', 'text/html')
            return
        fn = getattr(self, 'op_%s_%s' % (service, op), None)
        if fn is None:
            self.fault(handler, 400, 'ter:ActionNotSupported', 'not supported: %s' % op)
            return
        try:
            answer = fn(op_el)
        except SubscriptionGone:
            self.fault(handler, 400, 'wsrf-rw:ResourceUnknownFault', 'no such subscription')
            return
        except KeyError as e:
            # A token the device does not know (on that profile).
            self.fault(handler, 400, 'ter:InvalidArgVal', 'no such token: %s' % e)
            return
        except Refused as e:
            self.fault(handler, 400, e.subcode, e.reason)
            return
        self.send(handler, 200, ENVELOPE % answer)

    # ------------------------------------------------------- device service
    def op_device_GetCapabilities(self, req):
        c = self.cfg
        b = self.base()
        io = ''
        ext = ''
        if c['io_only']:
            io = '<tt:IO><tt:InputConnectors>%d</tt:InputConnectors><tt:RelayOutputs>%d</tt:RelayOutputs></tt:IO>' % (
                c['video_sources'], c['relay_outputs'])
        else:
            ext = ('<tt:Extension><tt:DeviceIO><tt:XAddr>%s</tt:XAddr>'
                   '<tt:VideoSources>%d</tt:VideoSources><tt:VideoOutputs>0</tt:VideoOutputs>'
                   '<tt:AudioSources>1</tt:AudioSources><tt:AudioOutputs>1</tt:AudioOutputs>'
                   '<tt:RelayOutputs>%d</tt:RelayOutputs></tt:DeviceIO>'
                   '<tt:Search><tt:XAddr>%s</tt:XAddr><tt:MetadataSearch>false</tt:MetadataSearch></tt:Search>'
                   '</tt:Extension>' % (self.xaddr('deviceio', b + '/onvif/deviceio_service'), c['video_sources'],
                                         c['relay_outputs'], self.xaddr('search', b + '/onvif/search_service')))
        return ('<tds:GetCapabilitiesResponse><tds:Capabilities>'
                '<tt:Analytics><tt:XAddr>%(analytics)s</tt:XAddr><tt:RuleSupport>true</tt:RuleSupport>'
                '<tt:AnalyticsModuleSupport>true</tt:AnalyticsModuleSupport></tt:Analytics>'
                '<tt:Device><tt:XAddr>%(device)s</tt:XAddr>'
                '<tt:Network><tt:IPFilter>false</tt:IPFilter><tt:ZeroConfiguration>true</tt:ZeroConfiguration>'
                '<tt:IPVersion6>false</tt:IPVersion6><tt:DynDNS>true</tt:DynDNS></tt:Network>'
                '<tt:System><tt:DiscoveryResolve>false</tt:DiscoveryResolve><tt:DiscoveryBye>true</tt:DiscoveryBye>'
                '<tt:RemoteDiscovery>false</tt:RemoteDiscovery><tt:SystemBackup>false</tt:SystemBackup>'
                '<tt:SystemLogging>true</tt:SystemLogging><tt:FirmwareUpgrade>true</tt:FirmwareUpgrade>'
                '<tt:SupportedVersions><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tt:SupportedVersions>'
                '<tt:Extension><tt:HttpFirmwareUpgrade>false</tt:HttpFirmwareUpgrade></tt:Extension></tt:System>'
                '%(io)s'
                '<tt:Security><tt:TLS1.1>false</tt:TLS1.1><tt:TLS1.2>true</tt:TLS1.2>'
                '<tt:OnboardKeyGeneration>false</tt:OnboardKeyGeneration><tt:AccessPolicyConfig>false</tt:AccessPolicyConfig>'
                '<tt:X.509Token>false</tt:X.509Token><tt:SAMLToken>false</tt:SAMLToken><tt:KerberosToken>false</tt:KerberosToken>'
                '<tt:RELToken>false</tt:RELToken></tt:Security></tt:Device>'
                '<tt:Events><tt:XAddr>%(events)s</tt:XAddr><tt:WSSubscriptionPolicySupport>true</tt:WSSubscriptionPolicySupport>'
                '<tt:WSPullPointSupport>%(pull)s</tt:WSPullPointSupport>'
                '<tt:WSPausableSubscriptionManagerInterfaceSupport>false</tt:WSPausableSubscriptionManagerInterfaceSupport></tt:Events>'
                '<tt:Imaging><tt:XAddr>%(imaging)s</tt:XAddr></tt:Imaging>'
                '<tt:Media><tt:XAddr>%(media)s</tt:XAddr><tt:StreamingCapabilities>'
                '<tt:RTPMulticast>false</tt:RTPMulticast><tt:RTP_TCP>true</tt:RTP_TCP><tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP>'
                '</tt:StreamingCapabilities></tt:Media>'
                '<tt:PTZ><tt:XAddr>%(ptz)s</tt:XAddr></tt:PTZ>'
                '%(ext)s</tds:Capabilities></tds:GetCapabilitiesResponse>') % {
                    'io': io, 'ext': ext, 'pull': 'true' if c['pull_point'] else 'false',
                    'analytics': self.xaddr('analytics', b + '/onvif/analytics_service'),
                    'device': self.xaddr('device', b + '/onvif/device_service'),
                    'events': self.xaddr('events', b + '/onvif/event_service'),
                    'imaging': self.xaddr('imaging', b + '/onvif/imaging_service'),
                    # A media address on a host of its own: only its path may count.
                    'media': self.xaddr('media', 'http://10.99.99.99:8999/onvif/media_service'),
                    'ptz': self.xaddr('ptz', b + '/onvif/ptz_service')}

    def op_device_GetServices(self, req):
        b = self.base()
        items = [('http://www.onvif.org/ver10/device/wsdl', self.xaddr('device', b + '/onvif/device_service'),
                  '<tds:Capabilities><tds:Network/><tds:Security/><tds:System HttpFirmwareUpgrade="true"/></tds:Capabilities>'),
                 ('http://www.onvif.org/ver10/media/wsdl', self.xaddr('media', b + '/onvif/media_service'), '')]
        if self.cfg['media2']:
            items.append(('http://www.onvif.org/ver20/media/wsdl', self.xaddr('media2', b + '/onvif/media2_service'), ''))
        for i in range(int(self.cfg['services_extra'])):
            items.append(('http://example.com/filler/%d' % i, b + '/onvif/filler', ''))
        out = ''.join('<tds:Service><tds:Namespace>%s</tds:Namespace><tds:XAddr>%s</tds:XAddr>%s'
                      '<tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>'
                      % (ns, x, cap) for ns, x, cap in items)
        return '<tds:GetServicesResponse>%s</tds:GetServicesResponse>' % out

    def op_device_GetServiceCapabilities(self, req):
        return ('<tds:GetServiceCapabilitiesResponse><tds:Capabilities><tds:Network/><tds:Security/>'
                '<tds:System/></tds:Capabilities></tds:GetServiceCapabilitiesResponse>')

    def op_device_GetSystemDateAndTime(self, req):
        t = time.gmtime(self.device_now())
        marker = '<!-- standard-dorvan -->' if self.cfg['date_marker'] else ''
        return ('<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>%s'
                '<tt:DateTimeType>NTP</tt:DateTimeType><tt:DaylightSavings>true</tt:DaylightSavings>'
                '<tt:TimeZone><tt:TZ>%s</tt:TZ></tt:TimeZone>'
                '<tt:UTCDateTime><tt:Time><tt:Hour>%d</tt:Hour><tt:Minute>%d</tt:Minute><tt:Second>%d</tt:Second></tt:Time>'
                '<tt:Date><tt:Year>%d</tt:Year><tt:Month>%d</tt:Month><tt:Day>%d</tt:Day></tt:Date></tt:UTCDateTime>'
                '</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>'
                % (marker, esc(self.cfg['tz']), t.tm_hour, t.tm_min, t.tm_sec, t.tm_year, t.tm_mon, t.tm_mday))

    def op_device_GetDeviceInformation(self, req):
        c = self.cfg
        return ('<tds:GetDeviceInformationResponse><tds:Manufacturer>%s</tds:Manufacturer><tds:Model>%s</tds:Model>'
                '<tds:FirmwareVersion>%s</tds:FirmwareVersion><tds:SerialNumber>%s</tds:SerialNumber>'
                '<tds:HardwareId>%s</tds:HardwareId></tds:GetDeviceInformationResponse>'
                % tuple(esc(c[k]) for k in ('manufacturer', 'model', 'firmware', 'serial', 'hardware')))

    def op_device_GetNetworkProtocols(self, req):
        protos = list(self.cfg['protocols'])
        if self.cfg['https_port']:
            protos.insert(1, ['HTTPS', True, [int(self.cfg['https_port'])]])
        out = ''.join('<tds:NetworkProtocols><tt:Name>%s</tt:Name><tt:Enabled>%s</tt:Enabled>%s</tds:NetworkProtocols>'
                      % (n, 'true' if e else 'false', ''.join('<tt:Port>%d</tt:Port>' % p for p in ports))
                      for n, e, ports in protos)
        return '<tds:GetNetworkProtocolsResponse>%s</tds:GetNetworkProtocolsResponse>' % out

    def op_device_SetNetworkProtocols(self, req):
        return '<tds:SetNetworkProtocolsResponse/>'

    def op_device_GetNetworkInterfaces(self, req):
        v4 = self.cfg['ipv4']
        manual = '' if v4['dhcp'] else ('<tt:Manual><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:Manual>'
                                        % (v4['address'], v4['prefix']))
        dhcp = ('<tt:FromDHCP><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:FromDHCP>'
                % (v4['address'], v4['prefix'])) if v4['dhcp'] else ''
        return ('<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token="eth0"><tt:Enabled>%s</tt:Enabled>'
                '<tt:Info><tt:Name>eth0</tt:Name><tt:HwAddress>%s</tt:HwAddress><tt:MTU>1500</tt:MTU></tt:Info>'
                '<tt:Link><tt:AdminSettings><tt:AutoNegotiation>true</tt:AutoNegotiation><tt:Speed>100</tt:Speed>'
                '<tt:Duplex>Full</tt:Duplex></tt:AdminSettings><tt:OperSettings><tt:AutoNegotiation>true</tt:AutoNegotiation>'
                '<tt:Speed>100</tt:Speed><tt:Duplex>Full</tt:Duplex></tt:OperSettings><tt:InterfaceType>6</tt:InterfaceType></tt:Link>'
                '<tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config>%s%s<tt:DHCP>%s</tt:DHCP></tt:Config></tt:IPv4>'
                '</tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>'
                % ('true' if v4['enabled'] else 'false', esc(self.cfg['mac']), manual, dhcp,
                   'true' if v4['dhcp'] else 'false'))

    def op_device_SetNetworkInterfaces(self, req):
        return '<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>true</tds:RebootNeeded></tds:SetNetworkInterfacesResponse>'

    def op_device_GetDNS(self, req):
        d = self.cfg['dns']
        addr = lambda tag, a: '<tds:%s><tt:Type>IPv4</tt:Type><tt:IPv4Address>%s</tt:IPv4Address></tds:%s>' % (tag, a, tag)
        body = '<tt:FromDHCP>%s</tt:FromDHCP>' % ('true' if d['from_dhcp'] else 'false')
        body += ''.join('<tt:SearchDomain>%s</tt:SearchDomain>' % s for s in d['search'])
        body += ''.join(addr('DNSFromDHCP', a).replace('tds:', 'tt:') for a in d['dhcp'])
        body += ''.join(addr('DNSManual', a).replace('tds:', 'tt:') for a in d['manual'])
        return '<tds:GetDNSResponse><tds:DNSInformation>%s</tds:DNSInformation></tds:GetDNSResponse>' % body

    def op_device_GetHostname(self, req):
        return ('<tds:GetHostnameResponse><tds:HostnameInformation><tt:FromDHCP>false</tt:FromDHCP>'
                '<tt:Name>%s</tt:Name></tds:HostnameInformation></tds:GetHostnameResponse>' % esc(self.cfg['hostname']))

    def op_device_GetNetworkDefaultGateway(self, req):
        return ('<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway><tt:IPv4Address>%s</tt:IPv4Address>'
                '</tds:NetworkGateway></tds:GetNetworkDefaultGatewayResponse>' % esc(self.cfg['gateway']))

    def op_device_SetNetworkDefaultGateway(self, req):
        return '<tds:SetNetworkDefaultGatewayResponse/>'

    def op_device_SystemReboot(self, req):
        return '<tds:SystemRebootResponse><tds:Message>Rebooting</tds:Message></tds:SystemRebootResponse>'

    def op_device_SetSystemFactoryDefault(self, req):
        return '<tds:SetSystemFactoryDefaultResponse/>'

    def op_device_StartFirmwareUpgrade(self, req):
        return ('<tds:StartFirmwareUpgradeResponse><tds:UploadUri>%s/upload/firmware</tds:UploadUri>'
                '<tds:UploadDelay>PT5S</tds:UploadDelay><tds:ExpectedDownTime>PT2M</tds:ExpectedDownTime>'
                '</tds:StartFirmwareUpgradeResponse>' % self.base())

    # -------------------------------------------------------- media service
    def op_media_GetServiceCapabilities(self, req):
        return ('<trt:GetServiceCapabilitiesResponse><trt:Capabilities SnapshotUri="true" OSD="%s">'
                '<trt:ProfileCapabilities MaximumNumberOfProfiles="10"/>'
                '<trt:StreamingCapabilities RTP_TCP="true" RTP_RTSP_TCP="true"/></trt:Capabilities>'
                '</trt:GetServiceCapabilitiesResponse>' % ('true' if self.cfg['osd'] else 'false'))

    def profile_xml(self, p, media2):
        vsc = ''
        if p.get('source'):
            vsc = ('<tt:%s token="VSC_%s"><tt:Name>vsc</tt:Name><tt:UseCount>1</tt:UseCount>'
                   '<tt:SourceToken>%s</tt:SourceToken><tt:Bounds x="0" y="0" width="1920" height="1080"/></tt:%s>'
                   % ('VideoSource' if media2 else 'VideoSourceConfiguration', p['source'], p['source'],
                      'VideoSource' if media2 else 'VideoSourceConfiguration'))
            if media2:
                vsc = vsc.replace('tt:VideoSource ', 'tr2:VideoSource ').replace('</tt:VideoSource>', '</tr2:VideoSource>')
        ptz = ''
        if p.get('ptz'):
            tag = 'tr2:PTZ' if media2 else 'tt:PTZConfiguration'
            ptz = ('<%s token="PTZC_%s"><tt:Name>ptz</tt:Name><tt:UseCount>1</tt:UseCount><tt:NodeToken>%s</tt:NodeToken></%s>'
                   % (tag, p['token'], p['ptz'], tag))
        if media2:
            return ('<tr2:Profiles token="%s" fixed="true"><tr2:Name>%s</tr2:Name><tr2:Configurations>%s%s'
                    '</tr2:Configurations></tr2:Profiles>' % (p['token'], p['token'], vsc, ptz))
        return ('<trt:Profiles token="%s" fixed="true"><tt:Name>%s</tt:Name>%s%s</trt:Profiles>'
                % (p['token'], p['token'], vsc, ptz))

    def op_media_GetProfiles(self, req):
        return '<trt:GetProfilesResponse>%s</trt:GetProfilesResponse>' % ''.join(
            self.profile_xml(p, False) for p in self.profiles())

    def stream_uri(self, token):
        uris = self.cfg.get('stream_uris') or {}
        return uris.get(token) or 'rtsp://%s:554/stream/%s' % (self.host, token)

    def op_media_GetStreamUri(self, req):
        token = req.findtext('{http://www.onvif.org/ver10/media/wsdl}ProfileToken')
        return ('<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>%s</tt:Uri><tt:InvalidAfterConnect>false</tt:InvalidAfterConnect>'
                '<tt:InvalidAfterReboot>false</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri>'
                '</trt:GetStreamUriResponse>' % esc(self.stream_uri(token)))

    def snapshot_uri(self, token):
        return self.cfg.get('snapshot_uri') or '%s/snapshot/%s.jpg' % (self.base(), token)

    def op_media_GetSnapshotUri(self, req):
        token = req.findtext('{http://www.onvif.org/ver10/media/wsdl}ProfileToken')
        return ('<trt:GetSnapshotUriResponse><trt:MediaUri><tt:Uri>%s</tt:Uri><tt:InvalidAfterConnect>false</tt:InvalidAfterConnect>'
                '<tt:InvalidAfterReboot>false</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri>'
                '</trt:GetSnapshotUriResponse>' % esc(self.snapshot_uri(token)))

    # ------------------------------------------------------- media2 service
    def op_media2_GetServiceCapabilities(self, req):
        return ('<tr2:GetServiceCapabilitiesResponse><tr2:Capabilities OSD="%s" Mask="true">'
                '<tr2:ProfileCapabilities/><tr2:StreamingCapabilities/></tr2:Capabilities>'
                '</tr2:GetServiceCapabilitiesResponse>' % ('true' if self.cfg['osd'] else 'false'))

    def op_media2_GetProfiles(self, req):
        return '<tr2:GetProfilesResponse>%s</tr2:GetProfilesResponse>' % ''.join(
            self.profile_xml(p, True) for p in self.profiles())

    def op_media2_GetStreamUri(self, req):
        token = req.findtext('{http://www.onvif.org/ver20/media/wsdl}ProfileToken')
        return '<tr2:GetStreamUriResponse><tr2:Uri>%s</tr2:Uri></tr2:GetStreamUriResponse>' % esc(self.stream_uri(token))

    def op_media2_GetSnapshotUri(self, req):
        token = req.findtext('{http://www.onvif.org/ver20/media/wsdl}ProfileToken')
        return '<tr2:GetSnapshotUriResponse><tr2:Uri>%s</tr2:Uri></tr2:GetSnapshotUriResponse>' % esc(self.snapshot_uri(token))

    # ------------------------------------------------------- events service
    def op_events_GetServiceCapabilities(self, req):
        return ('<tev:GetServiceCapabilitiesResponse><tev:Capabilities WSSubscriptionPolicySupport="true" '
                'WSPullPointSupport="%s" WSPausableSubscriptionManagerInterfaceSupport="false"/>'
                '</tev:GetServiceCapabilitiesResponse>' % ('true' if self.cfg['pull_point'] else 'false'))

    def times(self):
        now = self.device_now()
        fmt = '%Y-%m-%dT%H:%M:%SZ'
        return time.strftime(fmt, time.gmtime(now)), time.strftime(fmt, time.gmtime(now + 60))

    def subscription_alive(self):
        """A subscription the camera dropped (cfg "subscription_gone", set by
        the "set" command) answers its pulls and renewals with a fault until
        a new one is made."""
        if self.cfg.get('subscription_gone'):
            raise SubscriptionGone()

    def op_events_CreatePullPointSubscription(self, req):
        self.cfg['subscription_gone'] = False
        cur, term = self.times()
        return ('<tev:CreatePullPointSubscriptionResponse><tev:SubscriptionReference>'
                '<wsa5:Address xmlns:wsa5="http://www.w3.org/2005/08/addressing">%s/onvif/pullpoint/1</wsa5:Address>'
                '</tev:SubscriptionReference><wsnt:CurrentTime xmlns:wsnt="http://docs.oasis-open.org/wsn/b-2">%s</wsnt:CurrentTime>'
                '<wsnt:TerminationTime xmlns:wsnt="http://docs.oasis-open.org/wsn/b-2">%s</wsnt:TerminationTime>'
                '</tev:CreatePullPointSubscriptionResponse>' % (self.base(), cur, term))

    def op_events_PullMessages(self, req):
        self.subscription_alive()
        cur, term = self.times()
        with self.lock:
            msgs, self.pending = self.pending[:5], self.pending[5:]
        return ('<tev:PullMessagesResponse xmlns:wsnt="http://docs.oasis-open.org/wsn/b-2"><tev:CurrentTime>%s</tev:CurrentTime>'
                '<tev:TerminationTime>%s</tev:TerminationTime>%s</tev:PullMessagesResponse>' % (cur, term, ''.join(msgs)))

    def op_events_SetSynchronizationPoint(self, req):
        return '<tev:SetSynchronizationPointResponse/>'

    def op_wsn_Subscribe(self, req):
        self.cfg['subscription_gone'] = False
        addr = req.find('{http://docs.oasis-open.org/wsn/b-2}ConsumerReference/{http://www.w3.org/2005/08/addressing}Address')
        with self.lock:
            self.consumer = addr.text if addr is not None else None
        cur, term = self.times()
        return ('<wsnt:SubscribeResponse xmlns:wsnt="http://docs.oasis-open.org/wsn/b-2" '
                'xmlns:wsa5="http://www.w3.org/2005/08/addressing"><wsnt:SubscriptionReference>'
                '<wsa5:Address>%s/onvif/subscription/1</wsa5:Address></wsnt:SubscriptionReference>'
                '<wsnt:CurrentTime>%s</wsnt:CurrentTime><wsnt:TerminationTime>%s</wsnt:TerminationTime>'
                '</wsnt:SubscribeResponse>' % (self.base(), cur, term))

    def op_wsn_Renew(self, req):
        self.subscription_alive()
        with self.lock:
            self.renewals.append(req.findtext('{http://docs.oasis-open.org/wsn/b-2}TerminationTime'))
        cur, term = self.times()
        return ('<wsnt:RenewResponse xmlns:wsnt="http://docs.oasis-open.org/wsn/b-2"><wsnt:TerminationTime>%s'
                '</wsnt:TerminationTime><wsnt:CurrentTime>%s</wsnt:CurrentTime></wsnt:RenewResponse>' % (term, cur))

    def op_wsn_Unsubscribe(self, req):
        with self.lock:
            self.consumer = None
        return '<wsnt:UnsubscribeResponse xmlns:wsnt="http://docs.oasis-open.org/wsn/b-2"/>'

    # ------------------------------------------------------------ notify
    @staticmethod
    def message_xml(m):
        return ('<wsnt:NotificationMessage><wsnt:Topic Dialect="http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet">'
                '%s</wsnt:Topic><wsnt:Message><tt:Message UtcTime="%s" PropertyOperation="Changed"><tt:Source>'
                '<tt:SimpleItem Name="VideoSourceToken" Value="%s"/></tt:Source><tt:Data>'
                '<tt:SimpleItem Name="State" Value="%s"/></tt:Data></tt:Message></wsnt:Message>'
                '</wsnt:NotificationMessage>' % (m.get('topic', ''), m.get('utc', ''), m.get('source', '0'),
                                                 m.get('value', 'true')))

    def notify(self, msg):
        items = msg.get('messages', [msg])
        xml = ''.join(self.message_xml(m) for m in items)
        with self.lock:
            consumer = self.consumer
            if consumer is None:
                self.pending.append(xml)
                return {'queued': len(items)}
        m = re.match(r'http://([^:/]+):(\d+)(/.*)?', consumer)
        host, port, path = m.group(1), int(m.group(2)), m.group(3) or '/'
        body = ('<?xml version="1.0" encoding="UTF-8"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" '
                'xmlns:wsnt="http://docs.oasis-open.org/wsn/b-2" xmlns:tt="http://www.onvif.org/ver10/schema" '
                'xmlns:tns1="http://www.onvif.org/ver10/topics"><s:Body><wsnt:Notify>%s</wsnt:Notify></s:Body>'
                '</s:Envelope>' % xml).encode()
        head = ('POST %s HTTP/1.1\r\nHost: %s:%d\r\nContent-Type: application/soap+xml\r\n'
                'content-length: %d\r\n\r\n' % (path, host, port, len(body))).encode()
        with socket.create_connection((host, port), timeout=5) as sock:
            if self.cfg['split_notify']:
                sock.sendall(head)
                time.sleep(0.05)
                sock.sendall(body)
            else:
                sock.sendall(head + body)
            reply = b''
            try:
                while True:
                    chunk = sock.recv(4096)
                    if not chunk:
                        break
                    reply += chunk
            except socket.timeout:
                pass
        return {'pushed': len(items), 'reply': reply.decode('latin-1').split('\r\n')[0]}

    # ---------------------------------------------------------- PTZ service
    def op_ptz_ContinuousMove(self, req):
        return '<tptz:ContinuousMoveResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"/>'

    def op_ptz_RelativeMove(self, req):
        return '<tptz:RelativeMoveResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"/>'

    def op_ptz_Stop(self, req):
        return '<tptz:StopResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"/>'

    def op_ptz_GetPresets(self, req):
        out = ''
        for token, name in self.cfg['presets']:
            out += '<tptz:Preset token="%s">%s</tptz:Preset>' % (esc(token), '<tt:Name>%s</tt:Name>' % esc(name) if name else '')
        return '<tptz:GetPresetsResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl">%s</tptz:GetPresetsResponse>' % out

    def op_ptz_SetPreset(self, req):
        ns = '{http://www.onvif.org/ver20/ptz/wsdl}'
        token = req.findtext(ns + 'PresetToken') or str(100 + len(self.cfg['presets']))
        name = req.findtext(ns + 'PresetName')
        with self.lock:
            self.cfg['presets'] = [p for p in self.cfg['presets'] if p[0] != token] + [[token, name]]
        return ('<tptz:SetPresetResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"><tptz:PresetToken>%s'
                '</tptz:PresetToken></tptz:SetPresetResponse>' % esc(token))

    def op_ptz_RemovePreset(self, req):
        token = req.findtext('{http://www.onvif.org/ver20/ptz/wsdl}PresetToken')
        with self.lock:
            self.cfg['presets'] = [p for p in self.cfg['presets'] if p[0] != token]
        return '<tptz:RemovePresetResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"/>'

    def ptz_profile(self, req):
        """The profile a go-to names: it must be one with a PTZ configuration,
        and a Speed it gives must be in a space the node lists."""
        token = req.findtext(self.PTZ_NS + 'ProfileToken')
        if not any(p['token'] == token and p.get('ptz') for p in self.profiles()):
            raise KeyError(token)
        t = '{http://www.onvif.org/ver10/schema}'
        speed = req.find(self.PTZ_NS + 'Speed')
        if speed is not None:
            for part in (speed.find(t + 'PanTilt'), speed.find(t + 'Zoom')):
                if part is not None and part.get('space') and part.get('space') not in self.cfg['speed_spaces']:
                    raise Refused('ter:InvalidArgVal/ter:SpaceNotSupported', 'speed space not supported')

    def op_ptz_GotoPreset(self, req):
        self.ptz_profile(req)
        return '<tptz:GotoPresetResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"/>'

    def op_ptz_GotoHomePosition(self, req):
        self.ptz_profile(req)
        return '<tptz:GotoHomePositionResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"/>'

    def op_ptz_GetConfiguration(self, req):
        token = req.findtext('{http://www.onvif.org/ver20/ptz/wsdl}PTZConfigurationToken')
        if not any(p.get('ptz') and 'PTZC_%s' % p['token'] == token for p in self.profiles()):
            raise KeyError(token)
        speed = ''
        if self.cfg['ptz_default_speed']:
            p, t, z = self.cfg['ptz_default_speed']
            speed = ('<tt:DefaultPTZSpeed><tt:PanTilt x="%s" y="%s"/><tt:Zoom x="%s"/></tt:DefaultPTZSpeed>' % (p, t, z))
        return ('<tptz:GetConfigurationResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl">'
                '<tptz:PTZConfiguration token="%s"><tt:Name>ptz</tt:Name><tt:UseCount>1</tt:UseCount>'
                '<tt:NodeToken>Node1</tt:NodeToken>%s</tptz:PTZConfiguration></tptz:GetConfigurationResponse>'
                % (esc(token), speed))

    def op_ptz_GetNodes(self, req):
        return ('<tptz:GetNodesResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"><tptz:PTZNode token="Node1">'
                '<tt:Name>node</tt:Name><tt:SupportedPTZSpaces>%s</tt:SupportedPTZSpaces>'
                '<tt:MaximumNumberOfPresets>%d</tt:MaximumNumberOfPresets>'
                '<tt:HomeSupported>true</tt:HomeSupported></tptz:PTZNode></tptz:GetNodesResponse>'
                % (''.join('<tt:%s><tt:URI>%s</tt:URI><tt:XRange><tt:Min>0</tt:Min><tt:Max>1</tt:Max></tt:XRange></tt:%s>'
                           % (('ZoomSpeedSpace' if 'ZoomSpaces' in u else 'PanTiltSpeedSpace'), esc(u),
                              ('ZoomSpeedSpace' if 'ZoomSpaces' in u else 'PanTiltSpeedSpace'))
                           for u in self.cfg['speed_spaces']), int(self.cfg['max_presets'])))

    # ------------------------------------------- imaging, search and replay
    def op_imaging_Move(self, req):
        return '<timg:MoveResponse xmlns:timg="http://www.onvif.org/ver20/imaging/wsdl"/>'

    def op_imaging_Stop(self, req):
        return '<timg:StopResponse xmlns:timg="http://www.onvif.org/ver20/imaging/wsdl"/>'

    SEARCH_NS = '{http://www.onvif.org/ver10/search/wsdl}'

    @staticmethod
    def seconds(duration, default):
        m = re.match(r'PT(?:(\d+)M)?(?:(\d+(?:\.\d+)?)S)?$', duration or '')
        if not m or not (m.group(1) or m.group(2)):
            return default
        return int(m.group(1) or 0) * 60 + float(m.group(2) or 0)

    def open_search(self, token):
        """The search session of `token`; a token ended or never given is refused."""
        search = self.searches.get(token)
        if search is None or search['expires'] < time.time():
            self.searches.pop(token, None)
            raise KeyError(token)
        return search

    def op_search_FindRecordings(self, req):
        limit = req.findtext(self.SEARCH_NS + 'MaxMatches')
        keep_alive = self.seconds(req.findtext(self.SEARCH_NS + 'KeepAliveTime'), 60)
        with self.lock:
            now = time.time()
            self.searches = {t: v for t, v in self.searches.items() if v['expires'] >= now}
            most = int(self.cfg.get('search_sessions') or 0)
            if most and len(self.searches) >= most:
                raise Refused('ter:Receiver/ter:Action/ter:ResourceProblem', 'too many searches')
            found = list(self.cfg['recordings'])
            if limit is not None:
                found = found[:int(limit)]
            self.search_count += 1
            token = 'search-%d' % self.search_count
            self.searches[token] = {'pending': found, 'expires': now + keep_alive, 'keep_alive': keep_alive}
        return ('<tse:FindRecordingsResponse xmlns:tse="http://www.onvif.org/ver10/search/wsdl">'
                '<tse:SearchToken>%s</tse:SearchToken></tse:FindRecordingsResponse>' % token)

    def op_search_EndSearch(self, req):
        token = req.findtext(self.SEARCH_NS + 'SearchToken')
        with self.lock:
            self.open_search(token)
            del self.searches[token]
        return ('<tse:EndSearchResponse xmlns:tse="http://www.onvif.org/ver10/search/wsdl">'
                '<tse:Endpoint>1970-01-01T00:00:00Z</tse:Endpoint></tse:EndSearchResponse>')

    def recording(self, token):
        for r in self.cfg['recordings']:
            if (r.get('token') if isinstance(r, dict) else r) == token:
                return r if isinstance(r, dict) else {'token': r}
        return None

    def op_search_GetRecordingSearchResults(self, req):
        def info(r):
            r = r if isinstance(r, dict) else {'token': r}
            source = ''
            if r.get('source'):
                source = ('<tt:Source><tt:SourceId>%s</tt:SourceId><tt:Name>%s</tt:Name><tt:Location/>'
                          '<tt:Description/><tt:Address>%s</tt:Address></tt:Source>'
                          % (esc(r['source']), esc(r['source']), esc(self.base())))
            offset = int(r.get('time_offset', 0))
            span = ''.join('<tt:%s>%s</tt:%s>' % (tag, wire_time(r[key], offset), tag)
                           for key, tag in (('earliest', 'EarliestRecording'), ('latest', 'LatestRecording'))
                           if r.get(key) is not None)
            return ('<tt:RecordingInformation><tt:RecordingToken>%s</tt:RecordingToken>%s%s'
                    '</tt:RecordingInformation>' % (esc(r['token']), source, span))
        token = req.findtext(self.SEARCH_NS + 'SearchToken')
        most = req.findtext(self.SEARCH_NS + 'MaxResults')
        with self.lock:
            search = self.open_search(token)
            search['expires'] = time.time() + search['keep_alive']
            take = len(search['pending'])
            if most is not None:
                take = min(take, int(most))
            if self.cfg.get('search_batch'):
                take = min(take, int(self.cfg['search_batch']))
            handed, search['pending'] = search['pending'][:take], search['pending'][take:]
            state = 'Searching' if search['pending'] else self.cfg['search_state']
        infos = ''.join(info(r) for r in handed)
        return ('<tse:GetRecordingSearchResultsResponse xmlns:tse="http://www.onvif.org/ver10/search/wsdl"><tse:ResultList>'
                '<tt:SearchState>%s</tt:SearchState>%s</tse:ResultList></tse:GetRecordingSearchResultsResponse>'
                % (state, infos))

    def op_replay_GetReplayUri(self, req):
        token = req.findtext('{http://www.onvif.org/ver10/replay/wsdl}RecordingToken')
        own = (self.recording(token) or {}).get('replay_uri')
        uri = own or self.cfg.get('replay_uri') or (
            'rtsp://%s:554/replay/%s?a=1&starttime=2024-01-01T00:00:00Z&endtime=2024-01-01T23:59:59Z'
            % (self.host, token))
        return ('<trp:GetReplayUriResponse xmlns:trp="http://www.onvif.org/ver10/replay/wsdl"><trp:Uri>%s</trp:Uri>'
                '</trp:GetReplayUriResponse>' % esc(uri))

    # ----------------------------------------------------------------- OSD
    def osd_xml(self, o, tag):
        text = '<tt:Type>%s</tt:Type>' % esc(o.get('text_type', 'Plain'))
        if o.get('date_format'):
            text += '<tt:DateFormat>%s</tt:DateFormat>' % esc(o['date_format'])
        if o.get('time_format'):
            text += '<tt:TimeFormat>%s</tt:TimeFormat>' % esc(o['time_format'])
        for part, tag_name in (('font', 'FontColor'), ('background', 'BackgroundColor')):
            color = o.get(part + '_color')
            if color:
                space = o.get(part + '_space')
                transparent = o.get(part + '_transparent')
                text += ('<tt:%s%s><tt:Color X="%s" Y="%s" Z="%s"%s/></tt:%s>'
                         % (tag_name, ' Transparent="%d"' % int(transparent) if transparent is not None else '',
                            color[0], color[1], color[2], ' Colorspace="%s"' % esc(space) if space else '', tag_name))
        if o.get('plain'):
            text += '<tt:PlainText>%s</tt:PlainText>' % esc(o['plain'])
        return ('<%s token="%s"><tt:VideoSourceConfigurationToken>VSC_VideoSource_1</tt:VideoSourceConfigurationToken>'
                '<tt:Type>Text</tt:Type><tt:Position><tt:Type>%s</tt:Type><tt:Pos x="%s" y="%s"/></tt:Position>'
                '<tt:TextString>%s</tt:TextString></%s>' % (tag, esc(o['token']), esc(o.get('position', 'Custom')),
                                                            o.get('x', 0), o.get('y', 0), text, tag))

    def op_media_GetOSDs(self, req):
        return '<trt:GetOSDsResponse>%s</trt:GetOSDsResponse>' % ''.join(self.osd_xml(o, 'trt:OSDs') for o in self.cfg['osds'])

    def op_media_GetOSD(self, req):
        token = req.findtext('{http://www.onvif.org/ver10/media/wsdl}OSDToken')
        for o in self.cfg['osds']:
            if o['token'] == token:
                return '<trt:GetOSDResponse>%s</trt:GetOSDResponse>' % self.osd_xml(o, 'trt:OSD')
        raise KeyError(token)

    @staticmethod
    def osd_from_xml(el):
        # The stored form of an OSD configuration sent by a client.
        t = '{http://www.onvif.org/ver10/schema}'
        out = {'token': el.get('token', '')}
        position = el.findtext(t + 'Position/' + t + 'Type')
        if position is not None:
            out['position'] = position
        pos = el.find(t + 'Position/' + t + 'Pos')
        if pos is not None:
            out['x'] = float(pos.get('x', 0))
            out['y'] = float(pos.get('y', 0))
        text = el.find(t + 'TextString')
        if text is not None:
            out['text_type'] = text.findtext(t + 'Type') or 'Plain'
            for key, tag in (('plain', 'PlainText'), ('date_format', 'DateFormat'), ('time_format', 'TimeFormat')):
                value = text.findtext(t + tag)
                if value is not None:
                    out[key] = value
            for part, tag in (('font', 'FontColor'), ('background', 'BackgroundColor')):
                color = text.find(t + tag)
                if color is None:
                    continue
                c = color.find(t + 'Color')
                if c is not None:
                    out[part + '_color'] = [float(c.get(k, 0)) for k in ('X', 'Y', 'Z')]
                    out[part + '_space'] = c.get('Colorspace')
                if color.get('Transparent') is not None:
                    out[part + '_transparent'] = int(color.get('Transparent'))
        return out

    def op_media_SetOSD(self, req):
        el = req.find('{http://www.onvif.org/ver10/media/wsdl}OSD')
        if el is not None:
            new = self.osd_from_xml(el)
            with self.lock:
                for o in self.cfg['osds']:
                    if o['token'] == new['token']:
                        o.update(new)
        return '<trt:SetOSDResponse/>'

    def op_media_CreateOSD(self, req):
        el = req.find('{http://www.onvif.org/ver10/media/wsdl}OSD')
        with self.lock:
            token = 'OSD_NEW%d' % (len(self.cfg['osds']) + 1)
            if self.cfg.get('osd_keep_token') and el is not None and el.get('token'):
                token = el.get('token')
                if any(o['token'] == token for o in self.cfg['osds']):
                    raise Refused('ter:InvalidArgVal/ter:ConfigModify', 'OSD token taken: %s' % token)
            if el is not None:
                new = self.osd_from_xml(el)
                new['token'] = token
                self.cfg['osds'].append(new)
        return '<trt:CreateOSDResponse><trt:OSDToken>%s</trt:OSDToken></trt:CreateOSDResponse>' % token

    def op_media_DeleteOSD(self, req):
        token = req.findtext('{http://www.onvif.org/ver10/media/wsdl}OSDToken')
        with self.lock:
            self.cfg['osds'] = [o for o in self.cfg['osds'] if o['token'] != token]
        return '<trt:DeleteOSDResponse/>'

    # -------------------------------------------------------- preset tours
    # With tours_per_profile, each tour belongs to the profile it was created
    # on ("profile"), as on a recorder with a PTZ camera per channel: a tour
    # named on another profile is answered with a fault.
    PTZ_NS = '{http://www.onvif.org/ver20/ptz/wsdl}'

    def tours_of(self, req):
        if not self.cfg.get('tours_per_profile'):
            return self.cfg['tours']
        profile = req.findtext(self.PTZ_NS + 'ProfileToken')
        return [t for t in self.cfg['tours'] if t.get('profile') == profile]

    def own_tour(self, req, token):
        return any(t['token'] == token for t in self.tours_of(req))

    def op_ptz_GetPresetTours(self, req):
        out = ''
        for t in self.tours_of(req):
            spots = ''.join('<tt:TourSpot><tt:PresetDetail><tt:PresetToken>%s</tt:PresetToken></tt:PresetDetail>'
                            '<tt:Speed><tt:PanTilt x="0.5" y="0.5"/></tt:Speed><tt:StayTime>PT%dS</tt:StayTime></tt:TourSpot>'
                            % (esc(sp['token']), int(sp.get('stay', 0))) for sp in t.get('spots', []))
            out += ('<tptz:PresetTour token="%s"><tt:Name>%s</tt:Name><tt:Status><tt:State>%s</tt:State></tt:Status>'
                    '<tt:AutoStart>%s</tt:AutoStart><tt:StartingCondition/>%s</tptz:PresetTour>'
                    % (esc(t['token']), esc(t.get('name', '')), t.get('state', 'Idle'),
                       'true' if t.get('auto_start') else 'false', spots))
        return '<tptz:GetPresetToursResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl">%s</tptz:GetPresetToursResponse>' % out

    def op_ptz_CreatePresetTour(self, req):
        with self.lock:
            token = 'Tour%d' % (len(self.cfg['tours']) + 1)
            self.cfg['tours'].append({'token': token, 'name': '', 'spots': [],
                                      'profile': req.findtext(self.PTZ_NS + 'ProfileToken')})
        return ('<tptz:CreatePresetTourResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"><tptz:PresetTourToken>%s'
                '</tptz:PresetTourToken></tptz:CreatePresetTourResponse>' % token)

    def op_ptz_ModifyPresetTour(self, req):
        ns_t = '{http://www.onvif.org/ver10/schema}'
        tour = req.find(self.PTZ_NS + 'PresetTour')
        token = tour.get('token')
        if not self.own_tour(req, token):
            raise KeyError(token)
        spots = []
        for sp in tour.findall(ns_t + 'TourSpot'):
            stay = sp.findtext(ns_t + 'StayTime') or 'PT0S'
            m = re.match(r'PT(\d+(?:\.\d+)?)S', stay)
            spots.append({'token': sp.findtext(ns_t + 'PresetDetail/' + ns_t + 'PresetToken'),
                          'stay': int(float(m.group(1))) if m else 0})
        with self.lock:
            for t in self.cfg['tours']:
                if t['token'] == token:
                    t['spots'] = spots
        return '<tptz:ModifyPresetTourResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"/>'

    def op_ptz_OperatePresetTour(self, req):
        token = req.findtext(self.PTZ_NS + 'PresetTourToken')
        if not self.own_tour(req, token):
            raise KeyError(token)
        return '<tptz:OperatePresetTourResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"/>'

    def op_ptz_RemovePresetTour(self, req):
        token = req.findtext(self.PTZ_NS + 'PresetTourToken')
        if not self.own_tour(req, token):
            raise KeyError(token)
        with self.lock:
            self.cfg['tours'] = [t for t in self.cfg['tours'] if t['token'] != token]
        return '<tptz:RemovePresetTourResponse xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"/>'

    def command_tours(self):
        return self.cfg['tours']
