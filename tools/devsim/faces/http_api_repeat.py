"""The repeat-visitor chain of a simulated recorder: the known visitors'
snapshots, how the recorder groups them, and what it matches against its
added faces. Every request whose "MsgId" starts with "Repeat_" lands here
(and the stop request "AI_stopSearchSnapedFaces"):

  /API/AI/SnapedFaces/Search        the snapshots on the "Chn" cameras between
                                    "StartTime" and "EndTime" (read as UTC),
                                    narrowed by "AlarmGroup" (face groups) or
                                    "FaceInfo" (added faces); "Count"
  /API/AI/SnapedFeaturesId/Get      "UUIds" (and "FtIds") of the last search
                                    from "StartIndex", at most "Count"
  /API/AI/FilterSnapedFaces/Get     the snapshots of "FtIdSet" that show the
                                    visitor of "Filter" as "MatchedIds", the
                                    "Filter" first; "Counting" 0 for a
                                    snapshot taken less than "MinInterval"
                                    seconds after the last counted one
  /API/AI/SnapedFaces/GetById       "SnapedFaceInfo" of "UUIds", with a JPEG
                                    "FaceImage" when "WithFaceImage" is 1
  /API/AI/SnapedFaces/GetByIndex    the last search's snapshots matched to an
                                    added face, as {"UUId", "MatchedFaceId"}
  /API/AI/MatchAddedFaces/Get       "FaceIds": the added face of each UUId's
                                    visitor, -1 for strangers
  /API/AI/AddedFaces/GetId          "FaceIds" of the added faces in "GrpId"
  /API/AI/AddedFaces/GetById        "FaceInfo" of "FacesId"
  /API/AI/SnapedFaces/StopSearch    counted in "repeat_stops"
  /API/Playback/SearchMonth/Get     with "search_type" "Repeat": the days of
                                    the month of "start_date" ("MM/dd/yyyy")
                                    in "repeat_record_days", as "is_has_rec"

Over the SDK tunnel the client sends the envelope with no path: TUNNEL
takes it and finds the path by "msgType" and, where one msgType serves two
requests, by the keys of "data" (a search with "GrpId" asks for added-face
ids).

State (set with {"cmd": "device", "set": {...}}):
  repeat_visitors  [{"FaceId": added-face id or -1, "snaps": [{"UUId",
                   "SnapId", "Chn", "StartTime", "EndTime"}, ...]}, ...]
  repeat_faces     the added faces [{"Id", "GrpId", "Name"}]
  repeat_ftids     the features reply carries "FtIds" (default true)
  repeat_fault     "nofilter": the grouping leaves the "Filter" out of
                   "MatchedIds"; "zero": every "Counting" is 0; "ftids": the
                   "FtIds" are one short
  repeat_page_cap  the most snapshots one features or by-index page holds
                   (0: no cap; a recorder may send fewer than asked for)
  repeat_stops     how many stop requests came
  repeat_record_days  ["2026-12-03", ...] days with visitor recordings
"""
import copy
from datetime import datetime, timezone

from . import pictures

TUNNEL = '/API/AI/SdkTunnel'
SEARCH = '/API/AI/SnapedFaces/Search'
FEATURES = '/API/AI/SnapedFeaturesId/Get'
FILTER = '/API/AI/FilterSnapedFaces/Get'
BY_ID = '/API/AI/SnapedFaces/GetById'
BY_INDEX = '/API/AI/SnapedFaces/GetByIndex'
MATCH = '/API/AI/MatchAddedFaces/Get'
FACE_IDS = '/API/AI/AddedFaces/GetId'
FACES_BY_ID = '/API/AI/AddedFaces/GetById'
STOP = '/API/AI/SnapedFaces/StopSearch'
MONTH = '/API/Playback/SearchMonth/Get'

PATHS = (SEARCH, FEATURES, FILTER, BY_ID, BY_INDEX, MATCH, FACE_IDS, FACES_BY_ID, STOP)

# msgType -> path; AI_searchSnapedFaces is told apart by its keys.
BY_MSG_TYPE = {
    'AI_getSnapedFeaturesId': FEATURES,
    'AI_filterSnapedFaces': FILTER,
    'AI_getSnapedFacesById': BY_ID,
    'AI_getSnapedFaces': BY_INDEX,
    'AI_matchAddedFaces': MATCH,
    'AI_getAddedFacesId': FACE_IDS,
    'AI_getAddedFacesById': FACES_BY_ID,
    'AI_stopSearchSnapedFaces': STOP,
}


