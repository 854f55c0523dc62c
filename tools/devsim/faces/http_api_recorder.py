"""A recorder reached through its web API, on one port: the device HTTP JSON
API (the http_api face with its AI modules) and, on the same port, the
client's login over the simulated SDK protocol (a link that opens with its
magic), which answers a right user and password with 151 (logged in through
the HTTP API) and names that same port as the web API's ("http_info",
protocol "http"). The login link also carries the live streams, as a
recorder's own port does.

Config (all optional):
  port (0: a free one), user ("admin"), password ("admin"),
  name ("Web recorder"), mac ("00:11:22:33:44:56"), channels (4),
  device_info_data ({...} merged over the web API's device information at the
                    login: "dev_type", "channel_num", "mac_addr",
                    "support_*" flags the client reads),
  seed_persons (true: the "ai_persons" of its state are written into its
                face library's person table, each with its picture, so that
                the face library pages list them too),
  intelligent_abilities ({"CH3": ["CrossCount"], ...}: after each login the
                the recorder pushes its channels' state (a "MsgHttpAlarmInfo"
                report) naming these intelligent abilities, as a recorder
                tells which cameras count people),
  sdk ({...} more of the SDK face's config for the login and the streams:
       "size", "fps", "seconds", "osd", "channel_status", ...),
  and the http_api face's own keys ("device" for its state, "iter", ...).
Commands: those of the http_api face, and {"cmd": "login_stats"} (the
login face's "stats").
"""
import base64
import json
import threading
import time

from . import ai_person_db
from . import http_api
from . import http_api_aiscene
from . import sdk
from . import wire

# Device kind 3 (a recorder) in bits 40 and up, as the web API reports it.
NVR_DEV_TYPE = (3 << 40) | 1


def device_info_text(config, channels):
    data = {'dev_type': NVR_DEV_TYPE, 'channel_num': channels, 'analog_channel_num': 0,
            'preview_num': channels, 'device_type': 'NVR',
            'mac_addr': config.get('mac', '00:11:22:33:44:56'),
            'accepted_compress_encoding': ['gzip']}
    data.update(config.get('device_info_data', {}))
    return json.dumps({'result': 'success', 'data': data})


def channel_info_text(channels):
    items = [{'channel': 'CH%d' % (ch + 1), 'connect_status': 'Online', 'ability': ['Mainstream', 'Substream']}
             for ch in range(channels)]
    return json.dumps({'result': 'success', 'data': {'channel_param': {'items': items}}})


class Face(http_api.Face):
    def __init__(self, host, config):
        config = dict(config)
        config.setdefault('password', 'admin')
        super().__init__(host, config)
        self.login_face = None

    def start(self):
        if self.config.get('seed_persons'):
            self.seed_persons()
        server = wire.http_server(self.host, self.config.get('port', 0), lambda h, method: self.handle(h),
                                  other=self.login)
        self.servers.append(server)
        port = server.server_address[1]
        self.login_face = self.make_login_face(port)
        # The streams' clips, made (or taken from the media cache) once.
        threading.Thread(target=self.login_face._make_media, daemon=True).start()
        if self.login_face.config.get('records_made_at_start'):
            threading.Thread(target=sdk.sdk_playback.make_record_clips, args=(self.login_face,), daemon=True).start()
        return {'port': port}

    def seed_persons(self):
        state = self.device.state
        db = ai_person_db.connect(state)
        with db:
            for p in state.get('ai_persons', []):
                picture = base64.b64encode(http_api_aiscene.snapshot_jpeg(p.get('person', p['Id']))).decode()
                db.execute('INSERT OR REPLACE INTO persons (Id, GrpId, Chn, Name, Image1) VALUES (?, ?, ?, ?, ?)',
                           (p['Id'], p['GrpId'], 0, p.get('Name', ''), picture))
        db.close()

    def make_login_face(self, port):
        cfg = self.config
        channels = int(cfg.get('channels', 4))
        user = cfg.get('user', 'admin')
        login = {'kind': 'nvr', 'channels': channels, 'user': user, 'password': self.password,
                 'login_ok_code': 151,
                 'device_info': {'DeviceName': cfg.get('name', 'Web recorder'),
                                 'MacAddr': cfg.get('mac', '00:11:22:33:44:56'), 'ChannelNum': channels,
                                 'dev_type': NVR_DEV_TYPE},
                 'http_info': {'ip': self.host, 'port': port, 'real_port': port, 'real_ip_or_id': self.host,
                               'protocol': 'http', 'is_https': 0, 'username': user,
                               'token': 'csrf-web-recorder', 'cookie': 'session=web-recorder'},
                 'device_info_text': device_info_text(cfg, channels),
                 'channel_info_text': channel_info_text(channels)}
        login.update(cfg.get('sdk', {}))
        face = sdk.Face(self.host, login)
        face.peers = {}
        return face

    def login(self, conn):
        if self.login_face is None:
            conn.close()
            return
        # The web API's password is the login's (a password set changes both).
        self.login_face.config['password'] = self.password
        if self.config.get('intelligent_abilities'):
            with self.login_face.lock:
                before = self.login_face.stats['logins']
            threading.Thread(target=self.push_abilities, args=(before,), daemon=True).start()
        self.login_face._session(conn)

    def push_abilities(self, logins_before):
        """Once the link's login succeeded (nothing when it has not after
        10 s), the state of every channel with its intelligent abilities, to
        every control link."""
        face = self.login_face
        for _ in range(100):
            with face.lock:
                if face.stats['logins'] > logins_before:
                    break
            time.sleep(0.1)
        else:
            return
        # A moment for the client to take its login in before the push.
        time.sleep(0.5)
        # Every channel: the push's states replace the ones the login told.
        abilities = self.config['intelligent_abilities']
        channels = []
        for ch in range(int(self.config.get('channels', 4))):
            name = 'CH%d' % (ch + 1)
            channels.append({'channel': name, 'camera_connect_status': {
                'connect_status': 'Online', 'ability': ['Mainstream', 'Substream'],
                'intelligent_ability': list(abilities.get(name, []))}})
        face.command({'cmd': 'http_alarm',
                      'json': {'result': 'success', 'data': {'alarm_list': [{'channel_alarm': channels}]}}})

    def stop(self):
        if self.login_face is not None:
            self.login_face.stop()
        super().stop()

    def command(self, msg):
        if msg.get('cmd') == 'login_stats':
            with self.login_face.lock:
                return {'stats': dict(self.login_face.stats)}
        return super().command(msg)
