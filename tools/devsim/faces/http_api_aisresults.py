"""The AI search tab's searches of snapped faces and of snapped people and
vehicles on a simulated recorder (AI request envelope as in ai_envelope.py):

  /API/AI/SnapedFaces/Search     the tab's time search (it names
                                 "WithRecord" and "AlarmGroup", no
                                 "FaceInfo"): the
                                 snapped faces of http_api_aisnaps.py on the
                                 "Chn" cameras between "StartTime" and
                                 "EndTime"; a non-empty "AlarmGroup" keeps
                                 only the faces of those groups (face n is in
                                 group "groups"[n % len] of "ai_snapshots",
                                 none without "groups"). The index and the
                                 pictures then come from http_api_aisnaps.py.
                                 Each request joins "ai_tab_searches".
  /API/AI/SnapedObjects/Search   the people and vehicles of "ai_objects" on
                                 the "Chn" cameras between the times whose
                                 "Type" is one of the request's "Type" codes;
                                 "Count" is their number. Each request joins
                                 "ai_object_searches".
  /API/AI/SnapedObjects/GetByIndex  after it: "SnapedObjInfo" [{"UUId",
                                 "SnapId", "Chn", "StartTime", "EndTime",
                                 "Type"}] from "StartIndex", at most "Count"
  /API/AI/SnapedObjects/GetById  "UUIds": the full records, with
                                 "ObjectImage" when "WithObjectImage" is 1 and
                                 "Background" when "WithBackgroud" is 1;
                                 "ai_snap_duplicate" answers each twice; the
                                 ids asked join "ai_object_asked"

State:
  ai_objects   {"day", "channels", "count" (per channel), "start", "step",
               "types": [codes]}: object i of a channel has the code
               types[i % len]; "UUId" is "O" and the number, in time order
  ai_result    {path: number} answers a path with that "Result"
"""
import copy
from datetime import datetime, timedelta, timezone

from . import ai_envelope
from . import http_api_aisnaps

FACE_SEARCH = '/API/AI/SnapedFaces/Search'
OBJ_SEARCH = '/API/AI/SnapedObjects/Search'
OBJ_GET = '/API/AI/SnapedObjects/GetByIndex'
OBJ_BY_ID = '/API/AI/SnapedObjects/GetById'
ERR_TIME = 4
# Object pictures are frames of their own, after the faces'.
PICTURE_BASE = 512


def defaults():
    return {'ai_objects': None, 'ai_tab_searches': [], 'ai_object_searches': [], 'ai_object_asked': [],
            'ai_object_matches': []}


def _ints(value):
    return [v for v in value if isinstance(v, int) and not isinstance(v, bool)] if isinstance(value, list) else []


def _tab_face_search(data):
    # The tab always names its groups, even none; the picker's search names
    # none and stays http_api_aisnaps.py's.
    return (isinstance(data, dict) and 'WithRecord' in data and 'AlarmGroup' in data
            and data.get('FaceInfo') is None)


def objects(state):
    config = state.get('ai_objects')
    if not isinstance(config, dict):
        return []
    cached = state.get('_ai_objects_made')
    if cached and cached[0] == config:
        return cached[1]
    try:
        day = datetime.strptime(config.get('day', ''), '%Y-%m-%d')
        start = datetime.strptime(config.get('start', '09:00:00'), '%H:%M:%S')
    except (TypeError, ValueError):
        return []
    first = day.replace(hour=start.hour, minute=start.minute, second=start.second, tzinfo=timezone.utc)
    step = max(1, config.get('step', 60) if isinstance(config.get('step'), int) else 60)
    types = _ints(config.get('types')) or [1]
    out = []
    for i in range(max(0, config.get('count', 0) if isinstance(config.get('count'), int) else 0)):
        for c in _ints(config.get('channels')):
            t = int((first + timedelta(seconds=step * i)).timestamp())
            out.append({'Chn': c, 'StartTime': t, 'EndTime': t + 5, 'Type': types[i % len(types)]})
    out.sort(key=lambda o: (o['StartTime'], o['Chn']))
    for n, o in enumerate(out):
        o['UUId'] = 'O%05d' % n
        o['SnapId'] = 500000 + n
        o['_n'] = n
    state['_ai_objects_made'] = (copy.deepcopy(config), out)
    return out


