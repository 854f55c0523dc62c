"""Golden records of a simulated recorder's system pages: identity (502,
803), disks (503), maintenance (525), system id (558), stream protocols
(589), serial port (504), user accounts (505), serial PTZ (510), general
settings (524), FTP and PTZ schedules (866, 868), platform access (529),
FTP (549), power-grid platform (709) and GB/T 28181 (722).

Every record starts from the pattern of sdk_params.record, so a byte that no
key names shows when a page changes it. A case's "change" is the JSON its
test writes over what it read, "expect" the records that set must send and
"expect_input" the block beside them.
"""
import struct

from .sdk_params import hexes, pattern


class Record:
    """A pattern-filled record with its size word, written field by field."""

    def __init__(self, size, seed=0, size_word=None):
        self.b = pattern(size, seed)
        struct.pack_into('<i', self.b, 0, size if size_word is None else size_word)

    def copy(self):
        r = Record.__new__(Record)
        r.b = bytearray(self.b)
        return r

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
        self.b[off:off + width] = raw[:width].ljust(width, b'\0')
        return self

    def zero(self, off, n):
        self.b[off:off + n] = bytes(n)
        return self

    def hex(self):
        return bytes(self.b).hex()


# ---- system information ---------------------------------------------------------
SYSINFO_TEXTS = (
    (45, 36, 'NVR-16CH-4K'), (81, 36, '00:11:22:33:44:55'), (117, 36, 'V5.2.1 build 20261201'),
    (153, 36, 'HW-3.0'), (189, 36, 'IE-1.4'), (225, 19, '192.168.1.20'), (256, 35, 'online'),
    (292, 36, 'normal'), (328, 12, 'KEY01'), (385, 16, 'AG-2'), (401, 32, 'DG-7'),
    (433, 17, 'SN20261201'), (453, 16, '192.168.2.20'), (473, 36, 'nvr.example.net'),
    (509, 8, 'AGT'), (517, 32, 'SNX-0001'), (549, 36, 'WF-1.0'), (585, 16, '255.255.255.0'),
    (617, 43, 'fe80::1'), (676, 16, 'on'),
)


def sysinfo(name='LOBBY-NVR', device_id=7, p2p_uid='ABCD-1234-EFGH'):
    r = Record(700, 1)
    r.text(4, 36, name).u32(40, device_id).u8(44, 1)
    for off, width, t in SYSINFO_TEXTS:
        r.text(off, width, t)
    r.u32(244, 9000).u32(248, 6036).u32(252, 80).u8(291, 0xAA).text(340, 45, p2p_uid)
    for off, v in ((450, 1), (451, 0), (452, 1), (469, 1), (470, 0), (471, 1), (472, 2), (675, 3)):
        r.u8(off, v)
    for i, v in enumerate((192, 168, 1, 1)):
        r.u8(601 + i, v)
    r.u32(660, 16036).u32(664, 8080).u32(668, 19000).u32(692, 443).u32(696, 8443)
    return r


def sysinfo_ext(p2p_switch=1):
    r = Record(208, 2)
    r.text(8, 32, 'EXT-ID-42').text(40, 16, 'AF-2.1').u8(56, p2p_switch).text(57, 15, 'C0-M1')
    r.text(72, 64, 'NVR-5.2.1').text(136, 72, 'INT-9')
    return r


def disk_config(overwrite=1, esata=0):
    r = Record(912, 3)
    r.u8(4, overwrite).u8(5, 1).u8(7, esata)
    for i in range(24):
        r.text(528 + 16 * i, 16, 'ow%d' % i)
    return r


def disk_state(no, total, free):
    r = Record(48, 4 + no)
    return r.u32(8, 1).u64(16, total).u64(24, free).u32(32, 77).u8(40, 1).u8(41, no).u8(42, 200)


def maintain(time0=3, period1=1, irled=2):
    r = Record(400, 5)
    r.u8(4, time0).u8(5, 30).u8(6, 0).u8(8, 1).u8(9, period1).u8(10, 2).u8(11, 0)
    r.u8(12, 0x7F).u8(13, 1).u8(14, 1).u8(272, irled)
    for k in range(7):
        r.text(16 + 32 * k, 32, 'user%d' % k)
    return r


