"""Device web API face: JSON requests posted to paths under "/API/", over HTTP
and, when a certificate is configured, HTTPS.

Config (all optional):
  {"host": "127.0.0.1" (the address to listen on; default the --host one),
   "port": 0, "tls_port": 0, "cert": "file.pem", "key": "file.pem",
   "user": "admin", "password": "...", "iter": 1000,
   "rules": {...account rule "data"...}, "range": {...recover range "data"...}}

Built-in paths:
  /API/Login/TransKey/Get, /API/Maintenance/TransKey/Get  transfer keys
  /API/AccountRules/Get                                   account rules
  /API/RecoverPassword/Range                              recovery range
Any request whose "data" holds an object with "cipher" is checked as a
credential: with "peer_key" it is decrypted with the device key of its "seq"
(X25519, HKDF-SHA256, AES-256-GCM), without it it is compared with the
PBKDF2-HMAC-SHA256 proof of the configured password under the salt of its
"seq". Every other path echoes the request.

Behaviour per path is changed with the command
  {"cmd": "mode", "path": "/API/x", "mode": NAME, ...}
NAME: "echo", "error" (status, body), "reply" (body, status 200), "raw"
(status, text), "silence", "nonjson", "badjson",
"gbk", "gzip", "gzip_noheader", "truncated_gzip", "file", "big" (size),
"cut" (the answer's headers name its whole length, half of it is sent and
the connection closes; "ctype" gives its content type, JSON by default),
"token" (token), "basic", "digest" (authentication challenges).
Any mode may carry "delay" (seconds): the answer is held that long (a
device that answers late), or "hold" (seconds): the answer is made at once,
from the state of that moment, and sent that much later (a late answer that
says what the device knew when it was asked), or "gate" (a name): the answer
waits until the command {"cmd": "open_gate", "gate": NAME} (a late answer
whose moment the test chooses, whatever the machine's load). Each received request's record gets "done"
once its answer was written, or "write_failed" when the client had gone.
PTZ paths ("/API/PreviewChannel/PTZ/...") are a camera's PTZ, see
http_api_ptz.py; the command "ptz" reads and changes its state.
Other commands: "requests" (what was received), "clear", "decrypted"
(last plain texts by key), "set_password", "password_enc" (value 0: the
device reports no password encryption and refuses a sealed first password;
also the config key "password_enc"), "device" (state of the
paths a logged-in device record asks, see http_api_device.py), "security"
(recovery flags, parameter backup and user slots, http_api_security.py),
"upgrade" (the firmware upgrade paths, http_api_upgrade.py). Voice
prompts of face and plate entries and their files: http_api_voiceprompts.py.

The crypto here is written independently of the client's so that a
disagreement between the two shows in the tests.
"""
import base64
import gzip
import io
import json
import os
import threading
import time
from urllib.parse import urlsplit
# Imported where they are used: hashlib, ssl. A face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# them.


from .http_api_device import DeviceApi
from . import gates
from . import http_api_login
from .http_api_ptz import PtzState
from . import http_api_security
from . import http_api_upgrade
from . import http_api_voiceprompts
from . import wire

# The device's key-derivation info text (ten ASCII characters), the same text
# the client's key-exchange library is configured with.
INFO = b'ZEZ-seal-1'
KEY_TAG = b'\xb0'


# The cryptography package is imported where a key is used, not with the
# face: it takes a third of the face's start, and most simulator runs (a
# test suite starts hundreds) never exchange a key.
def raw_public(key):
    from cryptography.hazmat.primitives import serialization
    if hasattr(key, 'public_key'):
        key = key.public_key()
    return key.public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)


def key_text(key):
    """A public key as devices publish it: base64 of 0xB0 and the 32 raw bytes."""
    return base64.b64encode(KEY_TAG + raw_public(key)).decode()


def decrypt_credential(device_key, peer_text, cipher_text):
    """Opens what a client sealed for this device: the peer key is base64 of a
    leading byte and 32 raw bytes; the sealed data is base64 of a leading byte,
    the ciphertext, the 12-byte nonce and the 16-byte tag."""
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PublicKey
    from cryptography.hazmat.primitives.ciphers.aead import AESGCM
    from cryptography.hazmat.primitives.kdf.hkdf import HKDFExpand
    blob_key = base64.b64decode(peer_text, validate=True)
    if len(blob_key) < 33:
        raise ValueError('short peer key')
    peer_raw = blob_key[1:33]
    sealed = base64.b64decode(cipher_text, validate=True)
    if len(sealed) < 29:
        raise ValueError('short sealed data')
    body = sealed[1:]
    ciphertext, nonce, tag = body[:-28], body[-28:-16], body[-16:]
    shared = device_key.exchange(X25519PublicKey.from_public_bytes(peer_raw))
    key = HKDFExpand(algorithm=hashes.SHA256(), length=32, info=INFO).derive(shared)
    return AESGCM(key).decrypt(nonce, ciphertext + tag, None)


