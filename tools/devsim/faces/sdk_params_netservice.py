"""Golden records of the network service pages (RTSP, SNMP, SSL, HTTPS
certificate, HTTP alarm push) as a device keeps them: {"<ParamType>":
{"head": hex, "default_head": hex}}. Bytes no key names hold marks that a
set must send back as they are."""
from .sdk_params_network import put, record, text


def rtsp(default=False):
    r = record(88, 0xA5)
    put(r, 'III', 4, 554 if not default else 8554, 2, 1)
    text(r, 16, 32, 'rtsp-user')
    text(r, 48, 32, 'rtsp-secret' if not default else '')
    put(r, 'BBB', 80, 1, 0, 1)
    return r


def snmp(default=False):
    r = record(296, 0xA5)
    put(r, 'II', 4, 161 if not default else 1161, 162)
    put(r, 'B', 12, 1)
    put(r, 'B', 81, 3)
    put(r, '6B', 82, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E)
    text(r, 88, 16, 'public')
    text(r, 104, 16, 'private-secret')
    text(r, 120, 32, '192.0.2.10')
    text(r, 152, 32, '192.0.2.20')
    for base, name in ((184, 'reader'), (240, 'writer')):
        put(r, 'Bb', base, 1, -2)
        text(r, base + 8, 16, name)
        text(r, base + 24, 16, name + '-auth')
        text(r, base + 40, 16, name + '-priv')
    return r


def ssl():
    r = record(16, 0xA5)
    put(r, 'IB', 4, 1, 1)
    put(r, 'I', 12, 443)
    return r


def https_cert():
    r = record(10296, 0)
    put(r, 'BBB', 4, 1, 2, 1)
    r[7:16] = b'\xa5' * 9
    text(r, 16, 40, '1234,567')
    text(r, 56, 10240, '-----BEGIN CERTIFICATE-----')
    return r


def http_push():
    r = record(1028, 0xA5)
    put(r, 'bb', 4, 1, 3)
    text(r, 12, 32, 'alarm-centre')
    text(r, 44, 128, 'http://192.0.2.30/alarm')
    text(r, 172, 32, 'push-user')
    text(r, 204, 32, 'push-secret')
    for i in range(9):
        put(r, 'bbbb', 236 + 88 * i, i + 1, 10 + i, -(i + 1), i % 2)
        text(r, 236 + 88 * i + 8, 80, 'message %d' % i)
    return r


def records():
    return {
        '548': {'head': rtsp().hex(), 'default_head': rtsp(True).hex()},
        '825': {'head': snmp().hex(), 'default_head': snmp(True).hex()},
        '822': {'head': ssl().hex()},
        '827': {'head': https_cert().hex()},
        '804': {'head': http_push().hex()},
    }


RECORDS = records()
