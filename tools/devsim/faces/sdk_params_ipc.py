"""Golden records of the IP channel page: a recorder's four IP channels
(530), of which 0 and 2 are enabled, the cameras its search finds (310:
"search", for the temporary query: one already added, one recorder, one new
camera, with the user key the search must send), and the network settings
of one camera (848).

"change" is the set data the test sends; "expect" the records it must send.
"""
import struct

from .sdk_params import hexes, put, record

CHANNEL = 768
FOUND = 408
NETWORK = 832
USER_KEY = 0x1234ABCD

_CHANNELS = [
    # (enabled, address, port, user, password)
    (1, (192, 168, 1, 10), 80, 'admin', 'cam0-secret'),
    (0, (192, 168, 1, 12), 80, 'admin', ''),
    (1, (192, 168, 1, 11), 8000, 'root', 'cam2-secret'),
    (0, (0, 0, 0, 0), 0, '', ''),
]


def _channel(ch):
    enabled, addr, port, user, password = _CHANNELS[ch]
    texts = [(16, '36s', user), (52, '36s', password), (104, '36s', '00:11:22:33:44:%02x' % ch),
             (140, '36s', 'IPC-%d' % ch), (176, '36s', 'IPC-4M'), (212, '36s', 'Maker'),
             (248, '36s', 'V2.%d' % ch), (288, '36s', 'Door %d' % ch), (328, '64s', '%d.%d.%d.%d' % addr),
             (410, '32s', 'UID%05d' % ch), (456, '64s', 'fe80::%d' % ch),
             (528, '120s', 'rtsp://cam%d/main' % ch), (648, '120s', 'rtsp://cam%d/sub' % ch)]
    fields = [(4, '<I', 1 << ch), (8, '4B', bytes(addr)), (12, '<I', port), (90, '<B', enabled),
              (284, '4B', bytes([255, 255, 255, 0]))] + texts
    return record(CHANNEL, fields, seed=ch)


def _found(addr, port, kind):
    texts = [(32, '8s', kind), (40, '36s', 'admin'), (76, '36s', 'found-secret'), (152, '36s', 'aa:bb:cc:dd:ee:ff'),
             (200, '36s', 'HW1'), (236, '36s', 'V3.0'), (272, '24s', 'IPC-8M'), (296, '36s', 'Maker'),
             (344, '64s', 'fe80::99')]
    return record(FOUND, [(0, '<i', 0), (4, '4B', bytes(addr)), (8, '4B', bytes([255, 255, 255, 0])), (24, '<I', port),
                          (192, '<I', 0x80000001)] + texts,
                  seed=10 + addr[3], size_word=False)


_MODIFY = {'type': 1, 'data': {
    'boundchannel': 2, 'port': 8001, 'username': 'u', 'password': 'p', 'protocol': 2,
    'netmask_0': 255, 'netmask_1': 255, 'netmask_2': 0, 'netmask_3': 0, 'devalias': 'Gate', 'aliaspos': 3,
    'ip': '10.0.0.7', 'poeflag': 0, 'poePhyMode': 1, 'netMode': 2, 'MainStreamPath': 'rtsp://x/main',
    'GateWay_0': 10, 'GateWay_1': 0, 'GateWay_2': 0, 'GateWay_3': 1, 'Enable': 0, 'IpcName': 'ignored'}}

_modified = _channel(2)
for off, fmt, v in [(12, '<I', 8001), (16, '36s', 'u'), (52, '36s', 'p'), (89, '<B', 2),
                    (284, '4B', bytes([255, 255, 0, 0])), (288, '36s', 'Gate'), (324, '<B', 3),
                    (328, '64s', '10.0.0.7'), (442, '<B', 0), (444, '<B', 1), (520, '<B', 2),
                    (528, '120s', 'rtsp://x/main'), (392, '4B', bytes([10, 0, 0, 1]))]:
    put(_modified, off, fmt, v)

_NETWORK = {'type': 3, 'data': {
    'ChannelMask': 4, 'DevTypeULL_Low': 1, 'DevTypeULL_High': 2, 'httpPort': 80, 'mediaPort': 9000, 'Protocol': 1,
    'Version': 2, 'netMode': 1, 'DevType': 'IPC-4M', 'Manufacturer': 'Maker', 'DevVersion': 'V2',
    'oldIPAddr': [192, 168, 1, 10], 'ipaddr': [10, 0, 0, 9], 'submask': [255, 255, 255, 0],
    'gateway': [10, 0, 0, 1], 'macaddr': 'aa:bb', 'dns1': [8, 8, 8, 8], 'dns2': [1, 1, 1, 1],
    'UserName': 'admin', 'Password': 'pw'}}

_network = bytearray(NETWORK)
for off, fmt, v in [(0, '<i', NETWORK), (4, '<I', 4), (8, '<I', 1), (12, '<I', 2), (16, '<I', 80), (20, '<I', 9000),
                    (24, '<I', 1), (28, '<B', 2), (29, '<B', 1), (60, '64s', 'IPC-4M'), (124, '64s', 'Maker'),
                    (188, '64s', 'V2'), (252, '4B', bytes([192, 168, 1, 10])), (316, '4B', bytes([10, 0, 0, 9])),
                    (380, '4B', bytes([255, 255, 255, 0])), (444, '4B', bytes([10, 0, 0, 1])),
                    (508, '64s', 'aa:bb'), (572, '4B', bytes([8, 8, 8, 8])), (636, '4B', bytes([1, 1, 1, 1])),
                    (700, '32s', 'admin'), (732, '32s', 'pw')]:
    put(_network, off, fmt, v)

CASES = {
    'ipc_channels': {
        'param_type': 530,
        'elements': hexes([_channel(c) for c in range(4)]),
        'search': {'records': hexes([_found((192, 168, 1, 10), 80, 'IPC'), _found((192, 168, 1, 30), 80, 'NVR4'),
                                     _found((192, 168, 1, 20), 80, 'IPC')]),
                   'user_key': USER_KEY},
        'change': _MODIFY,
        'expect': hexes([_modified]),
    },
    'ipc_network': {
        'param_type': 848,
        'change': _NETWORK,
        'expect': hexes([_network]),
    },
}
