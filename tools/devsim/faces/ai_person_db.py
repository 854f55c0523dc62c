"""The recorder's person tables, one SQLite file per simulated recorder
(the state's "ai_face_db", made on first use and removed at exit): the
person paths write it and the face library paths read and pack it."""

import atexit
import os
# Imported where they are used: sqlite3, tempfile. A face imports this module
# at its start, which a test suite makes hundreds of times, and most runs never
# need them.

SCHEMA = '''
CREATE TABLE IF NOT EXISTS persons (
  Id INTEGER PRIMARY KEY AUTOINCREMENT, GrpId INTEGER NOT NULL, Chn INTEGER, Name TEXT, Age INTEGER,
  Sex INTEGER, Nation TEXT, Phone TEXT, Country TEXT, NativePlace TEXT, IdCode TEXT, Job TEXT,
  Domicile TEXT, Remark TEXT, Email TEXT, Image1 TEXT, Feature TEXT, FtVersion TEXT);
CREATE TABLE IF NOT EXISTS extra_faces (
  Id INTEGER PRIMARY KEY AUTOINCREMENT, FaceId INTEGER NOT NULL, Image1 TEXT NOT NULL);
'''


def int_or_none(value):
    """`value` when it is a JSON integer (not a boolean), else None."""
    return value if isinstance(value, int) and not isinstance(value, bool) else None


def path(state):
    """The file of the state's tables, made on first use."""
    import tempfile
    file = state.get('ai_face_db') or ''
    if not file:
        fd, file = tempfile.mkstemp(prefix='devsim_faces_', suffix='.db')
        os.close(fd)
        state['ai_face_db'] = file
        atexit.register(_remove, file)
    return file


def _remove(file):
    try:
        os.remove(file)
    except OSError:
        pass


def connect(state):
    """An open connection to the state's tables, made when missing."""
    import sqlite3
    db = sqlite3.connect(path(state))
    db.row_factory = sqlite3.Row
    db.executescript(SCHEMA)
    return db
