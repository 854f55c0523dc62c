"""What a simulated recorder or camera answers on the device web API paths
that a logged-in device record asks after login: base information, user
configuration, device pages and AI menus, disks, arming, firmware check and
online upgrade, push subscription, mobile-device switch, OSD channel names
and their range, channel configuration, the PoE switch's clock, the
customer number page "/new-cgi-bin/mediaport.cgi", the deterrence light
durations ("/API/AlarmConfig/Deterrence/Get" and ".../Set"), and what a camera logged
in through ONVIF answers on the same port: its ability list
("/API/ChannelConfig/AbilitySetting/Get") and its deterrence light
("/API/ChannelConfig/Deterrence/Control/Get" and ".../Set"). Those two
answer with "channel_info" at the top level, as such cameras do.

State lives in one dict (`DEFAULT_STATE`, overridable with the face config
key "device"); the command {"cmd": "device", "set": {...}} replaces keys of
it at run time, {"cmd": "device"} returns it. Requests that change state
(arming, OSD set, mobile device set, push subscription set) change it.
"""
import copy

from . import http_api_chanset
from . import http_api_preview
from . import http_api_livecell
from . import http_api_tags
from . import http_api_voiceprompts
from . import http_api_pictures
from . import http_api_recordlock
from . import http_api_ai
from . import switch_clock

DEFAULT_STATE = {
    'base': {'device_name': 'SimNVR', 'software_version': 'V1.0.0', 'p2p_id': 'SIMP2P0001',
             'iot_id': 'IOT0001', 'qrcode_str': 'QR-SIM-1', 'device_type': 'NVR'},
    'user_info': {'ADMIN': {'recover_password_show': True}},
    'pages': [
        {'title': 'Display', 'sub': [{'title': 'Channel', 'pages': [{'title': 'Channel Config'}]}]},
        {'title': 'Intelligent', 'sub': [{'title': 'Reporting', 'pages': [
            {'title': 'Basic Intelligent', 'page': 'chn_intelligent_analysis'}]}]},
        {'title': 'AI', 'sub': [{'title': 'Face'}, {'title': 'Plate'}]},
    ],
    'channel_config': {'CH1': {'camera_type': 'Wireless'}, 'CH2': {'camera_type': 'Wireless'},
                       'CH3': {'camera_type': 'Digital'}},
    'channel_info': {
        'CH1': {'alias': 'Front door', 'state': 'Online', 'mainstream': 'H.264,1080P,25fps',
                'substream': 'H.264,D1,15fps', 'mobile_stream': 'H.264,CIF,10fps'},
        'CH2': {'alias': 'Yard', 'state': 'Offline', 'mainstream': 'H.265,4M,20fps',
                'substream': 'H.265,D1,10fps', 'mobile_stream': ''},
    },
    'disks': [{'free_size': 2048, 'total_size': 4096, 'free_time': 7200, 'total_time': 36000}],
    'disarming': False,
    'upgrade': {'cur_version': 'V1.0.0', 'new_version': 'V1.1.0', 'device_type': 'NVR',
                'new_version_tips': 'fixes', 'has_new_firmware': True, 'lang_strs': {}},
    'upgrade_result': 'success',
    'upgrade_reason': '',
    'progress': 0,
    'subscribe': {'push': True},
    'mobile_dev': {'MobileDevEnable': '1'},
    'osd': {'CH1': {'name': {'text': 'Door'}}, 'CH2': {'name': {'text': 'Yard'}}, 'CH3': {'name': {}}},
    'osd_range': {'CH1': {'channel_name': {'max_len': 8}}, 'CH2': {'name': {'items': {'text': {'max_len': 1}}}}},
    'custom': 7,
    'onvif_abilities': ['FloodLight', 'Ptz'],
    'deterrence': {'channel': 'CH1', 'light_enable': False, 'light_duration': 10},
    # A recorder's deterrence light durations per channel (seconds the white
    # and the red and blue light stay on), read and written by the live
    # view's light pop-ups; every Set's "data" is kept in "light_duration_sets".
    'light_durations': {'CH1': {'bright_time': 30, 'velmor_bright_time': 60},
                        'CH2': {'bright_time': 45, 'velmor_bright_time': 90}},
}

DEFAULT_STATE.update(switch_clock.DEFAULTS)  # the PoE switch's clock (faces/switch_clock.py)

PATHS = set()


def ok(data=None):
    reply = {'result': 'success'}
    if data is not None:
        reply['data'] = data
    return reply


