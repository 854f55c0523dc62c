"""PoE switches on the simulated SDK face (config kind "switch", device kind 7).

A switch pushes its alarm-status message ("YdSDKSwitchAlarmStatusEx",
report 65503) as the JSON text {"data": {"first_flag", "alarm_list": [{"time",
"system_alarm": [{"device_name", "poe_power"}], "port_alarm": [{"port",
"link_state", "port_name", "port_category", "poe_state"}]}]}}.

The face keeps each port's link and PoE state: electric ports 1 to
"channels" (category "poe") and the uplinks after them (5 for 4 ports, 9 for
8, 17 and 18 for 16; category "uplink"), all up with PoE on at the start
(config "switch_links": the ports that are up, the others down with no PoE
drawn, as on a port with nothing plugged in).
Config "switch_snapshot_on_login" true: every login gets the state of every
port at once, as "switch_snapshot" pushes it.

Commands (stdin, face "sdk"; a device of another kind answers {"error"}):

- "switch_port" {"port", "link_state"?, "poe_state"?, "time"?}: changes the
  port's state and pushes one message (first_flag false) with that port's
  element; a member left out is left out of the element too.
- "switch_power" {"poe_power": "max limit" | "restore normal", "time"?}:
  pushes one message with that system alarm.
- "switch_snapshot" {"time"?}: pushes the state of every port with first_flag
  true, as a switch does when a client has logged in.
- "switch_alarm" {"data": {...}}: pushes that data unchanged (broken or
  unusual messages).
- "switch_burst" {"count", "port"?}: pushes `count` messages at once, the
  port's link going down and up in turn (storms, the bound per switch).
Each answers {"sent": number of control links reached}.
"""

import json
import threading
import time

REPORT = 3
SWITCH_ALARM_REPORT = 65503

COMMANDS = ('switch_port', 'switch_power', 'switch_snapshot', 'switch_alarm', 'switch_burst')

UPLINKS = {4: [5], 8: [9], 16: [17, 18]}


def _now():
    return time.strftime('%Y-%m-%d %H:%M:%S')


class SwitchPorts:
    def __init__(self, channels, links=None):
        self.lock = threading.Lock()
        self.ports = {}
        up = lambda p: links is None or p in links
        state = lambda p, category: {'category': category, 'link_state': 'online' if up(p) else 'offline',
                                     'poe_state': 'poe open' if up(p) else 'poe close'}
        for p in range(1, channels + 1):
            self.ports[p] = state(p, 'poe')
        for p in UPLINKS.get(channels, [channels + 1]):
            self.ports[p] = state(p, 'uplink')

    def element(self, port, keys=('link_state', 'poe_state')):
        st = self.ports[port]
        e = {'port': port, 'port_name': 'Port%d' % port, 'port_category': st['category']}
        for k in keys:
            e[k] = st[k]
        return e


def _ports(face):
    with face.lock:
        if not hasattr(face, 'switch_ports'):
            face.switch_ports = SwitchPorts(face._channels(), face.config.get('switch_links'))
        return face.switch_ports


def logged_in(face):
    """After a login: the state of every port, when the config asks for it."""
    if face.config.get('kind') == 'switch' and face.config.get('switch_snapshot_on_login'):
        command(face, {'cmd': 'switch_snapshot'})


def _push(face, data):
    text = json.dumps({'data': data}, separators=(',', ':'))
    return face._broadcast(REPORT, {'kind': SWITCH_ALARM_REPORT, 'text': text})


def _message(time_text, first_flag=False, system=None, ports=None):
    return {'first_flag': first_flag,
            'alarm_list': [{'time': time_text, 'system_alarm': system or [], 'port_alarm': ports or []}]}


def command(face, msg):
    if face.config.get('kind') != 'switch':
        return {'error': 'not a switch'}
    cmd = msg.get('cmd')
    sw = _ports(face)
    when = msg.get('time') or _now()
    if cmd == 'switch_alarm':
        return {'sent': _push(face, msg.get('data', {}))}
    if cmd == 'switch_power':
        system = [{'device_name': 'DEVSIM', 'poe_power': msg.get('poe_power', 'max limit')}]
        return {'sent': _push(face, _message(when, system=system))}
    if cmd == 'switch_snapshot':
        with sw.lock:
            elements = [sw.element(p) for p in sorted(sw.ports)]
        return {'sent': _push(face, _message(when, first_flag=True, ports=elements))}
    if cmd == 'switch_port':
        port = int(msg.get('port', 0))
        keys = [k for k in ('link_state', 'poe_state') if k in msg]
        with sw.lock:
            if port not in sw.ports:
                return {'error': 'no such port'}
            for k in keys:
                sw.ports[port][k] = msg[k]
            element = sw.element(port, keys)
        return {'sent': _push(face, _message(when, ports=[element]))}
    if cmd == 'switch_burst':
        port = int(msg.get('port', 1))
        sent = 0
        for i in range(max(0, int(msg.get('count', 1)))):
            state = 'offline' if i % 2 == 0 else 'online'
            with sw.lock:
                sw.ports[port]['link_state'] = state
                element = sw.element(port, ('link_state',))
            sent = _push(face, _message(when, ports=[element]))
        return {'sent': sent}
    return {'error': 'unknown command'}
