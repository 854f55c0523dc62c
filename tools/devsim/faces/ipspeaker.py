"""An IP speaker: an RTSP server that takes G.711 A-law audio pushed to it
(ANNOUNCE, SETUP, RECORD, RTP interleaved over the RTSP link, TEARDOWN),
authenticated with Digest in the handshake. One RTSP session is one talk or
one file play; the path's query "mode" names which ("talk", "play"). A new
play of a file starts with an RTP packet carrying the marker bit (the start
of a talk spurt), so the face counts the plays of a session.

Config: "user", "password" (the credentials it accepts), "realm".
Commands:
  sessions   {"sessions": [{"mode", "user", "codec", "bytes", "plays",
             "play_bytes": [...], "pitch", "ended"}]} in arrival order;
             "pitch" is the tone's frequency in the A-law audio (0 silence)
  requests   {"requests": [request lines], "auth_failures": n}
  offline    drops every open link and refuses new ones until "online"
  online     accepts links again
  clear      forgets sessions and requests
"""
import os
import socket
import threading
from urllib.parse import parse_qs, urlsplit
# hashlib is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

from . import wire
from .sdk_talk import alaw_decode, pitch

MAX_HEAD = 16 * 1024
MAX_BODY = 64 * 1024


def _md5(text):
    import hashlib
    return hashlib.md5(text.encode('utf-8')).hexdigest()


def _parse_auth(value):
    """Fields of a 'Digest k="v", ...' header; {} when it is not Digest."""
    if not value.startswith('Digest '):
        return {}
    out = {}
    for part in value[7:].split(','):
        key, _, val = part.strip().partition('=')
        out[key.strip()] = val.strip().strip('"')
    return out


class _Session:
    def __init__(self, mode, user, codec):
        self.mode = mode
        self.user = user
        self.codec = codec
        self.audio = bytearray()
        self.play_bytes = []
        self.ended = False

    def add_rtp(self, packet):
        if len(packet) < 12 or packet[0] >> 6 != 2:
            return
        marker = packet[1] & 0x80
        head = 12 + 4 * (packet[0] & 0x0F)
        if packet[0] & 0x10 and len(packet) >= head + 4:  # header extension
            head += 4 + 4 * int.from_bytes(packet[head + 2:head + 4], 'big')
        payload = packet[head:]
        if marker or not self.play_bytes:
            self.play_bytes.append(0)
        self.play_bytes[-1] += len(payload)
        self.audio += payload

    def report(self):
        # The tone's pitch from at most one second in the middle of the audio.
        mid = len(self.audio) // 2
        part = self.audio[max(0, mid - 4000):mid + 4000]
        return {'mode': self.mode, 'user': self.user, 'codec': self.codec,
                'bytes': len(self.audio), 'plays': len(self.play_bytes),
                'play_bytes': list(self.play_bytes),
                'pitch': pitch([alaw_decode(b) for b in part]) if self.codec == 'PCMA' else 0,
                'ended': self.ended}


