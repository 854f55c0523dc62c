"""Channel image settings of a simulated device on its web API: the colour
range, values, set and reset to defaults ("/API/ChannelConfig/Color/...")
and the floodlight, siren and red-blue light of a channel
("/API/PreviewChannel/Floodlight2AudioAlarm/Get" and ".../Set").

State lives in the device state dict of http_api_device.py under "colour"
(channel key -> values), "colour_range" (channel key -> ranges),
"colour_default" (the values a reset gives) and "lights" (channel key ->
values); the face command {"cmd": "device", "set": {...}} replaces them.
A set for an unknown channel or a value out of its range is refused with
{"result": "error"} and changes nothing, as devices do. "colour_default_answer",
when set and not null, is the whole answer to a reset (a refusal, an answer without data).
"""
import copy

DEFAULTS = {
    'colour': {'CH1': {'hue': 50, 'bright': 50, 'contrast': 50, 'saturation': 50, 'sharpness': 50,
                       'support_default': True, 'palette': 'White Hot'}},
    'colour_range': {'CH1': {'hue': {'min': 0, 'max': 100}, 'bright': {'min': 0, 'max': 100},
                             'contrast': {'min': 0, 'max': 100}, 'saturation': {'min': 0, 'max': 100},
                             'sharpness': {'min': 0, 'max': 100}, 'palette': {}}},
    'colour_default': {'hue': 50, 'bright': 50, 'contrast': 50, 'saturation': 50, 'sharpness': 50},
    'lights': {'CH1': {'floodlight_switch': False, 'floodlight_value': 50, 'floodlight_mode': 0,
                       'floodlight_strobe_frequency': 0, 'audioAlarm_switch': False, 'audioAlarm_value': 5,
                       'redBlueLight_switch': False}},
}

COLOUR_KEYS = ('hue', 'bright', 'contrast', 'saturation', 'sharpness')


def _state(s, key):
    if key not in s:
        s[key] = copy.deepcopy(DEFAULTS[key])
    return s[key]


def _channels(data):
    """The channel keys a request names: {"channel": [..]} or {"channel": ".."}."""
    ch = data.get('channel') if isinstance(data, dict) else None
    if isinstance(ch, str):
        return [ch]
    if isinstance(ch, list):
        return [c for c in ch if isinstance(c, str)]
    return []


def _colour_ok(ranges, key, values):
    rng = ranges.get(key, {})
    for name in COLOUR_KEYS:
        if name not in values:
            continue
        v = values[name]
        if not isinstance(v, int) or isinstance(v, bool):
            return False
        r = rng.get(name)
        if isinstance(r, dict) and not (r.get('min', 0) <= v <= r.get('max', 255)):
            return False
    return True


def answer(s, path, req):
    """The reply for a known path, None for any other path."""
    data = req.get('data') if isinstance(req, dict) else None
    if path == '/API/ChannelConfig/Color/Range':
        ranges = _state(s, 'colour_range')
        items = {k: {'items': ranges[k]} for k in _channels(data) if k in ranges}
        return {'result': 'success', 'data': {'channel_info': {'items': items}}}
    if path == '/API/ChannelConfig/Color/Get':
        colour = _state(s, 'colour')
        return {'result': 'success', 'data': {'channel_info': {k: colour[k] for k in _channels(data) if k in colour}}}
    if path == '/API/ChannelConfig/Color/Default':
        if s.get('colour_default_answer') is not None:
            return s['colour_default_answer']
        colour = _state(s, 'colour')
        keys = [k for k in _channels(data) if k in colour]
        if not keys:
            return {'result': 'error', 'reason': 'channel'}
        for k in keys:
            colour[k].update(_state(s, 'colour_default'))
        return {'result': 'success', 'data': {'channel_info': {k: colour[k] for k in keys}}}
    if path == '/API/ChannelConfig/Color/Set':
        info = data.get('channel_info') if isinstance(data, dict) else None
        colour = _state(s, 'colour')
        ranges = _state(s, 'colour_range')
        if s.get('colour_refuse') or not isinstance(info, dict) or not info:
            return {'result': 'error', 'reason': 'refused'}
        for k, v in info.items():
            if k not in colour or not isinstance(v, dict) or not _colour_ok(ranges, k, v):
                return {'result': 'error', 'reason': 'value'}
        for k, v in info.items():
            colour[k].update({n: v[n] for n in COLOUR_KEYS + ('palette',) if n in v})
        s.setdefault('colour_sets', []).append(info)
        return {'result': 'success'}
    if path == '/API/PreviewChannel/Floodlight2AudioAlarm/Get':
        lights = _state(s, 'lights')
        keys = _channels(data)
        if not keys or keys[0] not in lights:
            return {'result': 'success', 'data': {}}
        out = dict(lights[keys[0]])
        out['channel'] = keys[0]
        return {'result': 'success', 'data': out}
    if path == '/API/PreviewChannel/Floodlight2AudioAlarm/Set':
        lights = _state(s, 'lights')
        key = data.get('channel') if isinstance(data, dict) else None
        if s.get('lights_refuse') or key not in lights:
            return {'result': 'error', 'reason': 'refused'}
        lights[key].update({n: v for n, v in data.items() if n not in ('channel', 'operation_type')})
        s.setdefault('light_sets', []).append(data)
        return {'result': 'success'}
    return None
