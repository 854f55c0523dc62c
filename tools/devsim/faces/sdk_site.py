"""A site of many recorders of the simulated SDK protocol in one simulator:
the "sdk_fleet" devices (one listening port each, no live media), with
commands that act on the site as a whole, for benchmarks of how the program's
costs grow with the number of devices.

Config: as "sdk_fleet" (count, device).

Ready: as "sdk_fleet" ({"port", "ports"}).
Commands: those of "sdk_fleet", and
- "online" : {"devices": devices with at least one control link,
  "links": control links in all};
- "alarm_spread" {"alarms", "channels" (4), "code" (191)}:
  `alarms` single-form alarm messages at once, dealt round-robin over the
  devices that have a control link (alarm k to device k mod n, on channel
  r mod channels of round r = k div n), each to that device's links only: a
  burst spread across the site, not one device's flood. A channel's alarm
  starts on its first round and ends when the rounds come round to it again,
  so that no message repeats the state its channel is in. Answers {"sent":
  messages that reached a link, "devices": devices dealt to}.
"""
from faces import sdk_alarm
from faces import sdk_fleet

# Message type of a device report (faces/sdk.py).
REPORT = 3


class Face(sdk_fleet.Face):
    def _linked(self):
        out = []
        for d in self.devices:
            with d.lock:
                if d.controls:
                    out.append(d)
        return out

    def command(self, msg):
        cmd = msg.get('cmd')
        if cmd == 'online':
            linked = self._linked()
            links = 0
            for d in linked:
                with d.lock:
                    links += len(d.controls)
            return {'devices': len(linked), 'links': links}
        if cmd == 'alarm_spread':
            alarms = max(0, int(msg.get('alarms', 0)))
            channels = max(1, int(msg.get('channels', 4)))
            code = int(msg.get('code', 191))
            linked = self._linked()
            if not linked:
                return {'sent': 0, 'devices': 0}
            n = len(linked)
            sent = 0
            for k in range(alarms):
                r = k // n
                state = 1 if (r // channels) % 2 == 0 else 0
                body = sdk_alarm.report_body({'code': code, 'channel': r % channels, 'state': state})
                if linked[k % n]._broadcast(REPORT, body):
                    sent += 1
            return {'sent': sent, 'devices': min(n, alarms)}
        return super().command(msg)
