"""The face library of a simulated recorder: its persons and their extra
face pictures, kept in one SQLite database file per recorder (the AI request
envelope {"msgType": ..., "data": {"MsgId": ..., ...}}; every reply echoes
the "MsgId"):

  /API/AI/Faces/Add          "FaceInfo" persons; each needs a decodable
                             "Image1" and a "GrpId" of a face group that
                             takes faces (not "Stranger", not group 4);
                             "Result" and "Id" one entry per person
  /API/AI/Faces/Modify       "FaceInfo" persons by "Id": the given fields
                             replace the stored ones ("Image1" only when it
                             decodes); "Result" one entry per person
  /API/AI/AddedFaces/GetById "FacesId" ids: "FaceInfo" the known ones, with
                             "Image1" when "WithImage" is 1, "Feature" and
                             "FtVersion" when "WithFeature" is 1
  /API/AI/ExtraFaces/Get     the extra faces of person "FaceId" as
                             "ExtFaceInfo" [{"Id", "FaceId", "Image1"}]
  /API/AI/ExtraFaces/Add     "ExtFaceInfo" [{"FaceId", "Image"}]: at most
                             MAX_EXTRA_FACES per person, the picture must
                             decode; "Result", "Id" per entry and "Count"
  /API/AI/ExtraFaces/Remove  "ExtFaceInfo" [{"Id"}]: "Result" per entry

State (the web API face's device state):
  ai_face_db   path of the database file; empty: a file of its own is made
               on first use and its path written here, so that tests read it
               with the sqlite3 tool
  ai_result    {path: number}: that path answers with this "Result" (shared
               with http_api_ai.py)
  ai_refused_faces  {name: code}: an added person of that "Name" is refused
               with that code in its own "Result" entry, the others of the
               request go in (a picture without a detectable face, say)
  ai_face_groups  the face groups (http_api_ai.py)
  ai_kept_extra_faces  ids of extra faces the recorder refuses to remove
               (ERR_KEPT in their "Result" entry; the others of the request go)
"""
import base64
import binascii

from . import ai_envelope
from .ai_envelope import reply as _reply
from .ai_person_db import connect as _db, int_or_none as _int

FACES_ADD = '/API/AI/Faces/Add'
FACES_MODIFY = '/API/AI/Faces/Modify'
FACES_BY_ID = '/API/AI/AddedFaces/GetById'
EXTRA_GET = '/API/AI/ExtraFaces/Get'
EXTRA_ADD = '/API/AI/ExtraFaces/Add'
EXTRA_REMOVE = '/API/AI/ExtraFaces/Remove'
PATHS = (FACES_ADD, FACES_MODIFY, FACES_BY_ID, EXTRA_GET, EXTRA_ADD, EXTRA_REMOVE)

MAX_EXTRA_FACES = 5
# Per-entry failure codes.
ERR_PICTURE = 2
ERR_GROUP = 3
ERR_NO_PERSON = 4
ERR_FULL = 5
ERR_KEPT = 6

TEXT_FIELDS = ('Name', 'Nation', 'Phone', 'Country', 'NativePlace', 'IdCode', 'Job', 'Domicile',
               'Remark', 'Email', 'Feature', 'FtVersion')
INT_FIELDS = ('Age', 'Sex', 'Chn')


def defaults():
    return {'ai_face_db': ''}


def _picture_ok(text):
    if not isinstance(text, str) or not text:
        return False
    try:
        return len(base64.b64decode(text, validate=True)) > 0
    except (binascii.Error, ValueError):
        return False


def _group_takes_faces(state, grp_id):
    if grp_id is None or grp_id == 4:
        return False
    for g in state.get('ai_face_groups', []):
        if isinstance(g, dict) and g.get('Id') == grp_id:
            return g.get('Name') != 'Stranger'
    return False


def answer(state, path, req):
    """The reply for one of the paths above, None for any other path."""
    if path not in PATHS:
        return None
    request = ai_envelope.unwrap(state, path, req)
    if request is None:
        return ai_envelope.refusal()
    data, msg_id, forced = request
    if forced:
        return _reply({}, msg_id, forced)
    db = _db(state)
    try:
        with db:
            return HANDLERS[path](state, db, data, msg_id)
    finally:
        db.close()


def _add(state, db, data, msg_id):
    entries = data.get('FaceInfo') if isinstance(data.get('FaceInfo'), list) else []
    results, ids = [], []
    for e in entries:
        e = e if isinstance(e, dict) else {}
        grp = _int(e.get('GrpId'))
        refused = state.get('ai_refused_faces') or {}
        if isinstance(e.get('Name'), str) and e.get('Name') in refused:
            results.append(int(refused[e['Name']]))
            ids.append(-1)
            continue
        if not _picture_ok(e.get('Image1')):
            results.append(ERR_PICTURE)
            ids.append(-1)
            continue
        if not _group_takes_faces(state, grp):
            results.append(ERR_GROUP)
            ids.append(-1)
            continue
        cols = ['GrpId', 'Image1'] + [k for k in TEXT_FIELDS + INT_FIELDS if k in e]
        vals = [grp, e['Image1']] + [e[k] for k in cols[2:]]
        cur = db.execute('INSERT INTO persons (%s) VALUES (%s)' % (','.join(cols), ','.join('?' * len(cols))),
                         vals)
        results.append(0)
        ids.append(cur.lastrowid)
    return _reply({'Result': results, 'Id': ids, 'Count': len(entries)}, msg_id)


