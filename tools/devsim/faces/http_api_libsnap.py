"""The snapped-face picker of the face-library screens on a simulated
recorder: its requests carry a "MsgId" that starts with "RepeatDialog_".

  /API/AI/SnapedFaces/Search     with "FaceInfo" (query faces by "Id"): the
                                 snapped faces of http_api_aisnaps.py on the
                                 "Chn" cameras between "StartTime" and
                                 "EndTime" that one of the query faces
                                 matches ("libsnap_matches"); the index pages
                                 and pictures that follow are then
                                 http_api_aisnaps.py's, as after a plain
                                 search. Without "FaceInfo" the search is
                                 http_api_aisnaps.py's own.
  /API/AI/SdkTunnel              the picker's envelope without a path: the
                                 "msgType" names it (AI_searchSnapedFaces,
                                 AI_getSnapedFaces, AI_searchSnapedFacesById,
                                 AI_addCompareFaces) and the answer is that
                                 path's.

State (set with {"cmd": "device", "set": {...}}):
  libsnap_matches   {"<query face Id>": ["S3", "S7", ...]}: the snapped faces
                    that face matches
  libsnap_searches  the "data" of every picker search, in arrival order
"""
import copy

from . import http_api_aisnaps

TUNNEL = '/API/AI/SdkTunnel'
SEARCH = '/API/AI/SnapedFaces/Search'
BY_INDEX = '/API/AI/SnapedFaces/GetByIndex'
BY_ID = '/API/AI/SnapedFaces/GetById'
ADD = '/API/AI/CompareFaces/Add'

BY_MSG_TYPE = {
    'AI_searchSnapedFaces': SEARCH,
    'AI_getSnapedFaces': BY_INDEX,
    'AI_searchSnapedFacesById': BY_ID,
    'AI_addCompareFaces': ADD,
}
PREFIX = 'RepeatDialog_'


def defaults():
    return {'libsnap_matches': {}, 'libsnap_searches': []}


def _mine(req):
    data = req.get('data') if isinstance(req, dict) else None
    msg_id = data.get('MsgId') if isinstance(data, dict) else None
    return data if isinstance(msg_id, str) and msg_id.startswith(PREFIX) else None


def answer(state, path, req):
    """The reply for one of the cases above, None for anything else."""
    data = _mine(req)
    if data is None:
        return None
    if path == TUNNEL:
        real = BY_MSG_TYPE.get(req.get('msgType'))
        if real is None:
            return {'result': 'error', 'reason': 'msgType'}
        from . import http_api_ai
        return http_api_ai.answer(state, real, req)
    if path != SEARCH:
        return None
    state.setdefault('libsnap_searches', []).append(copy.deepcopy(data))
    faces = data.get('FaceInfo')
    if faces is None:
        return None
    msg_id = data.get('MsgId')
    forced = state.get('ai_result', {}).get(path)
    if forced:
        return http_api_aisnaps._reply({}, msg_id, forced)
    begin = http_api_aisnaps._seconds(data.get('StartTime'))
    end = http_api_aisnaps._seconds(data.get('EndTime'))
    if begin is None or end is None or not isinstance(faces, list):
        return http_api_aisnaps._reply({}, msg_id, 4)
    chn = data.get('Chn')
    channels = [c for c in chn if isinstance(c, int)] if isinstance(chn, list) else []
    table = state.get('libsnap_matches') or {}
    wanted = set()
    for f in faces:
        if isinstance(f, dict):
            wanted.update(table.get(str(f.get('Id')), []))
    matches = [f for f in http_api_aisnaps.snapshots(state)
               if f['UUId'] in wanted and f['Chn'] in channels and begin <= f['StartTime'] <= end]
    state['ai_snap_matches'] = matches
    state['ai_last_search'] = 'plain'
    return http_api_aisnaps._reply({'Count': len(matches)}, msg_id)