def _brief(o):
    return {k: o[k] for k in ('UUId', 'SnapId', 'Chn', 'StartTime', 'EndTime', 'Type')}


def answer(state, path, req):
    """The reply for the cases above, None for anything else."""
    if path not in (FACE_SEARCH, OBJ_SEARCH, OBJ_GET, OBJ_BY_ID):
        return None
    data = req.get('data') if isinstance(req, dict) else None
    if path == FACE_SEARCH and not _tab_face_search(data):
        return None
    request = ai_envelope.unwrap(state, path, req)
    if request is None:
        return ai_envelope.refusal()
    data, msg_id, forced = request
    if forced:
        return ai_envelope.reply({}, msg_id, forced)
    if path in (FACE_SEARCH, OBJ_SEARCH):
        begin = http_api_aisnaps._seconds(data.get('StartTime'))
        end = http_api_aisnaps._seconds(data.get('EndTime'))
        if begin is None or end is None:
            return ai_envelope.reply({}, msg_id, ERR_TIME)
        channels = _ints(data.get('Chn'))
    if path == FACE_SEARCH:
        state.setdefault('ai_tab_searches', []).append(copy.deepcopy(data))
        groups = _ints(data.get('AlarmGroup'))
        config = state.get('ai_snapshots') or {}
        made = _ints(config.get('groups')) if isinstance(config, dict) else []
        matches = []
        for f in http_api_aisnaps.snapshots(state):
            if f['Chn'] not in channels or not begin <= f['StartTime'] <= end:
                continue
            if groups and not (made and made[f['_n'] % len(made)] in groups):
                continue
            matches.append(f)
        state['ai_snap_matches'] = matches
        state['ai_last_search'] = 'plain'
        return ai_envelope.reply({'Count': len(matches)}, msg_id)
    if path == OBJ_SEARCH:
        state.setdefault('ai_object_searches', []).append(copy.deepcopy(data))
        types = set(_ints(data.get('Type')))
        matches = [o for o in objects(state)
                   if o['Chn'] in channels and begin <= o['StartTime'] <= end and o['Type'] in types]
        state['ai_object_matches'] = matches
        return ai_envelope.reply({'Count': len(matches)}, msg_id)
    if path == OBJ_GET:
        first = max(0, data.get('StartIndex', 0) if isinstance(data.get('StartIndex'), int) else 0)
        count = max(0, data.get('Count', 0) if isinstance(data.get('Count'), int) else 0)
        page = [_brief(o) for o in state.get('ai_object_matches', [])[first:first + count]]
        return ai_envelope.reply({'Count': len(page), 'SnapedObjInfo': page}, msg_id)
    ids = [i for i in data.get('UUIds', []) if isinstance(i, str)] if isinstance(data.get('UUIds'), list) else []
    state.setdefault('ai_object_asked', []).append(ids)
    by_id = {o['UUId']: o for o in objects(state)}
    records = []
    for i in ids:
        o = by_id.get(i)
        if o is None:
            continue
        r = _brief(o)
        if data.get('WithObjectImage') == 1:
            r['ObjectImage'] = http_api_aisnaps._b64(PICTURE_BASE + o['_n'])
        if data.get('WithBackgroud') == 1:
            r['Background'] = http_api_aisnaps._b64(PICTURE_BASE + o['_n'] + 1)
        records.append(r)
    if state.get('ai_snap_duplicate'):
        records = [r for r in records for _ in (0, 1)]
    return ai_envelope.reply({'Count': len(records), 'SnapedObjInfo': records}, msg_id)
