"""The snapped faces a simulated recorder keeps, and the members of its face
groups, as the face-picture picker searches and fetches them (the AI request
envelope {"msgType": ..., "data": {"MsgId": ..., ...}}; every reply echoes
the "MsgId" and carries "Result", 0 for success):

  /API/AI/SnapedFaces/Search     without "FaceInfo" and "AlarmGroup" (the
                                 searches by compare face and by group are
                                 http_api_ai.py's and http_api_attendance.py's):
                                 the snapped faces
                                 on the "Chn" cameras (0-based) that start
                                 between "StartTime" and "EndTime"
                                 ("yyyy-MM-dd hh:mm:ss", read as UTC); the
                                 reply's "Count" is the number of matches
  /API/AI/SnapedFaces/GetByIndex after such a search: its matches from
                                 "StartIndex", at most "Count", as
                                 "SnapedFaceInfo" [{"UUId", "SnapId", "Chn",
                                 "StartTime", "EndTime"}] (no pictures)
  /API/AI/SnapedFaces/GetById    "UUIds": the full records of those ids, in
                                 the order asked, with "FaceImage" when
                                 "WithFaceImage" is 1, "Background" when
                                 "WithBackgroud" is 1 and "Feature" when
                                 "WithFeature" is 1
  /API/AI/AddedFaces/Search      "FaceInfo" [{"GrpId"}]: "Count" of the
                                 persons of that group (the face library's
                                 persons table, ai_person_db.py)
  /API/AI/AddedFaces/GetByIndex  after such a search: "FaceInfo" [{"Id",
                                 "GrpId", "Name"}] from "StartIndex", at
                                 most "Count"

Every snapped face has a JPEG of its own: ffmpeg draws the test pattern's
frames once (shared between runs through media_cache), face i is frame i.

State (the web API face's device state):
  ai_snapshots     {"day": "yyyy-mm-dd", "channels": [n...], "count": faces
                   per channel, "start": "hh:mm:ss" (default 08:00:00),
                   "step": seconds between faces (default 60)}: the faces,
                   numbered in time order; "UUId" is "S" and the number
  ai_group_faces   {"<group id>": n}: n persons named "Person <i>" with
                   pictures of their own are put into that group once
  ai_snap_duplicate  true: every GetById answer holds each record twice
  ai_snap_gone     ["UUId"...]: snapshots the recorder no longer holds
                   (overwritten since the search): GetById leaves them out
  ai_snap_asked    the "UUIds" of every GetById request, in arrival order
  ai_result        {path: number}: that path answers with this "Result"
Late answers come from the face's "mode" command with a "delay" on a path.
"""
import base64
import copy
import os
import threading
from datetime import datetime, timedelta, timezone
# subprocess is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

from . import media_cache
from .ai_envelope import reply as _reply, refusal
from .ai_person_db import connect as _db

SEARCH = '/API/AI/SnapedFaces/Search'
GET = '/API/AI/SnapedFaces/GetByIndex'
BY_ID = '/API/AI/SnapedFaces/GetById'
ADDED_SEARCH = '/API/AI/AddedFaces/Search'
ADDED_GET = '/API/AI/AddedFaces/GetByIndex'
PATHS = (SEARCH, GET, BY_ID, ADDED_SEARCH, ADDED_GET)

# Pictures are drawn in batches of this many frames.
BATCH = 64
SIZE = '96x128'
ERR_TIME = 4
_lock = threading.Lock()
_jpegs = {}


def defaults():
    return {'ai_snapshots': None, 'ai_group_faces': {}, 'ai_snap_duplicate': False,
            'ai_snap_asked': [], 'ai_snap_matches': [], 'ai_group_matches': [], 'ai_group_faces_done': []}


def jpeg(index):
    """The JPEG bytes of picture `index` (each index its own frame)."""
    batch = index // BATCH
    with _lock:
        if batch not in _jpegs:
            first = batch * BATCH

            def make(directory):
                import subprocess
                subprocess.run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
                                'testsrc=size=%s:rate=1:duration=%d' % (SIZE, first + BATCH),
                                '-vf', 'select=gte(n\\,%d)' % first, '-vsync', '0', '-frames:v', str(BATCH),
                                '-q:v', '5', os.path.join(directory, 'face%d.jpg')],
                               check=True, timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

            folder = media_cache.media_dir('aisnaps', {'first': first, 'count': BATCH, 'size': SIZE}, make)
            frames = []
            for i in range(1, BATCH + 1):
                with open(os.path.join(folder, 'face%d.jpg' % i), 'rb') as f:
                    frames.append(f.read())
            _jpegs[batch] = frames
        return _jpegs[batch][index % BATCH]


def _b64(index):
    return base64.b64encode(jpeg(index)).decode('ascii')


def _seconds(text):
    try:
        t = datetime.strptime(text, '%Y-%m-%d %H:%M:%S')
    except (TypeError, ValueError):
        return None
    return int(t.replace(tzinfo=timezone.utc).timestamp())


def _int(value, default=0):
    return value if isinstance(value, int) and not isinstance(value, bool) else default