def system_id(value=123456):
    return Record(24, 6).zero(8, 16).u32(4, value)


def protocol(ch, name='RTSP', main_port=554, sub_port=555):
    r = Record(284, 7 + ch)
    r.u32(4, 3).u8(8, 1).text(12, 16, name).u32(28, main_port).u8(32, 1).u8(33, 0)
    r.text(36, 120, 'rtsp://10.0.0.%d/main' % (ch + 1))
    r.u32(156, sub_port).u8(160, 1).u8(161, 1).text(164, 120, 'rtsp://10.0.0.%d/sub' % (ch + 1))
    return r


# Disk sizes in bytes: 8 TiB (its kibibytes need more than 32 bits) and 1 MiB.
DISKS = ((0, 8 * 2 ** 40, 3 * 2 ** 40), (1, 1048576, 0))

# ---- system parameters ------------------------------------------------------------


def serial(values=(1, 5, 8, 1, 0, 1, 0), seed=10):
    r = Record(12, seed)
    for i, v in enumerate(values):
        r.u8(4 + i, v)
    return r


USER_HEADER = Record(48, 11).u32(4, 3)
USERS = (('admin', 'Adm1n!pass', 'adm8'), ('operator', 'Op3rator#1', ''), ('guest', '', ''))


def user(n):
    name, c32, short = USERS[n]
    r = Record(272, 12 + n)
    r.text(8, 8, short).text(16, 8, short).text(24, 10, name)
    r.u8(34, 1).u8(35, 1).u8(36, 2).u8(37, 7).u32(40, 0x1FFF)
    for i in range(4):
        r.u32(44 + 4 * i, 0xF).u8(60 + i, 1)
    r.u8(64, 0x21 | 0x10).u8(65, 1)  # bit 4: RTSP; bits 0 and 5 no key
    r.text(80, 32, c32).text(112, 32, name.upper())
    for a in range(4):
        for k in range(8):
            r.u32(144 + 32 * a + 4 * k, a * 8 + k)
    return r


def ptz(ch, number=None):
    r = Record(1300, 20 + ch)
    r.u32(4, 1 << ch)
    for i, v in enumerate((3, 4, 8, 1, 0)):
        r.u8(8 + i, v)
    r.u8(13, 0).u8(15, 0x1F).u32(16, ch + 1 if number is None else number)
    for i in range(256):
        r.u8(20 + i, (i * 7 + ch) & 0xFF)
    for t in range(8):
        for e in range(32):
            base = 276 + 128 * t + 4 * e
            r.u8(base, (t + e) & 0xFF).u8(base + 1, 5).u8(base + 2, 10 + t).u8(base + 3, 0)
    return r


def general(site=31, url='https://svc.example.net/a'):
    r = Record(292, 30)
    r.u32(4, 44).u16(8, 26).u8(10, 12).u8(11, 19).u8(12, 8).u8(13, 30).u8(14, 5)
    for i, v in enumerate((1, 2, 1, 60, 0, 3, 2, 0, 11, 1, 0, 0, 0)):
        r.u8(16 + i, v)
    for off, vals in ((32, (26, 3, 8)), (36, (2, 0, 0)), (40, (26, 11, 1)), (44, (3, 0, 0))):
        for i, v in enumerate(vals):
            r.u8(off + i, v)
    r.u32(48, 20).u8(52, 255).u8(56, 1).u8(57, 8).u32(64, 3600)
    r.u32(68, 0xFF).u8(72, 0).u8(73, 1).u8(74, 5).u8(76, 1).u8(77, 0)
    r.u8(79, 0).u8(80, 1).u8(81, 2).u8(82, 0).u8(83, 5).u32(84, 0xABCD)
    r.text(88, 64, 'pool.ntp.org').u16(152, 480).u8(154, 1).u8(155, 0).u32(156, 600)
    r.u32(160, site).text(164, 128, url)
    return r


# ---- schedules -------------------------------------------------------------------


