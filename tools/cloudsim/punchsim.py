"""Punch servers and a device's punching peer for the cloud library's tests.

Datagrams start with a 5-byte prefix: the type (u8) and the body length (u32
little-endian). A punch server answers a verify code (201: mark 0x43, u32
retransmit, u32 pair timeout, u64 random) with an ok (202) and a candidate
message (203: the client's address and the device's address as this server
sees them, IPv4 in network order, then both ports as u16 little-endian); the
client acknowledges the candidate message (204: mark 0x43, u64 random). The
device peer answers a syn (152: u32 socket id, IPv4 in network order, u16
port, the attempt's uuid) with a synack (153) echoing those fields (or, in
its short form, the socket id, address and port alone: 10 bytes), and a
heartbeat (150) with a heartbeat. A syn without the uuid (the client sends
those to addresses it only heard from) is answered with the attempt's uuid
the platform gave the device, which proves the device. The device has a
second socket, which stands for another mapping of a NAT: it answers in the
same way from there, and on command sends the client a null probe (151)
from either socket. Every datagram received is recorded.

Once paired, the device carries pseudo-TCP conversations in type 154
datagrams (prefix, then the segment). A segment starts with a 24-byte header,
big-endian: u32 conversation, u32 seq (first payload byte), u32 ack (next
byte expected), u8 reserved, u8 flags (0x02 control, 0x04 reset, 0x40
retransmission), u16 window, u32 tsval, u32 tsecr; the payload follows.
There is no handshake: a conversation starts with its first segment and
ends with a reset. On each conversation's byte stream the device reads the
client's channel messages (u8 type, u32 little-endian body length, body)
and answers each type with the messages its plan lists (see `ChannelPlan`).
"""
import json
import os
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simnet  # noqa: E402
import ydframe  # noqa: E402

PTCP_HEADER = 24
PTCP_CTRL, PTCP_RST, PTCP_RETRANS = 0x02, 0x04, 0x40
PTCP_WINDOW = 61440
PTCP_MSS = 1200
PTCP_RTO = 0.3
PTCP_MAX_XMIT = 15


def prefix(t, body):
    return struct.pack('<BI', t, len(body)) + body


def ip_bytes(ip):
    return socket.inet_aton(ip)


# A device behind a NAT announces itself to each punch server with this
# simulator-only type, so that the server reports the device at the address
# the NAT gave it.
DEVICE_HERE = 240


class UdpPeer:
    def __init__(self, name, on_device=False):
        self.name = name
        if on_device:
            self.sock = simnet.device_socket(socket.SOCK_DGRAM)
            self.sock.bind((simnet.device_bind_address(), 0))
        else:
            self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.sock.bind((simnet.BIND, 0))
        self.port = self.sock.getsockname()[1]
        self.lock = threading.RLock()
        self.received = []
        threading.Thread(target=self.serve, daemon=True).start()

    def record(self, data, addr, at=None):
        with self.lock:
            self.received.append({'type': data[0] if data else -1, 'from': '%s:%d' % addr,
                                  'at': at or self.port, 'hex': data.hex()})

    def serve(self, sock=None):
        sock = sock or self.sock
        while True:
            try:
                data, addr = sock.recvfrom(65536)
            except OSError:
                return
            self.record(data, addr, sock.getsockname()[1])
            try:
                self.handle_on(sock, data, addr)
            except Exception:  # a bad datagram or plan must not end the peer
                pass

    def handle_on(self, sock, data, addr):
        self.handle(data, addr)

    def handle(self, data, addr):
        pass

    def log(self):
        with self.lock:
            return list(self.received)


class PunchServer(UdpPeer):
    def __init__(self, name, device):
        super().__init__(name)
        # The device's address as this server reports it: (ip, port); a
        # test moves the port to show a mapping that changes per server.
        self.device = device
        self.answer = True

    def handle(self, data, addr):
        if len(data) >= 5 and data[0] == DEVICE_HERE:
            self.device = addr
            return
        if len(data) < 5 or data[0] != 201 or not self.answer:
            return
        self.sock.sendto(prefix(202, b''), addr)
        dev_ip, dev_port = self.device
        body = ip_bytes(addr[0]) + ip_bytes(dev_ip) + struct.pack('<HH', addr[1], dev_port)
        self.sock.sendto(prefix(203, body), addr)


