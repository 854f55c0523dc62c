"""What a simulated recorder answers to the AI search tab beyond the shared
AI paths of http_api_ai.py:

  /API/AI/SnapedFaces/StopSearch    "AI_stopSearchSnapedFaces": kept in
  /API/AI/SnapedObjects/StopSearch  "ai_stops" as {"path", "data"}; the reply
                                    echoes the "MsgId" with "Result" 0
  /API/Playback/SearchMonth/Get     with an empty "channel" (every camera) or
                                    "search_type" "PVD": the days of the month
                                    of "start_date" ("MM/dd/yyyy") listed for
                                    that search type in "record_days"
                                    {"FD": ["2026-12-03", ...], "PVD": [...]},
                                    as "is_has_rec"; the request joins
                                    "fd_months" like the face month search

A forced "ai_result" {path: number} answers the stop paths with that
"Result"; the failures of a path (no JSON, silence, delay) come from the
face's "mode" command as for every path.
"""
from datetime import datetime
# calendar is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

from . import ai_envelope
from .http_api_preview import ok

STOP_FACES = '/API/AI/SnapedFaces/StopSearch'
STOP_OBJECTS = '/API/AI/SnapedObjects/StopSearch'
MONTH = '/API/Playback/SearchMonth/Get'


def defaults():
    return {'ai_stops': [], 'record_days': {}}


def answer(state, path, req):
    """The reply for the cases above, None for anything else."""
    if path in (STOP_FACES, STOP_OBJECTS):
        request = ai_envelope.unwrap(state, path, req)
        if request is None:
            return ai_envelope.refusal()
        data, msg_id, forced = request
        state.setdefault('ai_stops', []).append({'path': path, 'data': data})
        return ai_envelope.reply({}, msg_id, forced or 0)
    if path == MONTH:
        data = req.get('data') if isinstance(req, dict) else None
        if not isinstance(data, dict):
            return None
        kind = data.get('search_type')
        channels = data.get('channel')
        if kind == 'PVD' or (kind == 'FD' and channels == []):
            return _month(state, data, kind)
    return None


def _month(state, data, kind):
    import calendar
    state.setdefault('fd_months', []).append(data)
    try:
        asked = datetime.strptime(data.get('start_date', ''), '%m/%d/%Y')
    except (TypeError, ValueError):
        return {'result': 'error', 'reason': 'start_date'}
    days = [0] * calendar.monthrange(asked.year, asked.month)[1]
    for text in state.get('record_days', {}).get(kind, []):
        try:
            d = datetime.strptime(text, '%Y-%m-%d')
        except (TypeError, ValueError):
            continue
        if d.year == asked.year and d.month == asked.month:
            days[d.day - 1] = 1
    return ok({'is_has_rec': days})
