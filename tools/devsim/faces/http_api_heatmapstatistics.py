"""The heat-map statistics of a simulated recorder, on its web API:

  /API/AI/HeatMapStatistics/Get
        with "page_type" "ChannelConfig": "data": {"channel_info":
        hms_channels} (per channel key {"heat_map_type": 0/1 or null})
  /API/AI/HeatMapStatistics/Set
        "data": {"channel_info": {key: {"date", "start_hour", "end_hour",
        "start_time", "end_time", "report_type", "detection_type",
        "heat_map_type"}}}; the reply gives every asked key either a space
        heat map ("heat_map_type" 1: "background" base64 picture,
        "heat_map_width", "heat_map_height", "space_heat_map" row after
        row) or a time heat map ("heat_map_type" 0, "time_heat_map": one
        count per bucket of the report type)

State (in the web API face's device state, set with {"cmd": "device",
"set": {...}}):
  hms_channels    the channel configuration the Get path answers
  hms_background  the base64 picture of space heat maps ("" for none)
  hms_size        [width, height] of the space heat map grid
  hms_cells       the cell values to answer (default: a ramp over the grid)
  hms_counts      the time heat map counts to answer (default: made from the
                  bucket number)
  hms_requests    every Set request's "data", in order (the simulator fills it)
  hms_failed      {path: reason}: that path answers {"result": "failed",
                  "reason": reason}
  hms_error_code  the Set answers {"result": "failed", "reason":
                  "Search failed!", "error_code": it}
  hms_empty       [path, ...]: that path answers {}
Silence and replies that are no JSON come from the face's "mode" command.
"""
import copy

from .http_api_ccstatistics import buckets

GET = '/API/AI/HeatMapStatistics/Get'
SET = '/API/AI/HeatMapStatistics/Set'

DEFAULT_STATE = {
    'hms_channels': {'CH1': {'heat_map_type': 1}, 'CH2': {'heat_map_type': None},
                     'CH3': {'heat_map_type': 0}},
    'hms_background': '',
    'hms_size': [16, 9],
    'hms_cells': None,
    'hms_counts': None,
    'hms_requests': [],
    'hms_failed': {},
    'hms_error_code': '',
    'hms_empty': [],
}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def _space(state):
    width, height = state['hms_size']
    cells = state['hms_cells']
    if cells is None:
        # Cold on the left, hot on the right.
        cells = [(x * 255) // max(1, width - 1) for _ in range(height) for x in range(width)]
    return {'heat_map_type': 1, 'background': state['hms_background'], 'heat_map_width': width,
            'heat_map_height': height, 'space_heat_map': list(cells)}


def _time(state, query):
    if state['hms_counts'] is not None:
        return {'heat_map_type': 0, 'time_heat_map': list(state['hms_counts'])}
    n = buckets(query.get('report_type'), query.get('date'))
    return {'heat_map_type': 0, 'time_heat_map': [(i * 5 + 2) % 31 for i in range(n)]}


def answer(state, path, req):
    """The reply for one of the heat-map paths, None for any other."""
    if path not in (GET, SET):
        return None
    if path in state['hms_empty']:
        return {}
    reason = state['hms_failed'].get(path)
    if reason:
        return {'result': 'failed', 'reason': reason}
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict):
        return {'result': 'failed', 'reason': 'The request data error!'}
    if path == GET:
        if data.get('page_type') != 'ChannelConfig':
            return {'result': 'failed', 'reason': 'The request data error!'}
        return {'result': 'success', 'data': {'channel_info': copy.deepcopy(state['hms_channels'])}}
    state['hms_requests'].append(copy.deepcopy(data))
    if state['hms_error_code']:
        return {'result': 'failed', 'reason': 'Search failed!', 'error_code': state['hms_error_code']}
    asked = data.get('channel_info')
    if not isinstance(asked, dict) or not asked:
        return {'result': 'failed', 'reason': 'Search failed!'}
    out = {}
    for key, query in asked.items():
        if not isinstance(query, dict):
            return {'result': 'failed', 'reason': 'Search failed!'}
        if query.get('heat_map_type') == 1:
            out[key] = _space(state)
        else:
            if buckets(query.get('report_type'), query.get('date')) == 0:
                return {'result': 'failed', 'reason': 'Search failed!'}
            out[key] = _time(state, query)
    return {'result': 'success', 'data': {'channel_info': out}}
