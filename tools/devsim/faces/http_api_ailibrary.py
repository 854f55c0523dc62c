"""A simulated recorder's face and plate libraries as the library pages edit
them (the AI request envelope where the page sends one; the plate list's
requests carry only {"data": {...}}):

  /API/AI/FDGroup/Add          refused with -12 for every group once the
                               recorder holds MAX_FACE_GROUPS face groups (below
                               that, http_api_aigroups.py makes them)
  /API/AI/FDGroup/Modify       "Group" [records]: each known "Id" takes the
                               record's "Name", "Policy" and "Enabled"; "Result"
                               one code per record (0, or 4 for an unknown Id)
  /API/AI/FDGroup/Remove       "Group" [{"Id"}]: removes those groups (with
                               their faces' group ids left as they are)
  /API/AI/PlateGroup/Add       "Group" [{"Name"}]: a new plate group with the
                               next free "Id"; -12 once MAX_PLATE_GROUPS exist,
                               3 for an empty or taken name
  /API/AI/PlateGroup/Modify    as the face groups' Modify (at most five a request)
  /API/AI/PlateGroup/Remove    as the face groups' Remove; its plates go too
  /API/AI/AddedPlates/GetId    "GrpId" [ids]: "PlatesId" the plate numbers of
                               those groups, in the order they were stored
  /API/AI/AddedPlates/GetById  "PlatesId" [numbers or {"Id"}]: "PlateInfo"
                               the stored plates among them
  /API/AI/Plates/Add           with "ai_plate_capacity" set: as the plate
                               library's add (http_api_ai.py), -28 for every
                               plate beyond the capacity; without it the add
                               of http_api_ai.py answers
  /API/AI/Plates/Remove        "PlateInfo" [{"Id"}]: 0 removed, 1 unknown
  /API/AI/Plates/ChangeGroup   "PlateInfo" [{"Id"}], "Group": 0 moved, 1 unknown
  /API/AI/Model/Get            {"result": "success", "data": {"rows": the AI
                               model rows, "auto_select_enable" when set}}
  /API/AI/Model/Set            "rows" replace the model rows
  /API/AI/MaintainDB/Config    with "DetectType" 2 and "ai_plate_db" set: the plate library file
                               (an SQLite file of the plates), backed up in
                               pieces and imported back: pieces must follow one
                               another ("Pos" the bytes so far), and the stop
                               keeps the file only when its size and MD5 are
                               those announced; a kept file replaces the plates
                               when it holds a plate table. Other "DetectType"s
                               go to the face database (http_api_aifacedb.py).

State (the device state dict; set with {"cmd": "device", "set": {...}}):
  ai_face_groups, ai_plate_groups, ai_plates (http_api_ai.py)
  ai_plate_capacity  plates the library takes at most (None: no bound)
  ai_model_rows      the AI model rows (default: four channels, switched off)
  ai_model_auto      "auto_select_enable" of the model reply (None: absent)
  ai_model_sets      every Model/Set "data" received
  ai_plate_db        path of the plate library file (empty: the face database
                     answers every library type)
  ai_plate_imports   what each finished plate import did: {"kept", "size"}
  ai_plate_db_corrupt_piece  the backup piece (0-based, by position / Size)
                     whose first byte the recorder sends flipped (None: none)
  ai_result          {path: number}: that path answers with this "Result"
"""
import atexit
import base64
import binascii
import copy
import json
import os
# Imported where they are used: hashlib, sqlite3, tempfile. A face imports this
# module at its start, which a test suite makes hundreds of times, and most
# runs never need them.

MAX_FACE_GROUPS = 16
MAX_PLATE_GROUPS = 64
ERR_FULL = -12
ERR_LIBRARY_FULL = -28
ERR_NAME = 3
ERR_UNKNOWN_GROUP = 4
ERR_UNKNOWN_PLATE = 1
ERR_STATE = -1
PIECE = 0x80000
PLATE_DETECT_TYPE = 2

FD_ADD = '/API/AI/FDGroup/Add'
FD_MODIFY = '/API/AI/FDGroup/Modify'
FD_REMOVE = '/API/AI/FDGroup/Remove'
PG_ADD = '/API/AI/PlateGroup/Add'
PG_MODIFY = '/API/AI/PlateGroup/Modify'
PG_REMOVE = '/API/AI/PlateGroup/Remove'
GET_ID = '/API/AI/AddedPlates/GetId'
GET_BY_ID = '/API/AI/AddedPlates/GetById'
PLATES_ADD = '/API/AI/Plates/Add'
PLATES_REMOVE = '/API/AI/Plates/Remove'
PLATES_CHANGE = '/API/AI/Plates/ChangeGroup'
MODEL_GET = '/API/AI/Model/Get'
MODEL_SET = '/API/AI/Model/Set'
MAINTAIN = '/API/AI/MaintainDB/Config'


