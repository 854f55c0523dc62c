"""PTZ of a simulated camera on the device web API: the range of each
channel, PTZ commands (directions, lens, presets, cruise, coaxial keys,
second-generation panel commands), the PTZ state and the lens progress.

Every command received is recorded with its "data" in order; presets set,
called and cleared, the cruise state and the lens positions change the
channel's state, which "/API/PreviewChannel/PTZ/Get" reads back.

Face config keys (all optional):
  "ptz_range": {"CH1": {...range "data"...}, ...}  replaces the default ranges
  "ptz_fail":  {"Ptz_Cmd_Up": "reason", ...}       commands answered "failed"
  "ptz_no_times": ["CH2", ...]                      channels whose state lists
                                                    presets without "time"
Commands: {"cmd": "ptz"} returns {"commands": [...], "channels": {...}};
{"cmd": "ptz", "set": {"fail": {...}, "range": {...}, "no_times": [...]}}
changes them,
{"cmd": "ptz", "clear": true} forgets commands and state.
"""
import copy
import threading

DEFAULT_RANGES = {
    # A PTZ dome of the first generation: pad, lens, presets, coaxial keys.
    'CH1': {'ptz_direction_control': {'items': ['Up', 'Down']}, 'speed': {'min': 1, 'max': 100},
            'zoom_minus_add': {'x': 1}, 'focus_minus_add': {'x': 1}, 'iris_minus_add': {'x': 1},
            'btn_default': {'x': 1}, 'btn_autofocus': {'x': 1}, 'btn_refresh': {'x': 1},
            'preset_point': {'min': 1, 'max': 255}, 'utc_protocol': {'items': ['COAX1', 'COAX2']},
            'x1': {'min': 0, 'max': 3840}, 'y1': {'min': 0, 'max': 2160}},
    # A motorised lens only.
    'CH2': {'zoom_minus_add': {'x': 1}, 'zoom_step': {'items': [1, 5, 20]}, 'focus_step': {'items': [1, 5]},
            'zoom_slider': {'min': 0, 'max': 100}, 'focus_slider': {'min': 0, 'max': 100},
            'btn_autofocus': {'x': 1}, 'btn_refresh': {'x': 1}, 'btn_default': {'x': 1},
            'speed': {'min': 1, 'max': 10}},
    # A second-generation dome.
    'CH3': {'ptz_direction_control': {'x': 1}, 'ptz_version': '2.0', 'speed': {'min': 1, 'max': 100},
            'zoom_minus_add': {'x': 1},
            'advanced_mode': {'items': ['Mode_Preset_Point', 'Mode_Watch_Mode', 'Mode_Line_Scan', 'Mode_Trace',
                                        'Mode_Pattern_Scan']},
            'watch_mode_mode': {'items': ['Mode_Default_Cruise', 'Mode_Trace']},
            'watch_mode_time': {'min': 5, 'max': 60, 'default_value': 30},
            'trace_interval': {'min': 5, 'max': 30, 'default_value': 10},
            'line_scan_speed': {'items': ['low', 'high']},
            'quick_use': {'items': ['Ptz_QuickUse_3DPosition', 'Ptz_QuickUse_PtzReset']},
            'x1': {'min': 0, 'max': 8192}, 'y1': {'min': 0, 'max': 8192}},
}


