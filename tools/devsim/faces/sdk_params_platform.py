"""Golden records of a simulated recorder's platform access, FTP upload,
power-grid platform and GB/T 28181 registration (ParamTypes 529, 549, 709,
722). Bytes that no key names carry marker values.
"""
from .sdk_params_sysinfo import Record


def platform(addr='plat.example.net', port=7660):
    r = Record(88)
    r.text(4, 36, 'PUID-0042').text(40, 36, addr).u32(76, port).u8(80, 1).u8(81, 1).u8(82, 2)
    for i in range(83, 88):
        r.u8(i, 0xC0 + i - 83)  # no key
    return r


def ftp(file_name='snap', file_mode=2, photo=1):
    r = Record(8800)
    r.text(4, 16, '10.1.1.9').text(20, 64, 'ftpuser').text(84, 64, 'ftp-S3cret')
    r.u32(148, 21).u8(152, 1).u8(153, 1).u8(154, 0x9A).u8(155, 1).u32(156, 2048)
    r.text(160, 96, '/upload/cam').u8(256, 0x9B).text(288, 64, 'backup.example.net')
    r.text(352, 64, '10.1.1.10')
    r.text(416, 4096, '-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n')
    r.text(4512, 64, 'cert-Pw').text(4576, 4096, '-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n')
    r.text(8672, 64, 'key-Pw')
    for i, v in enumerate((1, 2, 3, 0, 1, 10)):
        r.u8(8736 + i, v)
    for i in range(32):
        r.u8(8742 + i, i % 2)
    r.u8(8774, 1).u8(8775, file_mode).text(8776, 16, file_name).u8(8792, photo)
    r.u8(8793, 0x9C)  # no key
    return r


def ftp_element():
    r = Record(12)
    r.u32(4, 0x01020304).u8(8, 0x55).u8(9, 0x0F).u8(10, 0x66).u8(11, 0x77)
    return r


def eplatform():
    r = Record(2400)
    r.text(4, 128, 'substation-7').u8(140, 0xD1).text(164, 64, 'grid-Pw').text(228, 32, 'DEV-0007')
    r.text(260, 2048, '34020000001320000001,34020000001320000002')
    for i, v in enumerate((192, 168, 1, 10)):
        r.u8(2308 + i, v)
    r.text(2324, 32, 'PLAT-01').text(2356, 32, 'SCENE-3').u32(2388, 5060).u32(2392, 554)
    r.u8(2396, 60).u8(2397, 0xD2)
    r.b[2398:2400] = (-2).to_bytes(2, 'little', signed=True)
    return r


def gb28181(enabled=1):
    r = Record(4348)
    r.u32(4, 5060).text(8, 32, '10.2.2.2').text(40, 64, '34020000002000000001')
    r.text(104, 64, '34020000001110000001')
    for i in range(64):
        r.text(168 + 64 * i, 64, '340200000013200000%02d' % i)
    r.text(4264, 32, 'gb-Pw').text(4296, 32, '34020000001340000001')
    r.u8(4328, enabled).u8(4329, 1).u8(4330, 0xF1).u32(4332, 5061).u8(4340, 0xF2)
    return r


def records():
    return {
        '529': {'head': platform().hex(), 'default_head': platform('default', 1).hex()},
        '549': {'head': ftp().hex(), 'elements': [ftp_element().hex()],
                'default_head': ftp('', 0, 0).hex(), 'default_elements': [ftp_element().hex()]},
        '709': {'head': eplatform().hex()},
        '722': {'head': gb28181().hex(), 'default_head': gb28181(0).hex()},
    }
