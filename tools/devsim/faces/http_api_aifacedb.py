"""A simulated recorder's face database as a whole: deleting persons, and the
maintenance road that backs the database file up and imports one back (the
AI request envelope {"msgType": ..., "data": {"MsgId": ..., ...}}; every
reply echoes the "MsgId"):

  /API/AI/Faces/Remove       "FaceInfo" [{"Id", ...}]: the persons with those
                             ids go, with their extra faces, and so do the
                             attendance persons of "ai_persons" with those
                             ids; "Result" one code per entry, 0 removed,
                             ERR_NO_PERSON unknown to both
  /API/AI/AddedFaces/GetById "FacesId" ids: "FaceInfo" the known persons
                             (answered here only while no other module of
                             the face library does)
  /API/AI/MaintainDB/Config  "OpType" 0 MD5 and size of the database file
                             ("MD5" upper-case hex, "FileSize"); 1 a backup
                             piece "Pos"/"Size" (at most LARGE_PIECE bytes)
                             as base64 "Data"; 2 start of an import ("FileSize",
                             "MD5"), "Pos" [0]; 3 an import piece "Pos",
                             "Size", "Data"; 4 end of the import: the file
                             replaces the database only when its size and MD5
                             are those announced at the start

State (the web API face's device state):
  ai_face_db       path of the database file (shared with the person paths;
                   made on first use when empty)
  ai_result        {path: number}: that path answers with this "Result"
  ai_db_piece      the largest backup piece the device sends (default: what
                   is asked)
  ai_db_size       the "FileSize" the device announces for its file
                   (default: the file's own size)
  ai_db_piece_extra  bytes a backup piece carries past what was asked
                   (default 0)
  ai_db_imports    what each finished import did: {"kept": bool, "size"}
  ai_db_take       the most bytes the device takes of one import piece
                   (default: all of it); "Pos" then names where it stands
  ai_db_take_total the most bytes the device takes in all; past them each
                   piece is taken as 0 bytes (a device that stops taking)
  ai_db_stop_unchecked  the stop keeps what arrived and answers 0 without
                   comparing its size and MD5 with those announced
"""
import base64
import binascii
import os
# hashlib is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

from . import ai_envelope
from .ai_envelope import reply as _reply
from .ai_person_db import connect as _db, int_or_none as _int, path as _path

REMOVE = '/API/AI/Faces/Remove'
BY_ID = '/API/AI/AddedFaces/GetById'
MAINTAIN = '/API/AI/MaintainDB/Config'

# The list's workers move pieces of 0x40000 bytes; the one-device backup and
# restore dialog asks and sends twice that, either way.
LARGE_PIECE = 0x80000
ERR_NO_PERSON = 4
ERR_STATE = -1

FIELDS = ('Id', 'GrpId', 'Chn', 'Name', 'Age', 'Sex', 'Nation', 'Phone', 'Country', 'NativePlace',
          'IdCode', 'Job', 'Domicile', 'Remark', 'Email')


def defaults():
    return {'ai_db_piece': None, 'ai_db_imports': [], 'ai_db_upload': None}


def answer(state, path, req, handled_elsewhere=()):
    """The reply for one of the paths above, None for any other path (and
    for the paths another module answers)."""
    if path not in (REMOVE, BY_ID, MAINTAIN) or path in handled_elsewhere:
        return None
    request = ai_envelope.unwrap(state, path, req)
    if request is None:
        return ai_envelope.refusal()
    data, msg_id, forced = request
    if forced:
        return _reply({}, msg_id, forced)
    if path == MAINTAIN:
        return _maintain(state, data, msg_id)
    db = _db(state)
    try:
        with db:
            return _remove_faces(state, db, data, msg_id) if path == REMOVE else _by_id(db, data, msg_id)
    finally:
        db.close()


