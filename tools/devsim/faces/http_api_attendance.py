"""The registered persons of a simulated recorder and the day's recognitions
its attendance board reads (AI request envelope as in http_api_ai.py; every
reply echoes "MsgId" and carries "Result"):

  /API/AI/AddedFaces/GetId     the ids of the persons of the groups in
                               "GrpId" (a list) as "FaceIds"
  /API/AI/AddedFaces/GetById   the persons whose ids "FacesId" lists, as
                               "FaceInfo" [{"Id", "GrpId", "Name", and with
                               "WithImage" 1 "Image1": the person's JPEG
                               picture, base64, and with "WithFeature" 1
                               the person's "Feature" when it has one}];
                               unknown ids are left out
  /API/AI/SnapedFaces/Search   with "AlarmGroup" (a list of group ids), or
                               with a "FaceInfo" list of {"Id"} and "count"
                               (recorders reached through the SDK): the
                               recognitions of those groups' persons, or of
                               those persons, on the "Chn" cameras between
                               "StartTime" and "EndTime" ("yyyy-MM-dd
                               hh:mm:ss", the recorder's own clock, read as
                               UTC); "Count" is their number and the pages of
                               /API/AI/SnapedFaces/GetByIndex (http_api_ai.py)
                               list them in the recorder's order
                               {"MatchedFaceId", "StartTime", "EndTime"
                               (seconds), "Chn", "UUId"}

State (in the web API face's device state, set with {"cmd": "device",
"set": {...}}):
  ai_persons      [{"Id", "GrpId", "Name", "person" (picture number of
                  http_api_aiscene.snapshot_jpeg), optional "Feature"}]
  ai_recognitions [{"MatchedFaceId" (0: matched nobody), "StartTime",
                  "EndTime" (seconds), "Chn", "UUId"}], in the order the
                  recorder lists them
  ai_result       {path: number} also answers these paths with that "Result"
  ai_refused_groups [group id...]: GetId for one of these groups answers
                  "Result" 1 (a recorder that answers a board in part)
Live recognitions are pushed with the SDK face's "ai_snap" command (faces
with "Id", "GrpId", "Name", "StartTime", "EndTime", "Chn", "SnapId").
"""
import copy

from . import ai_envelope
from . import http_api_aiscene
from .ai_envelope import reply as _reply

GET_ID = '/API/AI/AddedFaces/GetId'
GET_BY_ID = '/API/AI/AddedFaces/GetById'
SEARCH = '/API/AI/SnapedFaces/Search'

DEFAULT_STATE = {
    'ai_persons': [],
    'ai_recognitions': [],
}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def _ints(value):
    return [v for v in value if isinstance(v, int) and not isinstance(v, bool)] if isinstance(value, list) else []


def _is_attendance_search(data):
    # A compare search (the person tracking's) names a "Similarity": it is
    # answered by the compared faces of http_api_ai.py.
    if 'Similarity' in data:
        return False
    return 'AlarmGroup' in data or ('count' in data and isinstance(data.get('FaceInfo'), list))


def answer(state, path, req):
    """The reply for the paths above, None for any other path or a search
    that is not a group or person-list search."""
    if path not in (GET_ID, GET_BY_ID, SEARCH):
        return None
    data = req.get('data') if isinstance(req, dict) else None
    if path == SEARCH and not (isinstance(data, dict) and _is_attendance_search(data)):
        return None
    for key, value in DEFAULT_STATE.items():
        state.setdefault(key, copy.deepcopy(value))
    request = ai_envelope.unwrap(state, path, req)
    if request is None:
        return ai_envelope.refusal()
    data, msg_id, forced = request
    if forced:
        return _reply({}, msg_id, forced)
    persons = state['ai_persons']
    if path == GET_ID:
        groups = set(_ints(data.get('GrpId')))
        if groups & set(_ints(state.get('ai_refused_groups'))):
            return _reply({}, msg_id, 1)
        return _reply({'FaceIds': [p['Id'] for p in persons if p.get('GrpId') in groups]}, msg_id)
    if path == GET_BY_ID:
        wanted = set(_ints(data.get('FacesId')))
        out = []
        for p in persons:
            if p['Id'] not in wanted:
                continue
            item = {'Id': p['Id'], 'GrpId': p.get('GrpId', 0), 'Name': p.get('Name', '')}
            if data.get('WithImage') == 1:
                item['Image1'] = http_api_aiscene._b64(int(p.get('person', p['Id'])))
            if data.get('WithFeature') == 1 and 'Feature' in p:
                item['Feature'] = p['Feature']
            out.append(item)
        return _reply({'Count': len(out), 'FaceInfo': out}, msg_id)
    return _search(state, data, msg_id)


def _search(state, data, msg_id):
    begin = http_api_aiscene._seconds(data.get('StartTime'))
    end = http_api_aiscene._seconds(data.get('EndTime'))
    if begin is None or end is None:
        return _reply({}, msg_id, 4)
    channels = set(_ints(data.get('Chn')))
    if 'AlarmGroup' in data:
        groups = set(_ints(data.get('AlarmGroup')))
        faces = {p['Id'] for p in state['ai_persons'] if p.get('GrpId') in groups}
    else:
        faces = {f.get('Id') for f in data.get('FaceInfo') if isinstance(f, dict)}
    # A recorder lists the faces that matched nobody too (MatchedFaceId 0).
    matches = [dict(s) for s in state['ai_recognitions']
               if s.get('Chn') in channels and begin <= s.get('StartTime', -1) <= end
               and (s.get('MatchedFaceId') in faces or s.get('MatchedFaceId') == 0)]
    state['ai_last_matches'] = matches
    return _reply({'Count': len(matches)}, msg_id)
