"""What a simulated recorder answers to the licence-plate search page:

  /API/AI/SnapedObjects/SearchPlate  the snapped plates ("ai_plate_snaps") on
                                     the "Chn" cameras between "StartTime"
                                     and "EndTime" (read as UTC), in the
                                     "AlarmGroup" groups (every group when
                                     the list is empty), whose plate differs
                                     from "PlatesId"[0] by at most
                                     "MaxErrorCharCnt" characters (edit
                                     distance: a character changed, missing
                                     or extra; an empty text matches every
                                     plate); the reply's "Count" is the
                                     number of matches, oldest first
  /API/AI/SnapedObjects/GetByIndex   the matches of the last plate search
                                     from "StartIndex", at most "Count", as
                                     "SnapedObjInfo" [{"UUId"}]
  /API/AI/SnapedObjects/GetById      the plates "UUIds" names, with their
                                     plate picture ("WithObjectImage" 1) and
                                     scene picture ("WithBackgroud" 1), a
                                     JPEG of its own each
  /API/Playback/SearchMonth/Get      with "search_type" "LicensePlate": the
                                     days of the month of "start_date"
                                     ("MM/dd/yyyy") listed in
                                     "plate_record_days", as "is_has_rec"

Only the requests whose "MsgId" starts with "LicensePlateDection" (or, by
id, "LPD_": the picture export) take the object paths here; the human and vehicle searches answer elsewhere.

State (set with {"cmd": "device", "set": {...}}):
  ai_plate_snaps      [{"Plate", "Chn", "StartTime", "EndTime" (seconds),
                      "GrpId", "StrChn", "Type", "MatchedPlate", "UUId",
                      "ObjectImage", "Background" (Base64)}]; a missing
                      "UUId" is "plate-<position>", a missing picture a
                      JPEG drawn for the plate
  ai_plate_searches   every plate search's "data", in order (filled here)
  ai_plate_asked      every uuid a record request named, in order
  ai_plate_twins      {uuid: other uuid}: the record request of uuid answers
                      with the other's record (a duplicate reply)
  ai_plate_empty      [uuid]: the record request answers an empty list
  plate_record_days   ["2026-12-03", ...] days with plate recordings
  plate_months        every plate month search's "data" (filled here)
A forced "ai_result" {path: number} answers the path with that "Result"; a
path's delay, silence or non-JSON answer comes from the "mode" command.
"""
import copy
from datetime import datetime, timezone
# calendar is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

from . import ai_envelope
from . import http_api_aisnaps
from .http_api_preview import ok

SEARCH = '/API/AI/SnapedObjects/SearchPlate'
INDEX = '/API/AI/SnapedObjects/GetByIndex'
BY_ID = '/API/AI/SnapedObjects/GetById'
MONTH = '/API/Playback/SearchMonth/Get'
PREFIX = 'LicensePlateDection'
# The picture export of plate records asks by id in batches.
EXPORT = 'LPD_'
# Pictures of plates are drawn after the snapped faces' first ones, two
# per plate (plate picture, scene picture).
PICTURE_BASE = 2048


def defaults():
    return {'ai_plate_snaps': [], 'ai_plate_searches': [], 'ai_plate_asked': [], 'ai_plate_twins': {},
            'ai_plate_empty': [], 'ai_plate_matches': [], 'plate_record_days': [], 'plate_months': []}


def distance(a, b):
    """Edit distance of two texts (changed, missing and extra characters)."""
    row = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, cb in enumerate(b, 1):
            cur = row[j]
            row[j] = min(row[j] + 1, row[j - 1] + 1, prev + (ca != cb))
            prev = cur
    return row[len(b)]


def _seconds(text):
    try:
        t = datetime.strptime(text, '%Y-%m-%d %H:%M:%S')
    except (TypeError, ValueError):
        return None
    return int(t.replace(tzinfo=timezone.utc).timestamp())


def _int(value, default=0):
    return value if isinstance(value, int) and not isinstance(value, bool) else default


def _snaps(state):
    out = []
    for i, s in enumerate(state.get('ai_plate_snaps', [])):
        if isinstance(s, dict):
            s = dict(s)
            s.setdefault('UUId', 'plate-%d' % i)
            s['_n'] = i
            out.append(s)
    return out


