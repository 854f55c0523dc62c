"""JSON parameters and the parameter backup of the simulated SDK device
(PROTOCOL.md, "JSON parameters and backup").

The device keeps JSON documents by the "message" of the texts set to it, and
one backup blob that export hands out and import replaces.

Config of the sdk face read here (changed with "set"):
  json_docs ({}): {"<message>": JSON value} the documents at start;
  json_reply_text (none): the text every JSON query and set answers instead
    of the device's own reply (a reply that is not JSON, say);
  json_silent (false): JSON queries and sets answer with no text;
  json_set_refuse (false): synchronous sets answer result 0;
  json_async (none): asynchronous sets ("param_set") are answered here,
    later, from a thread of their own: {"delay": seconds (0.2), "never":
    true (no reply at all), "reply_text": text}; without it the sdk face
    answers them at once;
  backup_hex (none) / backup_size (4096): the blob at start, as hex, or that
    many bytes of a fixed pattern; backup_name ("ipcParamPage");
  backup_fail (false): exports answer result 0;
  backup_import_refuse (false): imports answer result 0.
Stats: "json_queries" [text], "json_sets" [text], "json_async_sets" [text],
"backup_exports" (count), "backup_imports" [{"name", "size"}].
"""
import json
import re
import threading

from .wire import encode

REPLY = 5
MAX_BACKUP = 393216


def _state(face):
    st = getattr(face, 'jsonparams_state', None)
    if st is None:
        cfg = face.config
        if 'backup_hex' in cfg:
            blob = bytes.fromhex(cfg['backup_hex'])
        else:
            blob = bytes((i * 7 + 3) % 256 for i in range(int(cfg.get('backup_size', 4096))))
        st = {'docs': dict(cfg.get('json_docs', {})), 'backup': blob,
              'backup_name': cfg.get('backup_name', 'ipcParamPage')}
        face.jsonparams_state = st
    return st


def _message(text):
    """The parsed text and its "message" as a key; (None, '') when it is not
    a JSON object. The device reads /* */ comments as the client's JSON
    library does."""
    try:
        doc = json.loads(re.sub(r'/\*.*?\*/', '', text, flags=re.S))
    except ValueError:
        return None, ''
    if not isinstance(doc, dict):
        return None, ''
    return doc, str(doc.get('message', ''))


def _reply(face, own):
    """The reply member of an answer: the configured text, none, or the
    device's own reply."""
    if face.config.get('json_silent'):
        return {}
    if 'json_reply_text' in face.config:
        return {'reply': face.config['json_reply_text']}
    return {'reply': json.dumps(own)}


def _json_query(face, req):
    text = req.get('json', '')
    doc, name = _message(text)
    with face.lock:
        face.stats.setdefault('json_queries', []).append(text)
        docs = _state(face)['docs']
        if doc is None:
            own = {'result': -1, 'error': 'not JSON'}
        elif name in docs:
            own = {'message': doc.get('message'), 'result': 0, 'data': docs[name]}
        else:
            own = {'message': doc.get('message'), 'result': -1, 'error': 'no such parameter'}
    answer = {'result': 1}
    answer.update(_reply(face, own))
    return answer


def _store(face, text):
    """Keeps the "data" of a set text under its "message"; the device's
    reply to it."""
    doc, name = _message(text)
    if doc is None:
        return {'result': -1, 'error': 'not JSON'}
    _state(face)['docs'][name] = doc.get('data')
    return {'message': doc.get('message'), 'data': {'result': 0}}


def _json_set(face, req):
    text = req.get('json', '')
    with face.lock:
        face.stats.setdefault('json_sets', []).append(text)
        if face.config.get('json_set_refuse'):
            return {'result': 0}
        own = _store(face, text)
    answer = {'result': 1}
    answer.update(_reply(face, own))
    return answer


def _async_set(face, conn, rid, req, how):
    text = req.get('json', '')
    with face.lock:
        face.stats.setdefault('json_async_sets', []).append(text)
        own = _store(face, text)
    if how.get('never'):
        return
    reply = how['reply_text'] if 'reply_text' in how else json.dumps(own)

    def later():
        try:
            face._send(conn, encode(REPLY, rid, {'json': reply}))
        except OSError:
            pass  # the client went meanwhile

    timer = threading.Timer(float(how.get('delay', 0.2)), later)
    timer.daemon = True
    timer.start()


def _backup_export(face):
    with face.lock:
        face.stats['backup_exports'] = face.stats.get('backup_exports', 0) + 1
        if face.config.get('backup_fail'):
            return {'result': 0}
        st = _state(face)
        return {'result': 1, 'name': st['backup_name'], 'data_hex': st['backup'].hex()}


def _backup_import(face, req):
    try:
        blob = bytes.fromhex(req.get('data_hex', ''))
    except ValueError:
        return {'result': 0}
    name = str(req.get('name', ''))
    with face.lock:
        face.stats.setdefault('backup_imports', []).append({'name': name, 'size': len(blob)})
        if face.config.get('backup_import_refuse') or len(blob) > MAX_BACKUP:
            return {'result': 0}
        st = _state(face)
        st['backup'] = blob
        st['backup_name'] = name
    return {'result': 1}


def snapshot(face):
    """What the device holds now (the "jsonparams" command): {"backup_hex",
    "backup_name", "docs"}."""
    with face.lock:
        st = _state(face)
        return {'backup_hex': st['backup'].hex(), 'backup_name': st['backup_name'], 'docs': st['docs']}


def serves(face, conn, rid, req):
    """Answers a JSON parameter or backup request; False for anything else."""
    op = req.get('op')
    if op == 'json_query':
        answer = _json_query(face, req)
    elif op == 'json_set':
        answer = _json_set(face, req)
    elif op == 'param_set' and isinstance(face.config.get('json_async'), dict):
        _async_set(face, conn, rid, req, face.config['json_async'])
        return True
    elif op == 'backup_export':
        answer = _backup_export(face)
    elif op == 'backup_import':
        answer = _backup_import(face, req)
    else:
        return False
    face._send(conn, encode(REPLY, rid, answer))
    return True
