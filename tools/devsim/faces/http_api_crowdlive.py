"""The crowd-control live counts of a simulated recorder, for the live view
and the statistics search. Off unless the state's "cc_live" is true; then it
answers before http_api_crowdcontrol.py:

  /API/AI/Scenario/CC/RealTime/Get   the counts of cc_rt, moving: every
                                     poll adds cc_live_step to each
                                     channel's EnterCnt (and half of it to
                                     ExitCnt); each group lists its member
                                     channels (cc_live_members: group id ->
                                     channel ids) in "ChnDetail" and sums
                                     them; AvailableCnt is capacity minus
                                     StayCnt, never below 0
  /API/AI/Scenario/CC/RealTime/Set   "clear_type" "All Channels", "All
                                     Groups", "Channel" ("chnId") or "Group"
                                     ("groupId") zeroes what it names; every
                                     request's "data" is kept in
                                     cc_clear_requests; the reply carries the
                                     counts after clearing
  /API/AI/Scenario/CC/Statistics/Set one bucket per hour (Day), day of the
                                     week (Week), day of the month (Month) or
                                     month (Year) for every asked channel and
                                     group, {"EnterCnt", "ExitCnt",
                                     "StayCnt"} made from the id and the
                                     bucket; requests kept in
                                     cc_stats_requests

State: cc_live, cc_live_step (1), cc_live_capacity (channel 20, group 40),
cc_live_members, cc_clear_requests, cc_live_polls.
"""
import copy
import datetime
# calendar is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

PREFIX = '/API/AI/Scenario/CC/'
RT_GET = PREFIX + 'RealTime/Get'
RT_SET = PREFIX + 'RealTime/Set'
STATS = PREFIX + 'Statistics/Set'

DEFAULT_STATE = {
    'cc_live': False,
    'cc_live_step': 1,
    'cc_live_capacity': {'channel': 20, 'group': 40},
    'cc_live_members': {'1': [0, 1], '2': [2]},
    'cc_clear_requests': [],
    'cc_live_polls': 0,
}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def _channels(state):
    for entry in state['cc_rt']:
        for c in entry.get('Channels', []):
            yield c


def _refresh(state):
    """Sums the groups from their member channels and sets the free places."""
    by_id = {c.get('ChnId'): c for c in _channels(state)}
    cap = state['cc_live_capacity']
    for c in by_id.values():
        c['StayCnt'] = max(0, c.get('EnterCnt', 0) - c.get('ExitCnt', 0))
        c['AvailableCnt'] = max(0, cap['channel'] - c['StayCnt'])
    for entry in state['cc_rt']:
        for g in entry.get('Groups', []):
            members = state['cc_live_members'].get(str(g.get('GroupId')), [])
            g['ChnDetail'] = [{'ChnId': m, 'EnterCnt': by_id[m].get('EnterCnt', 0),
                               'ExitCnt': by_id[m].get('ExitCnt', 0)} for m in members if m in by_id]
            if not g.get('cleared'):
                g['EnterCnt'] = sum(d['EnterCnt'] for d in g['ChnDetail'])
                g['ExitCnt'] = sum(d['ExitCnt'] for d in g['ChnDetail'])
            g['StayCnt'] = max(0, g.get('EnterCnt', 0) - g.get('ExitCnt', 0))
            g['AvailableCnt'] = max(0, cap['group'] - g['StayCnt'])


def _reply(state):
    entries = copy.deepcopy(state['cc_rt'])
    for e in entries:
        for g in e.get('Groups', []):
            g.pop('cleared', None)
    return {'result': 'success', 'data': {'CCScenarioRTInfo': entries}}


def _clear(state, data):
    state['cc_clear_requests'].append(copy.deepcopy(data))
    kind = data.get('clear_type')
    for entry in state['cc_rt']:
        for c in entry.get('Channels', []):
            if kind == 'All Channels' or (kind == 'Channel' and c.get('ChnId') == data.get('chnId')):
                c['EnterCnt'] = 0
                c['ExitCnt'] = 0
        for g in entry.get('Groups', []):
            if kind == 'All Groups' or (kind == 'Group' and g.get('GroupId') == data.get('groupId')):
                g['EnterCnt'] = 0
                g['ExitCnt'] = 0
                g['cleared'] = True


def bucket_count(report_type, date_text):
    import calendar
    if report_type == 'Day':
        return 24
    if report_type == 'Week':
        return 7
    if report_type == 'Year':
        return 12
    try:
        d = datetime.date.fromisoformat(date_text)
    except (TypeError, ValueError):
        return 0
    return calendar.monthrange(d.year, d.month)[1]


def bucket(kind, ident, i):
    """The figures of bucket i of a channel ('c') or group ('g')."""
    base = (ident + 1) * (3 if kind == 'g' else 1)
    enter = base + (i * 7 + ident) % 11
    exit_ = enter // 2
    return {'EnterCnt': enter, 'ExitCnt': exit_, 'StayCnt': enter - exit_}


def _statistics(state, data):
    state['cc_stats_requests'].append(copy.deepcopy(data))
    n = bucket_count(data.get('ReportType'), data.get('Date'))
    channels = data.get('Channels') if isinstance(data.get('Channels'), list) else []
    groups = data.get('Groups') if isinstance(data.get('Groups'), list) else []
    return {'result': 'success', 'data': {
        'Channels': [{'ChnId': c, 'Num': [bucket('c', c, i) for i in range(n)]} for c in channels],
        'Groups': [{'GroupId': g, 'Num': [bucket('g', g, i) for i in range(n)]} for g in groups]}}


def answer(state, path, req):
    """The reply for the live paths while cc_live is on, None otherwise."""
    if not state.get('cc_live') or path not in (RT_GET, RT_SET, STATS):
        return None
    if state.get('cc_failed', {}).get(path):
        return None
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict):
        return {'result': 'failed', 'reason': 'The request data error!'}
    if path == RT_GET:
        state['cc_live_polls'] += 1
        step = state['cc_live_step']
        for c in _channels(state):
            c['EnterCnt'] = c.get('EnterCnt', 0) + step
            c['ExitCnt'] = c.get('ExitCnt', 0) + step // 2
        _refresh(state)
        return _reply(state)
    if path == RT_SET:
        _clear(state, data)
        _refresh(state)
        return _reply(state)
    return _statistics(state, data)
