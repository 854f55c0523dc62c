"""What a simulated recorder answers on its AI web API paths (the AI request
envelope {"msgType": ..., "data": {"MsgId": ..., ...}}; every reply echoes
the "MsgId" and carries "Result", 0 for success):

  /API/AI/CompareFaces/Add       registers compare faces: each "FaceInfo"
                                 entry with a decodable "Image1" gets an "Id";
                                 the reply lists them (with "Image1" when
                                 "WithImage" is 1)
  /API/AI/SnapedFaces/Search     searches the snapped faces for the face
                                 whose "Id" the request's "FaceInfo" names,
                                 on the "Chn" cameras (0-based), between
                                 "StartTime" and "EndTime" ("yyyy-MM-dd
                                 hh:mm:ss", read as UTC) at least "Similarity";
                                 the reply's "Count" is the number of matches
  /API/AI/SnapedFaces/GetByIndex the matches of the last search from
                                 "StartIndex", at most "Count", as
                                 "SnapedFaceInfo" [{"Chn", "StartTime",
                                 "EndTime" (seconds since 1970), "Similarity"}]
  /API/AI/FDGroup/Get            the face groups as "Group" [{"Id", "Name", ...}]
  /API/AI/PlateGroup/Get         the plate groups as "Group"
  /API/AI/Plates/Add, /Modify    the plate library ("ai_plates"), see _plates
  /API/Playback/SearchMonth/Get  with "search_type" "FD": the days of the
                                 month of "start_date" ("MM/dd/yyyy") on which
                                 one of the "channel" cameras ("CH1"...) has a
                                 face-detection recording, as "is_has_rec"

State lives in the device state dict of http_api_device.py, under these keys
(set them with {"cmd": "device", "set": {...}}):
  ai_snaps        the snapped faces: {"Chn", "StartTime", "EndTime" (seconds),
                  "Similarity" (0..100)}, matched by every registered face
  ai_faces        the registered faces (the simulator fills it)
  ai_result       {path: number}: that path answers with this "Result"
  ai_face_groups  the face groups the group query answers (default: one
                  "Stranger" group, Id 4)
  ai_plate_groups the plate groups
  fd_record_days  {"CH1": ["2026-12-03", ...]} days with face recordings
  fd_months       every face month search's "data"
The failures of a path (no JSON, silence, an HTTP error) come from the
face's "mode" command.

Removing persons, and the face database file's backup and import:
http_api_aifacedb.py. The library pages' groups, plates, AI models and the
plate library file: http_api_ailibrary.py.
http_api_aifacedb.py. Plain snapped-face searches (by time and channel),
the snapped faces' details by id with a JPEG of their own each, and the
members of a face group by index: http_api_aisnaps.py.
plate library file: http_api_ailibrary.py. The repeat-visitor chain over
known visitors: http_api_repeat.py.

The licence-plate search (SearchPlate with tolerated wrong characters, the
plate records by index and id) and its month marks: http_api_aiplates.py.

The AI scene boards' log counts (/API/AI/VhdLogCount/Get) and their pushed
snapshots: http_api_aiscene.py. The attendance board's persons and the
day's recognitions: http_api_attendance.py. The crowd-control scenario
(real-time counts, statistics, configuration, map, signage images, channel
types): http_api_crowdcontrol.py. The cross-counting statistics:
http_api_ccstatistics.py.
"""
import base64
import binascii
import copy
from datetime import datetime, timezone
# calendar is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

from .http_api_preview import ok
from . import http_api_aiscene
from . import http_api_aifacedb
from . import http_api_aiperson
from . import http_api_aigroups
from . import http_api_attendance
from . import http_api_attdata
from . import http_api_crowdcontrol
from . import http_api_crowdmap
from . import http_api_crowdlive
from . import http_api_crowdhybrid
from . import http_api_crowdsetup
from . import http_api_aisnaps
from . import http_api_ccstatistics
from . import http_api_objstatistics
from . import http_api_heatmapstatistics
from . import http_api_facestatistics
from . import http_api_ailibrary
from . import http_api_aisearch_tab
from . import http_api_aiplates
from . import http_api_repeat
from . import http_api_aimembers
from . import http_api_aiplatesnaps
from . import http_api_aisresults
from . import http_api_aiscmp
from . import http_api_libsnap

