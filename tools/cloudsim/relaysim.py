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
With "two_legs" a server instead pairs a client leg with a device leg of
the same relay id (the device's pair request leads with 68, 'D'), sends
both their pair ok, answers heartbeats itself and carries every other
message across unchanged; command "device" starts a device peer (the same
answers as above) that joins as the device leg.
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
  "pair_requests": [...]}]}; close {"server": i}; device {"server": i};
  device_log {"device": n} -> {"received": [types]}.
Options: "pair" ("ok", "silent", "drop"), "pair_delay_ms", "echo_heartbeats", "end_ack", "two_legs",
"frames_per_batch", "batches", "business_error" (a "ret" text), "frame_size", "gop" (frames from one key
frame to the next, 25), "frame_key" (hex of a stream key: key frames go out encrypted under it, as "J"),
"wrong_key" and "wrong_key_frames" (the first that many key frames are encrypted under "wrong_key"
instead: a device whose stream key is not the one the client was given).
"""
import json
import socket
import struct
import threading
import time

import simnet
import ydframe

HEADER = 40
PAIR_OK, PAIR_REQ, READY, HEART_BEAT = 102, 101, 103, 100
END_ACK = 13
CLIENT_LEAD, DEVICE_LEAD = 67, 68  # 'C' opens a client's pair request, 'D' a device's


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
    if len(payload) < 25 or payload[0] not in (CLIENT_LEAD, DEVICE_LEAD):
        return None
    work_to, create, rand, free_to, n = struct.unpack_from('<IIQII', payload, 1)
    if len(payload) != 25 + n:
        return None
    return {'leg': 'device' if payload[0] == DEVICE_LEAD else 'client', 'work_heartbeat_timeout': work_to,
            'create_time': create, 'random': rand, 'free_heartbeat_timeout': free_to,
            'id': payload[25:].decode('utf-8', 'replace')}


def pair_request(lead, rand, relay_id, create=5000, work_to=5000, free_to=60000):
    ident = relay_id.encode()
    return msg(PAIR_REQ, struct.pack('<BIIQII', lead, work_to, create, rand, free_to, len(ident)) + ident)


def read_msgs(sock, on_msg):
    """Reads channel messages until the peer closes or on_msg returns False."""
    buf = b''
    while True:
        try:
            chunk = sock.recv(65536)
        except OSError:
            return
        if not chunk:
            return
        buf += chunk
        while len(buf) >= 5:
            t, n = struct.unpack_from('<BI', buf)
            if len(buf) < 5 + n:
                break
            payload, buf = buf[5:5 + n], buf[5 + n:]
            if not on_msg(t, payload):
                return


class DeviceBrain:
    """What the device answers to a relayed stream's messages."""

    def __init__(self, options):
        self.options = options
        self.batches_sent = 0
        self.frame_no = 0
        self.key_frames = 0
        self.kind = 0

    def key_frame(self, frame):
        """A clear key frame as the device sends it: encrypted when it has a key."""
        o = self.options
        key = o.get('frame_key')
        if self.key_frames < int(o.get('wrong_key_frames', 0)):
            key = o.get('wrong_key')
        self.key_frames += 1
        return ydframe.encrypt_frame(frame, bytes.fromhex(key), 'J') if key else frame

    def batch(self):
        o = self.options
        out = []
        for _ in range(int(o.get('frames_per_batch', 5))):
            mark = 'I' if self.frame_no % int(o.get('gop', 25)) == 0 else 'P'
            stamp = 1700000000000000 + self.frame_no * 40000
            # An Annex B start code leads every H.264 payload.
            body = b'\x00\x00\x00\x01' + bytes((self.frame_no + i) & 0xFF
                                                 for i in range(int(o.get('frame_size', 64))))
            frame = media_frame(mark, self.frame_no, stamp, body)
            if mark == 'I':
                frame = self.key_frame(frame)
            out.append(msg(9, frame))
            self.frame_no += 1
        self.batches_sent += 1
        if self.kind == 1:
            return b''.join(out)
        out.append(msg(4))
        if self.batches_sent >= int(o.get('batches', 2)):
            out.append(msg(5))
        return b''.join(out)

    def answer(self, t, payload):
        """The bytes the device sends back for one message (may be empty)."""
        o = self.options
        if t in (1, 2, 6):
            self.kind = t
            if o.get('business_error') is not None:
                return msg(10, json.dumps({'ret': o['business_error']}).encode())
            return self.batch() if t != 6 else b''
        if t == 3:
            return self.batch()
        if t == 11 and o.get('end_ack', True):
            return msg(END_ACK)
        return b''