def _model_rows(channels=4):
    return [{'channel': 'CH%d' % (i + 1), 'face_recognition': 'FR-%d' % (1 + i % 2),
             'face_detection': 'FD-1', 'enable_face_recognition': False} for i in range(channels)]


def defaults():
    return {'ai_plate_capacity': None, 'ai_model_rows': _model_rows(), 'ai_model_auto': None,
            'ai_model_sets': [], 'ai_plate_db': '', 'ai_plate_imports': [], 'ai_plate_upload': None}


def _int(value):
    return value if isinstance(value, int) and not isinstance(value, bool) else None


def _reply(data, msg_id, result=0):
    body = {'MsgId': msg_id, 'Result': result} if msg_id is not None else {'Result': result}
    body.update(data)
    return {'result': 'success', 'data': body}


def answer(state, path, req):
    """The reply for one of the paths above, None for any other path (and for
    the requests other modules answer)."""
    data = req.get('data') if isinstance(req, dict) else None
    if path == MODEL_GET:
        return _model_get(state)
    if path not in (FD_ADD, FD_MODIFY, FD_REMOVE, PG_ADD, PG_MODIFY, PG_REMOVE, GET_ID, GET_BY_ID, PLATES_ADD,
                    PLATES_REMOVE, PLATES_CHANGE, MODEL_SET, MAINTAIN):
        return None
    # Recorders whose test gave no plate library file answer every library
    # type from their face database, as before plate libraries were kept.
    if path == MAINTAIN and (not isinstance(data, dict) or _int(data.get('DetectType')) != PLATE_DETECT_TYPE
                             or not state.get('ai_plate_db')):
        return None
    if path == FD_ADD and len(state.get('ai_face_groups', [])) < MAX_FACE_GROUPS:
        return None
    if path == PLATES_ADD and state.get('ai_plate_capacity') is None:
        return None
    if not isinstance(data, dict):
        return {'result': 'error', 'reason': 'data'}
    msg_id = data.get('MsgId')
    forced = state.get('ai_result', {}).get(path)
    if forced:
        items = data.get('Group') or data.get('PlateInfo')
        return _reply({}, msg_id, [forced] * len(items) if isinstance(items, list) and items else forced)
    if path == MODEL_SET:
        return _model_set(state, data)
    if path == MAINTAIN:
        return _maintain(state, data, msg_id)
    if path in (FD_ADD, PG_ADD):
        return _group_add(state, path, data, msg_id)
    if path in (FD_MODIFY, PG_MODIFY):
        return _group_modify(state, path, data, msg_id)
    if path in (FD_REMOVE, PG_REMOVE):
        return _group_remove(state, path, data, msg_id)
    if path == GET_ID:
        return _plate_ids(state, data, msg_id)
    if path == GET_BY_ID:
        return _plates_by_id(state, data, msg_id)
    if path == PLATES_ADD:
        return _plates_add(state, data, msg_id)
    return _plates_remove_or_move(state, path, data, msg_id)


# ---- groups ------------------------------------------------------------------

def _groups(state, path):
    key = 'ai_face_groups' if path.startswith('/API/AI/FDGroup/') else 'ai_plate_groups'
    return state.setdefault(key, [])


def _group_add(state, path, data, msg_id):
    groups = _groups(state, path)
    limit = MAX_FACE_GROUPS if path == FD_ADD else MAX_PLATE_GROUPS
    results, made = [], []
    for g in data.get('Group') if isinstance(data.get('Group'), list) else []:
        name = g.get('Name') if isinstance(g, dict) else None
        if len(groups) >= limit:
            results.append(ERR_FULL)
            continue
        if not isinstance(name, str) or not name or any(x.get('Name') == name for x in groups):
            results.append(ERR_NAME)
            continue
        taken = {x.get('Id') for x in groups}
        new_id = next(i for i in range(1, limit + len(taken) + 2) if i not in taken)
        new = {'Id': new_id, 'Name': name, 'Policy': 0, 'CanDel': 1, 'Enabled': 1, 'EnableChnAlarm': []}
        groups.append(new)
        made.append(copy.deepcopy(new))
        results.append(0)
    groups.sort(key=lambda x: x.get('Id', 0))
    return _reply({'Group': made}, msg_id, results or [ERR_NAME])


