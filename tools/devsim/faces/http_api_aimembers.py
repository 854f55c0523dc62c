"""The members of a simulated recorder's face groups as the group member
editor lists and moves them (faces kept by http_api_aiperson.py):

  /API/AI/AddedFaces/Search      "FaceInfo" [{"GrpId"}]: "Count" the persons of
                                 that group; the search is remembered
  /API/AI/AddedFaces/GetByIndex  "StartIndex", "Count": "FaceInfo" [{"Id"}] of
                                 the last search's persons in ascending "Id"
  /API/AI/FDGroup/Change         "FaceInfo" [{"Id"}], "Group": each known person
                                 joins that group; "Result" one code per person
                                 (0, 4 unknown person, 3 unknown group)

State: ai_members_search  the group id of the last search (None: none yet);
ai_result {path: number} forces that "Result" (shared with http_api_ai.py).
"""
from . import ai_envelope
from .ai_envelope import reply as _reply
from .ai_person_db import connect as _db, int_or_none as _int

SEARCH = '/API/AI/AddedFaces/Search'
BY_INDEX = '/API/AI/AddedFaces/GetByIndex'
CHANGE = '/API/AI/FDGroup/Change'
PATHS = (SEARCH, BY_INDEX, CHANGE)

ERR_GROUP = 3
ERR_NO_PERSON = 4


def defaults():
    return {'ai_members_search': None}


def answer(state, path, req):
    """The reply for one of the paths above, None for any other path."""
    if path not in PATHS:
        return None
    request = ai_envelope.unwrap(state, path, req)
    if request is None:
        return ai_envelope.refusal()
    data, msg_id, forced = request
    # The device face-picture picker lists group members too; its requests
    # are answered with the snapped faces' pictures (http_api_aisnaps.py).
    if isinstance(msg_id, str) and msg_id.startswith('SelDevPicDialog_'):
        return None
    if forced:
        return _reply({}, msg_id, forced)
    db = _db(state)
    try:
        with db:
            if path == SEARCH:
                return _search(state, db, data, msg_id)
            if path == BY_INDEX:
                return _by_index(state, db, data, msg_id)
            return _change(state, db, data, msg_id)
    finally:
        db.close()


def _search(state, db, data, msg_id):
    info = data.get('FaceInfo') if isinstance(data.get('FaceInfo'), list) else []
    group = _int(info[0].get('GrpId')) if info and isinstance(info[0], dict) else None
    state['ai_members_search'] = group
    count = db.execute('SELECT COUNT(*) FROM persons WHERE GrpId=?', (group,)).fetchone()[0] \
        if group is not None else 0
    return _reply({'Count': count}, msg_id)


def _by_index(state, db, data, msg_id):
    group = state.get('ai_members_search')
    start, count = _int(data.get('StartIndex')), _int(data.get('Count'))
    if group is None or start is None or count is None or start < 0 or count < 0:
        return _reply({'FaceInfo': []}, msg_id, 1)
    rows = db.execute('SELECT Id FROM persons WHERE GrpId=? ORDER BY Id LIMIT ? OFFSET ?',
                      (group, count, start)).fetchall()
    return _reply({'FaceInfo': [{'Id': r['Id']} for r in rows]}, msg_id)


def _change(state, db, data, msg_id):
    target = _int(data.get('Group'))
    groups = {g.get('Id') for g in state.get('ai_face_groups', []) if isinstance(g, dict)}
    results = []
    for e in data.get('FaceInfo') if isinstance(data.get('FaceInfo'), list) else []:
        pid = _int(e.get('Id')) if isinstance(e, dict) else None
        if target not in groups:
            results.append(ERR_GROUP)
            continue
        moved = db.execute('UPDATE persons SET GrpId=? WHERE Id=?', (target, pid)).rowcount if pid else 0
        results.append(0 if moved else ERR_NO_PERSON)
    return _reply({}, msg_id, results or [ERR_NO_PERSON])