DEFAULT_STATE = {
    'ai_snaps': [],
    'ai_faces': [],
    'ai_result': {},
    'ai_last_matches': [],
    'ai_face_groups': [{'Id': 4, 'Name': 'Stranger'}],
    'ai_plate_groups': [],
    'fd_record_days': {},
    'fd_months': [],
    'ai_plates': [],
}

ADD = '/API/AI/CompareFaces/Add'
SEARCH = '/API/AI/SnapedFaces/Search'
GET = '/API/AI/SnapedFaces/GetByIndex'
MONTH = '/API/Playback/SearchMonth/Get'
FACE_GROUPS = '/API/AI/FDGroup/Get'
PLATE_GROUPS = '/API/AI/PlateGroup/Get'
PLATES_ADD = '/API/AI/Plates/Add'
PLATES_MODIFY = '/API/AI/Plates/Modify'


def defaults():
    state = copy.deepcopy(DEFAULT_STATE)
    state.update(http_api_aiperson.defaults())
    state.update(http_api_crowdcontrol.defaults())
    state.update(http_api_crowdmap.defaults())
    state.update(http_api_crowdlive.defaults())
    state.update(http_api_crowdhybrid.defaults())
    state.update(http_api_crowdsetup.defaults())
    state.update(http_api_ccstatistics.defaults())
    state.update(http_api_objstatistics.defaults())
    state.update(http_api_heatmapstatistics.defaults())
    state.update(http_api_facestatistics.defaults())
    state.update(http_api_aifacedb.defaults())
    state.update(http_api_ailibrary.defaults())
    state.update(http_api_aisnaps.defaults())
    state.update(http_api_aisearch_tab.defaults())
    state.update(http_api_aiplates.defaults())
    state.update(http_api_repeat.defaults())
    state.update(http_api_aimembers.defaults())
    state.update(http_api_aiplatesnaps.defaults())
    state.update(http_api_aisresults.defaults())
    state.update(http_api_aiscmp.defaults())
    state.update(http_api_libsnap.defaults())
    return state


def _seconds(text):
    try:
        t = datetime.strptime(text, '%Y-%m-%d %H:%M:%S')
    except (TypeError, ValueError):
        return None
    return int(t.replace(tzinfo=timezone.utc).timestamp())


def _reply(data, msg_id, result=0):
    body = {'MsgId': msg_id, 'Result': result}
    body.update(data)
    return {'result': 'success', 'data': body}


def _image_ok(text):
    if not isinstance(text, str) or not text:
        return False
    try:
        return len(base64.b64decode(text, validate=True)) > 0
    except (binascii.Error, ValueError):
        return False


def _int(value, default=0):
    return value if isinstance(value, int) and not isinstance(value, bool) else default


