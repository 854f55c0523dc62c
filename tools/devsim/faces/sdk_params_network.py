"""Golden records of the network pages (basic network, IPv6, RTSP ports,
dynamic DNS, address filter, VPN, Wi-Fi channel, 802.1X) as a device keeps
them: {"<ParamType>": {"head": hex, "default_head": hex}}. Every key holds a
value of its own, so a reader that takes a key from the wrong offset shows;
bytes that no key names hold marks (0xA5, 0x5A ...) that a set must send
back as they are."""
import struct


def record(size, mark=0):
    """A record of `size` bytes filled with `mark`, its size word first."""
    r = bytearray([mark]) * size
    struct.pack_into('<i', r, 0, size)
    return r


def put(r, fmt, offset, *values):
    struct.pack_into('<' + fmt, r, offset, *values)


def text(r, offset, width, s):
    raw = s.encode()
    r[offset:offset + width] = raw[:width] + bytes(max(0, width - len(raw)))


def net_base(default=False):
    r = record(460, 0xA5)
    put(r, '4B', 4, 192, 168, 1, 64 if not default else 100)
    put(r, '4B', 8, 255, 255, 255, 0)
    put(r, '4B', 12, 192, 168, 1, 1)
    put(r, 'I', 16, 6036 if not default else 5000)
    put(r, 'I', 20, 80)
    put(r, 'BBH', 24, 2, 1, 6037)
    put(r, '4B', 28, 8, 8, 8, 8)
    put(r, '4B', 32, 8, 8, 4, 4)
    text(r, 36, 36, 'pppoe-user')
    text(r, 72, 36, 'pppoe-secret')
    text(r, 108, 36, 'internet.apn')
    text(r, 144, 36, '*99#')
    text(r, 180, 36, 'wl-user')
    text(r, 216, 36, 'wl-secret')
    put(r, 'B', 252, 3)
    put(r, 'B', 254, 1)
    put(r, '4B', 255, 10, 0, 0, 7)
    put(r, 'B', 259, 9)
    put(r, 'H', 262, 9000)
    put(r, '8B', 265, 1, 0, 0, 1, 7, 1, 2, 3)   # UseIPV6 .. Connect_Procotol
    put(r, 'BB', 272, 4, 1)                      # WifiStation, EnableWifi
    put(r, '4B', 274, 192, 168, 2, 9)
    put(r, 'B', 278, 1)
    text(r, 280, 36, 'user-3g')
    text(r, 316, 36, 'secret-3g')
    put(r, '4B', 352, 10, 1, 1, 2)
    put(r, '4B', 356, 255, 255, 0, 0)
    put(r, '4B', 360, 10, 1, 0, 1)
    put(r, 'HH', 364, 16036, 16080)
    put(r, '16B', 368, *range(1, 17))
    put(r, 'BB', 384, 2, 1)                      # SwitchMode, TOEFlag
    put(r, '2B', 386, 3, 4)
    put(r, 'HH', 388, 16443, 16554)
    text(r, 400, 16, '203.0.113.5')
    put(r, '5B', 416, 1, 2, 3, 4, 5)
    put(r, 'BB', 422, 6, 1)                      # useUPnPStrategy, UPnPAutoSwitch
    put(r, 'III', 424, 26036, 26080, 26037)
    put(r, '16B', 436, *([1, 0] * 8))
    put(r, 'II', 452, 443, 20443)
    return r


def ipv6():
    r = record(136, 0x5A)
    put(r, 'i', 4, 64)
    text(r, 8, 40, 'fe80::1')
    text(r, 48, 40, '2001:db8::64')
    text(r, 88, 40, '2001:db8::53')
    return r


def rtsp_ports():
    """The RTSP record as the basic network page reads it."""
    r = record(88, 0x3C)
    put(r, 'I', 4, 554)
    put(r, 'B', 82, 1)
    put(r, 'I', 84, 10554)
    return r


def net_dns(default=False):
    r = record(304, 0xA5)
    text(r, 4, 36, 'cam.example.net' if not default else '')
    text(r, 40, 36, 'ddns-user')
    text(r, 76, 36, 'ddns-secret')
    put(r, 'I', 112, 7)
    put(r, 'BB', 116, 3, 1)
    put(r, 'B', 119, 1)
    text(r, 120, 12, 'DDNS-1234')
    text(r, 132, 36, 'p2p-key-42')
    put(r, 'I', 168, 2)
    put(r, 'B', 172, 2)
    text(r, 176, 128, 'https://ddns.example.net/update')
    return r


def net_filter():
    r = record(304, 0xA5)
    put(r, 'i', 4, 3)
    for i in range(16):
        put(r, '8B', 8 + 16 * i, *[(i * 8 + j) % 256 for j in range(8)])
        put(r, 'B', 264 + i, i + 1)
    put(r, 'BB', 280, 1, 2)
    return r


def net_vpn():
    r = record(392, 0xA5)
    put(r, '4B', 4, 1, 0, 2, 1)
    put(r, 'I', 8, 1194)
    text(r, 16, 32, 'vpn.example.net')
    text(r, 48, 32, 'vpn-user')
    text(r, 80, 32, 'vpn-secret')
    text(r, 112, 16, 'AES-256-CBC')
    text(r, 128, 256, '--persist-key')
    put(r, 'B', 384, 1)
    return r


def wifi_channel(default=False):
    r = record(56, 0xA5)
    put(r, 'I', 4, 11 if not default else 1)
    put(r, 'B', 16, 2)
    r[17:56] = b'wifi-2.4.1' + bytes(29)
    return r


def ieee8021x():
    r = record(104, 0xA5)
    put(r, 'B', 4, 1)
    put(r, 'I', 36, 2)
    text(r, 40, 32, 'eap-identity')
    text(r, 72, 32, 'eap-secret')
    return r


def records():
    return {
        '511': {'head': net_base().hex(), 'default_head': net_base(True).hex()},
        '600': {'head': ipv6().hex()},
        '548': {'head': rtsp_ports().hex()},
        '512': {'head': net_dns().hex(), 'default_head': net_dns(True).hex()},
        '809': {'head': net_filter().hex()},
        '872': {'head': net_vpn().hex()},
        '717': {'head': wifi_channel().hex(), 'default_head': wifi_channel(True).hex()},
        '819': {'head': ieee8021x().hex()},
    }


RECORDS = records()