def snapshots(state):
    """The snapped faces of the state, in time order (made once per config)."""
    config = state.get('ai_snapshots')
    if not isinstance(config, dict):
        return []
    cached = state.get('_ai_snapshots_made')
    if cached and cached[0] == config:
        return cached[1]
    try:
        day = datetime.strptime(config.get('day', ''), '%Y-%m-%d')
        start = datetime.strptime(config.get('start', '08:00:00'), '%H:%M:%S')
    except (TypeError, ValueError):
        return []
    first = day.replace(hour=start.hour, minute=start.minute, second=start.second, tzinfo=timezone.utc)
    step = max(1, _int(config.get('step'), 60))
    channels = [c for c in config.get('channels', []) if isinstance(c, int)]
    count = max(0, _int(config.get('count'), 0))
    faces = []
    for i in range(count):
        for c in channels:
            t = int((first + timedelta(seconds=step * i)).timestamp())
            faces.append({'Chn': c, 'StartTime': t, 'EndTime': t + 3})
    faces.sort(key=lambda f: (f['StartTime'], f['Chn']))
    for n, f in enumerate(faces):
        f['UUId'] = 'S%05d' % n
        f['SnapId'] = n + 1
        f['Type'] = 0
        f['_n'] = n
    state['_ai_snapshots_made'] = (copy.deepcopy(config), faces)
    return faces


def _brief(face):
    return {k: face[k] for k in ('UUId', 'SnapId', 'Chn', 'StartTime', 'EndTime')}


def _full(face, data):
    out = _brief(face)
    out['Type'] = face['Type']
    n = face['_n']
    if data.get('WithFaceImage') == 1:
        out['FaceImage'] = _b64(n)
    if data.get('WithBackgroud') == 1:
        out['Background'] = _b64(n + 1)
    if data.get('WithFeature') == 1:
        out['Feature'] = base64.b64encode(('feature-%d' % n).encode()).decode('ascii')
        out['FtVersion'] = '1.0'
    return out


def _seed_groups(state):
    wanted = state.get('ai_group_faces') or {}
    done = state.setdefault('ai_group_faces_done', [])
    for key, count in wanted.items():
        if key in done or not isinstance(count, int):
            continue
        try:
            grp = int(key)
        except ValueError:
            continue
        db = _db(state)
        with db:
            for i in range(count):
                db.execute('INSERT INTO persons (GrpId, Chn, Name, Age, Sex, Image1) VALUES (?, 0, ?, 30, 0, ?)',
                           (grp, 'Person %d' % (i + 1), _b64(1000 + grp * 100 + i)))
        db.close()
        done.append(key)


def answer(state, path, req):
    """The reply for one of the paths above, None for any other path (and
    for a snapped-face search by compare face, which http_api_ai.py answers)."""
    if path not in PATHS:
        return None
    data = req.get('data') if isinstance(req, dict) else None
    if path == SEARCH and isinstance(data, dict) and (data.get('FaceInfo') is not None
                                                      or data.get('AlarmGroup') is not None):
        # A search by compare face or by group (the other modules'): the
        # index pages that follow are theirs.
        state['ai_last_search'] = 'other'
        return None
    if path == GET and state.get('ai_last_search') != 'plain':
        return None
    if not isinstance(data, dict):
        return refusal()
    msg_id = data.get('MsgId', '')
    forced = state.get('ai_result', {}).get(path)
    if forced:
        return _reply({}, msg_id, forced)
    if path == SEARCH:
        return _search(state, data, msg_id)
    if path == GET:
        first = max(0, _int(data.get('StartIndex'), 0))
        count = max(0, _int(data.get('Count'), 0))
        page = [_brief(f) for f in state.get('ai_snap_matches', [])[first:first + count]]
        return _reply({'Count': len(page), 'SnapedFaceInfo': page}, msg_id)
    if path == BY_ID:
        return _by_id(state, data, msg_id)
    _seed_groups(state)
    if path == ADDED_SEARCH:
        faces = data.get('FaceInfo')
        grp = _int(faces[0].get('GrpId'), None) if isinstance(faces, list) and faces and isinstance(faces[0], dict) else None
        db = _db(state)
        rows = db.execute('SELECT Id, GrpId, Name FROM persons WHERE GrpId = ? ORDER BY Id', (grp,)).fetchall()
        db.close()
        state['ai_group_matches'] = [dict(r) for r in rows]
        return _reply({'Count': len(rows)}, msg_id)
    first = max(0, _int(data.get('StartIndex'), 0))
    count = max(0, _int(data.get('Count'), 0))
    page = state.get('ai_group_matches', [])[first:first + count]
    return _reply({'Count': len(page), 'FaceInfo': copy.deepcopy(page)}, msg_id)


def _search(state, data, msg_id):
    begin = _seconds(data.get('StartTime'))
    end = _seconds(data.get('EndTime'))
    if begin is None or end is None:
        return _reply({}, msg_id, ERR_TIME)
    chn = data.get('Chn')
    channels = [c for c in chn if isinstance(c, int)] if isinstance(chn, list) else []
    matches = [f for f in snapshots(state) if f['Chn'] in channels and begin <= f['StartTime'] <= end]
    state['ai_snap_matches'] = matches
    state['ai_last_search'] = 'plain'
    return _reply({'Count': len(matches)}, msg_id)


def _by_id(state, data, msg_id):
    ids = data.get('UUIds')
    ids = [i for i in ids if isinstance(i, (str, int)) and not isinstance(i, bool)] if isinstance(ids, list) else []
    state.setdefault('ai_snap_asked', []).append(ids)
    by_id = {f['UUId']: f for f in snapshots(state)}
    gone = set(str(g) for g in state.get('ai_snap_gone') or [])
    records = [_full(by_id[str(i)], data) for i in ids if str(i) in by_id and str(i) not in gone]
    if state.get('ai_snap_duplicate'):
        records = [r for r in records for _ in (0, 1)]
    return _reply({'Count': len(records), 'SnapedFaceInfo': records}, msg_id)
