"""The switch face's system paths: the general record, the network record
(a switch whose fixed address changes answers at the new address too, on the
same port, when that address is on the loopback network), the user with its
password rules and the password change (proof checked with PBKDF2, the new
password opened from its X25519 seal), and the firmware upgrade (token with
the proof and the file's head, then the upload with that token).

State per switch lives beside the port settings (settings_of); the command
  {"cmd": "system", "switch": NAME, "set": {...}}
changes "general", "wan", "user", "permission", "rules", "no_gateway" and
answers the switch's system state ("password", "upgrades", "uploads",
"moved": the addresses it answers at besides its first one).

A switch on a management network of its own has no gateway: a network Set
with an empty gateway or 0.0.0.0 is taken as none, and the switch then
reports its gateway as "no_gateway" (empty by default; some firmware
reports "0.0.0.0").
"""
import copy
import ipaddress
import os
# ssl is imported where it is used: a face imports this module at its start,
# which a test suite makes hundreds of times, and most runs never need it.

from . import http_api_switch as sw
from . import wire
from .http_api import decrypt_credential


def system_of(face, switch):
    st = sw.settings_of(face, switch)
    if 'general' not in st:
        spec = face.scenario.switches[switch]
        st['general'] = {'device_name': switch, 'device_id': 1000 + len(face.scenario.switches),
                         'device_type': 'PoE-%dport' % spec['ports'], 'firmware_version': spec.get('version', 'V1.2.0-20240301'),
                         'port_num': spec['ports'] + (2 if spec['ports'] == 16 else 1), 'mac': spec['mac']}
        st['wan'] = {'dhcp': False, 'ip_address': face.host, 'subnet_mask': '255.0.0.0', 'gateway': '127.0.0.254',
                     'dns1': '127.0.0.53', 'dns2': '', 'ipv6_address': 'fe80::1', 'ipv6_prefixlen': 64,
                     'ipv6_gateway': 'fe80::fe'}
        port = face.servers[switch].server_address[1] if switch in face.servers else 0
        st['net_ports'] = [{'protocol': 'http', 'internal_port': 80}, {'protocol': 'https', 'internal_port': port}]
        st['user'] = 'admin'
        # Not every permission is granted: a client that sends them back
        # unread would give the account what it never had.
        st['permission'] = {'log_search': True, 'parameter': True, 'remote_reboot': True, 'remote_upgrade': False,
                            'remote_reset': True}
        st['rules'] = {'min_length': 8, 'max_length': 16, 'not_same_username': True, 'character_combinations_num': 2,
                       'character_combinations': ['alpha', 'ALPHA', 'digit', 'special'],
                       'deny_password': ['12345678', 'password'], 'special': '!@#$%^&*-'}
        st['upgrades'] = 0
        st['uploads'] = []
        st['upgrade_tokens'] = {}
        st['moved'] = []
        st['no_gateway'] = ''
    return st


def general_get(face, switch, req):
    return {'result': 'success', 'data': dict(system_of(face, switch)['general'])}


def general_set(face, switch, req):
    st = system_of(face, switch)
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict) or not isinstance(data.get('device_name'), str):
        return sw.refuse('param_error')
    for key in ('device_id', 'port_num'):
        if key in data and not sw.is_int(data[key]):
            return sw.refuse('param_error')
    st['general']['device_name'] = data['device_name']
    return {'result': 'success'}


def netbase_get(face, switch, req):
    st = system_of(face, switch)
    return {'result': 'success', 'data': {'wan': dict(st['wan']), 'port': copy.deepcopy(st['net_ports'])}}


WAN_TEXT = ('ip_address', 'subnet_mask', 'gateway', 'dns1', 'dns2', 'ipv6_address', 'ipv6_gateway')
# The gateways that mean the switch has none.
NO_GATEWAY = ('', '0.0.0.0')


def valid_ipv4(text, empty_ok=False):
    if text == '' and empty_ok:
        return True
    try:
        ipaddress.IPv4Address(text)
    except ValueError:
        return False
    return True


def valid_mask(text):
    try:
        ipaddress.IPv4Network('0.0.0.0/' + text)
    except ValueError:
        return False
    return text not in ('0.0.0.0', '255.255.255.255')


def listen_also(face, switch, address):
    """The switch answers at `address` too, on the port it has."""
    port = face.servers[switch].server_address[1]
    tls = None
    if face.config.get('cert'):
        import ssl
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.minimum_version = ssl.TLSVersion.TLSv1_2
        tls.load_cert_chain(face.config['cert'], face.config.get('key'))
    server = wire.http_server(address, port, lambda h, method, n=switch: face.handle(n, h), tls=tls)
    face.servers[switch + '@' + address] = server