class DevicePeer(UdpPeer):
    def __init__(self, name):
        super().__init__(name, on_device=True)
        # "echo": a proper synack; "wrong_uuid": another attempt's uuid;
        # "other_sender": a proper synack sent from the second socket;
        # "other_mapping": only the second socket answers (the listed
        # address's mapping is closed to the client); "silent": no answer.
        self.mode = 'echo'
        # "uuid": the synack echoes the syn's uuid; "short": it ends at the
        # port.
        self.synack_form = 'uuid'
        # The attempt's uuid as the platform told the device (bytes).
        self.attempt_uuid = b''
        self.other = simnet.device_socket(socket.SOCK_DGRAM)
        self.other.bind((simnet.device_bind_address(), 0))
        self.other_port = self.other.getsockname()[1]
        threading.Thread(target=self.serve, args=(self.other,), daemon=True).start()
        self.convs = {}
        self.closed = []
        self.plan = ChannelPlan()
        threading.Thread(target=self.tick, daemon=True).start()

    def tick(self):
        while True:
            time.sleep(0.05)
            with self.lock:
                for c in list(self.convs.values()):
                    try:
                        c.retransmit()
                    except OSError:
                        pass

    def ptcp(self, seg, addr, sock=None):
        if len(seg) < PTCP_HEADER:
            return
        conv_id = struct.unpack_from('>I', seg)[0]
        sock = sock or self.sock

        def out(b):
            sock.sendto(prefix(154, b), addr)

        with self.lock:
            conv = self.convs.get(conv_id)
            if conv is None:
                if seg[13] & PTCP_RST:
                    return
                conv = self.convs[conv_id] = Conversation(conv_id, out)
            conv.out = out
            for msg_type, _ in conv.receive(seg):
                self.plan.answer(conv, msg_type, out)
                if conv.reset:
                    break
            if conv.reset:
                self.closed.append(conv_id)

    def channel_state(self):
        with self.lock:
            return {str(k): {'messages': [{'type': t, 'hex': b.hex()} for t, b in c.messages],
                             'reset': c.reset, 'rcv_nxt': c.rcv_nxt, 'snd_nxt': c.snd_nxt}
                    for k, c in self.convs.items()}

    def handle_on(self, sock, data, addr):
        # What comes to either socket is answered from that socket, as a
        # NAT's mapping answers for itself.
        if len(data) < 5:
            return
        t = data[0]
        if t == 154:
            self.ptcp(data[5:], addr, sock)
            return
        if t == 150:
            sock.sendto(prefix(150, b''), addr)
            return
        if t != 152 or len(data) < 15 or self.mode == 'silent':
            return
        if self.mode == 'other_mapping' and sock is not self.other:
            return
        sock_id, ip4, port = data[5:9], data[9:13], data[13:15]
        uuid = data[15:] or self.attempt_uuid
        if self.mode == 'wrong_uuid':
            uuid = b'other-attempt'
        if self.synack_form == 'short':
            uuid = b''
        out = prefix(153, sock_id + ip4 + port + uuid)
        (self.other if self.mode == 'other_sender' else sock).sendto(out, addr)


def now_ms():
    return int(time.monotonic() * 1000) & 0xFFFFFFFF