def defaults():
    return {'repeat_visitors': [], 'repeat_faces': [], 'repeat_ftids': True, 'repeat_fault': '',
            'repeat_stops': 0, 'repeat_last': [], 'repeat_record_days': []}


def tunnel_path(req):
    """The web path a tunnel envelope stands for, None when unknown."""
    if not isinstance(req, dict):
        return None
    kind = req.get('msgType')
    data = req.get('data') if isinstance(req.get('data'), dict) else {}
    if kind == 'AI_searchSnapedFaces':
        return FACE_IDS if 'GrpId' in data else SEARCH
    return BY_MSG_TYPE.get(kind)


def _reply(data, msg_id, result=0):
    body = {'MsgId': msg_id, 'Result': result}
    body.update(data)
    return {'result': 'success', 'data': body}


def _seconds(text):
    try:
        t = datetime.strptime(text, '%Y-%m-%d %H:%M:%S')
    except (TypeError, ValueError):
        return None
    return int(t.replace(tzinfo=timezone.utc).timestamp())


def _ints(values):
    return [v for v in values if isinstance(v, int) and not isinstance(v, bool)] if isinstance(values, list) else []


def _snaps(state):
    """Every snapshot with the index of its visitor and its added face."""
    out = []
    for n, visitor in enumerate(state.get('repeat_visitors', [])):
        for snap in visitor.get('snaps', []):
            entry = dict(snap)
            entry['_visitor'] = n
            entry['_face'] = visitor.get('FaceId', -1)
            out.append(entry)
    return out


def _by_uuid(state):
    return {s['UUId']: s for s in _snaps(state)}


def _public(snap):
    return {k: v for k, v in snap.items() if not k.startswith('_')}


def _search(state, data, msg_id):
    begin, end = _seconds(data.get('StartTime')), _seconds(data.get('EndTime'))
    if begin is None or end is None:
        return _reply({}, msg_id, 1)
    channels = set(_ints(data.get('Chn')))
    faces = None
    if isinstance(data.get('AlarmGroup'), list):
        groups = set(_ints(data.get('AlarmGroup')))
        faces = {f['Id'] for f in state.get('repeat_faces', []) if f.get('GrpId') in groups}
    elif isinstance(data.get('FaceInfo'), list) and data.get('FaceInfo'):
        faces = {e.get('Id') for e in data['FaceInfo'] if isinstance(e, dict)}
    found = [s for s in _snaps(state)
             if s.get('Chn') in channels and begin <= s.get('StartTime', 0) <= end
             and (faces is None or s['_face'] in faces)]
    found.sort(key=lambda s: (s.get('StartTime', 0), s['UUId']))
    state['repeat_last'] = [s['UUId'] for s in found]
    return _reply({'Count': len(found)}, msg_id)


def _window(state, data):
    start = data.get('StartIndex', 0)
    count = data.get('Count', 0)
    if not isinstance(start, int) or not isinstance(count, int) or start < 0 or count < 0:
        return None
    cap = state.get('repeat_page_cap', 0)
    if isinstance(cap, int) and cap > 0:
        count = min(count, cap)
    return state.get('repeat_last', [])[start:start + count]


def _features(state, data, msg_id):
    ids = _window(state, data)
    if ids is None:
        return _reply({}, msg_id, 1)
    body = {'UUIds': ids}
    if state.get('repeat_ftids', True):
        known = _by_uuid(state)
        ft = [1000 + known[u].get('SnapId', 0) for u in ids]
        if state.get('repeat_fault') == 'ftids' and ft:
            ft = ft[:-1]
        body['FtIds'] = ft
    return _reply(body, msg_id)


def _filter(state, req, data, msg_id):
    if req.get('version') != 1:
        return _reply({}, msg_id, 1)
    wanted = data.get('Filter') if isinstance(data.get('Filter'), dict) else {}
    pool = (data.get('FtIdSet') or {}).get('UUIds') if isinstance(data.get('FtIdSet'), dict) else None
    known = _by_uuid(state)
    first = wanted.get('UUId')
    if first not in known or not isinstance(pool, list):
        return _reply({}, msg_id, 1)
    if 'FtId' in wanted and wanted['FtId'] != 1000 + known[first].get('SnapId', 0):
        return _reply({}, msg_id, 1)
    visitor = known[first]['_visitor']
    same = [u for u in pool if u in known and known[u]['_visitor'] == visitor and u != first]
    same.sort(key=lambda u: known[u].get('StartTime', 0))
    matched = [first] + same
    interval = data.get('MinInterval', 0) if isinstance(data.get('MinInterval'), int) else 0
    counting, last = [], None
    for u in matched:
        t = known[u].get('StartTime', 0)
        counted = last is None or t - last >= interval
        counting.append(1 if counted else 0)
        if counted:
            last = t
    fault = state.get('repeat_fault')
    if fault == 'nofilter':
        matched, counting = matched[1:], counting[1:]
    elif fault == 'zero':
        counting = [0] * len(counting)
    return _reply({'MatchedIds': matched, 'Counting': counting, 'Count': len(matched)}, msg_id)