def ftp_plan(ch):
    r = Record(456, 40 + ch)
    for d in range(8):
        for k in range(48):
            v = r.b[8 + 48 * d + k] & 0xE0  # bits 5..7: no plane, the pattern's
            if 8 <= k < 36:
                v |= 0x01
            if d == ch % 7 and k % 2:
                v |= 0x02
            if d == 6 and k >= 40:
                v |= 0x04
            if d == 1 and k < 4:
                v |= 0x08
            if d == 3:
                v |= 0x10
            r.u8(8 + 48 * d + k, v)
    return r.u8(392, 3)


def ptz_schedule(ch):
    r = Record(1560, 50 + ch)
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
                w |= 1 << 9  # no action
            if d == 7:
                w = 0x5A5A5A5A  # row 7: the device's
            r.u32(8 + 192 * d + 4 * k, w)
    return r.u32(1544, 300).u8(1548, 1)


# ---- platforms -------------------------------------------------------------------


def platform(addr='plat.example.net', port=7660):
    return Record(88, 60).text(4, 36, 'PUID-0042').text(40, 36, addr).u32(76, port).u8(80, 1).u8(81, 1).u8(82, 2)


def ftp(file_name='snap', file_mode=2, photo=1, seed=61):
    r = Record(8800, seed)
    r.text(4, 16, '10.1.1.9').text(20, 64, 'ftpuser').text(84, 64, 'ftp-S3cret')
    r.u32(148, 21).u8(152, 1).u8(153, 1).u8(155, 1).u32(156, 2048)
    r.text(160, 96, '/upload/cam').text(288, 64, 'backup.example.net').text(352, 64, '10.1.1.10')
    r.text(416, 4096, '-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n')
    r.text(4512, 64, 'cert-Pw').text(4576, 4096, '-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n')
    r.text(8672, 64, 'key-Pw')
    for i, v in enumerate((1, 2, 3, 0, 1, 10)):
        r.u8(8736 + i, v)
    for i in range(32):
        r.u8(8742 + i, i % 2)
    return r.u8(8774, 1).u8(8775, file_mode).text(8776, 16, file_name).u8(8792, photo)


def ftp_element():
    return Record(12, 62).u8(9, 0x0F)


def eplatform():
    r = Record(2400, 63)
    r.text(4, 128, 'substation-7').text(164, 64, 'grid-Pw').text(228, 32, 'DEV-0007')
    r.text(260, 2048, '34020000001320000001,34020000001320000002')
    for i, v in enumerate((192, 168, 1, 10)):
        r.u8(2308 + i, v)
    r.text(2324, 32, 'PLAT-01').text(2356, 32, 'SCENE-3').u32(2388, 5060).u32(2392, 554).u8(2396, 60)
    r.u16(2398, 40000)
    return r


def gb28181(enabled=1):
    r = Record(4348, 64)
    r.u32(4, 5060).text(8, 32, '10.2.2.2').text(40, 64, '34020000002000000001').text(104, 64, '34020000001110000001')
    for i in range(64):
        r.text(168 + 64 * i, 64, '340200000013200000%02d' % i)
    r.text(4264, 32, 'gb-Pw').text(4296, 32, '34020000001340000001')
    return r.u8(4328, enabled).u8(4329, 1).u32(4332, 5061)


# ---- the cases ----------------------------------------------------------------------


