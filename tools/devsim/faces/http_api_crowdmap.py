"""The group site maps of a simulated recorder's crowd-control scenario,
one per channel group. Off unless the state's "cc_map_on" is true; then it
answers the map paths before http_api_crowdcontrol.py (whose single cc_map
stays for the other tests):

  /API/AI/Scenario/CC/MapConfig/Get  {"data": {"GroupId"}}: the group's map
                                     {"RefWidth", "RefHeight", "MapImage"
                                     (base64 JPEG), "CamPos": [{"ChnId",
                                     "XPos", "YPos"}]} and whatever else was
                                     stored with it; a group met for the
                                     first time gets a picture of its own
                                     (640 x 360, made by ffmpeg) and its
                                     member channels (cc_live_members) in a
                                     row across the middle, plus the
                                     cameras of cc_map_strays
  /API/AI/Scenario/CC/MapConfig/Set  stores the request's "data" as that
                                     group's map; without "MapImage" the
                                     stored picture stays, a null one
                                     removes it

State: cc_map_on, cc_maps (group id as text -> map), cc_map_ref ([RefWidth,
RefHeight] of new maps), cc_map_strays (CamPos entries of channels outside
every group, with keys of their own, given to every new map), cc_map_gets
(the group ids asked, in order), cc_map_sets (every saved "data", its
picture replaced by {"MapImage_size": length of its text} or
{"MapImage_null": true}).
"""
import base64
import copy
import threading
# subprocess is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

PREFIX = '/API/AI/Scenario/CC/'
MAP_GET = PREFIX + 'MapConfig/Get'
MAP_SET = PREFIX + 'MapConfig/Set'

DEFAULT_STATE = {
    'cc_map_on': False,
    'cc_maps': {},
    'cc_map_ref': [1920, 1080],
    'cc_map_strays': [{'ChnId': 15, 'XPos': 1500, 'YPos': 900, 'Label': 'loading bay'}],
    'cc_map_gets': [],
    'cc_map_sets': [],
}

_lock = threading.Lock()
_pictures = {}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def map_jpeg(group):
    """The JPEG bytes of group `group`'s site plan (made once per group)."""
    import subprocess
    group = int(group)
    with _lock:
        if group in _pictures:
            return _pictures[group]
    hue = (group * 97) % 360
    colour = '0x%02x%02x%02x' % _rgb(hue)
    # A floor of the group's colour with a grid, so that zoom and pan show.
    out = subprocess.run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-f', 'lavfi', '-i',
                          'color=c=%s:s=640x360' % colour, '-vf',
                          'drawgrid=w=80:h=60:t=2:c=white@0.8,'
                          'drawbox=x=40:y=30:w=160:h=90:color=black@0.6:t=fill',
                          '-frames:v', '1', '-q:v', '3', '-f', 'mjpeg', '-'],
                         check=True, timeout=60, stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout
    with _lock:
        _pictures[group] = out
    return out


def _rgb(hue):
    c = 150
    x = int(c * (1 - abs((hue / 60.0) % 2 - 1)))
    r, g, b = [(c, x, 0), (x, c, 0), (0, c, x), (0, x, c), (x, 0, c), (c, 0, x)][int(hue // 60) % 6]
    return r + 40, g + 40, b + 40


def _new_map(state, group):
    width, height = state['cc_map_ref']
    members = state.get('cc_live_members', {}).get(str(group), [])
    places = [{'ChnId': m, 'XPos': width * (i + 1) // (len(members) + 1), 'YPos': height // 2}
              for i, m in enumerate(members)]
    places += copy.deepcopy(state['cc_map_strays'])
    return {'RefWidth': width, 'RefHeight': height,
            'MapImage': base64.b64encode(map_jpeg(group)).decode('ascii'), 'CamPos': places}


def _logged(data):
    out = copy.deepcopy(data)
    if 'MapImage' in out:
        picture = out.pop('MapImage')
        if picture is None:
            out['MapImage_null'] = True
        else:
            out['MapImage_size'] = len(picture) if isinstance(picture, str) else -1
    return out


def answer(state, path, req):
    """The reply for a map path while cc_map_on is set, None otherwise."""
    if not state.get('cc_map_on') or path not in (MAP_GET, MAP_SET):
        return None
    if state.get('cc_failed', {}).get(path):
        # The failure replies are http_api_crowdcontrol.py's.
        return None
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict) or not isinstance(data.get('GroupId'), int):
        return {'result': 'failed', 'reason': 'The request data error!'}
    group = data['GroupId']
    key = str(group)
    if path == MAP_GET:
        state['cc_map_gets'].append(group)
        if key not in state['cc_maps']:
            state['cc_maps'][key] = _new_map(state, group)
        return {'result': 'success', 'data': copy.deepcopy(state['cc_maps'][key])}
    state['cc_map_sets'].append(_logged(data))
    stored = copy.deepcopy(data)
    stored.pop('GroupId', None)
    old = state['cc_maps'].get(key, {})
    if 'MapImage' not in stored:
        stored['MapImage'] = old.get('MapImage', '')
    elif stored['MapImage'] is None:
        stored['MapImage'] = ''
    state['cc_maps'][key] = stored
    return {'result': 'success'}