class Conversation:
    """The device's side of one pseudo-TCP conversation: in-order delivery
    (later segments kept until the gap fills), cumulative acks, segments of
    at most PTCP_MSS within the client's window, retransmission after
    PTCP_RTO."""

    def __init__(self, conv, out):
        self.conv = conv
        self.out = out  # sends one segment
        self.rcv_nxt = 0
        self.snd_nxt = 0
        self.snd_una = 0
        self.peer_wnd = PTCP_WINDOW
        self.ts_recent = 0
        self.ooo = {}
        self.unacked = []  # [seq, payload, sent_at, transmissions]
        self.pending = b''
        self.reader = ydframe.ChannelReader()
        self.messages = []  # (type, body) received
        self.reset = False
        self.gave_up = False

    def segment(self, seq, flags, payload=b''):
        return struct.pack('>IIIBBHII', self.conv, seq & 0xFFFFFFFF, self.rcv_nxt & 0xFFFFFFFF, 0, flags,
                           PTCP_WINDOW, now_ms(), self.ts_recent) + payload

    def receive(self, seg):
        """The channel messages completed by this segment."""
        conv, seq, ack, _, flags, wnd, tsval, _ = struct.unpack_from('>IIIBBHII', seg)
        payload = seg[PTCP_HEADER:]
        if flags & PTCP_RST:
            self.reset = True
            return []
        self.ts_recent = tsval
        self.peer_wnd = wnd
        if (ack - self.snd_una) & 0xFFFFFFFF <= (self.snd_nxt - self.snd_una) & 0xFFFFFFFF:
            self.snd_una = ack
            # Segments wholly below the ack are done.
            self.unacked = [u for u in self.unacked if 0 < ((u[0] + len(u[1]) - ack) & 0xFFFFFFFF) < (1 << 31)]
        done = []
        if payload and not flags & PTCP_CTRL:
            if seq == self.rcv_nxt:
                data = payload
                self.rcv_nxt = (self.rcv_nxt + len(payload)) & 0xFFFFFFFF
                while self.rcv_nxt in self.ooo:
                    more = self.ooo.pop(self.rcv_nxt)
                    data += more
                    self.rcv_nxt = (self.rcv_nxt + len(more)) & 0xFFFFFFFF
                done = self.reader.feed(data)
            elif (seq - self.rcv_nxt) & 0xFFFFFFFF < PTCP_WINDOW:
                self.ooo.setdefault(seq, payload)
            self.out(self.segment(self.snd_nxt, 0))
        self.flush()
        self.messages.extend(done)
        return done

    def send(self, data):
        self.pending += data
        self.flush()

    def flush(self):
        while self.pending:
            in_flight = (self.snd_nxt - self.snd_una) & 0xFFFFFFFF
            room = self.peer_wnd - in_flight
            if room <= 0:
                return
            chunk = self.pending[:min(PTCP_MSS, room)]
            self.pending = self.pending[len(chunk):]
            self.unacked.append([self.snd_nxt, chunk, time.monotonic(), 1])
            self.out(self.segment(self.snd_nxt, 0, chunk))
            self.snd_nxt = (self.snd_nxt + len(chunk)) & 0xFFFFFFFF

    def retransmit(self):
        # A reset or silent peer gets nothing more: after PTCP_MAX_XMIT
        # transmissions of one segment the conversation is given up.
        if self.reset or self.gave_up:
            return
        t = time.monotonic()
        for u in self.unacked:
            if t - u[2] >= PTCP_RTO:
                u[2] = t
                u[3] += 1
                if u[3] > PTCP_MAX_XMIT:
                    self.gave_up = True
                    return
                self.out(self.segment(u[0], PTCP_RETRANS, u[1]))


