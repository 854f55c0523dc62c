"""The switch face's port status and advanced settings (storm control, link
aggregation, IGMP, 802.1Q VLANs and port PVIDs).

Paths (added to the switch face's PATHS by register()):
  /API/switch/portConfig/status/Get    PoE figures, run time, per-port counters
  /API/switch/portConfig/status/Clear  zeroes every port's counters
  /API/switch/advancedConfig/Get       the advanced record
  /API/switch/advancedConfig/Set       checked whole before anything changes
Commands:
  {"cmd": "status", "switch": NAME, "set": {...}, "advance": SECONDS}:
      changes the switch's status ("poe_max", "poe_peak", "poe_min",
      "poe_power", "sys_time", or "ports": a list of {"index", key: value});
      "advance" moves its clock on by that many seconds; answers the whole
      status. The run time ("sys_time") counts on from 3725 seconds at the
      face's first status of the switch, as a switch's clock runs, until a
      "set" gives it a fixed text.
  {"cmd": "advanced", "switch": NAME, "set": {...}}: changes the advanced
      record ("storm", "igmp", "members", "pvids"; VLAN and link aggregation
      are the switch's "vlan" and "link_aggregation" of the settings command);
      answers the whole record.
"""
import copy
import time

COUNTERS = ('send_bytes', 'send_rate', 'sendrate_peak', 'send_messages', 'receive_messages', 'receive_bytes',
            'receive_rate', 'receiverate_peak')
SLOTS = 32


def is_int(v):
    return isinstance(v, int) and not isinstance(v, bool)


def refuse(code, status=400):
    return status, {'result': 'error', 'error_code': code}


