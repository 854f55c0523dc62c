"""Many devices of the simulated SDK protocol in one simulator: one listening
port per device, each a device of the "sdk" face without live media (no
ffmpeg run per device), for tests and benchmarks that log in hundreds of
devices at once.

Config (all optional):
  count (10), device ({...} the "sdk" face config every device gets; its
  "DeviceName" is numbered per device).

Ready: {"port": first port, "ports": [one per device]}.
Commands: "stats" (summed "logins", "failed_logins", "controls"),
"kick" (drop every link of every device), "set" {"config": {...}} (all devices).
"""
import os

from faces import sdk


class QuietDevice(sdk.Face):
    """An "sdk" device whose streams answer "open failed": no media is made."""

    def _make_media(self):
        self.media_error = 'no media in a fleet device'
        self.media_ready.set()


class Face:
    def __init__(self, host, config):
        self.host = host
        self.config = dict(config)
        self.devices = []

    def start(self):
        count = int(self.config.get('count', 10))
        base = dict(self.config.get('device', {}))
        # One salt for the fleet, as for one device: each password is then
        # derived once, not once per device (sdk_proof).
        base.setdefault('proof_salt', os.urandom(16).hex())
        ports = []
        for i in range(count):
            cfg = dict(base)
            info = dict(cfg.get('device_info', {}))
            info.setdefault('DeviceName', 'FLEET%04d' % i)
            cfg['device_info'] = info
            cfg['port'] = 0
            dev = QuietDevice(self.host, cfg)
            ports.append(dev.start()['port'])
            self.devices.append(dev)
        return {'port': ports[0] if ports else 0, 'ports': ports}

    def stop(self):
        for d in self.devices:
            d.stop()

    def command(self, msg):
        cmd = msg.get('cmd')
        if cmd == 'stats':
            total = {'logins': 0, 'failed_logins': 0, 'controls': 0}
            for d in self.devices:
                s = d.command({'cmd': 'stats'})
                for k in total:
                    total[k] += s.get(k, 0)
            return total
        if cmd in ('kick', 'set'):
            for d in self.devices:
                d.command(msg)
            return {'ok': True}
        return {'error': 'unknown command'}
