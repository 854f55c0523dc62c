"""Golden records of the e-mail, cloud and push pages as a device keeps
them. Bytes no key names hold marks that a set must send back as they are
(the push pages, which build their records anew, send zeros there)."""
from .sdk_params_network import put, record, text


def net_email(default=False):
    r = record(264, 0xA5)
    text(r, 4, 36, 'smtp.example.net')
    text(r, 40, 36, 'cam@example.net')
    text(r, 76, 36, 'smtp-secret' if not default else '')
    for i in range(3):
        text(r, 112 + 36 * i, 36, 'to%d@example.net' % i)
    put(r, 'IBBB', 220, 465 if not default else 25, 1, 0, 5)
    text(r, 228, 36, 'smtp-login')
    return r


def new_net_email(default=False):
    r = record(912, 0xA5)
    put(r, '3BB', 4, 1, 0, 1, 2)
    text(r, 8, 128, 'smtp.example.net')
    text(r, 136, 128, 'cam@example.net')
    text(r, 264, 128, 'smtp-secret' if not default else '')
    for i in range(3):
        text(r, 392 + 128 * i, 128, 'to%d@example.net' % i)
    put(r, 'IBBB', 776, 587 if not default else 25, 1, 1, 10)
    text(r, 784, 128, 'smtp-login')
    return r


def cloud_email():
    r = record(240, 0xA5)
    text(r, 4, 36, 'smtp.cloud.example')
    text(r, 40, 36, 'cloud@example.net')
    text(r, 76, 36, 'cloud-mail-secret')
    text(r, 112, 36, 'owner@example.net')
    put(r, 'IBB', 220, 993, 1, 0)   # Port, SSLSwitch (224), EmailSwitch (225)
    return r


def cloud_storage():
    r = record(496, 0xA5)
    text(r, 4, 64, 'key-zero')
    text(r, 68, 64, 'key-one')
    text(r, 196, 64, 'secret-zero')
    text(r, 260, 64, 'secret-one')
    put(r, '4B', 388, 1, 2, 3, 1)
    text(r, 392, 32, 'drive-name')
    put(r, 'I', 424, 0xF0000001)
    text(r, 428, 36, '/ftp/path')
    put(r, '8I', 464, *[1 << i for i in range(8)])
    return r


def cloud_device(default=False):
    r = record(196, 0xA5)
    put(r, 'B', 4, 2)
    text(r, 5, 128, 'dropbox-token' if not default else '')
    put(r, '8B', 133, 1, 1, 1, 16, 0, 1, 30, 2)
    put(r, '8I', 164, *[0xFFFFFFFF, 0, 1, 2, 3, 4, 5, 6])
    return r


def cloud_channel(ch):
    r = record(164, 0x5A)
    put(r, '8I', 4, *[ch + i for i in range(8)])
    text(r, 36, 64, 'drive-%d' % ch)
    put(r, '8B', 100, 1, 2, ch % 2, 30 + ch, 1, 0, 1, 0)
    return r


def push_subscription():
    r = record(620, 0xA5)
    put(r, 'BBI', 10, 1, 2, 3000000000)
    for k in range(6):
        put(r, '8i', 76 + 32 * k, *[k * 10 + i - 3 for i in range(8)])
    return r


def records():
    return {
        '514': {'head': net_email().hex(), 'default_head': net_email(True).hex()},
        '813': {'head': new_net_email().hex(), 'default_head': new_net_email(True).hex()},
        '564': {'head': cloud_email().hex()},
        '563': {'head': cloud_storage().hex()},
        '805': {'head': cloud_device().hex(), 'elements': [cloud_channel(ch).hex() for ch in range(4)],
                'default_head': cloud_device(True).hex(), 'default_elements': [cloud_channel(9).hex()]},
        '728': {'head': push_subscription().hex()},
        '596': {'head': record(1824).hex()},
    }


RECORDS = records()
