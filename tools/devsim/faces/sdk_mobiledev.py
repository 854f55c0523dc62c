"""The mobile-device (USB) switch of the simulated SDK device: a param_set
with command 429 whose "json" is {"msgType": "setMobileDevInfo", "data":
{"MobileDevEnable": "0" or "1"}} is answered {"json": text} of {"msgType":
"setMobileDevInfo", "data": {"result": "success"}} ("error" with the face
config "mobiledev_refuse"); "stats" gains "mobiledev_sets" (each "data").
A param_query with command 429 whose "json" is {"msgType":
"getMobileDevInfo"} is answered {"json": text} of {"msgType":
"getMobileDevInfo", "data": {"MobileDevEnable": state}}, the state being the
face config "mobiledev_enable" ("0" unless set), which a successful set
changes. With the face config "mobiledev_query_gate" (a gate name, closed
when the config is set) that answer waits for the command {"cmd":
"open_gate", "gate": name}, while the link serves other requests; "stats"
counts the queries in "mobiledev_queries" and the answers written in
"mobiledev_answers" (one written to a link the client closed still counts).
"""
import json
import threading

from .wire import encode

REPLY = 5
GATE_KEYS = ('mobiledev_query_gate',)


def serves(face, conn, rid, req):
    """Answers a mobile-device set on the control link; False for anything else."""
    if req.get('op') not in ('param_set', 'param_query') or req.get('command') != 429:
        return False
    try:
        page = json.loads(req.get('json') or '{}')
    except ValueError:
        return False
    if not isinstance(page, dict):
        return False
    if req.get('op') == 'param_query':
        if page.get('msgType') != 'getMobileDevInfo':
            return False
        with face.lock:
            face.stats['mobiledev_queries'] = face.stats.get('mobiledev_queries', 0) + 1
            gate = face.config.get('mobiledev_query_gate')

        def answer():
            if gate:
                face.gates.wait(gate)
            with face.lock:
                state = str(face.config.get('mobiledev_enable', '0'))
            body = {'msgType': 'getMobileDevInfo', 'data': {'MobileDevEnable': state}}
            try:
                face._send(conn, encode(REPLY, rid, {'json': json.dumps(body)}))
            except OSError:
                pass
            with face.lock:
                face.stats['mobiledev_answers'] = face.stats.get('mobiledev_answers', 0) + 1

        if gate:
            threading.Thread(target=answer, daemon=True).start()
        else:
            answer()
        return True
    if page.get('msgType') != 'setMobileDevInfo':
        return False
    with face.lock:
        face.stats.setdefault('mobiledev_sets', []).append(page.get('data'))
        refuse = bool(face.config.get('mobiledev_refuse', False))
        data = page.get('data')
        if not refuse and isinstance(data, dict) and data.get('MobileDevEnable') in ('0', '1'):
            face.config['mobiledev_enable'] = data['MobileDevEnable']
    body = {'msgType': 'setMobileDevInfo', 'data': {'result': 'error' if refuse else 'success'}}
    face._send(conn, encode(REPLY, rid, {'json': json.dumps(body)}))
    return True
