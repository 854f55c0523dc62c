"""What a simulated recorder answers on its web API when records are locked
or unlocked ("/API/Playback/SearchRecord/Set"): the event playback list
sends {"record": [{"disk_event_id", "record_id", "lock"}, ...]} and the
recorder answers {"result": [{"res", "record_id", "disk_event_id"}, ...]}
with "res" true for every record whose lock it changed.

State lives in the device state dict of http_api_device.py, under these keys
(set them with {"cmd": "device", "set": {...}}):
  record_locks        the lock of every record the recorder was asked about,
                      keyed "<disk_event_id>:<record_id>"
  record_lock_sets    every lock request's "data"
  record_lock_refuse  record ids whose lock the recorder does not change
                      ("res" false)
The failures of the path (no JSON, silence, a reply without "success") come
from the face's "mode" command.
"""
import copy

from .http_api_preview import ok

PATH = '/API/Playback/SearchRecord/Set'

DEFAULT_STATE = {
    'record_locks': {},
    'record_lock_sets': [],
    'record_lock_refuse': [],
}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def _number(v):
    return v if isinstance(v, int) and not isinstance(v, bool) else None


def answer(state, path, req):
    """The reply for the lock path, None for any other path."""
    if path != PATH:
        return None
    data = req.get('data') if isinstance(req, dict) else None
    records = data.get('record') if isinstance(data, dict) else None
    if not isinstance(records, list):
        return {'result': 'error', 'reason': 'record'}
    state['record_lock_sets'].append(data)
    results = []
    for r in records:
        if not isinstance(r, dict):
            continue
        disk, rec, lock = _number(r.get('disk_event_id')), _number(r.get('record_id')), r.get('lock')
        if disk is None or rec is None or not isinstance(lock, bool):
            continue
        changed = rec not in state['record_lock_refuse']
        if changed:
            state['record_locks']['%d:%d' % (disk, rec)] = lock
        results.append({'res': changed, 'record_id': rec, 'disk_event_id': disk})
    return ok({'result': results})