def _modify(state, db, data, msg_id):
    entries = data.get('FaceInfo') if isinstance(data.get('FaceInfo'), list) else []
    results = []
    for e in entries:
        e = e if isinstance(e, dict) else {}
        pid = _int(e.get('Id'))
        if pid is None or db.execute('SELECT 1 FROM persons WHERE Id=?', (pid,)).fetchone() is None:
            results.append(ERR_NO_PERSON)
            continue
        cols = [k for k in TEXT_FIELDS + INT_FIELDS if k in e and e[k] is not None]
        if _picture_ok(e.get('Image1')):
            cols.append('Image1')
        grp = _int(e.get('GrpId'))
        if grp is not None and _group_takes_faces(state, grp):
            cols.append('GrpId')
        if cols:
            db.execute('UPDATE persons SET %s WHERE Id=?' % ','.join('%s=?' % c for c in cols),
                       [e[c] for c in cols] + [pid])
        results.append(0)
    return _reply({'Result': results, 'Count': len(entries)}, msg_id)


def _by_id(state, db, data, msg_id):
    wanted = [i for i in data.get('FacesId', []) if _int(i) is not None] \
        if isinstance(data.get('FacesId'), list) else []
    out = []
    for pid in wanted:
        row = db.execute('SELECT * FROM persons WHERE Id=?', (pid,)).fetchone()
        if row is None:
            continue
        person = {k: row[k] for k in row.keys()
                  if k not in ('Image1', 'Feature', 'FtVersion') and row[k] is not None}
        if data.get('WithImage') == 1:
            person['Image1'] = row['Image1']
        if data.get('WithFeature') == 1 and row['Feature'] is not None:
            person['Feature'] = row['Feature']
            person['FtVersion'] = row['FtVersion']
        out.append(person)
    return _reply({'FaceInfo': out, 'Count': len(out)}, msg_id)


def _extra_get(state, db, data, msg_id):
    pid = _int(data.get('FaceId'))
    rows = db.execute('SELECT Id, FaceId, Image1 FROM extra_faces WHERE FaceId=? ORDER BY Id', (pid,)).fetchall()
    faces = []
    for r in rows:
        face = {'Id': r['Id'], 'FaceId': r['FaceId']}
        if data.get('WithImage') == 1:
            face['Image1'] = r['Image1']
        faces.append(face)
    return _reply({'ExtFaceInfo': faces, 'Count': len(faces)}, msg_id)


def _extra_add(state, db, data, msg_id):
    entries = data.get('ExtFaceInfo') if isinstance(data.get('ExtFaceInfo'), list) else []
    results, ids = [], []
    for e in entries:
        e = e if isinstance(e, dict) else {}
        pid = _int(e.get('FaceId'))
        if pid is None or db.execute('SELECT 1 FROM persons WHERE Id=?', (pid,)).fetchone() is None:
            results.append(ERR_NO_PERSON)
            ids.append(-1)
        elif not _picture_ok(e.get('Image')):
            results.append(ERR_PICTURE)
            ids.append(-1)
        elif db.execute('SELECT COUNT(*) FROM extra_faces WHERE FaceId=?', (pid,)).fetchone()[0] \
                >= MAX_EXTRA_FACES:
            results.append(ERR_FULL)
            ids.append(-1)
        else:
            cur = db.execute('INSERT INTO extra_faces (FaceId, Image1) VALUES (?, ?)', (pid, e['Image']))
            results.append(0)
            ids.append(cur.lastrowid)
    return _reply({'Result': results, 'Id': ids, 'Count': len(entries)}, msg_id)


def _extra_remove(state, db, data, msg_id):
    entries = data.get('ExtFaceInfo') if isinstance(data.get('ExtFaceInfo'), list) else []
    results = []
    kept = state.get('ai_kept_extra_faces') or []
    for e in entries:
        fid = _int(e.get('Id')) if isinstance(e, dict) else None
        if fid in kept:
            results.append(ERR_KEPT)
            continue
        cur = db.execute('DELETE FROM extra_faces WHERE Id=?', (fid,))
        results.append(0 if cur.rowcount == 1 else ERR_NO_PERSON)
    return _reply({'Result': results, 'Count': len(entries)}, msg_id)


HANDLERS = {
    FACES_ADD: _add,
    FACES_MODIFY: _modify,
    FACES_BY_ID: _by_id,
    EXTRA_GET: _extra_get,
    EXTRA_ADD: _extra_add,
    EXTRA_REMOVE: _extra_remove,
}