def _remove_faces(state, db, data, msg_id):
    entries = data.get('FaceInfo') if isinstance(data.get('FaceInfo'), list) else []
    results = []
    for e in entries:
        face_id = _int(e.get('Id')) if isinstance(e, dict) else None
        gone = face_id is not None and db.execute('DELETE FROM persons WHERE Id = ?', (face_id,)).rowcount > 0
        if gone:
            db.execute('DELETE FROM extra_faces WHERE FaceId = ?', (face_id,))
        # The attendance board's persons are the same recorder's persons.
        listed = state.get('ai_persons')
        if face_id is not None and isinstance(listed, list):
            kept = [p for p in listed if not (isinstance(p, dict) and p.get('Id') == face_id)]
            gone = gone or len(kept) < len(listed)
            state['ai_persons'] = kept
        results.append(0 if gone else ERR_NO_PERSON)
    return _reply({'Count': len(results)}, msg_id, results or [ERR_NO_PERSON])


def _by_id(db, data, msg_id):
    ids = [i for i in data.get('FacesId', []) if _int(i) is not None] if isinstance(data.get('FacesId'), list) else []
    out = []
    for face_id in ids:
        row = db.execute('SELECT * FROM persons WHERE Id = ?', (face_id,)).fetchone()
        if row is None:
            continue
        item = {k: row[k] for k in FIELDS if row[k] is not None}
        if data.get('WithImage') == 1 and row['Image1']:
            item['Image1'] = row['Image1']
        out.append(item)
    return _reply({'Count': len(out), 'FaceInfo': out}, msg_id)


def _md5_of(path):
    import hashlib
    h = hashlib.md5()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(65536), b''):
            h.update(block)
    return h.hexdigest().upper()


def _maintain(state, data, msg_id):
    op = _int(data.get('OpType'))
    path = _path(state)
    _db(state).close()  # the file holds the tables before it is read
    if op == 0:
        announced = state.get('ai_db_size')
        size = os.path.getsize(path) if announced is None else announced
        return _reply({'MD5': _md5_of(path), 'FileSize': size}, msg_id)
    if op == 1:
        pos, size = _int(data.get('Pos')), _int(data.get('Size'))
        if pos is None or size is None or pos < 0 or size < 0 or size > LARGE_PIECE:
            return _reply({}, msg_id, [ERR_STATE])
        with open(path, 'rb') as f:
            f.seek(pos)
            piece = f.read(min(size, _int(state.get('ai_db_piece')) or size))
        piece += b'\x00' * (_int(state.get('ai_db_piece_extra')) or 0)
        return _reply({'Data': base64.b64encode(piece).decode('ascii')}, msg_id, [0])
    if op == 2:
        size, md5 = _int(data.get('FileSize')), data.get('MD5')
        if size is None or size < 0 or not isinstance(md5, str):
            return _reply({}, msg_id, [ERR_STATE])
        state['ai_db_upload'] = {'size': size, 'md5': md5, 'bytes': bytearray()}
        return _reply({'Pos': [0]}, msg_id, [0])
    up = state.get('ai_db_upload')
    if op == 3:
        pos, size = _int(data.get('Pos')), _int(data.get('Size'))
        try:
            piece = base64.b64decode(data.get('Data') or '', validate=True)
        except (binascii.Error, ValueError, TypeError):
            piece = None
        if up is None or piece is None or pos != len(up['bytes']) or size != len(piece) or size > LARGE_PIECE:
            return _reply({}, msg_id, ERR_STATE)
        taken = piece
        if _int(state.get('ai_db_take')):
            taken = taken[:_int(state.get('ai_db_take'))]
        total = _int(state.get('ai_db_take_total'))
        if total is not None:
            taken = taken[:max(0, total - len(up['bytes']))]
        up['bytes'] += taken
        return _reply({'Pos': len(up['bytes']), 'Size': len(taken)}, msg_id, 0)
    if op == 4:
        state['ai_db_upload'] = None
        if up is None:
            return _reply({}, msg_id, 0)
        got = bytes(up['bytes'])
        import hashlib
        kept = state.get('ai_db_stop_unchecked') or \
            (len(got) == up['size'] and hashlib.md5(got).hexdigest().upper() == up['md5'].upper())
        if kept:
            with open(path, 'wb') as f:
                f.write(got)
        state['ai_db_imports'].append({'kept': kept, 'size': len(got)})
        return _reply({}, msg_id, 0 if kept else ERR_STATE)
    return _reply({}, msg_id, [ERR_STATE])
