"""The object (human and vehicle) statistics of a simulated recorder, on its
web API:

  /API/AI/ObjectStatistics/Get
        "data": {"Engine": 1, "TimePoints": [N + 1 times], "Type": [codes],
        "Chn": [0-based channels]}; the reply "data": {"Result": 0,
        "ObjectCount": [N counts]}, one per bucket between two time points

State (in the web API face's device state, set with {"cmd": "device",
"set": {...}}):
  os_counts    the counts to answer, whatever was asked (default: counts
               made from the bucket number, the asked types and channels)
  os_result    the "Result" to answer (0: success)
  os_empty     true: the path answers {}
  os_requests  every request's "data", in order (the simulator fills it)
Silence and replies that are no JSON come from the face's "mode" command.
"""
import copy
from datetime import datetime

PATH = '/API/AI/ObjectStatistics/Get'

DEFAULT_STATE = {
    'os_counts': None,
    'os_result': 0,
    'os_empty': False,
    'os_requests': [],
}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def _points_ok(points):
    if not isinstance(points, list) or len(points) < 2:
        return False
    try:
        times = [datetime.strptime(p, '%Y-%m-%d %H:%M:%S') for p in points]
    except (TypeError, ValueError):
        return False
    return all(a < b for a, b in zip(times, times[1:]))


def _made_counts(n, types, channels):
    # Different for each choice of types and channels, so that a request
    # that asked for the wrong ones shows.
    salt = sum(t for t in types if isinstance(t, int) and t > 0) + 5 * len(channels)
    return [(i * 3 + salt) % 17 for i in range(n)]


def answer(state, path, req):
    """The reply for the object statistics path, None for any other."""
    if path != PATH:
        return None
    if state['os_empty']:
        return {}
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict):
        return {'result': 'failed', 'reason': 'The request data error!'}
    state['os_requests'].append(copy.deepcopy(data))
    if state['os_result']:
        return {'result': 'success', 'data': {'Result': state['os_result']}}
    points = data.get('TimePoints')
    types = data.get('Type') if isinstance(data.get('Type'), list) else []
    channels = data.get('Chn') if isinstance(data.get('Chn'), list) else []
    if not _points_ok(points):
        return {'result': 'success', 'data': {'Result': 1}}
    if state['os_counts'] is not None:
        counts = list(state['os_counts'])
    else:
        counts = _made_counts(len(points) - 1, types, channels)
    return {'result': 'success', 'data': {'Result': 0, 'ObjectCount': counts}}
