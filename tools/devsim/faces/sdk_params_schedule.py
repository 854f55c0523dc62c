"""Golden records of a simulated recorder's FTP upload and timed PTZ
schedules (ParamTypes 866 and 868), one record per channel. Slot bits and
bytes that no plane names carry marker values.
"""
from .sdk_params_sysinfo import Record


def ftp_plan(ch):
    r = Record(456)
    r.u32(4, 0xA0 + ch)  # no key
    for d in range(8):
        for k in range(48):
            v = 0
            if 8 <= k < 36:
                v |= 0x01  # normal, 04:00 to 18:00
            if d == ch % 7 and k % 2:
                v |= 0x02  # motion
            if d == 6 and k >= 40:
                v |= 0x04  # alarm
            if d == 1 and k < 4:
                v |= 0x08  # PIR
            if d == 3:
                v |= 0x10  # intelligent
            if k == 5:
                v |= 0x20  # no plane
            r.u8(8 + 48 * d + k, v)
    r.u8(392, 3)
    for i in range(393, 456):
        r.u8(i, (i * 3) & 0xFF)
    return r


def ptz_schedule(ch):
    r = Record(1560)
    r.u32(4, 0xB0 + ch)
    for d in range(8):
        for k in range(48):
            w = 0
            if d == 0 and k < 24:
                w |= 1 << 0
            if d == 2 and 12 <= k < 16:
                w |= 1 << 4
            if d == ch and k == 47:
                w |= 1 << 7
            if k == 10:
                w |= 1 << 9  # no plane
            r.u32(8 + 192 * d + 4 * k, w)
    r.u32(1544, 300).u8(1548, 1)
    for i in range(1549, 1560):
        r.u8(i, 0x70 + i - 1549)
    return r


def records():
    return {
        '866': {'elements': [ftp_plan(ch).hex() for ch in range(2)],
                'default_elements': [Record(456).hex() for _ in range(2)]},
        '868': {'elements': [ptz_schedule(ch).hex() for ch in range(2)],
                'default_elements': [Record(1560).hex() for _ in range(2)]},
    }