def salted_proof(password, salt, iterations):
    import hashlib
    return base64.b64encode(hashlib.pbkdf2_hmac('sha256', password.encode(), salt[:32], iterations, 32)).decode()


class Face:
    def __init__(self, host, config):
        self.host = config.get('host', host)
        self.config = config
        self.user = config.get('user', 'admin')
        self.password = config.get('password', 'Admin123!')
        self.iterations = int(config.get('iter', 1000))
        # A device that reports no password encryption in its login reply
        # opens no sealed first password ("password_enc": 0).
        self.password_enc = int(config.get('password_enc', 1))
        self.rules = config.get('rules', {
            'min_length': 8, 'max_length': 16, 'not_same_username': True,
            'character_combinations_num': 2,
            'character_combinations': ['alpha', 'ALPHA', 'digit', 'special'],
            'deny_password': ['12345678', 'password'], 'special': '!@#$%^&*'})
        self.range = config.get('range', {
            'mode': {'items': ['Answer', 'Certificate', 'SuperPwd']},
            'enc_answers': {'items': [{'min_len': 2, 'max_len': 32}]},
            'certificate': {'min_len': 4, 'max_len': 64},
            'super_pwd': {'min_len': 6, 'max_len': 12},
            'answer_flag': True, 'questions': {'items': [{'items': [1, 2, 3]}]}})
        self.lock = threading.Lock()
        self.modes = {}
        self.requests = []
        self.decrypted = {}
        self.keys = {}    # seq -> X25519 private key
        self.salts = {}   # seq -> salt bytes
        self.seq = 0
        self.nonces = set()
        self.stop_event = threading.Event()
        self.gates = gates.Gates(self.stop_event)
        self.servers = []
        self.device = DeviceApi(config)
        self.ptz = PtzState(config)

    # -- life cycle ---------------------------------------------------------
    def start(self):
        ready = {}
        http = wire.http_server(self.host, self.config.get('port', 0), lambda h, method: self.handle(h))
        self.servers.append(http)
        ready['port'] = http.server_address[1]
        if self.config.get('cert'):
            import ssl
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.minimum_version = ssl.TLSVersion[self.config.get('tls_min', 'TLSv1_2')]
            if self.config.get('tls_max'):
                ctx.maximum_version = ssl.TLSVersion[self.config['tls_max']]
            ctx.load_cert_chain(self.config['cert'], self.config.get('key'))
            https = wire.http_server(self.host, self.config.get('tls_port', 0), lambda h, method: self.handle(h),
                                     tls=ctx)
            self.servers.append(https)
            ready['tls_port'] = https.server_address[1]
        return ready

    def stop(self):
        self.stop_event.set()
        for s in self.servers:
            s.shutdown()
            s.server_close()

    # -- commands -----------------------------------------------------------
    def command(self, msg):
        cmd = msg.get('cmd')
        with self.lock:
            if cmd == 'mode':
                self.modes[msg['path']] = msg
                if msg.get('gate'):
                    self.gates.close(msg['gate'])
                return {'ok': True}
            if cmd == 'open_gate':
                self.gates.open(msg['gate'])
                return {'ok': True}
            if cmd == 'requests':
                return {'requests': list(self.requests)}
            if cmd == 'clear':
                self.requests.clear()
                return {'ok': True}
            if cmd == 'decrypted':
                return {'decrypted': dict(self.decrypted)}
            if cmd == 'device':
                return self.device.command(msg)
            if cmd == 'ptz':
                return self.ptz.command(msg)
        if cmd == 'security':
            return http_api_security.command(self, msg)
        if cmd == 'upgrade':
            return http_api_upgrade.command(self, msg)
        with self.lock:
            if cmd == 'login_state':
                return dict(self.__dict__.setdefault('login_state', {'password_sets': []}))
            if cmd == 'set_password':
                self.password = msg['password']
                return {'ok': True}
            if cmd == 'password_enc':
                self.password_enc = int(msg.get('value', 1))
                return {'ok': True}
            if cmd == 'load_cert':
                # Swap the HTTPS certificate (a device that was replaced).
                for s in self.servers[1:]:
                    s.socket.context.load_cert_chain(msg['cert'], msg.get('key'))
                return {'ok': True}
        return {'error': 'unknown command'}

    # -- requests -----------------------------------------------------------
    def handle(self, h):
        parts = urlsplit(h.path)
        if parts.path in http_api_upgrade.PATHS and parts.path not in self.modes:
            # The firmware upload is read piece by piece (and may be dropped).
            return http_api_upgrade.handle(self, h, parts.path)
        length = int(h.headers.get('Content-Length') or 0)
        raw = h.rfile.read(length) if length else b''
        body = raw
        if h.headers.get('Content-Encoding') == 'gzip' and raw[:2] == b'\x1f\x8b':
            try:
                body = gzip.decompress(raw)
            except Exception:
                body = raw
        record = {'method': h.command, 'path': parts.path, 'query': parts.query,
                  'headers': {k: v for k, v in h.headers.items()},
                  'body': body.decode('utf-8', 'replace'), 'raw_gzip': raw[:2] == b'\x1f\x8b'}
        with self.lock:
            self.requests.append(record)
            mode = self.modes.get(parts.path, {})
        name = mode.get('mode', 'auto')
        delay = float(mode.get('delay', 0) or 0)
        if delay > 0:
            self.stop_event.wait(delay)
        if mode.get('gate'):
            self.gates.wait(mode['gate'])
        hold = float(mode.get('hold', 0) or 0)
        try:
            if hold > 0:
                self.respond_held(h, parts, mode, name, body, record, hold)
            else:
                self.respond(h, parts, mode, name, body, record)
        except (BrokenPipeError, ConnectionResetError):
            with self.lock:
                record['write_failed'] = True
            return
        with self.lock:
            record['done'] = True

    def respond_held(self, h, parts, mode, name, body, record, hold):
        """Makes the answer now and writes it `hold` seconds later."""
        out = h.wfile
        held = io.BytesIO()
        h.wfile = held
        try:
            self.respond(h, parts, mode, name, body, record)
        finally:
            h.wfile = out
        self.stop_event.wait(hold)
        out.write(held.getvalue())
        out.flush()

    def respond(self, h, parts, mode, name, body, record):
        if name in ('basic', 'digest') and not self.authorised(h, name, mode):
            return self.challenge(h, name)
        if name == 'silence':
            self.stop_event.wait(60)
            return
        if name == 'error':
            return self.send(h, int(mode.get('status', 500)), json.dumps(mode.get('body', {'result': 'error'})).encode())
        if name == 'nonjson':
            return self.send(h, int(mode.get('status', 200)), b'<html>not json</html>', 'text/html')
        if name == 'badjson':
            return self.send(h, 200, b'{"result": "success", "data": {', 'application/json')
        if name == 'file':
            data = base64.b64decode(mode.get('data_b64', '')) or b'\xff\xd8\xff\xe0fakejpeg'
            return self.send(h, 200, data, 'image/jpeg')
        if name == 'reply':
            return self.send(h, 200, json.dumps(mode.get('body', {})).encode())
        if name == 'raw':
            return self.send(h, int(mode.get('status', 200)), mode.get('text', '').encode())
        if parts.path == '/new-cgi-bin/mediaport.cgi':
            with self.lock:
                xml = self.device.mediaport()
            return self.send(h, 200, xml, 'text/xml')
        if parts.path.startswith(http_api_voiceprompts.PROMPT_PREFIX):
            with self.lock:
                data = http_api_voiceprompts.prompt_file(self.device.state, parts.path)
            if data is None:
                return self.send(h, 404, b'', 'text/plain')
            return self.send(h, 200, data, 'audio/mpeg')
        if name == 'big':
            return self.send(h, 200, b'{"pad": "' + b'x' * int(mode.get('size', 1 << 20)) + b'"}')

        reply = self.answer(parts.path, parts.query, body, record)
        text = json.dumps(reply, ensure_ascii=False)
        extra = {}
        if name == 'token':
            extra['x-download-token'] = mode.get('token', 'tok')
        if name == 'gbk':
            return self.send(h, 200, text.encode('gbk'), extra=extra)
        if name == 'gzip':
            extra['Content-Encoding'] = 'gzip'
            return self.send(h, 200, gzip.compress(text.encode()), extra=extra)
        if name == 'gzip_noheader':
            return self.send(h, 200, gzip.compress(text.encode()), extra=extra)
        if name == 'cut':
            data = text.encode()
            h.send_response(200)
            h.send_header('Content-Type', mode.get('ctype', 'application/json;charset=UTF-8'))
            h.send_header('Content-Length', str(len(data)))
            h.end_headers()
            h.wfile.write(data[:len(data) // 2])
            h.wfile.flush()
            h.close_connection = True
            return None
        if name == 'truncated_gzip':
            extra['Content-Encoding'] = 'gzip'
            data = gzip.compress(text.encode())
            return self.send(h, 200, data[:len(data) // 2], extra=extra)
        return self.send(h, 200, text.encode(), extra=extra)

    def send(self, h, status, data, ctype='application/json;charset=UTF-8', extra=None):
        wire.reply(h, status, data, ctype, extra)

    def answer(self, path, query, body, record):
        try:
            req = json.loads(body) if body else {}
        except ValueError:
            req = None
        if path.endswith('/TransKey/Get') and isinstance(req, dict):
            return self.trans_keys(req)
        if path == '/API/AccountRules/Get':
            # The rules also under "password", where the recovery page reads them.
            return {'result': 'success', 'data': dict(self.rules, password=self.rules)}
        if path == '/API/RecoverPassword/Range':
            return {'result': 'success', 'data': self.range}
        ptz = self.ptz.answer(path, req)
        if ptz is not None:
            return ptz
        login = http_api_login.answer(self, path, req)
        if login is None:
            login = http_api_security.answer(self, path, req)
        if login is not None:
            return login
        if isinstance(req, dict) and isinstance(req.get('data'), dict):
            checked = self.check_credentials(req['data'])
            if checked is not None:
                return checked
        with self.lock:
            known = self.device.answer(path, req)
        if known is not None:
            return known
        return {'result': 'success', 'echo': {'path': path, 'query': query, 'body': req if req is not None else body.decode('utf-8', 'replace')}}

    def trans_keys(self, req):
        kinds = req.get('data', {}).get('type', [])
        lists = []
        with self.lock:
            for kind in kinds:
                self.seq += 1
                if kind == 'base_x_public':
                    from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey
                    key = X25519PrivateKey.generate()
                    self.keys[self.seq] = key
                    lists.append({'type': kind, 'key': key_text(key), 'seq': self.seq})
                elif kind == 'base_salt':
                    salt = os.urandom(32)
                    self.salts[self.seq] = salt
                    lists.append({'type': kind, 'key': base64.b64encode(salt).decode(), 'seq': self.seq,
                                  'iter': self.iterations})
        return {'result': 'success', 'data': {'Key_lists': lists}}

    def check_credentials(self, data):
        for name, value in data.items():
            if not isinstance(value, dict) or 'cipher' not in value:
                continue
            seq = value.get('seq')
            with self.lock:
                key = self.keys.get(seq)
                salt = self.salts.get(seq)
            if 'peer_key' in value:
                if key is None:
                    return {'result': 'error', 'error_code': 'unknown_seq'}
                try:
                    plain = decrypt_credential(key, value['peer_key'], value['cipher']).decode('utf-8')
                except Exception:
                    return {'result': 'error', 'error_code': 'decrypt_failed'}
                with self.lock:
                    self.decrypted[name] = plain
                continue
            if salt is None:
                return {'result': 'error', 'error_code': 'unknown_seq'}
            if value['cipher'] != salted_proof(self.password, salt, self.iterations):
                return {'result': 'error', 'error_code': 'password_error'}
        if any(isinstance(v, dict) and 'cipher' in v for v in data.values()):
            return {'result': 'success'}
        return None

    # -- authentication -----------------------------------------------------
    def challenge(self, h, kind):
        if kind == 'basic':
            value = 'Basic realm="device"'
        else:
            nonce = base64.b64encode(os.urandom(16)).decode()
            with self.lock:
                self.nonces.add(nonce)
            value = 'Digest realm="device", qop="auth", nonce="%s", algorithm=MD5' % nonce
        data = b'{"result": "unauthorized"}'
        h.send_response(401)
        h.send_header('WWW-Authenticate', value)
        h.send_header('Content-Type', 'application/json')
        h.send_header('Content-Length', str(len(data)))
        h.end_headers()
        h.wfile.write(data)

    def authorised(self, h, kind, mode):
        auth = h.headers.get('Authorization', '')
        if kind == 'basic':
            if not auth.startswith('Basic '):
                return False
            try:
                user, _, pw = base64.b64decode(auth[6:]).decode().partition(':')
            except Exception:
                return False
            return user == self.user and pw == self.password
        if not auth.startswith('Digest '):
            return False
        fields = {}
        for part in auth[7:].split(','):
            k, _, v = part.strip().partition('=')
            fields[k] = v.strip('"')
        if fields.get('nonce') not in self.nonces or fields.get('username') != self.user:
            return False
        import hashlib
        md5 = lambda s: hashlib.md5(s.encode()).hexdigest()
        ha1 = md5('%s:%s:%s' % (self.user, fields.get('realm', ''), self.password))
        ha2 = md5('%s:%s' % (h.command, fields.get('uri', '')))
        expect = md5('%s:%s:%s:%s:%s:%s' % (ha1, fields['nonce'], fields.get('nc', ''), fields.get('cnonce', ''),
                                            fields.get('qop', ''), ha2))
        return fields.get('response') == expect
