"""Golden records of a simulated recorder's serial port, user accounts, serial
PTZ with cruise tours, and general system settings (ParamTypes 504, 505,
510, 524). Bytes that no key names carry marker values.
"""
from .sdk_params_sysinfo import Record


def serial(protocol=1, baud=5):
    r = Record(12)
    for i, v in enumerate((protocol, baud, 8, 1, 0, 1, 0)):
        r.u8(4 + i, v)
    r.u8(11, 0xAB)  # no key
    return r


USER_HEADER = Record(48).u32(4, 3).u32(8, 0xFEEDBEEF).u8(47, 0x5C)


def user(n, name, c32='', short='', rights=0x1FFF, rtsp=True, masks=0xF):
    r = Record(272)
    r.u32(4, 0x1000 + n)  # no key
    r.text(8, 8, short).text(16, 8, short).text(24, 10, name)
    r.u8(34, 1).u8(35, 1).u8(36, 2).u8(37, 7).u8(38, 0x66).u8(39, 0x67)
    r.u32(40, rights)
    for i in range(4):
        r.u32(44 + 4 * i, masks)
    for i in range(4):
        r.u8(60 + i, 1)
    r.u8(64, 0x21 | (0x10 if rtsp else 0))  # bits 0 and 5: no key
    r.u8(65, 1)
    r.u8(70, 0x44)  # no key
    r.text(80, 32, c32).text(112, 32, name.upper())
    for a in range(4):
        for k in range(8):
            r.u32(144 + 32 * a + 4 * k, a * 8 + k)
    return r


USERS = (('admin', 'Adm1n!pass', 'adm8'), ('operator', 'Op3rator#1', ''), ('guest', '', ''))


def users():
    return [user(n, name, c32, short) for n, (name, c32, short) in enumerate(USERS)]


def ptz(ch, number=1, cruise=0, byte15=0x1F):
    r = Record(1300)
    r.u32(4, 1 << ch)
    for i, v in enumerate((3, 4, 8, 1, 0)):
        r.u8(8 + i, v)
    r.u8(13, cruise).u8(14, 0x5D).u8(15, byte15).u32(16, number)
    for i in range(256):
        r.u8(20 + i, (i * 7 + ch) & 0xFF)
    for t in range(8):
        for e in range(32):
            base = 276 + 128 * t + 4 * e
            r.u8(base, (t + e) & 0xFF).u8(base + 1, 5).u8(base + 2, 10 + t).u8(base + 3, 0)
    return r


def general(site=31, url='https://svc.example.net/a', page_bit=5):
    r = Record(292)
    r.u32(4, 44).u16(8, 26).u8(10, 12).u8(11, 19).u8(12, 8).u8(13, 30).u8(14, 5)
    r.u8(15, 0xE1)  # no key
    for i, v in enumerate((1, 2, 1, 60, 0, 3, 2, 0, 11, 1, 0, 0, 0)):
        r.u8(16 + i, v)
    r.u8(29, 0xE2)  # no key
    for off, vals in ((32, (26, 3, 8)), (36, (2, 0, 0)), (40, (26, 11, 1)), (44, (3, 0, 0))):
        for i, v in enumerate(vals):
            r.u8(off + i, v)
        r.u8(off + 3, 0xE3)  # spare
    r.u32(48, 20).u8(52, 255).u8(53, 0xE4).u8(56, 1).u8(57, 8).u32(64, 3600)
    r.u32(68, 0xFF).u8(72, 0).u8(73, 1).u8(74, 5).u8(75, 0xE5).u8(76, 1).u8(77, 0).u8(78, 0xE6)
    r.u8(79, 0).u8(80, 1).u8(81, 2).u8(82, 0).u8(83, page_bit).u32(84, 0xABCD)
    r.text(88, 64, 'pool.ntp.org').u16(152, 480).u8(154, 1).u8(155, 0).u32(156, 600)
    r.u32(160, site).text(164, 128, url)
    return r


def records(ui_type=None):
    return {
        '504': {'head': serial().hex(), 'default_head': serial(0, 3).hex()},
        '505': {'head': USER_HEADER.hex(), 'elements': [u.hex() for u in users()]},
        '510': {'elements': [ptz(ch, number=ch + 1).hex() for ch in range(4)],
                'default_elements': [ptz(ch, number=0).hex() for ch in range(4)]},
        '524': {'head': general().hex(), 'default_head': general(0, '', 0).hex()},
    }
