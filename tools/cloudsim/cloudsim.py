#!/usr/bin/python3
"""Cloud-platform simulator for the cloud library's tests.

It serves, on 127.0.0.1 with free ports:
  * discovery over HTTPS: the region file "/platform/<app>/regions.json" for
    the host "info.<host>" and the route lists "/<country>/<app>" for the
    hosts "route<area>.<host>";
  * the IoT signalling server over TLS: frames of an 8-byte header
    (u16 0, u16 head length, u32 body length, little-endian), a JSON head and
    a body; heartbeats; the init / login / subscription sequence; replies
    carrying "ret"; pushes on subscriptions; "e_service_unreachable"; gzip
    bodies;
  * requests held unanswered (behaviour "hold") until command "release"
    answers them: replies that come late;
  * the punch service's answers to "/iot/p2p/punch" (settings, candidates,
    "try later", in the order a test sets them) and the recording of the
    "/iot/p2p/punch/log" result reports; on command "punch_reply", one more
    reply to the latest punch request;
  * on command "punch_site", two UDP punch servers and a device's punching
    peer (punchsim.py), with the datagrams each received;
  * the relay service's answers to "/iot/p2p/relay" (command "set_relay",
    like "set_punch"; a reply {"silent": true} sends nothing; on command
    "relay_reply", one more reply to the latest relay request) and the
    recording of the "/iot/p2p/relay/log" step reports; on command
    "relay_site", TCP relay servers that pair a client and answer for the
    device (relaysim.py).

In a test's own network (simnet.py) the servers listen on CLOUDSIM_BIND
and the device peers live in the namespace CLOUDSIM_DEVICE_NETNS.

Start: cloudsim.py --cert CERT --key KEY [--config JSON] [--https-port N]
(discovery on port N, 443 inside a test's network namespace; a free port
when absent). It prints one line
"READY {"https": port, "iot": port}" and then answers one JSON command per
stdin line with one JSON line on stdout. Closing stdin ends it.
"""
import argparse
import gzip
import importlib
import json
import socket
import ssl
import struct
import sys
import threading
import zlib
import os
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
if sys.flags.no_site:
    # Started with -S (the tests do, as they start the device simulator):
    # the system's package folders still go on the path, so that the sites'
    # frames find the package they are enciphered with (cryptography).
    import site
    sys.path.extend(p for p in site.getsitepackages() if os.path.isdir(p))
import simnet  # noqa: E402
import cloudsim_storage  # noqa: E402


class State:
    def __init__(self, cfg):
        self.lock = threading.Lock()
        self.host = cfg.get('host', 'iot.test')
        self.app = cfg.get('app', 'app1')
        # Discovery answers: region file and route lists, each {status, body}
        # or {"hang": true}.
        self.region = cfg.get('region', {'status': 200, 'body': json.dumps(
            {'refresh_time': 24, 'eu': ['DE', 'FR'], 'us': ['US']})})
        self.routes = cfg.get('routes', {})
        self.http_log = []
        # IoT behaviour.
        self.init_body = cfg.get('init_body', {'max_heartbeat_time': 10, 'heartbeat_timeout': 45,
                                               'heartbeat_time': 10, 'min_heartbeat_time': 5,
                                               'min_reconnect_time': 1, 'max_reconnect_time': 30})
        self.password = cfg.get('password', 'secret')
        self.token = cfg.get('token', 'tok-1')
        self.uid = cfg.get('uid', 'u-100')
        self.behaviour = {}  # url -> {"mode": ..., "count": n}
        self.held = []       # (connection, head, body) of requests held unanswered
        self.heads = []      # every received head, in order
        self.conns = []
        self.connections_total = 0
        self.heartbeats = 0
        self.echo_heartbeats = True
        # Answers of the punch service: each "/iot/p2p/punch" request gets
        # these replies in order ({"ret", "body" text}); None echoes like any
        # other request. "/iot/p2p/punch/log" reports are only recorded.
        self.punch_replies = cfg.get('punch_replies')
        self.last_punch = None  # (connection, request) of the latest punch request
        # Answers of the relay service to "/iot/p2p/relay", as for punching.
        self.relay_replies = cfg.get('relay_replies')
        self.last_relay = None  # (connection, request) of the latest relay request
        # The account's device list, answered to the "/usr/sub_usr_info"
        # subscription (a JSON text).
        self.devices = cfg.get('devices', '{"devs":[]}')


