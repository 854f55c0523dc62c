"""The cross-counting statistics of a simulated recorder, on its web API
(bodies {"version": "1.0", "data": {...}}), under either of the two page
kinds a recorder's menu names:

  /API/AI/CCStatistics/Get, /API/Intelligent/IntelligentAnalysis/Get
        with "page_type" "ChannelConfig": "data": {"channel_info":
        ccs_channels} (per channel key {"ai_cross_count": bool})
  /API/AI/CCStatistics/Set, /API/Intelligent/IntelligentAnalysis/Set
        "data": {"channel_info": {key: {"cross_type", "report_type",
        "detection_type", "search_date"}}}; the reply gives every asked key
        {"report": [...]}: one count per bucket of the report type (24
        hours, 7 days, the days of the month of "search_date", 12 months)

State (in the web API face's device state, set with {"cmd": "device",
"set": {...}}):
  ccs_channels   the channel configuration the Get paths answer
  ccs_reports    {key: [counts]}: the counts of that key, whatever the
                 report type (default: counts made from the bucket number,
                 the direction and the detection type)
  ccs_days       {key: {"yyyy-MM-dd": [24 counts, hour by hour]}}: what that
                 key counted on each day, from which each report is made as a
                 recorder makes it: a daily report the day's hours, a weekly
                 one the days Monday to Sunday of the searched date's week, a
                 monthly one the days of its month, an annual one its months
                 (a day not listed counted nothing); before "ccs_reports"
  ccs_requests   every Set request's "data", in order (the simulator fills it)
  ccs_failed     {path: reason}: that path answers {"result": "failed",
                 "reason": reason}
  ccs_error_code a Set answers {"result": "failed", "error_code": it}
                 ("no_data_in_time": nothing counted in that time)
  ccs_empty      [path, ...]: that path answers {}
Silence and replies that are no JSON come from the face's "mode" command.
"""
import copy
from datetime import date, timedelta
# calendar is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

PATHS = {
    '/API/AI/CCStatistics/Get': 'config',
    '/API/Intelligent/IntelligentAnalysis/Get': 'config',
    '/API/AI/CCStatistics/Set': 'statistics',
    '/API/Intelligent/IntelligentAnalysis/Set': 'statistics',
}

DEFAULT_STATE = {
    'ccs_channels': {'CH1': {'ai_cross_count': True}, 'CH2': {'ai_cross_count': False},
                     'CH3': {'ai_cross_count': True}},
    'ccs_reports': {},
    'ccs_days': {},
    'ccs_requests': [],
    'ccs_failed': {},
    'ccs_error_code': '',
    'ccs_empty': [],
}

CROSS_TYPES = ('Cross In', 'Cross Out', 'Number of in', 'Number of out')
DETECTIONS = ('Person', 'Motion', 'Vehicle', 'Non-motorized Vehicle', 'Non-Vehicle')


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def buckets(report_type, search_date):
    """How many counts a report of that type and day has (0: unknown type)."""
    import calendar
    if report_type == 'Daily report':
        return 24
    if report_type == 'Weekly report':
        return 7
    if report_type == 'Annual report':
        return 12
    if report_type == 'Monthly report':
        try:
            d = date.fromisoformat(search_date)
        except (TypeError, ValueError):
            return 0
        return calendar.monthrange(d.year, d.month)[1]
    return 0


def _counted(days, report_type, search_date):
    """The report of a key that counted `days` ({date text: 24 hourly
    counts}), None for an unknown report type or date."""
    import calendar
    try:
        d = date.fromisoformat(search_date)
    except (TypeError, ValueError):
        return None
    day_total = lambda day: sum(days.get(day.isoformat(), []))
    if report_type == 'Daily report':
        hours = list(days.get(d.isoformat(), []))
        return (hours + [0] * 24)[:24]
    if report_type == 'Weekly report':
        monday = d - timedelta(days=d.weekday())
        return [day_total(monday + timedelta(days=i)) for i in range(7)]
    if report_type == 'Monthly report':
        last = calendar.monthrange(d.year, d.month)[1]
        return [day_total(date(d.year, d.month, i)) for i in range(1, last + 1)]
    if report_type == 'Annual report':
        return [sum(day_total(date(d.year, m, i)) for i in range(1, calendar.monthrange(d.year, m)[1] + 1))
                for m in range(1, 13)]
    return None


def _made_counts(n, query):
    # Different for in and out and for each detection type, so that a
    # request that asked for the wrong one shows.
    shift = 3 if query.get('cross_type') in ('Cross Out', 'Number of out') else 0
    kind = DETECTIONS.index(query['detection_type']) if query.get('detection_type') in DETECTIONS else 0
    return [(i * 7 + shift + kind * 11) % 40 for i in range(n)]


def answer(state, path, req):
    """The reply for one of the statistics paths, None for any other."""
    role = PATHS.get(path)
    if role is None:
        return None
    if path in state['ccs_empty']:
        return {}
    reason = state['ccs_failed'].get(path)
    if reason:
        return {'result': 'failed', 'reason': reason}
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict):
        return {'result': 'failed', 'reason': 'The request data error!'}
    if role == 'config':
        if data.get('page_type') != 'ChannelConfig':
            return {'result': 'failed', 'reason': 'The request data error!'}
        return {'result': 'success', 'data': {'channel_info': copy.deepcopy(state['ccs_channels'])}}
    state['ccs_requests'].append(copy.deepcopy(data))
    if state['ccs_error_code']:
        return {'result': 'failed', 'error_code': state['ccs_error_code']}
    asked = data.get('channel_info')
    if not isinstance(asked, dict) or not asked:
        return {'result': 'failed', 'reason': 'Search failed!'}
    out = {}
    for key, query in asked.items():
        if not isinstance(query, dict) or query.get('cross_type') not in CROSS_TYPES:
            return {'result': 'failed', 'reason': 'Search failed!'}
        if key in state['ccs_days']:
            report = _counted(state['ccs_days'][key], query.get('report_type'), query.get('search_date'))
            if report is None:
                return {'result': 'failed', 'reason': 'Search failed!'}
            out[key] = {'report': report}
            continue
        if key in state['ccs_reports']:
            out[key] = {'report': list(state['ccs_reports'][key])}
            continue
        n = buckets(query.get('report_type'), query.get('search_date'))
        if n == 0:
            return {'result': 'failed', 'reason': 'Search failed!'}
        out[key] = {'report': _made_counts(n, query)}
    return {'result': 'success', 'data': {'channel_info': out}}
