"""The face statistics of a simulated recorder, on its web API:

  /API/AI/FaceStatistics/Search
        "data": {"Engine": 1, "StartTime", "EndTime" ("yyyy-MM-dd
        hh:mm:ss", read as UTC), "Chn": [...], "Group": [ids]}; the reply
        "data": {"Result": 0, "Count": n}, the records of those groups in
        that range, kept for the page requests
  /API/AI/FaceStatistics/Get
        "data": {"StartIndex", "Count", "Engine"}; the reply "data":
        {"Result": 0, "Count": k, "Statistics": [{"Time", "Group"}, ...]},
        the kept records from StartIndex on, at most Count of them

State (in the web API face's device state, set with {"cmd": "device",
"set": {...}}):
  fs_records      the face records, [{"Time": seconds, "Group": id}, ...]
  fs_generate     {"count", "start", "step", "groups": [ids]}: that many
                  records from "start" every "step" seconds, their groups
                  taken in turn (added to fs_records at the next Search)
  fs_search_result, fs_get_result   the "Result" those paths answer
  fs_requests     every request's path and "data", in order
"""
import copy
from datetime import datetime
# calendar is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

SEARCH = '/API/AI/FaceStatistics/Search'
GET = '/API/AI/FaceStatistics/Get'

DEFAULT_STATE = {
    'fs_records': [],
    'fs_generate': None,
    'fs_search_result': 0,
    'fs_get_result': 0,
    'fs_requests': [],
    'fs_matches': [],
}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def _seconds(text):
    import calendar
    try:
        return calendar.timegm(datetime.strptime(text, '%Y-%m-%d %H:%M:%S').timetuple())
    except (TypeError, ValueError):
        return None


def _generated(spec):
    groups = spec.get('groups') or [1]
    return [{'Time': spec['start'] + i * spec['step'], 'Group': groups[i % len(groups)]}
            for i in range(spec['count'])]


def answer(state, path, req):
    """The reply for one of the face statistics paths, None for any other."""
    if path not in (SEARCH, GET):
        return None
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict):
        return {'result': 'failed', 'reason': 'The request data error!'}
    # The bulky page replies are not copied into the log of requests.
    state['fs_requests'].append({'path': path, 'data': copy.deepcopy(data)})
    if path == SEARCH:
        if state['fs_search_result']:
            return {'result': 'success', 'data': {'Result': state['fs_search_result']}}
        if state['fs_generate']:
            state['fs_records'] = state['fs_records'] + _generated(state['fs_generate'])
            state['fs_generate'] = None
        start, end = _seconds(data.get('StartTime')), _seconds(data.get('EndTime'))
        if start is None or end is None or start > end:
            return {'result': 'success', 'data': {'Result': 1}}
        groups = data.get('Group') if isinstance(data.get('Group'), list) else []
        state['fs_matches'] = [r for r in state['fs_records']
                               if start <= r['Time'] <= end and r['Group'] in groups]
        return {'result': 'success', 'data': {'Result': 0, 'Count': len(state['fs_matches'])}}
    if state['fs_get_result']:
        return {'result': 'success', 'data': {'Result': state['fs_get_result']}}
    first = data.get('StartIndex') if isinstance(data.get('StartIndex'), int) else 0
    count = data.get('Count') if isinstance(data.get('Count'), int) else 0
    page = state['fs_matches'][max(0, first):max(0, first) + max(0, count)]
    return {'result': 'success', 'data': {'Result': 0, 'Count': len(page), 'Statistics': page}}
