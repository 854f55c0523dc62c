"""Golden records of a simulated recorder's identity, disk, maintenance and
stream-protocol pages (ParamTypes 502, 803, 503, 525, 558, 589), as the
device keeps them. Bytes that no key of the client's pages names carry
marker values, so that a test sees them go back as the device sent them.

records(**changes) gives the pages in the "param_records" form of the sdk
face; the builders below give single records for the expected bytes of a
set (the same record with the fields a set writes changed).
"""
import struct


class Record:
    """A fixed-layout record: size word first, little-endian fields."""

    def __init__(self, size, fill=0):
        self.b = bytearray([fill]) * size
        struct.pack_into('<i', self.b, 0, size)

    def u8(self, off, v):
        self.b[off] = v & 0xFF
        return self

    def u16(self, off, v):
        struct.pack_into('<H', self.b, off, v & 0xFFFF)
        return self

    def u32(self, off, v):
        struct.pack_into('<I', self.b, off, v & 0xFFFFFFFF)
        return self

    def u64(self, off, v):
        struct.pack_into('<Q', self.b, off, v)
        return self

    def text(self, off, width, t):
        raw = t.encode('utf-8') if isinstance(t, str) else bytes(t)
        self.b[off:off + width] = bytes(width)
        self.b[off:off + min(width, len(raw))] = raw[:width]
        return self

    def hex(self):
        return bytes(self.b).hex()


SYSINFO_TEXTS = (
    (45, 36, 'NVR-16CH-4K'), (81, 36, '00:11:22:33:44:55'), (117, 36, 'V5.2.1 build 20261201'),
    (153, 36, 'HW-3.0'), (189, 36, 'IE-1.4'), (225, 19, '192.168.1.20'), (256, 35, 'online'),
    (292, 36, 'normal'), (328, 12, 'KEY01'), (385, 16, 'AG-2'), (401, 32, 'DG-7'),
    (433, 17, 'SN20261201'), (453, 16, '192.168.2.20'), (473, 36, 'nvr.example.net'),
    (509, 8, 'AGT'), (517, 32, 'SNX-0001'), (549, 36, 'WF-1.0'), (585, 16, '255.255.255.0'),
    (617, 43, 'fe80::1'), (676, 16, 'on'),
)


def sysinfo(name='LOBBY-NVR', device_id=7, p2p_uid='ABCD-1234-EFGH', zip_ddns=0xAA,
            gateway=(192, 168, 1, 1)):
    r = Record(700)
    r.text(4, 36, name).u32(40, device_id).u8(44, 1)
    for off, width, t in SYSINFO_TEXTS:
        r.text(off, width, t)
    r.u32(244, 9000).u32(248, 6036).u32(252, 80)
    r.u8(291, zip_ddns)
    r.text(340, 40, p2p_uid)
    r.u8(450, 1).u8(451, 0).u8(452, 1).u8(469, 1).u8(470, 0).u8(471, 1).u8(472, 2)
    for i, v in enumerate(gateway):
        r.u8(601 + i, v)
    r.u32(660, 16036).u32(664, 8080).u32(668, 19000)
    r.u8(672, 0x5A).u8(673, 0xA5).u8(674, 0x3C)  # no key: device's own
    r.u8(675, 3)
    r.u32(692, 443).u32(696, 8443)
    return r


def sysinfo_ext(p2p_switch=1):
    r = Record(208)
    r.u32(4, 0xC0FFEE)  # no key: device's own
    r.text(8, 32, 'EXT-ID-42').text(40, 16, 'AF-2.1').u8(56, p2p_switch).text(57, 15, 'C0-M1')
    r.text(72, 64, 'NVR-5.2.1').text(136, 72, 'INT-9')
    return r


def disk_config(overwrite=1, esata=0):
    r = Record(912)
    r.u8(4, overwrite).u8(5, 1).u8(6, 0x77).u8(7, esata)
    r.u8(100, 0x42)  # no key
    for i in range(24):
        r.text(528 + 16 * i, 16, 'ow%d' % i)
    return r


def disk_state(no, total, free, state=1, kind=1):
    r = Record(48)
    r.u32(4, 0x1234).u32(8, state).u64(16, total).u64(24, free).u32(32, 77)
    r.u8(40, kind).u8(41, no).u8(42, 200)
    return r


def maintain(period=(1, 2), irled=2, time=(3, 30, 0)):
    r = Record(400)
    for i, v in enumerate(time):
        r.u8(4 + i, v)
    r.u8(7, 0x99)  # no key
    r.u8(8, 1).u8(9, period[0]).u8(10, period[1]).u8(11, 0).u8(12, 0x7F).u8(13, 1).u8(14, 1)
    for k in range(7):
        r.text(16 + 32 * k, 32, 'user%d' % k)
    r.u8(272, irled)
    r.u8(300, 0x11)  # no key
    return r


def system_id(value=123456):
    r = Record(24)
    r.u32(4, value)
    return r


def protocol(ch, name='RTSP', main_port=554):
    r = Record(284)
    r.u32(4, 0x3).u8(8, 1).u8(9, 0xEE).text(12, 16, name)
    r.u32(28, main_port).u8(32, 1).u8(33, 0).text(36, 120, 'rtsp://10.0.0.%d/main' % (ch + 1))
    r.u32(156, 555).u8(160, 1).u8(161, 1).text(164, 120, 'rtsp://10.0.0.%d/sub' % (ch + 1))
    return r


# Disk sizes beyond 4 GiB and beyond 2^42: their kibibytes need more than 32 bits.
DISKS = ((0, 8 * 2 ** 40, 3 * 2 ** 40), (1, 1048576, 0))


def records():
    return {
        '502': {'head': sysinfo().hex()},
        '803': {'head': sysinfo_ext().hex()},
        '503': {'head': disk_config().hex(),
                'elements': [disk_state(no, t, f).hex() for no, t, f in DISKS],
                'default_head': disk_config(overwrite=0, esata=1).hex(),
                'default_elements': [disk_state(0, 2 ** 40, 2 ** 40).hex()]},
        '525': {'head': maintain().hex(), 'default_head': maintain(period=(0, 0), irled=0).hex()},
        '558': {'head': system_id().hex()},
        '589': {'elements': [protocol(ch).hex() for ch in range(3)],
                'default_elements': [protocol(ch, 'DEF', 1554).hex() for ch in range(3)]},
    }
