"""The AI requests a client sends over the SDK face's parameter link
(sdk_talk.py): the same envelope as the web API's AI paths, {"msgType": ...,
"data": {"MsgId": ...}}, but without a path, so the "msgType" names the path
whose answer of http_api_ai.py it gets. The answer goes back on the link as
JSON text. The face and plate library requests and the repeat-visitor
chain are found by sdk_aitunnel_library.py.

The tunnel keeps its own AI state (http_api_ai.defaults(), with the keys of
the face's "ai_state" setting merged over them), changed by the
"ai_state" command: {"cmd": "ai_state", "set": {...}} merges keys into it;
the answer is the whole state.

"ai_tunnel" sets how answers go wrong, by "msgType":
  {"cmd": "ai_tunnel", "delay": {msgType: seconds}, "hold": {msgType: gate},
   "drop": [msgType], "duplicate": [msgType], "corrupt": [msgType],
   "close": [msgType]}
delay holds the answer that long (answers of other requests overtake it),
hold until the face's command {"cmd": "open_gate", "gate": gate} (setting
it closes the gates it names),
drop sends none, duplicate sends it twice, corrupt sends bytes that are no
JSON, close ends the link instead of answering. Each key replaces what it
set before; {} clears.

"ai_answers" tells where the answers are: {"asked": requests read,
"sent": answers put on the link, "due": answers decided but not yet sent
(held by a delay)}, so that a test knows when nothing of the tunnel's is
still on its way.
"""
import copy
import json
import threading

from . import http_api_ai
from . import sdk_aitunnel_library

COMMANDS = ('ai_state', 'ai_tunnel', 'ai_answers')
KEYS = ('delay', 'hold', 'drop', 'duplicate', 'corrupt', 'close')
CLOSE = object()  # the answer "end the link"

PATHS = {
    'AI_addCompareFaces': '/API/AI/CompareFaces/Add',
    'AI_searchSnapedFaces': '/API/AI/SnapedFaces/Search',
    'AI_getSnapedFaces': '/API/AI/SnapedFaces/GetByIndex',
    'AI_stopSearchSnapedFaces': '/API/AI/SnapedFaces/StopSearch',
    'AI_stopSearchSnapedObjects': '/API/AI/SnapedObjects/StopSearch',
    'AI_getGroupConfig': '/API/AI/FDGroup/Get',
    'AI_getSnapedFacesById': '/API/AI/SnapedFaces/GetById',
    'AI_searchSnapedObjects': '/API/AI/SnapedObjects/Search',
    'AI_getSnapedObjects': '/API/AI/SnapedObjects/GetByIndex',
    'AI_getSnapedObjectsById': '/API/AI/SnapedObjects/GetById',
    'AI_getAddedFacesId': '/API/AI/AddedFaces/GetId',
    'AI_getAddedFacesById': '/API/AI/AddedFaces/GetById',
}


def _tunnel(face):
    with face.lock:
        st = getattr(face, 'ai_tunnel_state', None)
        if st is None:
            state = http_api_ai.defaults()
            # The recorder's AI data from its settings, as "ai_state" would set it.
            state.update(copy.deepcopy(face.config.get('ai_state', {})))
            st = {'state': state, 'impair': {}, 'asked': [], 'sent': 0, 'due': 0}
            face.ai_tunnel_state = st
        return st


def answers(face, request):
    """[(delay seconds, bytes)] for an AI request, CLOSE to end the link,
    None when the request is not one of the tunnel's AI requests."""
    if not isinstance(request, dict):
        return None
    kind = request.get('msgType')
    path = PATHS.get(kind)
    # The library pages' requests and the repeat-visitor chain
    # (sdk_aitunnel_library.py).
    if path is None:
        path = sdk_aitunnel_library.path_of(request) or sdk_aitunnel_library.fallback_path(request)
    if path is None:
        return None
    st = _tunnel(face)
    # A request read is counted with its answers due at once, so that
    # "ai_answers" never sees one between the two.
    with face.lock:
        st['asked'].append(request)
        reply = http_api_ai.answer(st['state'], path, request)
        impair = st['impair']
        if reply is None:
            reply = {'result': 'error', 'reason': 'path'}
        # The device's tunnel answers name the operation they answer.
        reply = dict(reply, msgType=kind)
        if kind in impair.get('close', []):
            return CLOSE
        if kind in impair.get('drop', []):
            return []
        body = b'{"data": {"MsgId"' if kind in impair.get('corrupt', []) else json.dumps(reply).encode()
        delay = float(impair.get('delay', {}).get(kind, 0) or 0)
        # A held answer waits at its gate instead of a time.
        gate = impair.get('hold', {}).get(kind)
        if gate:
            delay = gate
        out = [(delay, body)]
        if kind in impair.get('duplicate', []):
            out.append((delay, body))
        st['due'] += len(out)
    return out


def send(face, answers_list, deliver):
    """Delivers each answer, the delayed ones from a timer of their own;
    deliver returns whether the answer went onto the link."""
    st = _tunnel(face)

    def one(body):
        sent = deliver(body)
        with face.lock:
            st['due'] -= 1
            if sent:
                st['sent'] += 1

    def held(gate, body):
        face.gates.wait(gate)
        one(body)

    for delay, body in answers_list:
        if isinstance(delay, str):
            threading.Thread(target=held, args=(delay, body), daemon=True).start()
        elif delay > 0:
            timer = threading.Timer(delay, one, args=(body,))
            timer.daemon = True
            timer.start()
        else:
            one(body)


def _plain(value):
    # An import under way keeps its bytes in the state: told by their count.
    if isinstance(value, (bytes, bytearray)):
        return len(value)
    return str(value)


def command(face, msg):
    st = _tunnel(face)
    with face.lock:
        if msg.get('cmd') == 'ai_answers':
            return {'asked': len(st['asked']), 'sent': st['sent'], 'due': st['due']}
        if msg.get('cmd') == 'ai_state':
            st['state'].update(msg.get('set', {}))
            return {'state': json.loads(json.dumps(st['state'], default=_plain)), 'asked': list(st['asked'])}
        for key in KEYS:
            if key in msg:
                st['impair'][key] = msg[key]
        for gate in msg.get('hold', {}).values():
            face.gates.close(gate)
        if not any(k in msg for k in KEYS):
            st['impair'] = {}
        return {'impair': dict(st['impair'])}