class Leg:
    """One connection to a relay server: a client's or a device's."""

    def __init__(self, server, sock, number):
        self.server = server
        self.sock = sock
        self.number = number
        self.lock = threading.Lock()
        self.paired = False
        self.role = None
        self.relay_id = None
        self.peer = None  # the other leg, when the relay joins two
        self.brain = DeviceBrain(server.options)
        self.closed = False

    def send(self, data):
        if not data:
            return
        with self.lock:
            if self.closed:
                return
            try:
                self.sock.sendall(data)
            except OSError:
                self.closed = True

    def close(self):
        with self.lock:
            if self.closed and self.sock.fileno() < 0:
                return
            self.closed = True
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        peer, self.peer = self.peer, None
        if peer is not None:
            peer.peer = None
            peer.close()

    def serve(self):
        def on_msg(t, payload):
            self.server.record(self.number, t, payload)
            return self.handle(t, payload)
        read_msgs(self.sock, on_msg)
        self.close()

    def pair_ok(self):
        delay = self.server.options.get('pair_delay_ms', 0)
        if delay:
            time.sleep(delay / 1000.0)
        self.paired = True
        self.send(msg(PAIR_OK))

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
            self.role = fields['leg']
            self.relay_id = fields['id']
            if not o.get('two_legs'):
                if self.role != 'client':
                    return False
                self.pair_ok()
                return True
            # Both legs of one relay id pair once the second one arrives.
            other = self.server.join(self)
            if other is not None:
                self.peer, other.peer = other, self
                other.pair_ok()
                self.pair_ok()
            return True
        if not self.paired:
            return False
        if t == HEART_BEAT:
            if o.get('echo_heartbeats', True):
                self.send(msg(HEART_BEAT))
            return True
        if o.get('two_legs'):
            # Everything else crosses to the other leg, as it came.
            if self.peer is not None:
                self.peer.send(msg(t, payload))
            return True
        if t != 9:
            self.send(self.brain.answer(t, payload))
        return True


class DevicePeer:
    """A device reaching a relay server as its second leg."""

    def __init__(self, port, rand, relay_id, options):
        self.sock = simnet.device_socket(socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect((simnet.BIND, port))
        self.sock.settimeout(None)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.brain = DeviceBrain(options)
        self.received = []
        self.lock = threading.Lock()
        self.sock.sendall(pair_request(DEVICE_LEAD, rand, relay_id))
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        def on_msg(t, payload):
            with self.lock:
                self.received.append(t)
            if t not in (PAIR_OK, HEART_BEAT):
                out = self.brain.answer(t, payload)
                if out:
                    try:
                        self.sock.sendall(out)
                    except OSError:
                        return False
            return True
        read_msgs(self.sock, on_msg)

    def log(self):
        with self.lock:
            return list(self.received)

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class RelayServer:
    def __init__(self, site, options):
        self.site = site
        self.options = dict(options)
        self.lock = threading.Lock()
        self.messages = []
        self.pairs = []
        self.legs = []
        self.waiting = {}  # (relay id, role) -> a leg waiting for its other half
        self.lsock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.lsock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.lsock.bind((simnet.BIND, 0))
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

    def join(self, leg):
        other_role = 'device' if leg.role == 'client' else 'client'
        with self.lock:
            other = self.waiting.pop((leg.relay_id, other_role), None)
            if other is None:
                self.waiting[(leg.relay_id, leg.role)] = leg
            return other

    def latest(self):
        # The latest client leg: a device peer's leg is not the one a test talks to.
        with self.lock:
            for leg in reversed(self.legs):
                if leg.role != 'device':
                    return leg
            return None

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
        self.devices = []

    def command(self, m):
        op = m.get('op')
        if op == 'start':
            for s in self.servers:
                s.shutdown()
            for d in self.devices:
                d.close()
            self.devices = []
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
        if op == 'device':
            # A device peer joins the server as its second leg.
            s = self.servers[int(m['server'])]
            e = self.expect or {}
            d = DevicePeer(s.port, int(e.get('random', 0)), e.get('id', ''), s.options)
            self.devices.append(d)
            return {'device': len(self.devices) - 1}
        if op == 'device_log':
            return {'received': self.devices[int(m.get('device', 0))].log()}
        if op == 'log':
            return {'servers': [s.log() for s in self.servers]}
        return {'error': 'unknown op'}