def answer(state, path, req):
    """The reply for one of the paths above, None for any other path."""
    # The face search tab's compare pictures (http_api_aiscmp.py).
    compared = http_api_aiscmp.answer(state, path, req)
    if compared is not None:
        return compared
    # The attendance data page's seeded punches and page limits
    # (http_api_attdata.py).
    attdata = http_api_attdata.answer(state, path, req)
    if attdata is not None:
        return attdata
    # The face-library screens' snapped-face picker (http_api_libsnap.py).
    picker = http_api_libsnap.answer(state, path, req)
    if picker is not None:
        return picker
    # The repeat-visitor chain and its tunnel (http_api_repeat.py).
    repeat = http_api_repeat.answer(state, path, req)
    if repeat is not None:
        return repeat
    # The face and plate libraries' groups, plates, models and plate file
    # (http_api_ailibrary.py).
    library = http_api_ailibrary.answer(state, path, req)
    if library is not None:
        return library
    # The licence-plate search and its month marks (http_api_aiplates.py).
    plates = http_api_aiplates.answer(state, path, req)
    if plates is not None:
        return plates
    # The members of a face group, listed by page and moved (http_api_aimembers.py).
    members = http_api_aimembers.answer(state, path, req)
    if members is not None:
        return members
    # The plate snapshots of the plate snapshot search (http_api_aiplatesnaps.py).
    snaps = http_api_aiplatesnaps.answer(state, path, req)
    if snaps is not None:
        return snaps
    # The AI scene boards' log counts (http_api_aiscene.py).
    scene = http_api_aiscene.answer(state, path, req)
    if scene is not None:
        return scene
    # The search tab's time searches of faces, people and vehicles
    # (http_api_aisresults.py).
    results = http_api_aisresults.answer(state, path, req)
    if results is not None:
        return results
    # Plain snapped-face searches and face group members (http_api_aisnaps.py).
    snaps = http_api_aisnaps.answer(state, path, req)
    if snaps is not None:
        return snaps
    # Face groups made by the face dialogs (http_api_aigroups.py).
    made = http_api_aigroups.answer(state, path, req)
    if made is not None:
        return made
    # The face library's persons and extra faces (http_api_aiperson.py).
    # Persons given as state (the attendance board's) answer GetById
    # before the face library file does.
    if not (path == http_api_aiperson.FACES_BY_ID and state.get('ai_persons')):
        person = http_api_aiperson.answer(state, path, req)
        if person is not None:
            return person
    # The attendance board's persons and recognitions (http_api_attendance.py).
    attendance = http_api_attendance.answer(state, path, req)
    if attendance is not None:
        return attendance
    # A hybrid recorder's live counts from its stored set-up (http_api_crowdhybrid.py).
    hybrid = http_api_crowdhybrid.answer(state, path, req)
    if hybrid is not None:
        return hybrid
    # The moving live counts, when asked for (http_api_crowdlive.py).
    live = http_api_crowdlive.answer(state, path, req)
    if live is not None:
        return live
    # The crowd-control set-up and cross-counting rules (http_api_crowdsetup.py).
    setup = http_api_crowdsetup.answer(state, path, req)
    if setup is not None:
        return setup
    # The group site maps, one per group, when asked for (http_api_crowdmap.py).
    site_map = http_api_crowdmap.answer(state, path, req)
    if site_map is not None:
        return site_map
    crowd = http_api_crowdcontrol.answer(state, path, req)
    if crowd is not None:
        return crowd
    # Cross-counting statistics (http_api_ccstatistics.py).
    counted = http_api_ccstatistics.answer(state, path, req)
    if counted is not None:
        return counted
    # Human and vehicle statistics (http_api_objstatistics.py).
    objects = http_api_objstatistics.answer(state, path, req)
    if objects is not None:
        return objects
    # Heat-map statistics (http_api_heatmapstatistics.py).
    heat = http_api_heatmapstatistics.answer(state, path, req)
    if heat is not None:
        return heat
    # Face statistics (http_api_facestatistics.py).
    faces = http_api_facestatistics.answer(state, path, req)
    if faces is not None:
        return faces
    data = req.get('data') if isinstance(req, dict) else None
    if path in (PLATES_ADD, PLATES_MODIFY):
        return _plates(state, path, data)
    if path in (ADD, SEARCH, GET):
        if not isinstance(data, dict):
            return {'result': 'error', 'reason': 'data'}
        msg_id = data.get('MsgId', '')
        forced = state['ai_result'].get(path)
        if forced:
            return _reply({}, msg_id, forced)
        if path == ADD:
            return _add(state, data, msg_id)
        if path == SEARCH:
            return _search(state, data, msg_id)
        return _get(state, data, msg_id)
    if path in (FACE_GROUPS, PLATE_GROUPS):
        if not isinstance(data, dict):
            return {'result': 'error', 'reason': 'data'}
        msg_id = data.get('MsgId', '')
        forced = state['ai_result'].get(path)
        if forced:
            return _reply({}, msg_id, forced)
        groups = state['ai_face_groups'] if path == FACE_GROUPS else state['ai_plate_groups']
        return _reply({'Group': copy.deepcopy(groups)}, msg_id)
    # The search tab's stop requests and month searches (http_api_aisearch_tab.py).
    tab = http_api_aisearch_tab.answer(state, path, req)
    if tab is not None:
        return tab
    if path == MONTH and isinstance(data, dict) and data.get('search_type') == 'FD':
        return _month(state, data)
    # Removing persons and the database file's backup and import
    # (http_api_aifacedb.py).
    return http_api_aifacedb.answer(state, path, req)


