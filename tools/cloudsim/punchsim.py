"""Punch servers and a device's punching peer for the cloud library's tests.

Datagrams start with a 5-byte prefix: the type (u8) and the body length (u32
little-endian). A punch server answers a verify code (201: mark 0x43, u32
retransmit, u32 pair timeout, u64 random) with an ok (202) and a candidate
message (203: the client's address and the device's address as this server
sees them, IPv4 in network order, then both ports as u16 little-endian); the
client acknowledges the candidate message (204: mark 0x43, u64 random). The
device peer answers a syn (152: u32 socket id, IPv4 in network order, u16
port, the attempt's uuid) with a synack (153) echoing those fields, and a
heartbeat (150) with a heartbeat. Every datagram received is recorded.
"""
import socket
import struct
import threading


def prefix(t, body):
    return struct.pack('<BI', t, len(body)) + body


def ip_bytes(ip):
    return socket.inet_aton(ip)


class UdpPeer:
    def __init__(self, name):
        self.name = name
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(('127.0.0.1', 0))
        self.port = self.sock.getsockname()[1]
        self.lock = threading.Lock()
        self.received = []
        threading.Thread(target=self.serve, daemon=True).start()

    def record(self, data, addr):
        with self.lock:
            self.received.append({'type': data[0] if data else -1, 'from': '%s:%d' % addr,
                                  'hex': data.hex()})

    def serve(self):
        while True:
            try:
                data, addr = self.sock.recvfrom(65536)
            except OSError:
                return
            self.record(data, addr)
            try:
                self.handle(data, addr)
            except (OSError, struct.error, IndexError):
                pass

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
        if len(data) < 5 or data[0] != 201 or not self.answer:
            return
        self.sock.sendto(prefix(202, b''), addr)
        dev_ip, dev_port = self.device
        body = ip_bytes(addr[0]) + ip_bytes(dev_ip) + struct.pack('<HH', addr[1], dev_port)
        self.sock.sendto(prefix(203, body), addr)


class DevicePeer(UdpPeer):
    def __init__(self, name):
        super().__init__(name)
        # "echo": a proper synack; "wrong_uuid": another attempt's uuid;
        # "other_sender": a proper synack sent from another socket;
        # "silent": no answer.
        self.mode = 'echo'
        self.other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.other.bind(('127.0.0.1', 0))

    def handle(self, data, addr):
        if len(data) < 5:
            return
        t = data[0]
        if t == 150:
            self.sock.sendto(prefix(150, b''), addr)
            return
        if t != 152 or len(data) < 15 or self.mode == 'silent':
            return
        sock_id, ip4, port = data[5:9], data[9:13], data[13:15]
        uuid = data[15:]
        if self.mode == 'wrong_uuid':
            uuid = b'other-attempt'
        out = prefix(153, sock_id + ip4 + port + uuid)
        (self.other if self.mode == 'other_sender' else self.sock).sendto(out, addr)


class PunchSite:
    def __init__(self):
        self.device = DevicePeer('device')
        # The second server sees the device at another address (a second
        # loopback address), which the client then probes too.
        self.servers = [PunchServer('server0', ('127.0.0.1', self.device.port)),
                        PunchServer('server1', ('127.0.0.2', self.device.port))]

    def describe(self):
        return {'device': self.device.port, 'servers': [s.port for s in self.servers]}

    def command(self, msg):
        if 'device_mode' in msg:
            self.device.mode = msg['device_mode']
        if 'server_answer' in msg:
            # One flag for every server, or a list with one per server.
            flags = msg['server_answer']
            if not isinstance(flags, list):
                flags = [flags] * len(self.servers)
            for s, on in zip(self.servers, flags):
                s.answer = bool(on)
        return {'site': self.describe(),
                'device_log': self.device.log(),
                'server_logs': [s.log() for s in self.servers]}
