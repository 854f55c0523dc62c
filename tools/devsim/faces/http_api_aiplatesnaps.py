"""The licence-plate snapshots of a simulated recorder as the plate snapshot
search reads them:

  /API/AI/SnapedObjects/SearchPlate  "StartTime", "EndTime" (wall-clock text
                                     "yyyy-MM-dd hh:mm:ss"), "Chn" [channels],
                                     "AlarmGroup" [plate group ids, empty: all]:
                                     "Count" of the matching snapshots, which
                                     are remembered in ascending "StartTime"
  /API/AI/SnapedObjects/GetByIndex   "StartIndex", "Count": "SnapedObjInfo"
                                     [{"UUId"}] of the remembered matches
  /API/AI/SnapedObjects/GetById      "UUIds" [one UUId]: "SnapedObjInfo" [the
                                     snapshot], its "ObjectImage" only when
                                     "WithObjectImage" is 1
  /API/AI/SnapedObjects/StopSearch   forgets the matches

State: ai_plate_snaps  the snapshots [{"UUId", "Chn", "GrpId", "Plate",
                       "StartTime", "EndTime" (seconds of the wall clock read
                       as UTC), "ObjectImage" (Base64), ...}]
       ai_plate_snap_matches  the UUIds of the last search
       ai_result {path: number} forces that "Result" (http_api_ai.py).
       ai_plate_snap_refused  UUIds whose GetById is refused ("Result" -1,
                       no "SnapedObjInfo"), the others answered as usual
"""
import copy
from datetime import datetime, timezone

from . import ai_envelope
from .ai_envelope import reply as _reply

SEARCH = '/API/AI/SnapedObjects/SearchPlate'
BY_INDEX = '/API/AI/SnapedObjects/GetByIndex'
BY_ID = '/API/AI/SnapedObjects/GetById'
STOP = '/API/AI/SnapedObjects/StopSearch'
PATHS = (SEARCH, BY_INDEX, BY_ID, STOP)
OWN_PREFIX = 'YdLpdPicDialog_'


def defaults():
    return {'ai_plate_snaps': [], 'ai_plate_snap_matches': []}


def _int(value):
    return value if isinstance(value, int) and not isinstance(value, bool) else None


def _seconds(text):
    try:
        t = datetime.strptime(text, '%Y-%m-%d %H:%M:%S')
    except (TypeError, ValueError):
        return None
    return int(t.replace(tzinfo=timezone.utc).timestamp())


def answer(state, path, req):
    """The reply for one of the paths above, None for any other path."""
    if path not in PATHS:
        return None
    request = ai_envelope.unwrap(state, path, req)
    if request is None:
        return None
    data, msg_id, forced = request
    # The object paths serve the human and vehicle search, the pickers and
    # the plate tab too: only the plate snapshot dialog's own requests are
    # answered here.
    if not (isinstance(msg_id, str) and msg_id.startswith(OWN_PREFIX)):
        return None
    if forced:
        return _reply({}, msg_id, forced)
    snaps = [s for s in state.get('ai_plate_snaps', []) if isinstance(s, dict)]
    if path == SEARCH:
        start, end = _seconds(data.get('StartTime')), _seconds(data.get('EndTime'))
        chns = data.get('Chn') if isinstance(data.get('Chn'), list) else []
        groups = data.get('AlarmGroup') if isinstance(data.get('AlarmGroup'), list) else []
        if start is None or end is None:
            return _reply({'Count': 0}, msg_id, 1)
        found = [s for s in snaps if start <= s.get('StartTime', 0) <= end and s.get('Chn') in chns
                 and (not groups or s.get('GrpId') in groups)]
        found.sort(key=lambda s: s.get('StartTime', 0))
        state['ai_plate_snap_matches'] = [s.get('UUId') for s in found]
        return _reply({'Count': len(found)}, msg_id)
    if path == BY_INDEX:
        first, count = _int(data.get('StartIndex')) or 0, _int(data.get('Count')) or 0
        ids = state.get('ai_plate_snap_matches', [])[first:first + count]
        return _reply({'SnapedObjInfo': [{'UUId': u} for u in ids]}, msg_id)
    if path == BY_ID:
        wanted = data.get('UUIds') if isinstance(data.get('UUIds'), list) else []
        refused = state.get('ai_plate_snap_refused') or []
        if any(u in refused for u in wanted):
            return _reply({}, msg_id, -1)
        out = []
        for s in snaps:
            if s.get('UUId') in wanted:
                record = copy.deepcopy(s)
                if data.get('WithObjectImage') != 1:
                    record.pop('ObjectImage', None)
                out.append(record)
        return _reply({'SnapedObjInfo': out}, msg_id)
    state['ai_plate_snap_matches'] = []
    return _reply({}, msg_id)