class DeviceApi:
    def __init__(self, config):
        self.state = copy.deepcopy(DEFAULT_STATE)
        self.state.update(http_api_preview.defaults())
        self.state.update(http_api_livecell.defaults())
        self.state.update(http_api_tags.defaults())
        self.state.update(http_api_voiceprompts.defaults())
        self.state.update(http_api_pictures.defaults())
        self.state.update(http_api_recordlock.defaults())
        self.state.update(http_api_ai.defaults())
        self.state.update(copy.deepcopy(config.get('device', {})))

    def command(self, msg):
        if 'set' in msg:
            self.state.update(msg['set'])
        return {'ok': True, 'device': self.state}

    def mediaport(self):
        """The customer number page: XML with a "custom" element."""
        custom = self.state.get('custom')
        inner = '' if custom is None else '<custom>%s</custom>' % custom
        return ('<?xml version="1.0" encoding="UTF-8"?><config><mediaport>9000</mediaport>%s</config>'
                % inner).encode()

    def answer(self, path, req):
        """The reply object for a known path, None for any other path."""
        s = self.state
        data = req.get('data') if isinstance(req, dict) else None
        preview = http_api_preview.answer(s, path, req)
        if preview is not None:
            return preview
        tags = http_api_tags.answer(s, path, req)
        if tags is not None:
            return tags
        prompts = http_api_voiceprompts.answer(s, path, req)
        if prompts is not None:
            return prompts
        pics = http_api_pictures.answer(s, path, req)
        if pics is not None:
            return pics
        lock = http_api_recordlock.answer(s, path, req)
        if lock is not None:
            return lock
        cell = http_api_livecell.answer(s, path, req)
        if cell is not None:
            return cell
        ai = http_api_ai.answer(s, path, req)
        if ai is not None:
            return ai
        if path == '/API/SystemInfo/Base/Get':
            return ok(s['base'])
        if path == '/API/Maintenance/Log/Search':
            # The device's own log ("device_log" of the state), of the asked
            # main type ("All": every entry); every search is kept.
            s.setdefault('log_searches', []).append(data)
            kind = data.get('main_type', 'All') if isinstance(data, dict) else 'All'
            entries = [e for e in s.get('device_log', []) if kind == 'All' or e.get('main_type') == kind]
            return ok({'log': entries})
        if path == '/API/SystemConfig/User/Get':
            return ok({'user_info': s['user_info']})
        if path == '/API/Login/DevicePage/Get':
            return ok({'main': s['pages']})
        if path == '/API/ChannelConfig/ChannelConfig/Get':
            return ok({'channel_info': s['channel_config']})
        if path == '/API/SystemInfo/Channel/Get':
            return ok({'channel_info': s['channel_info']})
        if path in ('/API/SystemInfo/Record/Get', '/API/SystemInfo/Network/Get'):
            return ok({'path': path})
        if path == '/API/StorageConfig/Disk/Get':
            return ok({'disk_info': s['disks']})
        if path in ('/API/AlarmConfig/Disarming/Get', '/API/AlarmConfig/IPCDisarming/Get'):
            return ok({'disarming': s['disarming']})
        if path == '/API/AlarmConfig/Disarming/Set' and isinstance(data, dict):
            s['disarming'] = data.get('disarming')
            return ok()
        if path == '/API/AlarmConfig/IPCDisarming/Set' and isinstance(data, dict):
            s['disarming'] = data.get('enable')
            return ok()
        if path in ('/API/Maintenance/FtpUpgrade/Check', '/API/Maintenance/AutoUpgrade/Check',
                    '/API10/Maintenance/FtpUpgrade/Check'):
            if s['upgrade_result'] != 'success':
                return {'result': s['upgrade_result'], 'reason': s['upgrade_reason'],
                        'error_code': s.get('upgrade_error_code', '')}
            return ok(s['upgrade'])
        if path == '/API/Maintenance/FtpUpgrade/Upgrade':
            return ok()
        if path == '/API/Maintenance/AutoUpgrade/Set':
            return ok()
        if path == '/API/Maintenance/FtpUpgrade/Progress':
            s['progress'] = min(100, int(s['progress']) + 50)
            return ok({'progress': s['progress']})
        if path == '/API/Maintenance/MobileDevInfo/Get':
            return ok(s['mobile_dev'])
        if path == '/API/Maintenance/MobileDevInfo/Set' and isinstance(data, dict):
            s['mobile_dev'].update(data)
            return ok()
        if path in ('/API/Event/Subscribe/Get', '/API/AlarmConfig/PushSubscribe/Get'):
            return ok(s['subscribe'])
        if path == '/API/SystemConfig/General/Set':
            return ok()
        if path == '/API/ChannelConfig/OSD/Get':
            return ok({'channel_info': s['osd']})
        if path == '/API/ChannelConfig/OSD/Set' and isinstance(data, dict):
            if isinstance(data.get('channel_info'), dict):
                # A set names the channels it changes; the others keep theirs.
                s['osd'].update(data['channel_info'])
            return ok()
        if path == '/API/ChannelConfig/OSD/Range':
            return ok({'channel_info': {'items': s['osd_range']}})
        if path == '/API/switch/SystemConfig/General/Get':
            return ok({'device_type': 'POE-SW', 'firmware_version': 'SW2.0'})
        if path == '/API/switch/SystemConfig/DateTime/Get':
            return ok(switch_clock.get(s))
        if path == '/API/switch/SystemConfig/DateTime/Set':
            refused = switch_clock.set_clock(s, data)
            return {'result': 'error', 'reason': refused} if refused else ok()
        if path == '/API/ChannelConfig/AbilitySetting/Get':
            return {'result': 'success', 'channel_info': [{'channel': 'CH1', 'ability': s['onvif_abilities']}]}
        if path == '/API/AlarmConfig/Deterrence/Get':
            return ok({'channel_info': copy.deepcopy(s['light_durations'])})
        if path == '/API/AlarmConfig/Deterrence/Set':
            s.setdefault('light_duration_sets', []).append(data)
            info = data.get('channel_info') if isinstance(data, dict) else None
            if not isinstance(info, dict):
                return {'result': 'error', 'reason': 'channel_info'}
            for key, value in info.items():
                if isinstance(value, dict):
                    s['light_durations'].setdefault(key, {}).update(value)
            return ok()
        if path == '/API/ChannelConfig/Deterrence/Control/Get':
            return {'result': 'success', 'channel_info': [s['deterrence']]}
        if path == '/API/ChannelConfig/Deterrence/Control/Set' and isinstance(req, dict):
            info = req.get('channel_info')
            if not isinstance(info, list) or not info or not isinstance(info[0], dict):
                return {'result': 'error', 'reason': 'channel_info'}
            s['deterrence'].update(info[0])
            return ok()
        return http_api_chanset.answer(s, path, req)
