"""Relay servers of the simulated platform, with the device's side of a relay.

Each relay server listens on 127.0.0.1 (TCP, a free port). Its messages are
those of a P2P channel: u8 type, u32 little-endian payload length, payload.
A client leg opens with a pair request (type 101) whose payload is
  u8 67 ('C'), u32 work heartbeat time-out, u32 create time, u64 random,
  u32 free heartbeat time-out, u32 n, n bytes of the relay id
(integers little-endian). The server answers pair ok (102) when the pair
request carries the pairing values it was told ("expect": random and id)
and closes the connection otherwise. Once paired it answers for the device:
  * heartbeats (100) with a heartbeat;
  * a business request (1 live view, 2 playback or download, 6 talk) with
    a batch of clear media frames (type 9, a 40-byte "YDFm" header and a
    payload) and a packet end (4); after "batches" batches a total file end
    (5); live views get one batch and no end;
  * a request for more frames (3) with the next batch;
  * a send end (11) with an end ack (13);
  * a talk frame (9) is only recorded.
Per server, on command: a delay before the pair ok, silence (no pair ok),
a drop (the connection closes when the pair request arrives), no heartbeat
echo, a business error instead of frames. Every received message is
recorded with its connection number.

Commands (through cloudsim's "relay_site" command, field "op"):
  start {"servers": [{...options}, ...], "expect": {"random": "R", "id": T}}
        -> {"ports": [...]}
  set {"server": i, ...options}; send {"server": i, "type": t,
  "payload_hex": h | "json": obj} to the server's latest connection;
  log -> {"servers": [{"connections": n, "messages": [...],
  "pair_requests": [...]}]}; close {"server": i}.
Options: "pair" ("ok", "silent", "drop"), "pair_delay_ms", "echo_heartbeats", "end_ack",
"frames_per_batch", "batches", "business_error" (a "ret" text), "frame_size".
"""
import json
import socket
import struct
import threading
import time

HEADER = 40
PAIR_OK, PAIR_REQ, READY, HEART_BEAT = 102, 101, 103, 100
END_ACK = 13


def msg(msg_type, payload=b''):
    return struct.pack('<BI', msg_type, len(payload)) + payload


def media_frame(mark, number, stamp_us, payload):
    head = bytearray(HEADER)
    head[0:4] = b'YDFm'
    head[4] = ord(mark)
    head[5] = 1  # H.264
    struct.pack_into('<IIQ', head, 8, number, len(payload), stamp_us)
    return bytes(head) + payload


def parse_pair(payload):
    """The fields of a pair request payload, or None when it is malformed."""
    if len(payload) < 25 or payload[0] != 67:
        return None
    work_to, create, rand, free_to, n = struct.unpack_from('<IIQII', payload, 1)
    if len(payload) != 25 + n:
        return None
    return {'work_heartbeat_timeout': work_to, 'create_time': create, 'random': rand,
            'free_heartbeat_timeout': free_to, 'id': payload[25:].decode('utf-8', 'replace')}