class Face:
    def __init__(self, host, config):
        self.host = host
        self.user = config.get('user', 'admin')
        self.password = config.get('password', 'speaker-pw')
        self.realm = config.get('realm', 'IP Speaker')
        self.port = config.get('port', 0)
        self.lock = threading.Lock()
        self.sessions = []
        self.requests = []
        self.auth_failures = 0
        self.offline = False
        self.links = set()
        self.sock = None

    def start(self):
        self.sock = wire.listen_tcp(self.host, self.port, 16)
        wire.accept_in_thread(self.sock, self._serve)
        return {'port': self.sock.getsockname()[1]}

    def stop(self):
        if self.sock:
            self.sock.close()
        self._drop_links()

    def _drop_links(self):
        with self.lock:
            links = list(self.links)
        for conn in links:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    # ---- one RTSP link ---------------------------------------------------------

    def _serve(self, conn):
        with self.lock:
            if self.offline:
                conn.close()
                return
            self.links.add(conn)
        nonce = os.urandom(8).hex()
        session = None
        buf = b''
        try:
            while True:
                while not buf:
                    chunk = conn.recv(65536)
                    if not chunk:
                        return
                    buf += chunk
                if buf[:1] == b'$':
                    while len(buf) < 4:
                        chunk = conn.recv(65536)
                        if not chunk:
                            return
                        buf += chunk
                    size = int.from_bytes(buf[2:4], 'big')
                    while len(buf) < 4 + size:
                        chunk = conn.recv(65536)
                        if not chunk:
                            return
                        buf += chunk
                    if buf[1] == 0 and session is not None:
                        with self.lock:
                            session.add_rtp(buf[4:4 + size])
                    buf = buf[4 + size:]
                    continue
                while b'\r\n\r\n' not in buf:
                    if len(buf) > MAX_HEAD:
                        return
                    chunk = conn.recv(65536)
                    if not chunk:
                        return
                    buf += chunk
                head, _, buf = buf.partition(b'\r\n\r\n')
                lines = head.decode('utf-8', 'replace').split('\r\n')
                headers = {}
                for line in lines[1:]:
                    key, _, val = line.partition(':')
                    headers[key.strip().lower()] = val.strip()
                length = min(int(headers.get('content-length', '0') or 0), MAX_BODY)
                while len(buf) < length:
                    chunk = conn.recv(65536)
                    if not chunk:
                        return
                    buf += chunk
                body, buf = buf[:length], buf[length:]
                session = self._request(conn, lines[0], headers, body, nonce, session)
        except (OSError, ValueError):
            return
        finally:
            with self.lock:
                self.links.discard(conn)
            conn.close()

    def _authorised(self, method, headers, nonce):
        auth = _parse_auth(headers.get('authorization', ''))
        if not auth or auth.get('username') != self.user or auth.get('nonce') != nonce:
            return False
        ha1 = _md5('%s:%s:%s' % (self.user, self.realm, self.password))
        ha2 = _md5('%s:%s' % (method, auth.get('uri', '')))
        return auth.get('response') == _md5('%s:%s:%s' % (ha1, nonce, ha2))

    def _request(self, conn, line, headers, body, nonce, session):
        parts = line.split(' ')
        method, uri = (parts[0], parts[1]) if len(parts) >= 3 else ('', '')
        cseq = headers.get('cseq', '0')
        with self.lock:
            self.requests.append(line)
        out = ['RTSP/1.0 200 OK', 'CSeq: ' + cseq]
        if method != 'OPTIONS' and not self._authorised(method, headers, nonce):
            with self.lock:
                self.auth_failures += 1
            out = ['RTSP/1.0 401 Unauthorized', 'CSeq: ' + cseq,
                   'WWW-Authenticate: Digest realm="%s", nonce="%s"' % (self.realm, nonce)]
        elif method == 'OPTIONS':
            out.append('Public: OPTIONS, ANNOUNCE, SETUP, RECORD, TEARDOWN')
        elif method == 'ANNOUNCE':
            sdp = body.decode('utf-8', 'replace')
            codec = 'PCMA' if 'a=rtpmap:8 PCMA/8000' in sdp or ' RTP/AVP 8' in sdp else 'other'
            mode = parse_qs(urlsplit(uri).query).get('mode', [''])[0]
            session = _Session(mode, self.user, codec)
            with self.lock:
                self.sessions.append(session)
        elif method == 'SETUP':
            out.append('Transport: RTP/AVP/TCP;unicast;interleaved=0-1')
            out.append('Session: %s' % nonce)
        elif method == 'RECORD':
            out.append('Session: %s' % nonce)
        elif method == 'TEARDOWN':
            if session is not None:
                with self.lock:
                    session.ended = True
        else:
            out = ['RTSP/1.0 405 Method Not Allowed', 'CSeq: ' + cseq]
        conn.sendall(('\r\n'.join(out) + '\r\n\r\n').encode())
        return session

    # ---- commands --------------------------------------------------------------

    def command(self, msg):
        cmd = msg.get('cmd')
        if cmd == 'sessions':
            with self.lock:
                return {'sessions': [s.report() for s in self.sessions]}
        if cmd == 'requests':
            with self.lock:
                return {'requests': list(self.requests), 'auth_failures': self.auth_failures}
        if cmd == 'offline':
            with self.lock:
                self.offline = True
            self._drop_links()
            return {'ok': True}
        if cmd == 'online':
            with self.lock:
                self.offline = False
            return {'ok': True}
        if cmd == 'clear':
            with self.lock:
                self.sessions = []
                self.requests = []
                self.auth_failures = 0
            return {'ok': True}
        return {'error': 'unknown command'}
