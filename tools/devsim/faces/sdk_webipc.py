"""Parameter blobs of a recorder's IP cameras for the device web page: a
JSON parameter query or set (or a param_query/param_set with command 429)
whose "json" is {"msgType": "getIpcParam",
"data": {"Channel": [ch]}} is answered {"json": text} of {"data": {"result":
"success", "Param": [{"Info": blob}]}}, the blob being the byte values of
the face config "ipc_blobs" {"<ch>": hex} (or, with "ipc_blobs_base64", the
base64 text with "InfoType" "base64"); a channel without a blob gets
{"data": {"result": "error"}}. {"msgType": "setIpcParam", "data":
{"Channel": [...], "Info": [signed byte values]}} is answered {"result":
"success", "data": {"result": "success", "Status": [0, ...]}} ({"result":
"failed"} with "ipc_set_refuse"); "stats" gains "ipc_sets" [{"channels",
"hex"}], and a set replaces the channels' blobs. "ipc_set_silent" takes a
set without ever answering it; "ipc_set_delay_ms" answers it that late, from
a thread of its own (a device busy writing its cameras).
"""
import base64
import json
import threading

from .wire import encode

REPLY = 5


def serves(face, conn, rid, req):
    # The JSON parameter calls carry the page's text as it is; the older
    # record calls name the JSON page by its command.
    json_call = req.get('op') in ('json_query', 'json_set')
    if not json_call and (req.get('op') not in ('param_set', 'param_query') or req.get('command') != 429):
        return False
    try:
        page = json.loads(req.get('json') or '{}')
    except ValueError:
        return False
    if not isinstance(page, dict) or page.get('msgType') not in ('getIpcParam', 'setIpcParam'):
        return False
    data = page.get('data') if isinstance(page.get('data'), dict) else {}
    channels = [c for c in data.get('Channel', []) if isinstance(c, int)]
    with face.lock:
        blobs = face.config.setdefault('ipc_blobs', {})
        if page['msgType'] == 'getIpcParam':
            hexblob = blobs.get(str(channels[0])) if channels else None
            if hexblob is None:
                body = {'data': {'result': 'error'}}
            elif face.config.get('ipc_blobs_base64'):
                text = base64.b64encode(bytes.fromhex(hexblob)).decode()
                body = {'data': {'result': 'success', 'InfoType': 'base64', 'Param': [{'Info': text}]}}
            else:
                body = {'data': {'result': 'success', 'Param': [{'Info': list(bytes.fromhex(hexblob))}]}}
        else:
            raw = bytes((int(b) & 0xff) for b in data.get('Info', []) if isinstance(b, int))
            face.stats.setdefault('ipc_sets', []).append({'channels': channels, 'hex': raw.hex()})
            if face.config.get('ipc_set_refuse'):
                body = {'result': 'failed'}
            else:
                for c in channels:
                    blobs[str(c)] = raw.hex()
                body = {'result': 'success', 'data': {'result': 'success', 'Status': [0] * len(channels)}}
    if json_call:
        message = encode(REPLY, rid, {'result': 1, 'reply': json.dumps(body)})
    else:
        message = encode(REPLY, rid, {'json': json.dumps(body)})
    if page['msgType'] == 'setIpcParam':
        with face.lock:
            silent = bool(face.config.get('ipc_set_silent'))
            delay = face.config.get('ipc_set_delay_ms')
        if silent:
            return True
        if isinstance(delay, (int, float)) and delay > 0:
            def later():
                try:
                    face._send(conn, message)
                except OSError:
                    pass  # the client went meanwhile
            timer = threading.Timer(delay / 1000.0, later)
            timer.daemon = True
            timer.start()
            return True
    face._send(conn, message)
    return True