class ChannelPlan:
    """What the device answers to each channel message type: a list of
    items, each one of
      {"msg": TYPE, "json": {...}}          a message with a JSON body
      {"msg": TYPE, "hex": "..."}           a message with these body bytes
      {"frame": {"mark", "codec", "no", "stamp", "payload_hex", "type",
                 "key_hex", "format_hex"}}  a media frame (message "type",
                                            default 9), encrypted under the
                                            key for the marks B, C, J, K
      {"raw_hex": "..."}                    these bytes on the byte stream
      {"reset": true}                       the conversation ends (reset)
    The plan applies to every conversation."""

    def __init__(self):
        self.by_type = {}

    def answer(self, conv, msg_type, send_segment):
        for item in self.by_type.get(str(msg_type), []):
            if item.get('reset'):
                send_segment(conv.segment(conv.snd_nxt, PTCP_RST))
                conv.reset = True
                return
            if 'raw_hex' in item:
                conv.send(bytes.fromhex(item['raw_hex']))
                continue
            if 'frame' in item:
                f = item['frame']
                mark = f.get('mark', 'I')
                clear = ydframe.CLEAR_OF.get(mark, mark)
                frame = ydframe.make_frame(clear, int(f.get('codec', 0)), int(f.get('no', 0)),
                                           int(f.get('stamp', 0)), bytes.fromhex(f.get('payload_hex', '')))
                if 'format_hex' in f:
                    # Header bytes 32..39 as given: a picture's size, or a
                    # sound's rate, channels, bits and unit length.
                    tail = bytes.fromhex(f['format_hex'])[:8]
                    frame = frame[:32] + tail + frame[32 + len(tail):]
                if mark in ydframe.CLEAR_OF:
                    frame = ydframe.encrypt_frame(frame, bytes.fromhex(f['key_hex']), mark)
                conv.send(ydframe.channel_msg(int(f.get('type', 9)), frame))
                continue
            body = (json.dumps(item['json']).encode() if 'json' in item
                    else bytes.fromhex(item.get('hex', '')))
            conv.send(ydframe.channel_msg(int(item['msg']), body))


class PunchSite:
    def __init__(self):
        self.device = DevicePeer('device')
        # The second server sees the device at another address (a second
        # loopback address), which the client then probes too.
        self.servers = [PunchServer('server0', ('127.0.0.1', self.device.port)),
                        PunchServer('server1', ('127.0.0.2', self.device.port))]
        if simnet.DEVICE_NETNS:
            self.announce()

    def announce(self):
        # Each server learns the device's outside address from the device
        # itself; again on command, as a device's keep-alive would.
        for s in self.servers:
            self.device.sock.sendto(prefix(DEVICE_HERE, b''), (simnet.BIND, s.port))
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline and any(s.device[0].startswith('127.') for s in self.servers):
            time.sleep(0.01)

    def describe(self):
        return {'device': self.device.port, 'device_other': self.device.other_port,
                'servers': [s.port for s in self.servers],
                'device_outside': ['%s:%d' % s.device for s in self.servers]}

    def command(self, msg):
        if msg.get('announce'):
            self.announce()
        if 'attempt_uuid' in msg:
            self.device.attempt_uuid = msg['attempt_uuid'].encode()
        if 'null_probe' in msg:
            # {"to": port, "from": "main" or "other"}: a null probe to the
            # client's socket on this host.
            order = msg['null_probe']
            sock = self.device.other if order.get('from') == 'other' else self.device.sock
            sock.sendto(prefix(151, b''), (simnet.BIND, int(order['to'])))
        if 'device_mode' in msg:
            self.device.mode = msg['device_mode']
        if 'synack_form' in msg:
            self.device.synack_form = msg['synack_form']
        if 'server_device' in msg:
            # Where each server reports the device: ["ip:port", ...] (two
            # servers that see it alike start batch-socket punching).
            for s, where in zip(self.servers, msg['server_device']):
                ip, port = where.rsplit(':', 1)
                s.device = (ip, int(port))
        if 'server_answer' in msg:
            # One flag for every server, or a list with one per server.
            flags = msg['server_answer']
            if not isinstance(flags, list):
                flags = [flags] * len(self.servers)
            for s, on in zip(self.servers, flags):
                s.answer = bool(on)
        if 'channel_plan' in msg:
            with self.device.lock:
                self.device.plan.by_type = dict(msg['channel_plan'])
        if 'channel_send' in msg:
            # {"conv": N, "items": [...]}: sent now on that conversation.
            order = msg['channel_send']
            with self.device.lock:
                conv = self.device.convs.get(int(order['conv']))
                if conv is not None:
                    one = ChannelPlan()
                    one.by_type = {'now': order['items']}
                    one.answer(conv, 'now', conv.out)
        return {'site': self.describe(),
                'channels': self.device.channel_state(),
                'device_log': self.device.log(),
                'server_logs': [s.log() for s in self.servers]}