def register(paths, commands, settings_of):
    def attached(face, switch, port):
        """The device linked directly on `port` of `switch`, or None."""
        for p, other in face.scenario.edges.get(switch, []):
            if p == port:
                return face.scenario.record(other)
        return None

    def status_of(face, switch):
        all_state = face.__dict__.setdefault('port_status', {})
        st = all_state.get(switch)
        if st is None:
            ports = []
            for p in settings_of(face, switch)['ports']:
                e = {'index': p['index'], 'alias': '', 'device_type': 0, 'ip': '', 'multi_channel': 0,
                     'output_power': '0W'}
                dev = attached(face, switch, p['index'])
                if dev and dev.get('mac'):
                    e.update({'alias': dev['name'], 'device_type': dev.get('type', 0), 'ip': dev.get('ip', ''),
                              'multi_channel': 1, 'output_power': '3.5W'})
                for i, key in enumerate(COUNTERS):
                    e[key] = (p['index'] * 1000 + i) if dev else 0
                ports.append(e)
            st = {'poe_max': '120W', 'poe_peak': '30W', 'poe_min': '0W', 'poe_power': '12.5W',
                  'booted': time.monotonic() - 3725, 'ports': ports, 'clears': 0}
            all_state[switch] = st
        return st

    def status_get(face, switch, req):
        st = status_of(face, switch)
        data = {k: st[k] for k in ('poe_max', 'poe_peak', 'poe_min', 'poe_power')}
        data['sys_time'] = st['sys_time'] if 'sys_time' in st else str(int(time.monotonic() - st['booted']))
        data['port_info'] = copy.deepcopy(st['ports'])
        return {'result': 'success', 'data': data}

    def status_clear(face, switch, req):
        st = status_of(face, switch)
        for p in st['ports']:
            for key in COUNTERS:
                p[key] = 0
        st['clears'] += 1
        return {'result': 'success'}

    def status_command(face, msg):
        st = status_of(face, msg['switch'])
        for key, value in (msg.get('set') or {}).items():
            if key == 'ports':
                by_index = {p['index']: p for p in st['ports']}
                for e in value:
                    by_index[e['index']].update({k: v for k, v in e.items() if k != 'index'})
            else:
                st[key] = value
        st['booted'] -= float(msg.get('advance') or 0)
        return copy.deepcopy(st)

    def advanced_of(face, switch):
        all_state = face.__dict__.setdefault('advanced', {})
        adv = all_state.get(switch)
        if adv is None:
            n = len(settings_of(face, switch)['ports'])
            adv = {'storm': False, 'igmp': False,
                   'members': [{'vlan_id': 1, 'group_id': 0, 'custom_alias': 'default', 'flags': [1] * n}],
                   'pvids': [1] * n}
            all_state[switch] = adv
        return adv

    def advanced_get(face, switch, req):
        st = settings_of(face, switch)
        adv = advanced_of(face, switch)
        return {'result': 'success', 'data': {'advance_config': {
            'storm_switch': adv['storm'], 'link_aggregation_switch': st['link_aggregation'],
            'igmp_switch': adv['igmp'], 'vlan_switch': st['vlan'],
            'vlan_member': copy.deepcopy(adv['members']), 'portAttrs': list(adv['pvids'])}}}

    def member_ok(m, n):
        return (isinstance(m, dict) and is_int(m.get('vlan_id')) and 1 <= m['vlan_id'] <= 4094
                and is_int(m.get('group_id')) and 0 <= m['group_id'] < SLOTS
                and isinstance(m.get('custom_alias', ''), str) and isinstance(m.get('flags'), list)
                and len(m['flags']) == n and all(is_int(f) and 0 <= f <= 2 for f in m['flags']))

    def advanced_set(face, switch, req):
        st = settings_of(face, switch)
        adv = advanced_of(face, switch)
        n = len(st['ports'])
        data = req.get('data') if isinstance(req, dict) else None
        cfg = data.get('advance_config') if isinstance(data, dict) else None
        if not isinstance(cfg, dict) or not cfg:
            return refuse('param_error')
        switches = {'storm_switch': 'storm', 'vlan_switch': 'vlan', 'link_aggregation_switch': 'link_aggregation',
                    'igmp_switch': 'igmp'}
        for key in switches:
            if key in cfg and not isinstance(cfg[key], bool):
                return refuse('param_error')
        pvids = cfg.get('portAttrs')
        if pvids is not None and (not isinstance(pvids, list) or len(pvids) != n
                                  or not all(is_int(v) and 1 <= v <= 4094 for v in pvids)):
            return refuse('param_error')
        members = copy.deepcopy(adv['members'])
        if 'vlan_member' in cfg:
            kind, change = cfg.get('msgType'), cfg['vlan_member']
            if kind not in (0, 1, 2) or not isinstance(change, list) or not change:
                return refuse('param_error')
            for m in change:
                if not member_ok(m, n):
                    return refuse('param_error')
                same = [k for k, old in enumerate(members) if old['vlan_id'] == m['vlan_id']]
                if kind == 0:
                    if same or any(old['group_id'] == m['group_id'] for old in members):
                        return refuse('param_error')
                    members.append(m)
                elif not same or m['vlan_id'] == 1 and kind == 2:
                    return refuse('param_error')
                elif kind == 1:
                    members[same[0]] = m
                else:
                    del members[same[0]]
        if len(members) > SLOTS:
            return refuse('param_error')
        vlan = cfg.get('vlan_switch', st['vlan'])
        if vlan and any(p['port_isolate_switch'] for p in st['ports']):
            return refuse('Vlan_mutex_Isolate')
        if vlan and cfg.get('link_aggregation_switch', st['link_aggregation']):
            return refuse('Link_mutex_Vlan')
        for key, name in switches.items():
            if key in cfg:
                if name in ('vlan', 'link_aggregation'):
                    st[name] = cfg[key]
                else:
                    adv[name] = cfg[key]
        adv['members'] = members
        if pvids is not None:
            adv['pvids'] = list(pvids)
        return {'result': 'success'}

    def advanced_command(face, msg):
        adv = advanced_of(face, msg['switch'])
        for key, value in (msg.get('set') or {}).items():
            adv[key] = value
        out = copy.deepcopy(adv)
        st = settings_of(face, msg['switch'])
        out.update({'vlan': st['vlan'], 'link_aggregation': st['link_aggregation']})
        return out

    paths.update({
        '/API/switch/portConfig/status/Get': status_get,
        '/API/switch/portConfig/status/Clear': status_clear,
        '/API/switch/advancedConfig/Get': advanced_get,
        '/API/switch/advancedConfig/Set': advanced_set,
    })
    commands['status'] = status_command
    commands['advanced'] = advanced_command