def answer(state, path, req):
    """The reply for the cases above, None for anything else."""
    if path == MONTH:
        data = req.get('data') if isinstance(req, dict) else None
        if isinstance(data, dict) and data.get('search_type') == 'LicensePlate':
            return _month(state, data)
        return None
    if path not in (SEARCH, INDEX, BY_ID):
        return None
    request = ai_envelope.unwrap(state, path, req)
    if request is None:
        return ai_envelope.refusal() if path == SEARCH else None
    data, msg_id, forced = request
    if not (isinstance(msg_id, str) and (msg_id.startswith(PREFIX) or (path == BY_ID and msg_id.startswith(EXPORT)))):
        return None
    if forced:
        return ai_envelope.reply({}, msg_id, forced)
    if path == SEARCH:
        return _search(state, data, msg_id)
    if path == INDEX:
        first = max(0, _int(data.get('StartIndex'), 0))
        count = max(0, _int(data.get('Count'), 0))
        page = state.get('ai_plate_matches', [])[first:first + count]
        return ai_envelope.reply({'Count': len(page), 'SnapedObjInfo': [{'UUId': u} for u in page]}, msg_id)
    return _by_id(state, data, msg_id)


def _search(state, data, msg_id):
    state.setdefault('ai_plate_searches', []).append(copy.deepcopy(data))
    begin = _seconds(data.get('StartTime'))
    end = _seconds(data.get('EndTime'))
    if begin is None or end is None:
        return ai_envelope.reply({}, msg_id, 4)
    channels = [c for c in data.get('Chn', []) if isinstance(c, int)] if isinstance(data.get('Chn'), list) else []
    groups = [g for g in data.get('AlarmGroup', []) if isinstance(g, int)] \
        if isinstance(data.get('AlarmGroup'), list) else []
    texts = data.get('PlatesId') if isinstance(data.get('PlatesId'), list) else []
    text = texts[0] if texts and isinstance(texts[0], str) else ''
    tolerance = max(0, _int(data.get('MaxErrorCharCnt'), 0))
    found = [s for s in _snaps(state)
             if s.get('Chn') in channels and begin <= _int(s.get('StartTime'), -1) <= end
             and (not groups or s.get('GrpId') in groups)
             and (not text or distance(text, str(s.get('Plate', ''))) <= tolerance)]
    found.sort(key=lambda s: (_int(s.get('StartTime')), s['_n']))
    state['ai_plate_matches'] = [s['UUId'] for s in found]
    return ai_envelope.reply({'Count': len(found)}, msg_id)


def _by_id(state, data, msg_id):
    ids = data.get('UUIds') if isinstance(data.get('UUIds'), list) else []
    snaps = _snaps(state)
    out = []
    for uuid in ids:
        state.setdefault('ai_plate_asked', []).append(uuid)
        if uuid in state.get('ai_plate_empty', []):
            continue
        uuid = state.get('ai_plate_twins', {}).get(uuid, uuid)
        snap = next((s for s in snaps if s['UUId'] == uuid), None)
        if snap is not None:
            out.append(_record(snap, data))
    return ai_envelope.reply({'Count': len(out), 'SnapedObjInfo': out}, msg_id)


def _record(snap, data):
    n = snap['_n']
    record = {k: snap.get(k, d) for k, d in (('Chn', 0), ('GrpId', 0), ('Type', 10), ('StartTime', 0),
                                             ('EndTime', 0), ('SnapId', n + 1), ('Plate', ''),
                                             ('MatchedPlate', ''), ('StrChn', ''), ('UUId', ''))}
    if not record['StrChn']:
        record['StrChn'] = 'CH%d' % (_int(record['Chn']) + 1)
    # Pictures the state gives are kept; the others are drawn, one of their own each.
    if data.get('WithObjectImage') == 1:
        record['ObjectImage'] = snap.get('ObjectImage') or http_api_aisnaps._b64(PICTURE_BASE + 2 * n)
    if data.get('WithBackgroud') == 1:
        record['Background'] = snap.get('Background') or http_api_aisnaps._b64(PICTURE_BASE + 2 * n + 1)
    return record


def _month(state, data):
    import calendar
    state.setdefault('plate_months', []).append(copy.deepcopy(data))
    try:
        asked = datetime.strptime(data.get('start_date', ''), '%m/%d/%Y')
    except (TypeError, ValueError):
        return {'result': 'error', 'reason': 'start_date'}
    days = [0] * calendar.monthrange(asked.year, asked.month)[1]
    for text in state.get('plate_record_days', []):
        try:
            d = datetime.strptime(text, '%Y-%m-%d')
        except (TypeError, ValueError):
            continue
        if d.year == asked.year and d.month == asked.month:
            days[d.day - 1] = 1
    return ok({'is_has_rec': days})