def _add(state, data, msg_id):
    entries = data.get('FaceInfo')
    if not isinstance(entries, list) or not entries:
        return _reply({}, msg_id, 1)
    faces = state['ai_faces']
    out = []
    for entry in entries:
        if not isinstance(entry, dict) or not _image_ok(entry.get('Image1')):
            return _reply({}, msg_id, 2)
        face = {'Id': len(faces) + 1, 'GrpId': _int(entry.get('GrpId'), 1), 'Image1': entry['Image1']}
        faces.append(face)
        item = {'Id': face['Id'], 'GrpId': face['GrpId']}
        if data.get('WithImage') == 1:
            item['Image1'] = face['Image1']
        out.append(item)
    return _reply({'Count': len(out), 'FaceInfo': out}, msg_id)


def _search(state, data, msg_id):
    faces = data.get('FaceInfo')
    face = faces[0] if isinstance(faces, list) and faces and isinstance(faces[0], dict) else {}
    known = {f['Id'] for f in state['ai_faces']}
    if face.get('Id') not in known:
        return _reply({}, msg_id, 3)
    begin = _seconds(data.get('StartTime'))
    end = _seconds(data.get('EndTime'))
    if begin is None or end is None:
        return _reply({}, msg_id, 4)
    channels = [c for c in data.get('Chn', []) if isinstance(c, int)] if isinstance(data.get('Chn'), list) else []
    least = _int(data.get('Similarity'), 0)
    matches = [dict(s) for s in state['ai_snaps']
               if s.get('Chn') in channels and begin <= s.get('StartTime', -1) <= end
               and s.get('Similarity', 0) >= least]
    state['ai_last_matches'] = matches
    return _reply({'Count': len(matches)}, msg_id)


def _get(state, data, msg_id):
    first = max(0, _int(data.get('StartIndex'), 0))
    count = max(0, _int(data.get('Count'), 0))
    page = state['ai_last_matches'][first:first + count]
    return _reply({'Count': len(page), 'SnapedFaceInfo': page}, msg_id)


def _month(state, data):
    import calendar
    state['fd_months'].append(data)
    try:
        asked = datetime.strptime(data.get('start_date', ''), '%m/%d/%Y')
    except (TypeError, ValueError):
        return {'result': 'error', 'reason': 'start_date'}
    channels = data.get('channel') if isinstance(data.get('channel'), list) else []
    days = [0] * calendar.monthrange(asked.year, asked.month)[1]
    for name in channels:
        for text in state['fd_record_days'].get(name, []):
            try:
                d = datetime.strptime(text, '%Y-%m-%d')
            except (TypeError, ValueError):
                continue
            if d.year == asked.year and d.month == asked.month:
                days[d.day - 1] = 1
    return ok({'is_has_rec': days})


def _plates(state, path, data):
    """The plate library's add and modify ("ai_plates": the stored plates, one
    dict per plate as the request sent it). The request carries no "MsgId":
    the reply is {"Count": n, "Result": [one per "PlateInfo" element]}, 0 for
    a stored plate; an add of a number already stored, or a modify of a
    number not stored, answers 1 for that element. A forced "ai_result" of
    the path answers every element with it and stores nothing."""
    if not isinstance(data, dict) or not isinstance(data.get('PlateInfo'), list):
        return {'result': 'error', 'reason': 'data'}
    items = data['PlateInfo']
    forced = state['ai_result'].get(path)
    if forced:
        return {'result': 'success', 'data': {'Count': len(items), 'Result': [forced] * len(items)}}
    stored = state['ai_plates']
    results = []
    for item in items:
        number = item.get('Id') if isinstance(item, dict) else None
        if not isinstance(number, str) or not number:
            results.append(1)
            continue
        at = next((i for i, p in enumerate(stored) if p.get('Id') == number), None)
        if (path == PLATES_ADD) == (at is not None):
            results.append(1)
            continue
        if at is None:
            stored.append(copy.deepcopy(item))
        else:
            stored[at] = copy.deepcopy(item)
        results.append(0)
    return {'result': 'success', 'data': {'Count': len(items), 'Result': results}}