def _group_modify(state, path, data, msg_id):
    groups = _groups(state, path)
    results = []
    for g in data.get('Group') if isinstance(data.get('Group'), list) else []:
        gid = _int(g.get('Id')) if isinstance(g, dict) else None
        known = next((x for x in groups if x.get('Id') == gid), None)
        if known is None:
            results.append(ERR_UNKNOWN_GROUP)
            continue
        for key in ('Name', 'Policy', 'Enabled'):
            if key in g:
                known[key] = g[key]
        results.append(0)
    return _reply({}, msg_id, results or [ERR_UNKNOWN_GROUP])


def _group_remove(state, path, data, msg_id):
    groups = _groups(state, path)
    results = []
    for g in data.get('Group') if isinstance(data.get('Group'), list) else []:
        gid = _int(g.get('Id')) if isinstance(g, dict) else None
        before = len(groups)
        groups[:] = [x for x in groups if x.get('Id') != gid]
        results.append(0 if len(groups) < before else ERR_UNKNOWN_GROUP)
        if path == PG_REMOVE and len(groups) < before:
            state['ai_plates'] = [p for p in state.get('ai_plates', []) if _int(p.get('GrpId')) != gid]
    return _reply({}, msg_id, results or [ERR_UNKNOWN_GROUP])


# ---- plates ------------------------------------------------------------------

def _plate_ids(state, data, msg_id):
    wanted = data.get('GrpId') if isinstance(data.get('GrpId'), list) else []
    ids = [p['Id'] for p in state.get('ai_plates', [])
           if isinstance(p, dict) and p.get('GrpId') in wanted and isinstance(p.get('Id'), str)]
    return _reply({'PlatesId': ids}, msg_id)


def _plates_by_id(state, data, msg_id):
    asked = data.get('PlatesId') if isinstance(data.get('PlatesId'), list) else []
    numbers = [a.get('Id') if isinstance(a, dict) else a for a in asked]
    stored = {p.get('Id'): p for p in state.get('ai_plates', []) if isinstance(p, dict)}
    out = [copy.deepcopy(stored[n]) for n in numbers if isinstance(n, str) and n in stored]
    return _reply({'PlateInfo': out, 'Count': len(out)}, msg_id)


def _plates_add(state, data, msg_id):
    items = data.get('PlateInfo') if isinstance(data.get('PlateInfo'), list) else []
    stored = state.setdefault('ai_plates', [])
    known = {p.get('Id') for p in stored}
    capacity = state['ai_plate_capacity']
    results = []
    for item in items:
        number = item.get('Id') if isinstance(item, dict) else None
        if not isinstance(number, str) or not number or number in known:
            results.append(ERR_UNKNOWN_PLATE)
        elif len(stored) >= capacity:
            results.append(ERR_LIBRARY_FULL)
        else:
            stored.append(copy.deepcopy(item))
            known.add(number)
            results.append(0)
    return _reply({'Count': len(items)}, msg_id, results)


def _plates_remove_or_move(state, path, data, msg_id):
    items = data.get('PlateInfo') if isinstance(data.get('PlateInfo'), list) else []
    stored = state.setdefault('ai_plates', [])
    target = _int(data.get('Group'))
    results = []
    for item in items:
        number = item.get('Id') if isinstance(item, dict) else None
        at = next((i for i, p in enumerate(stored) if p.get('Id') == number), None)
        if at is None or (path == PLATES_CHANGE and target is None):
            results.append(ERR_UNKNOWN_PLATE)
            continue
        if path == PLATES_REMOVE:
            del stored[at]
        else:
            stored[at]['GrpId'] = target
        results.append(0)
    return _reply({'Count': len(items)}, msg_id, results)


# ---- AI models ---------------------------------------------------------------

def _model_get(state):
    body = {'rows': copy.deepcopy(state.get('ai_model_rows', []))}
    if state.get('ai_model_auto') is not None:
        body['auto_select_enable'] = state['ai_model_auto']
    forced = state.get('ai_result', {}).get(MODEL_GET)
    return {'result': 'fail' if forced else 'success', 'data': body}