class Leg:
    def __init__(self, server, sock, number):
        self.server = server
        self.sock = sock
        self.number = number
        self.lock = threading.Lock()
        self.paired = False
        self.batches_sent = 0
        self.frame_no = 0
        self.kind = 0
        self.closed = False

    def send(self, data):
        with self.lock:
            if self.closed:
                return
            try:
                self.sock.sendall(data)
            except OSError:
                self.closed = True

    def close(self):
        with self.lock:
            self.closed = True
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()

    def serve(self):
        buf = b''
        while True:
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                break
            if not chunk:
                break
            buf += chunk
            while len(buf) >= 5:
                t, n = struct.unpack_from('<BI', buf)
                if len(buf) < 5 + n:
                    break
                payload, buf = buf[5:5 + n], buf[5 + n:]
                self.server.record(self.number, t, payload)
                if not self.handle(t, payload):
                    self.close()
                    return
        self.close()

    def batch(self):
        o = self.server.options
        out = []
        for _ in range(int(o.get('frames_per_batch', 5))):
            mark = 'I' if self.frame_no % 25 == 0 else 'P'
            stamp = 1700000000000000 + self.frame_no * 40000
            # An Annex B start code leads every H.264 payload.
            body = b'\x00\x00\x00\x01' + bytes((self.frame_no + i) & 0xFF for i in range(int(o.get('frame_size', 64))))
            out.append(msg(9, media_frame(mark, self.frame_no, stamp, body)))
            self.frame_no += 1
        self.batches_sent += 1
        if self.kind == 1:
            self.send(b''.join(out))
            return
        out.append(msg(4))
        if self.batches_sent >= int(o.get('batches', 2)):
            out.append(msg(5))
        self.send(b''.join(out))

    def handle(self, t, payload):
        o = self.server.options
        if t == PAIR_REQ:
            fields = parse_pair(payload)
            self.server.record_pair(fields)
            mode = o.get('pair', 'ok')
            if mode == 'drop' or fields is None:
                return False
            expect = self.server.site.expect
            if expect and (str(fields['random']) != str(expect.get('random')) or fields['id'] != expect.get('id')):
                return False
            if mode == 'silent':
                return True
            delay = o.get('pair_delay_ms', 0)
            if delay:
                time.sleep(delay / 1000.0)
            self.paired = True
            self.send(msg(PAIR_OK))
            return True
        if not self.paired:
            return False
        if t == HEART_BEAT:
            if o.get('echo_heartbeats', True):
                self.send(msg(HEART_BEAT))
        elif t in (1, 2, 6):
            self.kind = t
            if o.get('business_error') is not None:
                self.send(msg(10, json.dumps({'ret': o['business_error']}).encode()))
            elif t != 6:
                self.batch()
        elif t == 3:
            self.batch()
        elif t == 11:
            if o.get('end_ack', True):
                self.send(msg(END_ACK))
        return True


class RelayServer:
    def __init__(self, site, options):
        self.site = site
        self.options = dict(options)
        self.lock = threading.Lock()
        self.messages = []
        self.pairs = []
        self.legs = []
        self.lsock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.lsock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.lsock.bind(('127.0.0.1', 0))
        self.lsock.listen(16)
        self.port = self.lsock.getsockname()[1]
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                s, _ = self.lsock.accept()
            except OSError:
                return
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.lock:
                leg = Leg(self, s, len(self.legs))
                self.legs.append(leg)
            threading.Thread(target=leg.serve, daemon=True).start()

    def record(self, number, t, payload):
        entry = {'conn': number, 'type': t, 'length': len(payload)}
        if t in (1, 2, 3, 6, 10, 11):
            entry['text'] = payload.decode('utf-8', 'replace')
        elif t == 9:
            entry['hex'] = payload[:64].hex()
        with self.lock:
            self.messages.append(entry)

    def record_pair(self, fields):
        with self.lock:
            self.pairs.append(fields)

    def latest(self):
        with self.lock:
            return self.legs[-1] if self.legs else None

    def log(self):
        with self.lock:
            return {'connections': len(self.legs), 'messages': list(self.messages), 'pair_requests': list(self.pairs),
                    'port': self.port}

    def shutdown(self):
        try:
            self.lsock.close()
        except OSError:
            pass
        with self.lock:
            legs = list(self.legs)
        for leg in legs:
            leg.close()


class RelaySite:
    def __init__(self):
        self.servers = []
        self.expect = None

    def command(self, m):
        op = m.get('op')
        if op == 'start':
            for s in self.servers:
                s.shutdown()
            self.expect = m.get('expect')
            self.servers = [RelayServer(self, o) for o in m.get('servers', [{}])]
            return {'ports': [s.port for s in self.servers]}
        if op == 'set':
            s = self.servers[int(m['server'])]
            s.options.update({k: v for k, v in m.items() if k not in ('op', 'server', 'cmd')})
            return {'ok': True}
        if op == 'send':
            leg = self.servers[int(m['server'])].latest()
            if leg is None:
                return {'error': 'no connection'}
            if 'json' in m:
                payload = json.dumps(m['json']).encode()
            else:
                payload = bytes.fromhex(m.get('payload_hex', ''))
            raw = m.get('raw_hex')
            leg.send(bytes.fromhex(raw) if raw else msg(int(m['type']), payload))
            return {'ok': True}
        if op == 'close':
            leg = self.servers[int(m['server'])].latest()
            if leg:
                leg.close()
            return {'ok': True}
        if op == 'log':
            return {'servers': [s.log() for s in self.servers]}
        return {'error': 'unknown op'}
