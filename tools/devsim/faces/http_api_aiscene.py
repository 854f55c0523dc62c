"""The AI log counts of a simulated recorder and the snapshots its live AI
boards are pushed, shared by the web API face and the SDK face.

Web API path:
  /API/AI/VhdLogCount/Get   counts the logged AI events whose "Type" is one
                            of the request's "Type" group, whose camera is
                            one of "Chn" (0-based) and whose time lies
                            between "StartTime" and "EndTime" ("yyyy-MM-dd
                            hh:mm:ss", read as UTC); the reply's "Count" is
                            one number per asked camera, in "Chn" order

State (in the web API face's device state, set with {"cmd": "device",
"set": {...}}):
  vhd_logs       the logged events [{"Type", "Chn", "Time" (seconds)}]
  vhd_counts     every count request's "data", in the order received (the
                 simulator fills it)
Silence, replies that are no JSON and HTTP errors of the path come from the
web API face's "mode" command; "vhd_failed" set to a reason makes the path
answer {"result": "failed", "reason"}.

Snapshots (`snapshot_jpeg(person)`): real JPEG pictures made with ffmpeg,
one picture per person number, each of its own colour with a bar at a place
of its own, so that two persons' pictures never match by pixels.

SDK face command (faces/sdk.py):
  {"cmd": "ai_snap", "faces": [...], "objects": [...]}: every control link
  gets one device message "ai_snap_picture" (in a "MsgHttpAlarmInfo" push)
  whose "FaceInfo" (when faces are given) and "SnapedObjInfo" (when objects
  are given) hold the elements as given, each element's "person" (a number)
  replaced by its pictures: "Image1" and "Image2" (persons 2p and 2p+1) for
  faces, "ObjectImage" for objects, base64. The answer carries "sent" and
  the pushed "message".
"""
import base64
import copy
import threading
from datetime import datetime, timezone
# subprocess is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

COUNT = '/API/AI/VhdLogCount/Get'

DEFAULT_STATE = {
    'vhd_logs': [],
    'vhd_counts': [],
    'vhd_failed': '',
}

_lock = threading.Lock()
_snapshots = {}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def _seconds(text):
    try:
        t = datetime.strptime(text, '%Y-%m-%d %H:%M:%S')
    except (TypeError, ValueError):
        return None
    return int(t.replace(tzinfo=timezone.utc).timestamp())


def _ints(value):
    return [v for v in value if isinstance(v, int) and not isinstance(v, bool)] if isinstance(value, list) else []


def answer(state, path, req):
    """The reply of the count path, None for any other path."""
    if path != COUNT:
        return None
    for key, value in DEFAULT_STATE.items():
        state.setdefault(key, copy.deepcopy(value))
    data = req.get('data') if isinstance(req, dict) else None
    state['vhd_counts'].append(copy.deepcopy(data))
    if state['vhd_failed']:
        return {'result': 'failed', 'reason': state['vhd_failed']}
    if not isinstance(data, dict):
        return {'result': 'failed', 'reason': 'data'}
    begin = _seconds(data.get('StartTime'))
    end = _seconds(data.get('EndTime'))
    if begin is None or end is None:
        return {'result': 'failed', 'reason': 'time'}
    types = set(_ints(data.get('Type')))
    channels = _ints(data.get('Chn'))
    counts = []
    for ch in channels:
        counts.append(sum(1 for e in state['vhd_logs']
                          if e.get('Chn') == ch and e.get('Type') in types and begin <= e.get('Time', -1) <= end))
    return {'result': 'success', 'data': {'Result': 0, 'Count': counts}}


def snapshot_jpeg(person):
    """The JPEG bytes of person `person`'s picture (made once per person)."""
    import subprocess
    person = int(person)
    with _lock:
        if person in _snapshots:
            return _snapshots[person]
    hue = (person * 47) % 360
    # A colour of the person's own and a bar whose place tells the person.
    colour = '0x%02x%02x%02x' % _rgb(hue)
    bar_y = 8 + (person * 13) % 80
    out = subprocess.run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-f', 'lavfi', '-i',
                          'color=c=%s:s=96x120' % colour, '-vf',
                          'drawbox=x=10:y=%d:w=76:h=14:color=white@1:t=fill' % bar_y,
                          '-frames:v', '1', '-q:v', '2', '-f', 'mjpeg', '-'],
                         check=True, timeout=60, stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout
    with _lock:
        _snapshots[person] = out
    return out


def _rgb(hue):
    c = 200
    x = int(c * (1 - abs((hue / 60.0) % 2 - 1)))
    r, g, b = [(c, x, 0), (x, c, 0), (0, c, x), (0, x, c), (x, 0, c), (c, 0, x)][int(hue // 60) % 6]
    return r + 30, g + 30, b + 30


def _b64(person):
    return base64.b64encode(snapshot_jpeg(person)).decode('ascii')


def snap_message(msg):
    """The "ai_snap_picture" body of an "ai_snap" command."""
    body = {}
    faces = msg.get('faces')
    if isinstance(faces, list):
        out = []
        for f in faces:
            e = {k: v for k, v in f.items() if k != 'person'}
            if 'person' in f:
                e['Image1'] = _b64(2 * int(f['person']))
                e['Image2'] = _b64(2 * int(f['person']) + 1)
            out.append(e)
        body['FaceInfo'] = out
    objects = msg.get('objects')
    if isinstance(objects, list):
        out = []
        for o in objects:
            e = {k: v for k, v in o.items() if k != 'person'}
            if 'person' in o:
                e['ObjectImage'] = _b64(int(o['person']))
            out.append(e)
        body['SnapedObjInfo'] = out
    return body