def netbase_set(face, switch, req):
    st = system_of(face, switch)
    data = req.get('data') if isinstance(req, dict) else None
    wan = data.get('wan') if isinstance(data, dict) else None
    if not isinstance(wan, dict) or not isinstance(wan.get('dhcp'), bool):
        return sw.refuse('param_error')
    if any(not isinstance(wan.get(k), str) for k in WAN_TEXT) or not sw.is_int(wan.get('ipv6_prefixlen')):
        return sw.refuse('param_error')
    # The port list is the switch's own: it goes back as it was read.
    if data.get('port') != st['net_ports']:
        return sw.refuse('param_error')
    if not wan['dhcp']:
        if not (valid_ipv4(wan['ip_address']) and valid_mask(wan['subnet_mask'])
                and (wan['gateway'] in NO_GATEWAY or valid_ipv4(wan['gateway']))
                and valid_ipv4(wan['dns1'], True) and valid_ipv4(wan['dns2'], True)):
            return sw.refuse('param_error')
    old = st['wan']['ip_address']
    st['wan'] = {k: wan[k] for k in ('dhcp', 'ipv6_prefixlen') + WAN_TEXT}
    if st['wan']['gateway'] in NO_GATEWAY:
        st['wan']['gateway'] = st['no_gateway']
    new = wan['ip_address']
    if not wan['dhcp'] and new != old and ipaddress.IPv4Address(new) in ipaddress.IPv4Network('127.0.0.0/8') \
            and new not in st['moved'] and new != face.host:
        listen_also(face, switch, new)
        st['moved'].append(new)
    return {'result': 'success'}


def user_get(face, switch, req):
    st = system_of(face, switch)
    return {'result': 'success', 'data': {'user_info': {'username': st['user']}, 'permission': dict(st['permission'])}}


def account_rules(face, switch, req):
    return {'result': 'success', 'data': {'password': dict(system_of(face, switch)['rules'])}}


def user_set(face, switch, req):
    st = system_of(face, switch)
    if not sw.proof_ok(face, switch, req):
        return sw.refuse('no_permission', 401)
    data = req['data']
    info = data.get('user_info')
    enc = info.get('base_enc_password') if isinstance(info, dict) else None
    if not isinstance(enc, dict) or info.get('username') != st['user'] or not sw.is_int(enc.get('seq')):
        return sw.refuse('param_error')
    if data.get('permission') != st['permission']:
        return sw.refuse('param_error')
    key = face.__dict__.setdefault('settings_keys', {}).pop(enc['seq'], None)
    if key is None or isinstance(key, bytes):
        return sw.refuse('param_error')
    try:
        password = decrypt_credential(key, enc.get('peer_key', ''), enc.get('cipher', '')).decode('utf-8')
    except Exception:
        return sw.refuse('param_error')
    if len(password) < st['rules']['min_length'] or len(password) > st['rules']['max_length']:
        return sw.refuse('param_error')
    if password == st['password']:
        return {'result': 'success'}
    st['password'] = password
    # The logged-in account's password changed: its session ends.
    return sw.refuse('param_changed')


def upgrade_token(face, switch, req):
    st = system_of(face, switch)
    if not sw.proof_ok(face, switch, req):
        return sw.refuse('no_permission', 401)
    data = req['data']
    head = data.get('upgrade_head')
    if (not isinstance(data.get('file_name'), str) or not sw.is_int(data.get('file_size')) or data['file_size'] <= 0
            or not isinstance(head, list) or len(head) != 1024
            or any(not sw.is_int(b) or not 0 <= b <= 255 for b in head)):
        return sw.refuse('param_error')
    token = os.urandom(12).hex()
    st['upgrade_tokens'][token] = {'size': data['file_size'], 'head': head, 'name': data['file_name']}
    return {'result': 'success', 'data': {'upgrade_token': token}}


def upgrade_upload(face, switch, req):
    st = system_of(face, switch)
    body = getattr(sw.CURRENT, 'body', b'')
    headers = getattr(sw.CURRENT, 'headers', {})
    expect = st['upgrade_tokens'].pop(headers.get('X-Upgrade-Token', ''), None)
    if expect is None:
        return sw.refuse('no_permission', 401)
    n = min(len(body), 1024)
    if len(body) != expect['size'] or list(body[:n]) != expect['head'][:n]:
        return sw.refuse('upgrade_file_error')
    st['upgrades'] += 1
    st['uploads'].append({'name': expect['name'], 'size': len(body)})
    return {'result': 'success'}


def system_command(face, msg):
    st = system_of(face, msg['switch'])
    for key, value in (msg.get('set') or {}).items():
        if key in ('general', 'wan', 'permission', 'rules'):
            st[key].update(value)
        else:
            st[key] = value
    return {k: copy.deepcopy(st[k]) for k in ('general', 'wan', 'user', 'permission', 'password', 'upgrades', 'uploads',
                                              'moved', 'resets', 'reboots', 'no_gateway')}


sw.PATHS.update({
    '/API/switch/SystemConfig/General/Get': general_get,
    '/API/switch/SystemConfig/General/Set': general_set,
    '/API/switch/NetworkConfig/NetBase/Get': netbase_get,
    '/API/switch/NetworkConfig/NetBase/Set': netbase_set,
    '/API/switch/SystemConfig/User/Get': user_get,
    '/API/switch/SystemConfig/User/Set': user_set,
    '/API/AccountRules/Get': account_rules,
    '/API/switch/Maintenance/SystemUpgrade/Token': upgrade_token,
    '/API/switch/Maintenance/SystemUpgrade/Upgrade': upgrade_upload,
})
sw.COMMANDS['system'] = system_command
