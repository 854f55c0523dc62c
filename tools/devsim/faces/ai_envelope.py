"""The AI request envelope of the recorder's face paths: {"msgType": ...,
"data": {"MsgId": ..., ...}}; every reply echoes the "MsgId", and a test may
force a path's "Result" through the state's "ai_result" {path: number}."""


def reply(data, msg_id, result=0):
    """A success reply: `data` with the request's "MsgId" and the "Result"."""
    body = {'MsgId': msg_id, 'Result': result}
    body.update(data)
    return {'result': 'success', 'data': body}


def refusal():
    """The reply to a request that carries no "data" object."""
    return {'result': 'error', 'reason': 'data'}


def unwrap(state, path, req):
    """(data, msg_id, forced) of a request: its "data" object, its "MsgId"
    and the "Result" the test forced for `path` (None when none); None when
    the request carries no "data" object."""
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict):
        return None
    return data, data.get('MsgId', ''), state.get('ai_result', {}).get(path)
