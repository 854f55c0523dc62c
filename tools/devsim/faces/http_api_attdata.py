"""Seeded punches and the page limits of a simulated recorder, for the
attendance data page's record and calculation searches (AI request
envelope as in http_api_ai.py):

  /API/AI/SnapedFaces/Search     before the search of http_api_attendance.py
                                 runs, the punches of "att_punches" are
                                 turned into its recognitions (once: the
                                 list is emptied), then that module answers
  /API/AI/SnapedFaces/GetByIndex with a "MsgId" of the record tab ("Clock_")
                                 or the calculation tab ("Calculat_"): the
                                 matches of the last search from
                                 "StartIndex"; a "Count" above 500 is refused
                                 with "Result" 5, as the recorders refuse it,
                                 and a reply holds at most "att_page_cap"
                                 records (a recorder may send fewer than
                                 asked for); every page asked for is logged
                                 in "att_pages" as [StartIndex, Count]

  /API/AI/SdkTunnel             the same requests of these pages ("MsgId"
                                 beginning "Clock_", "Calculat_" or
                                 "getCurModel_") as a recorder reached only
                                 through the SDK gets them: the path follows
                                 from "msgType", the reply is the path's

State (in the web API face's device state, set with {"cmd": "device",
"set": {...}}):
  att_punches   [{"Id": face id (0: matched nobody), "date": "yyyy-MM-dd",
                "times": ["hh:mm", ...], "Chn": camera (0), "seconds":
                length of each passage (30)}]: one passage per time, on the
                recorder's own clock (read as UTC), in list order
  att_page_cap  the most records one page reply holds (0: no cap)
  att_pages     the pages asked for (the simulator fills it)
"""
from datetime import datetime, timezone

from . import ai_envelope
from .ai_envelope import reply as _reply

SEARCH = '/API/AI/SnapedFaces/Search'
GET = '/API/AI/SnapedFaces/GetByIndex'
TUNNEL = '/API/AI/SdkTunnel'
TAB_TAGS = ('Clock_', 'Calculat_')
PAGE_TAGS = TAB_TAGS + ('getCurModel_',)
BY_MSG_TYPE = {
    'AI_searchSnapedFaces': SEARCH,
    'AI_getSnapedFaces': GET,
    'AI_getAddedFacesId': '/API/AI/AddedFaces/GetId',
    'AI_getAddedFacesById': '/API/AI/AddedFaces/GetById',
}
PAGE_LIMIT = 500
TOO_MANY = 5


def _int(value, default=0):
    return value if isinstance(value, int) and not isinstance(value, bool) else default


def _passages(punch):
    """The recognitions of one seeded punch entry (none when it is unreadable)."""
    if not isinstance(punch, dict):
        return []
    try:
        day = datetime.strptime(punch.get('date', ''), '%Y-%m-%d')
    except (TypeError, ValueError):
        return []
    length = max(0, _int(punch.get('seconds'), 30))
    out = []
    for text in punch.get('times', []) if isinstance(punch.get('times'), list) else []:
        try:
            t = datetime.strptime(text, '%H:%M')
        except (TypeError, ValueError):
            continue
        start = int(day.replace(hour=t.hour, minute=t.minute, tzinfo=timezone.utc).timestamp())
        out.append({'MatchedFaceId': _int(punch.get('Id')), 'StartTime': start, 'EndTime': start + length,
                    'Chn': _int(punch.get('Chn')), 'UUId': 'att-%d-%d' % (_int(punch.get('Id')), start)})
    return out


def _seed(state):
    punches = state.get('att_punches')
    if not isinstance(punches, list) or not punches:
        return
    recognitions = state.setdefault('ai_recognitions', [])
    for punch in punches:
        recognitions.extend(_passages(punch))
    state['att_punches'] = []


def answer(state, path, req):
    """The reply of a tab's page request; None for anything else (a search
    only gets its punches seeded)."""
    if path == TUNNEL:
        return _tunnel(state, req)
    if path == SEARCH:
        _seed(state)
        return None
    if path != GET:
        return None
    request = ai_envelope.unwrap(state, path, req)
    if request is None:
        return None
    data, msg_id, forced = request
    if not isinstance(msg_id, str) or not msg_id.startswith(TAB_TAGS):
        return None
    first = max(0, _int(data.get('StartIndex')))
    count = max(0, _int(data.get('Count')))
    state.setdefault('att_pages', []).append([first, count])
    if forced:
        return _reply({}, msg_id, forced)
    if count > PAGE_LIMIT:
        return _reply({}, msg_id, TOO_MANY)
    cap = _int(state.get('att_page_cap'))
    if cap > 0:
        count = min(count, cap)
    page = state.get('ai_last_matches', [])[first:first + count]
    return _reply({'Count': len(page), 'SnapedFaceInfo': page}, msg_id)


def _tunnel(state, req):
    data = req.get('data') if isinstance(req, dict) else None
    msg_id = data.get('MsgId') if isinstance(data, dict) else None
    if not isinstance(msg_id, str) or not msg_id.startswith(PAGE_TAGS):
        return None
    path = BY_MSG_TYPE.get(req.get('msgType'))
    if path is None:
        return {'result': 'error', 'reason': 'msgType'}
    # The AI face answers the path as it answers the web API.
    from . import http_api_ai
    return http_api_ai.answer(state, path, req)