STATE = None
# The sites made on demand by their command: "punch_site" the punch servers
# and the device's punching peer, "relay_site" the relay servers.
SITES = {}
SITE_KINDS = {'punch_site': ('punchsim', 'PunchSite'), 'relay_site': ('relaysim', 'RelaySite')}


def tell_device_of_attempt(body):
    """The platform tells the device of the punch site the uuid of the
    attempt whose settings it sends the client, as it tells a device of a
    client that wants to reach it."""
    try:
        settings = json.loads(body or '{}')
    except ValueError:
        return
    site = SITES.get('punch_site')
    if site is not None and isinstance(settings, dict) and isinstance(settings.get('uuid'), str):
        site.device.attempt_uuid = settings['uuid'].encode()


def frame(head, body=b''):
    h = json.dumps(head).encode() if head is not None else b''
    return struct.pack('<HHI', 0, len(h), len(body)) + h + body


class IotConn:
    def __init__(self, sock):
        self.sock = sock
        self.wlock = threading.Lock()
        self.sub_seq = {}  # url -> seq of the subscription

    def send(self, data):
        with self.wlock:
            try:
                self.sock.sendall(data)
            except OSError:
                pass

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        try:
            self.sock.close()
        except OSError:
            pass

    def serve(self):
        buf = b''
        while True:
            try:
                data = self.sock.recv(65536)
            except (OSError, ssl.SSLError):
                break
            if not data:
                break
            buf += data
            while len(buf) >= 8:
                _, hl, bl = struct.unpack('<HHI', buf[:8])
                if len(buf) < 8 + hl + bl:
                    break
                head = buf[8:8 + hl]
                body = buf[8 + hl:8 + hl + bl]
                buf = buf[8 + hl + bl:]
                self.handle(head, body)
        with STATE.lock:
            if self in STATE.conns:
                STATE.conns.remove(self)
        self.close()

    def reply(self, req, ret, body=b'', gz=False):
        head = {'act': req.get('act', 'req'), 'msg': req.get('msg', ''), 'ret': ret,
                'via': req.get('via', [])}
        if gz:
            head['Content-Encoding'] = 'gzip'
            body = gzip.compress(body)
        self.send(frame(head, body))

    def relay_reply(self, req):
        with STATE.lock:
            replies = list(STATE.relay_replies) if STATE.relay_replies is not None else None
            STATE.last_relay = (self, req)
        if replies is None:
            return False
        for r in replies:
            if r.get('silent'):
                continue
            self.reply(req, r.get('ret', 'ok'), r.get('body', '').encode())
        return True

    def handle(self, head, body):
        if not head and not body:
            with STATE.lock:
                STATE.heartbeats += 1
                echo = STATE.echo_heartbeats
            if echo:
                self.send(frame(None))
            return
        try:
            req = json.loads(head)
        except ValueError:
            return
        if req.get('Content-Encoding') == 'gzip':
            try:
                body = zlib.decompress(body, 47)
            except zlib.error:
                body = b''
            req['inflated_body'] = body.decode('utf-8', 'replace')
        else:
            req['body'] = body.decode('utf-8', 'replace')
        url = req.get('msg', '')
        with STATE.lock:
            STATE.heads.append(req)
            beh = STATE.behaviour.get(url)
            mode = None
            if beh and beh.get('count', 1) != 0:
                mode = beh['mode']
                if beh.get('count', -1) > 0:
                    beh['count'] -= 1
        if mode == 'hold':
            # Answered only when a test releases it ("release"): a reply that
            # comes late, after the library gave up on the request.
            with STATE.lock:
                STATE.held.append((self, head, body))
            return
        self.answer(req, body, url, mode)

    def answer(self, req, body, url, mode):
        if mode == 'drop':
            return
        if mode == 'unreachable':
            self.reply(req, 'e_service_unreachable')
            return
        if mode == 'fail':
            self.reply(req, 'e_fail', b'{"error":"refused"}')
            return
        if mode == 'bad_head':
            self.send(frame({'act': 'req', 'msg': url, 'ret': 'ok', 'via': []}))
            return
        if mode == 'via_overflow':
            # The request's seq plus 2^32: cut to 32 bits it would answer it.
            via = req.get('via') or [0]
            self.send(frame({'act': 'req', 'msg': url, 'ret': 'ok', 'via': [via[-1] + 2 ** 32]}))
            return
        if mode == 'close':
            self.close()
            return
        if mode == 'thrice':
            # A punch answer followed by the punch result, and one stray copy.
            for n in range(3):
                self.reply(req, 'ok', json.dumps({'step': n}).encode())
            return
        if url in ('/iot/p2p/punch/log', '/iot/p2p/relay/log'):
            # Recorded with the heads above; the library expects no answer.
            return
        if url == '/iot/p2p/relay' and self.relay_reply(req):
            return
        with STATE.lock:
            punch = list(STATE.punch_replies) if STATE.punch_replies is not None else None
        if url == '/iot/p2p/punch':
            with STATE.lock:
                STATE.last_punch = (self, req)
        if url == '/iot/p2p/punch' and punch is not None:
            for r in punch:
                tell_device_of_attempt(r.get('body', ''))
                self.reply(req, r.get('ret', 'ok'), r.get('body', '').encode())
            return
        if url in cloudsim_storage.PATHS:
            self.reply(req, 'ok', cloudsim_storage.STORE.answer(url, body).encode())
            return
        if url == '/iot/get_base_info':
            # A body given as text goes out as it is (numbers past a double's range).
            body = STATE.init_body if isinstance(STATE.init_body, str) else json.dumps(STATE.init_body)
            self.reply(req, 'ok', body.encode())
        elif url == '/usr/auth_pwd':
            try:
                b = json.loads(body or b'{}')
            except ValueError:
                b = {}
            if b.get('pwd') == STATE.password:
                self.reply(req, 'ok', json.dumps({'uid': STATE.uid, 'terminal_uuid': 'term-1',
                                                  'auth_token': STATE.token}).encode())
            else:
                self.reply(req, 'e_pwd', b'{"error":"password"}')
        elif url == '/usr/auth_token':
            try:
                b = json.loads(body or b'{}')
            except ValueError:
                b = {}
            if b.get('auth_token') == STATE.token:
                self.reply(req, 'ok', b'{}')
            else:
                self.reply(req, 'e_token', b'{}')
        elif url in ('/usr/sub_usr_info', '/usr/sub_dev_state'):
            self.sub_seq[url] = req.get('via', [0])[-1]
            if url == '/usr/sub_usr_info':
                with STATE.lock:
                    text = STATE.devices
                self.reply(req, 'ok', text.encode())
            else:
                self.reply(req, 'ok', b'{"devices":[]}')
        else:
            text = json.dumps({'echo': req.get('body', req.get('inflated_body', ''))}).encode()
            self.reply(req, 'ok', text, gz=(mode == 'gzip'))