def _cases():
    protocols = [protocol(ch) for ch in range(3)]
    protocols_changed = [p.copy() for p in protocols]
    protocols_changed[1].u32(156, 8554).text(12, 16, 'ONVIF-PROTOCOL-L')
    ptzs = [ptz(ch) for ch in range(4)]
    ptz_changed = [p.copy() for p in ptzs]
    ptz_changed[1].u8(15, 0xE0 | 0x1F).u8(9, 9)
    plans = [ftp_plan(ch) for ch in range(2)]
    plans_changed = [p.copy() for p in plans]
    plans_changed[0].u8(8 + 48 * 6 + 47, plans[0].b[8 + 48 * 6 + 47] | 0x08)
    gb_changed = gb28181().u32(4, 5070)
    for i in range(3, 64):
        gb_changed.zero(168 + 64 * i, 64)
    ftp_changed = ftp().u32(148, 2121).text(84, 64, 'n3w-Secret')
    return {
        'system_identity': {
            'param_type': 502, 'head': sysinfo().hex(),
            'change': {'DeviceName': 'GATE-NVR', 'DeviceID': 9, 'IpAddr': '10.9.9.9'},
            'expect': hexes([sysinfo('GATE-NVR', 9).b])},
        'system_identity_ext': {
            'param_type': 803, 'head': sysinfo_ext().hex(), 'change': {'P2PSwitch': 0},
            'expect': hexes([sysinfo_ext(0).b])},
        'system_disks': {
            'param_type': 503, 'head': disk_config().hex(),
            'elements': hexes([disk_state(no, t, f).b for no, t, f in DISKS]),
            'default_head': disk_config(0, 1).hex(), 'default_elements': hexes([disk_state(0, 2 ** 40, 2 ** 40).b]),
            'change': [{'OverWrite': 0, 'ESataRecEnable': 1, 'RecordState': 9, 'HddState': 4}],
            'expect': hexes([disk_config(0, 1).b])},
        'system_maintain': {
            'param_type': 525, 'head': maintain().hex(), 'default_head': maintain(period1=0).hex(),
            'change': {'time_0': 4, 'IRLed': 0, 'UserName_0': 'intruder', 'EnableUser': 0},
            'expect': hexes([maintain(time0=4, irled=0).b])},
        'system_id': {
            'param_type': 558, 'head': system_id().hex(), 'change': {'systemID': 4294967295},
            'expect': hexes([system_id(4294967295).b])},
        'system_protocols': {
            'param_type': 589, 'elements': hexes([p.b for p in protocols]),
            'default_elements': hexes([protocol(ch, 'DEF', 1554).b for ch in range(3)]),
            'expect': hexes([p.b for p in protocols_changed])},
        'system_serial': {
            'param_type': 504, 'head': serial().hex(), 'default_head': serial((0, 3, 8, 1, 0, 0, 0)).hex(),
            'change': {'Protocol': 2, 'Baudrate': 7, 'DataBit': 7, 'StopBit': 2, 'Check': 1, 'KbSwitch': 0},
            'expect': hexes([serial((2, 7, 7, 2, 1, 0, 0)).b])},
        'system_users': {
            'param_type': 505, 'head': USER_HEADER.hex(), 'elements': hexes([user(n).b for n in range(3)]),
            'expect_input': USER_HEADER.hex(), 'passwords': [u[1] for u in USERS] + [u[2] for u in USERS if u[2]]},
        'system_ptz': {
            'param_type': 510, 'elements': hexes([p.b for p in ptzs]),
            'default_elements': hexes([ptz(ch, 0).b for ch in range(4)]),
            'expect': hexes([p.b for p in ptz_changed])},
        'system_general': {'param_type': 524, 'head': general().hex(), 'default_head': general(0, '').hex()},
        'system_ftp_plan': {
            'param_type': 866, 'elements': hexes([p.b for p in plans]),
            'default_elements': hexes([Record(456, 70).zero(8, 384).b, Record(456, 71).zero(8, 384).b]),
            'expect': hexes([p.b for p in plans_changed])},
        'system_ptz_schedule': {
            'param_type': 868, 'elements': hexes([ptz_schedule(ch).b for ch in range(2)]),
            'default_elements': hexes([Record(1560, 72).zero(8, 1536).b, Record(1560, 73).zero(8, 1536).b])},
        'system_platform': {
            'param_type': 529, 'head': platform().hex(), 'default_head': platform('default', 1).hex(),
            'change': {'PlatAddr': 'a' * 35, 'PlatPort': 8000},
            'expect': hexes([platform('a' * 35, 8000).b])},
        'system_ftp': {
            'param_type': 549, 'head': ftp().hex(), 'elements': hexes([ftp_element().b]),
            'default_head': ftp('', 0, 0, 65).hex(), 'default_elements': hexes([ftp_element().b]),
            'change': {'FtpPort': 2121, 'FtpLoginPwd': 'n3w-Secret', 'useFtpIpAddr2': 0},
            'expect': hexes([ftp_element().b]), 'expect_input': ftp_changed.hex()},
        'system_eplatform': {'param_type': 709, 'head': eplatform().hex()},
        'system_gb28181': {
            'param_type': 722, 'head': gb28181().hex(), 'default_head': gb28181(0).hex(),
            'expect': hexes([gb_changed.b])},
    }


CASES = _cases()