def _model_set(state, data):
    state.setdefault('ai_model_sets', []).append(copy.deepcopy(data))
    rows = data.get('rows')
    if not isinstance(rows, list) or not rows or not all(isinstance(r, dict) for r in rows):
        return {'result': 'fail', 'data': {}}
    state['ai_model_rows'] = copy.deepcopy(rows)
    if 'auto_select_enable' in data:
        state['ai_model_auto'] = bool(data['auto_select_enable'])
    return {'result': 'success', 'data': {}}


# ---- the plate library file --------------------------------------------------

def _plate_db(state):
    import tempfile
    path = state.get('ai_plate_db') or ''
    if not path:
        fd, path = tempfile.mkstemp(prefix='devsim_plates_', suffix='.db')
        os.close(fd)
        state['ai_plate_db'] = path
        atexit.register(_remove, path)
    return path


def _remove(path):
    try:
        os.remove(path)
    except OSError:
        pass


def _write_plate_db(state):
    """The plate library as the recorder keeps it: one row per plate."""
    import sqlite3
    path = _plate_db(state)
    tmp = path + '.new'
    _remove(tmp)
    db = sqlite3.connect(tmp)
    with db:
        db.execute('CREATE TABLE plates (pos INTEGER PRIMARY KEY, body TEXT NOT NULL)')
        db.executemany('INSERT INTO plates (body) VALUES (?)',
                       [(json.dumps(p, ensure_ascii=False, sort_keys=True),) for p in state.get('ai_plates', [])])
    db.close()
    os.replace(tmp, path)
    return path


def _read_plate_db(path):
    """The plates of a library file; None when it holds no plate table."""
    import sqlite3
    try:
        db = sqlite3.connect('file:%s?mode=ro' % path, uri=True)
        try:
            rows = db.execute('SELECT body FROM plates ORDER BY pos').fetchall()
        finally:
            db.close()
        return [json.loads(r[0]) for r in rows]
    except (sqlite3.Error, ValueError):
        return None


def _md5(blob):
    import hashlib
    return hashlib.md5(blob).hexdigest().upper()


def _maintain(state, data, msg_id):
    op = _int(data.get('OpType'))
    if op == 0:
        path = _write_plate_db(state)
        with open(path, 'rb') as f:
            blob = f.read()
        return _reply({'MD5': _md5(blob), 'FileSize': len(blob)}, msg_id)
    if op == 1:
        pos, size = _int(data.get('Pos')), _int(data.get('Size'))
        if pos is None or size is None or pos < 0 or size <= 0 or size > PIECE:
            return _reply({}, msg_id, [ERR_STATE])
        with open(_plate_db(state), 'rb') as f:
            f.seek(pos)
            piece = bytearray(f.read(size))
        if piece and state.get('ai_plate_db_corrupt_piece') == pos // size:
            piece[0] ^= 0xFF
        piece = bytes(piece)
        return _reply({'Data': base64.b64encode(piece).decode('ascii')}, msg_id, [0])
    if op == 2:
        size, md5 = _int(data.get('FileSize')), data.get('MD5')
        if size is None or size < 0 or not isinstance(md5, str):
            return _reply({}, msg_id, [ERR_STATE])
        state['ai_plate_upload'] = {'size': size, 'md5': md5, 'bytes': bytearray()}
        return _reply({'Pos': [0]}, msg_id, [0])
    up = state.get('ai_plate_upload')
    if op == 3:
        pos, size = _int(data.get('Pos')), _int(data.get('Size'))
        try:
            piece = base64.b64decode(data.get('Data') or '', validate=True)
        except (binascii.Error, ValueError, TypeError):
            piece = None
        if up is None or piece is None or pos != len(up['bytes']) or size != len(piece) or size > PIECE:
            return _reply({}, msg_id, ERR_STATE)
        up['bytes'] += piece
        return _reply({'Pos': len(up['bytes']), 'Size': len(piece)}, msg_id, 0)
    if op == 4:
        state['ai_plate_upload'] = None
        if up is None:
            return _reply({}, msg_id, 0)
        got = bytes(up['bytes'])
        kept = len(got) == up['size'] and _md5(got) == up['md5'].upper()
        if kept:
            path = _plate_db(state)
            with open(path, 'wb') as f:
                f.write(got)
            plates = _read_plate_db(path)
            if plates is not None:
                state['ai_plates'] = plates
        state.setdefault('ai_plate_imports', []).append({'kept': kept, 'size': len(got)})
        return _reply({}, msg_id, 0 if kept else ERR_STATE)
    return _reply({}, msg_id, [ERR_STATE])