class PtzState:
    def __init__(self, config):
        self.lock = threading.Lock()
        self.ranges = copy.deepcopy(config.get('ptz_range', DEFAULT_RANGES))
        self.fail = dict(config.get('ptz_fail', {}))
        self.no_times = set(config.get('ptz_no_times', []))
        self.commands = []
        self.channels = {}

    def channel(self, name):
        return self.channels.setdefault(name, {'presets': {}, 'cruise': False, 'zoom': 50, 'focus': 50,
                                               'last_call': None, 'moving': None, 'mode': 'No_Cruise',
                                               'line_scan': [], 'patterns': [False] * 4, 'pattern': -1,
                                               'recording': None, 'traces': [[], [], []], 'trace': -1,
                                               'watch': None})

    def command(self, msg):
        with self.lock:
            if msg.get('clear'):
                self.commands.clear()
                self.channels.clear()
            s = msg.get('set') or {}
            if 'fail' in s:
                self.fail = dict(s['fail'])
            if 'range' in s:
                self.ranges.update(s['range'])
            if 'no_times' in s:
                self.no_times = set(s['no_times'])
            return {'commands': list(self.commands), 'channels': copy.deepcopy(self.channels)}

    def answer(self, path, req):
        if not path.startswith('/API/PreviewChannel/PTZ/'):
            return None
        data = req.get('data') if isinstance(req, dict) else None
        if not isinstance(data, dict) or not isinstance(data.get('channel'), str):
            return {'result': 'failed', 'reason': 'bad request'}
        name = data['channel']
        with self.lock:
            if path == '/API/PreviewChannel/PTZ/Range':
                rng = self.ranges.get(name)
                if rng is None:
                    return {'result': 'failed', 'reason': 'no PTZ on ' + name}
                out = copy.deepcopy(rng)
                out['channel'] = name
                return {'result': 'success', 'data': out}
            ch = self.channel(name)
            if path == '/API/PreviewChannel/PTZ/Get':
                return {'result': 'success', 'data': self._state(name, ch, name not in self.no_times)}
            if path == '/API/PreviewChannel/PTZ/Control/Progress':
                return {'result': 'success', 'data': {'channel': name, 'zoom_slider': ch['zoom'],
                                                      'focus_slider': ch['focus']}}
            if path != '/API/PreviewChannel/PTZ/Control':
                return {'result': 'failed', 'reason': 'unknown path'}
            self.commands.append(copy.deepcopy(data))
            cmd = data.get('cmd') or data.get('utc_cmd') or ''
            if cmd in self.fail:
                return {'result': 'failed', 'reason': self.fail[cmd]}
            self._apply(ch, cmd, data)
            return {'result': 'success'}

    @staticmethod
    def _state(name, ch, with_times=True):
        # Every preset number up to the highest set one (at least eight), set
        # or not, as the cameras list them (some without dwell times).
        top = max([8] + list(ch['presets']))
        points = [{'no': n, 'name': ch['presets'].get(n, {}).get('name', ''), 'add': n in ch['presets']}
                  for n in range(1, top + 1)]
        if with_times:
            for p in points:
                p['time'] = ch['presets'].get(p['no'], {}).get('time', 15)
        return {'channel': name, 'preset_point_obj': points, 'cruise': ch['cruise'],
                'zoom_slider': ch['zoom'], 'focus_slider': ch['focus'], 'last_call': ch['last_call'],
                'current_cruise_mode': ch['mode'], 'line_scan_area': len(ch['line_scan']) == 2,
                'pattern_scan_number_isset': ch['patterns'], 'pattern_scan_number': ch['pattern'],
                'trace_preset_point': ch['traces'], 'trace_number': ch['trace']}

    @staticmethod
    def _apply(ch, cmd, data):
        no = data.get('preset_point_index', data.get('preset_point_no'))
        if cmd == 'Ptz_Cmd_AddPreset' and isinstance(no, int):
            old = ch['presets'].get(no, {})
            ch['presets'][no] = {'name': data.get('preset_point_name') or old.get('name') or 'preset %d' % no,
                                 'time': data.get('preset_point_time', 15)}
        elif cmd == 'Ptz_Cmd_ClearPreset' and isinstance(no, int):
            ch['presets'].pop(no, None)
        elif cmd == 'Ptz_Cmd_CallPreset' and isinstance(no, int):
            ch['last_call'] = no
        elif cmd == 'Ptz_PresetPoint_ChangeName' and no in ch['presets']:
            ch['presets'][no]['name'] = data.get('preset_point_name', '')
        elif cmd == 'Ptz_Change_CruiseTime' and no in ch['presets']:
            ch['presets'][no]['time'] = data.get('preset_point_time', 15)
        elif cmd == 'Ptz_Cmd_Cruise':
            ch['cruise'] = data.get('state') == 'Start'
        elif cmd == 'Ptz_Zoom_Position':
            ch['zoom'] = data.get('zoom_slider', ch['zoom'])
        elif cmd == 'Ptz_Focus_Position':
            ch['focus'] = data.get('focus_slider', ch['focus'])
        elif cmd == 'Ptz_LineScan_StartPoint':
            ch['line_scan'] = ['start']
        elif cmd == 'Ptz_LineScan_EndPoint' and ch['line_scan'] == ['start']:
            ch['line_scan'].append('end')
        elif cmd == 'Ptz_LineScan_CruiseStart' and len(ch['line_scan']) == 2:
            ch['mode'] = 'Mode_Line_Scan'
        elif cmd in ('Ptz_Tour_Start', 'Ptz_Tour_Save') and isinstance(data.get('trace_preset_point'), list):
            ch['traces'] = data['trace_preset_point']
            if cmd == 'Ptz_Tour_Start':
                ch['mode'] = 'Mode_Trace'
                ch['trace'] = data.get('trace_number', -1)
        elif cmd in ('Ptz_WatchMode_CruiseStart', 'Ptz_QuickUse_WatchModeStart'):
            ch['mode'] = 'Mode_Watch_Mode'
            ch['watch'] = {k: data.get(k) for k in ('watch_mode_mode', 'watch_mode_time', 'watch_mode_num')}
        elif cmd in ('Ptz_LineScan_CruiseStop', 'Ptz_Pattern_CruiseStop', 'Ptz_Tour_Stop', 'Ptz_WatchMode_CruiseStop',
                     'Ptz_QuickUse_WatchModeStop'):
            ch['mode'] = 'No_Cruise'
        elif cmd.startswith('Ptz_Pattern_') and isinstance(data.get('pattern_scan_number'), int) \
                and 0 <= data['pattern_scan_number'] < len(ch['patterns']):
            n = data['pattern_scan_number']
            if cmd == 'Ptz_Pattern_RecordStart':
                ch['recording'] = n
            elif cmd == 'Ptz_Pattern_RecordStop' and ch['recording'] == n:
                ch['patterns'][n] = True
                ch['recording'] = None
            elif cmd == 'Ptz_Pattern_CruiseStart' and ch['patterns'][n]:
                ch['mode'] = 'Mode_Pattern_Scan'
                ch['pattern'] = n
            elif cmd == 'Ptz_Pattern_Delete':
                ch['patterns'][n] = False
        elif data.get('state') in ('Start', 'Stop'):
            ch['moving'] = cmd if data['state'] == 'Start' else None
