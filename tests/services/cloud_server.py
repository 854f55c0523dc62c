#!/usr/bin/python3
"""Token endpoint and object store for the cloud-copy tests, over HTTPS.

usage: cloud_server.py CERT KEY PRIVATE_KEY_OUT EMAIL BUCKET
Writes a new RSA private key (PKCS#8 PEM) to PRIVATE_KEY_OUT for the client;
the token endpoint verifies the RS256 assertion against its public key and
the claims, and hands out "tok-N". Prints "READY <port>". GET /_stats gives
counts and the raw paths seen. GET /_fault?path=P&kind=fail&status=N makes
every request whose path starts with P answer status N; kind=stall makes it
never answer; kind=cut answers 200 and drops the link before the promised body;
kind=none takes the fault away. Ends when stdin closes.
"""
import base64
import json
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa

cert, key, key_out, email, bucket = sys.argv[1:6]
private = rsa.generate_private_key(public_exponent=65537, key_size=2048)
with open(key_out, 'wb') as f:
    f.write(private.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
public = private.public_key()
lock = threading.Lock()
state = {'tokens': 0, 'uploads': 0, 'paths': [], 'objects': {}, 'valid': set(), 'refuse_token': False,
         'faults': {}}
stopping = threading.Event()


def unb64(s):
    return base64.urlsafe_b64decode(s + '=' * (-len(s) % 4))


def check_assertion(assertion, token_url):
    head, claims, sig = assertion.split('.')
    public.verify(unb64(sig), (head + '.' + claims).encode(), padding.PKCS1v15(), hashes.SHA256())
    h = json.loads(unb64(head))
    c = json.loads(unb64(claims))
    assert h == {'alg': 'RS256', 'typ': 'JWT'}, h
    assert c['iss'] == email and c['aud'] == token_url, c
    assert c['scope'].endswith('/auth/devstorage.full_control'), c
    assert isinstance(c['iat'], int) and c['exp'] - c['iat'] == 3600, c


class Handler(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *a):
        pass

    def reply(self, status, body, ctype='application/json'):
        self.send_response(status)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def bearer_ok(self):
        auth = self.headers.get('Authorization', '')
        with lock:
            return auth.startswith('Bearer ') and auth[7:] in state['valid']

    def fault(self):
        """Answers by the fault set for the path's start, if any: True when it did."""
        with lock:
            faults = dict(state['faults'])
        for prefix, (kind, status) in faults.items():
            if self.path.startswith(prefix):
                if kind == 'stall':
                    stopping.wait(120)
                elif kind == 'cut':
                    # The headers promise more than comes: the link drops.
                    self.send_response(200)
                    self.send_header('Content-Type', 'application/octet-stream')
                    self.send_header('Content-Length', '100000')
                    self.end_headers()
                    self.wfile.write(b'SQLite format 3\0' + b'\0' * 100)
                    self.wfile.flush()
                    self.close_connection = True
                    self.connection.shutdown(socket.SHUT_RDWR)
                else:
                    self.reply(status, b'{"error": "backend error"}')
                return True
        return False

    def do_POST(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length)
        with lock:
            state['paths'].append(self.path)
        if self.fault():
            return
        if self.path == '/token':
            form = urllib.parse.parse_qs(body.decode())
            with lock:
                state['tokens'] += 1
                refuse = state['refuse_token']
            try:
                assert form['grant_type'] == ['urn:ietf:params:oauth:grant-type:jwt-bearer']
                check_assertion(form['assertion'][0], 'https://127.0.0.1:%d/token' % self.server.server_address[1])
            except (AssertionError, InvalidSignature, KeyError, ValueError) as e:
                return self.reply(400, json.dumps({'error': 'invalid_grant', 'detail': str(e)}).encode())
            if refuse:
                return self.reply(200, b'{"token_type": "Bearer"}')
            with lock:
                token = 'tok-%d' % state['tokens']
                state['valid'].add(token)
            return self.reply(200, json.dumps({'access_token': token, 'expires_in': 3600,
                                               'token_type': 'Bearer'}).encode())
        prefix = '/upload/storage/v1/b/%s/o?' % bucket
        if self.path.startswith(prefix):
            if not self.bearer_ok():
                return self.reply(401, b'{"error": "unauthorized"}')
            q = urllib.parse.parse_qs(self.path[len(prefix):])
            if not q.get('name', [''])[0]:
                # As the store answers a media upload without an object name.
                return self.reply(400, b'{"error": {"code": 400, "message": "Required parameter: name"}}')
            with lock:
                state['uploads'] += 1
                state['objects'][q['name'][0]] = body
            return self.reply(200, json.dumps({'name': q['name'][0], 'size': str(len(body))}).encode())
        self.reply(404, b'{}')

    def do_GET(self):
        with lock:
            state['paths'].append(self.path)
        if self.path == '/_stats':
            with lock:
                s = {'tokens': state['tokens'], 'uploads': state['uploads'], 'paths': state['paths'],
                     'objects': {k: base64.b64encode(v).decode() for k, v in state['objects'].items()}}
            return self.reply(200, json.dumps(s).encode())
        if self.path == '/_refuse':
            with lock:
                state['refuse_token'] = True
            return self.reply(200, b'{}')
        if self.path.startswith('/_fault?'):
            q = urllib.parse.parse_qs(self.path[len('/_fault?'):])
            with lock:
                if q['kind'][0] == 'none':
                    state['faults'].pop(q['path'][0], None)
                else:
                    state['faults'][q['path'][0]] = (q['kind'][0], int(q.get('status', ['500'])[0]))
            return self.reply(200, b'{}')
        if self.fault():
            return
        prefix = '/download/storage/v1/b/%s/o/' % bucket
        if self.path.startswith(prefix) and self.path.endswith('?alt=media'):
            if not self.bearer_ok():
                return self.reply(401, b'{"error": "unauthorized"}')
            name = urllib.parse.unquote(self.path[len(prefix):-len('?alt=media')])
            with lock:
                data = state['objects'].get(name)
            if data is None:
                return self.reply(404, b'{"error": "not found"}')
            return self.reply(200, data, 'application/octet-stream')
        self.reply(404, b'{}')


server = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
server.socket = ctx.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print('READY %d' % server.server_address[1], flush=True)
for _ in sys.stdin:
    pass
stopping.set()