def serve_iot(ctx, lsock):
    while True:
        try:
            raw, _ = lsock.accept()
        except OSError:
            return
        raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # The handshake runs on the connection's own thread, so a client that
        # never finishes it does not hold up the others.
        threading.Thread(target=handshake_and_serve, args=(ctx, raw), daemon=True).start()


def handshake_and_serve(ctx, raw):
    try:
        s = ctx.wrap_socket(raw, server_side=True)
    except (ssl.SSLError, OSError):
        raw.close()
        return
    c = IotConn(s)
    with STATE.lock:
        STATE.conns.append(c)
        STATE.connections_total += 1
    c.serve()


class Discovery(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def do_GET(self):
        host = self.headers.get('Host', '')
        with STATE.lock:
            STATE.http_log.append({'host': host, 'path': self.path,
                                   'agent': self.headers.get('User-Agent', '')})
            answer = None
            if host == 'info.' + STATE.host and self.path == '/platform/%s/regions.json' % STATE.app:
                answer = STATE.region
            elif host.startswith('route') and host.endswith('.' + STATE.host):
                area = host[len('route'):-len('.' + STATE.host)]
                parts = self.path.strip('/').split('/')
                if len(parts) == 2 and parts[1] == STATE.app:
                    answer = STATE.routes.get('%s-%s' % (area, parts[0]))
        if answer and answer.get('hang'):
            # Keep the connection open without answering.
            threading.Event().wait(60)
            return
        if not answer:
            answer = {'status': 404, 'body': 'not found'}
        body = answer.get('body', '').encode()
        self.send_response(answer.get('status', 200))
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def command(msg):
    cmd = msg.get('cmd')
    with STATE.lock:
        if cmd == 'set_region':
            STATE.region = {k: msg[k] for k in ('status', 'body', 'hang') if k in msg}
            return {'ok': True}
        if cmd == 'set_route':
            STATE.routes['%s-%s' % (msg['area'], msg['country'])] = {
                k: msg[k] for k in ('status', 'body', 'hang') if k in msg}
            return {'ok': True}
        if cmd == 'http_log':
            return {'log': STATE.http_log}
        if cmd == 'set_behaviour':
            STATE.behaviour[msg['url']] = {'mode': msg['mode'], 'count': msg.get('count', -1)}
            return {'ok': True}
        if cmd == 'heads':
            return {'heads': STATE.heads}
        if cmd == 'stats':
            return {'connections': len(STATE.conns), 'connections_total': STATE.connections_total,
                    'heartbeats': STATE.heartbeats, 'heads': len(STATE.heads)}
        if cmd == 'set_echo':
            STATE.echo_heartbeats = bool(msg.get('on', True))
            return {'ok': True}
        if cmd == 'set_devices':
            STATE.devices = msg['body']
            return {'ok': True}
        if cmd == 'set_relay':
            STATE.relay_replies = msg.get('replies')
            return {'ok': True}
        if cmd == 'set_punch':
            STATE.punch_replies = msg.get('replies')
            return {'ok': True}
        if cmd == 'set_init_body':
            STATE.init_body = msg['body']
            return {'ok': True}
        conns = list(STATE.conns)
    if cmd == 'push':
        n = 0
        for c in conns:
            url = msg.get('msg', '/usr/sub_dev_state')
            seq = c.sub_seq.get(url)
            if seq is None:
                continue
            head = {'act': 'push', 'msg': url, 'ret': 'ok', 'via': [seq]}
            body = msg.get('body', '').encode()
            if msg.get('gzip'):
                head['Content-Encoding'] = 'gzip'
                body = gzip.compress(body)
            c.send(frame(head, body))
            n += 1
        return {'sent': n}
    if cmd in ('punch_reply', 'relay_reply'):
        # One more reply to the latest punch or relay request, whenever a
        # test wants it.
        kind = cmd[:-len('_reply')]
        with STATE.lock:
            last = STATE.last_punch if kind == 'punch' else STATE.last_relay
        if last is None:
            return {'error': 'no %s request' % kind}
        if kind == 'punch':
            tell_device_of_attempt(msg.get('body', ''))
        last[0].reply(last[1], msg.get('ret', 'ok'), msg.get('body', '').encode())
        return {'ok': True}
    if cmd in ('cs_records', 'cs_requests'):
        return cloudsim_storage.STORE.command(msg)
    if cmd in SITE_KINDS:
        if cmd not in SITES:
            sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
            module, cls = SITE_KINDS[cmd]
            SITES[cmd] = getattr(importlib.import_module(module), cls)()
        return SITES[cmd].command(msg)
    if cmd == 'release':
        # The held requests to one URL (all when none is named) are answered
        # now, in the order they came, as their URL would be answered.
        with STATE.lock:
            due = [h for h in STATE.held if 'url' not in msg or json.loads(h[1]).get('msg') == msg['url']]
            STATE.held = [h for h in STATE.held if h not in due]
        for conn, head, body in due:
            req = json.loads(head)
            req['body'] = body.decode('utf-8', 'replace')
            conn.answer(req, body, req.get('msg', ''), None)
        return {'released': len(due)}
    if cmd == 'kill_connections':
        for c in conns:
            c.close()
        return {'closed': len(conns)}
    return {'error': 'unknown command'}


def main():
    global STATE
    ap = argparse.ArgumentParser()
    ap.add_argument('--cert', required=True)
    ap.add_argument('--key', required=True)
    ap.add_argument('--config')
    ap.add_argument('--max-tls', default='')
    ap.add_argument('--https-port', type=int, default=0)
    args = ap.parse_args()
    cfg = {}
    if args.config:
        with open(args.config) as f:
            cfg = json.load(f)
    STATE = State(cfg)

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    if args.max_tls == '1.1':
        ctx.minimum_version = ssl.TLSVersion.MINIMUM_SUPPORTED
        ctx.maximum_version = ssl.TLSVersion.TLSv1_1
        try:
            ctx.set_ciphers('ALL:@SECLEVEL=0')
        except ssl.SSLError:
            pass

    httpd = ThreadingHTTPServer((simnet.BIND, args.https_port), Discovery)
    httpd.daemon_threads = True
    httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()

    lsock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    lsock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    lsock.bind((simnet.BIND, 0))
    lsock.listen(16)
    threading.Thread(target=serve_iot, args=(ctx, lsock), daemon=True).start()

    print('READY ' + json.dumps({'https': httpd.server_address[1], 'iot': lsock.getsockname()[1]}), flush=True)
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            reply = command(json.loads(line))
        except Exception as e:  # a bad command must not end the simulator
            reply = {'error': str(e)}
        print(json.dumps(reply), flush=True)


if __name__ == '__main__':
    main()