def _by_id(state, data, msg_id):
    known = _by_uuid(state)
    out = []
    for u in data.get('UUIds') or []:
        if u not in known:
            continue
        rec = _public(known[u])
        if data.get('WithFaceImage') == 1:
            rec['FaceImage'] = pictures.picture_b64(known[u].get('SnapId', 0))
        out.append(rec)
    return _reply({'SnapedFaceInfo': out}, msg_id)


def _by_index(state, data, msg_id):
    ids = _window(state, data)
    if ids is None:
        return _reply({}, msg_id, 1)
    known = _by_uuid(state)
    out = []
    for u in ids:
        rec = {'UUId': u}
        if data.get('MatchedFaces') == 1 and known[u]['_face'] != -1:
            rec['MatchedFaceId'] = known[u]['_face']
        elif data.get('MatchedFaces') == 1:
            continue
        out.append(rec)
    return _reply({'SnapedFaceInfo': out, 'Count': len(ids)}, msg_id)


def _match(state, data, msg_id):
    known = _by_uuid(state)
    uuids = data.get('UUIds') if isinstance(data.get('UUIds'), list) else []
    return _reply({'FaceIds': [known[u]['_face'] if u in known else -1 for u in uuids]}, msg_id)


def answer(state, path, req):
    """The reply for a repeat-visitor request, None for any other."""
    if path == MONTH:
        return _month(state, req)
    if path == TUNNEL:
        path = tunnel_path(req)
        if path is None:
            return {'result': 'error', 'reason': 'msgType'}
    if path not in PATHS or not isinstance(req, dict) or not isinstance(req.get('data'), dict):
        return None
    data = req['data']
    msg_id = data.get('MsgId', '')
    if path == STOP:
        if req.get('msgType') != 'AI_stopSearchSnapedFaces':
            return None
        state['repeat_stops'] = state.get('repeat_stops', 0) + 1
        # The face search tab stops the same way: its stops are kept as the
        # search tab's module keeps them (http_api_aisearch_tab.py).
        state.setdefault('ai_stops', []).append({'path': path, 'data': data})
        return _reply({}, msg_id)
    if not isinstance(msg_id, str) or not msg_id.startswith('Repeat_'):
        return None
    forced = state.get('ai_result', {}).get(path)
    if forced:
        return _reply({}, msg_id, forced)
    if path == SEARCH:
        return _search(state, data, msg_id)
    if path == FEATURES:
        return _features(state, data, msg_id)
    if path == FILTER:
        return _filter(state, req, data, msg_id)
    if path == BY_ID:
        return _by_id(state, data, msg_id)
    if path == BY_INDEX:
        return _by_index(state, data, msg_id)
    if path == MATCH:
        return _match(state, data, msg_id)
    if path == FACE_IDS:
        groups = set(_ints(data.get('GrpId')))
        return _reply({'FaceIds': [f['Id'] for f in state.get('repeat_faces', []) if f.get('GrpId') in groups]},
                      msg_id)
    wanted = set(_ints(data.get('FacesId')))
    faces = [copy.deepcopy(f) for f in state.get('repeat_faces', []) if f.get('Id') in wanted]
    return _reply({'FaceInfo': faces}, msg_id)


def _month(state, req):
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict) or data.get('search_type') != 'Repeat':
        return None
    try:
        first = datetime.strptime(data.get('start_date', ''), '%m/%d/%Y')
    except (TypeError, ValueError):
        return {'result': 'error', 'reason': 'start_date'}
    days = set(state.get('repeat_record_days', []))
    marks = []
    for d in range(1, 32):
        try:
            day = first.replace(day=d)
        except ValueError:
            break
        marks.append(1 if day.strftime('%Y-%m-%d') in days else 0)
    return {'result': 'success', 'data': {'is_has_rec': marks}}
