"""The crowd-control set-up and the cross-counting rules of a simulated
recorder, on its web API, in the recorder's own shapes:

  /API/AI/Scenario/CC/Config/Range  "data": cs_range ({"channel_info":
                                    {"items": {key: {"items": {param:
                                    range}}}}, "group_info": the same})
  /API/AI/Scenario/CC/Config/Get    "data": cs_config
  /API/AI/Scenario/CC/Config/Set    stores the request's "data" as cs_config
                                    (and appends it to cs_config_sets)
  /API/AI/Setup/CrossCount/Range    "data": {"channel_info": {"items":
                                    cs_cross_range}} for "page_type"
                                    "ChannelConfig"
  /API/AI/Setup/CrossCount/Get      "data": {"channel_info": cs_cross};
                                    while cs_cross is None the channel type
                                    list of http_api_crowdcontrol.py answers
  /API/AI/Setup/CrossCount/Set      stores "channel_info" as cs_cross (and
                                    appends the request's "data" to
                                    cs_cross_sets); with cs_cross_refusal set
                                    it answers {"result": "failed",
                                    "ch_error_code": cs_cross_refusal} and
                                    stores nothing

cc_failed ({path: reason}, http_api_crowdcontrol.py) makes any of these
paths answer {"result": "failed", "reason"}.
"""
import copy

CONFIG_RANGE = '/API/AI/Scenario/CC/Config/Range'
CONFIG_GET = '/API/AI/Scenario/CC/Config/Get'
CONFIG_SET = '/API/AI/Scenario/CC/Config/Set'
CROSS_RANGE = '/API/AI/Setup/CrossCount/Range'
CROSS_GET = '/API/AI/Setup/CrossCount/Get'
CROSS_SET = '/API/AI/Setup/CrossCount/Set'
PATHS = (CONFIG_RANGE, CONFIG_GET, CONFIG_SET, CROSS_RANGE, CROSS_GET, CROSS_SET)

_OUTPUTS = {'items': {'items': ['Local->1', 'Local->2', 'IP_CH3->1']}}
_TYPES = {'items': ['Person', 'Vehicle', 'Motion', 'Non-motorized Vehicle']}


def _channel_range():
    return {'items': {'channel_switch': {}, 'channel_capacity': {'min': 1, 'max': 65535},
                      'chn_alarm_out': copy.deepcopy(_OUTPUTS), 'chn_buzzer': {}, 'chn_latch_time': {}}}


def _group_range():
    return {'items': {'group_switch': {}, 'group_capacity': {'min': 1, 'max': 65535}, 'alarm_type': copy.deepcopy(_TYPES),
                      'grp_alarm_out': copy.deepcopy(_OUTPUTS), 'grp_buzzer': {}, 'grp_latch_time': {},
                      'start_time': {}, 'end_time': {}}}


def _channel(switch, group, capacity, enable=True):
    return {'channel_switch': switch, 'chn_set_enable': enable, 'channel_group': group, 'channel_capacity': capacity,
            'chn_buzzer': '10', 'chn_latch_time': '20', 'chn_alarm_out': ['Local->1'], 'chn_note': 'kept'}


def _group(switch, capacity, start, end, kind):
    return {'group_switch': switch, 'group_capacity': capacity, 'start_time': start, 'end_time': end,
            'alarm_type': kind, 'grp_buzzer': '0', 'grp_latch_time': '10', 'grp_alarm_out': [], 'grp_note': 'kept'}


def _rule_range():
    axis = {k: {'min': 0, 'max': 10000} for k in ('x1', 'y1', 'x2', 'y2')}
    area = {k: {'min': 0, 'max': 10000} for k in ('x1', 'y1', 'x2', 'y2', 'x3', 'y3', 'x4', 'y4')}
    return {'items': {'rule_info': {'items': {'rule_number1': {'items': {
        'rule_type': {'items': ['A->B', 'B->A']},
        'rule_line': {'items': axis}, 'rule_rect': {'items': area}}}}},
        'switch': {}, 'type': {'items': ['Person', 'Vehicle', 'Non-motorized Vehicle']},
        'sensitivity': {'items': [1, 2, 3, 4, 5]}, 'start_time': {}, 'end_time': {}, 'iva_lines': {}}}


DEFAULT_STATE = {
    'cs_range': {
        'channel_info': {'items': {'CH1': _channel_range(), 'CH2': _channel_range(), 'IP_CH3': _channel_range()}},
        'group_info': {'items': {'Group1': _group_range(), 'Group2': _group_range()}},
    },
    'cs_config': {
        'adSwitch': True, 'ad_displayMode': False, 'ad_seqTime': 5,
        'channel_info': {'CH1': _channel(False, 0, 30), 'CH2': _channel(True, -1, 40), 'IP_CH3': _channel(False, -1, 50)},
        'group_info': {'Group1': _group(True, 80, '08:00:00', '20:00:00', 'Person'),
                       'Group2': _group(False, 90, '00:00:00', '23:59:59', 'Vehicle')},
    },
    'cs_config_sets': [],
    'cs_cross_range': {'CH1': _rule_range(), 'CH2': _rule_range()},
    'cs_cross': None,
    'cs_cross_sets': [],
    'cs_cross_refusal': None,
}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def _ok(data=None):
    reply = {'result': 'success'}
    if data is not None:
        reply['data'] = data
    return reply


def _failed(reason):
    return {'result': 'failed', 'reason': reason}


def answer(state, path, req):
    """The reply for one of the set-up paths, None for any other."""
    if path not in PATHS:
        return None
    if path == CROSS_GET and state.get('cs_cross') is None:
        return None
    reason = state.get('cc_failed', {}).get(path)
    if reason:
        return _failed(reason)
    data = req.get('data') if isinstance(req, dict) else None
    if path == CONFIG_RANGE:
        return _ok(copy.deepcopy(state['cs_range']))
    if path == CONFIG_GET:
        return _ok(copy.deepcopy(state['cs_config']))
    if path == CONFIG_SET:
        if not isinstance(data, dict):
            return _failed('The request data error!')
        state['cs_config'] = copy.deepcopy(data)
        state['cs_config_sets'].append(copy.deepcopy(data))
        return _ok()
    if not isinstance(data, dict) or data.get('page_type') != 'ChannelConfig':
        return _failed('The request data error!')
    if path == CROSS_RANGE:
        return _ok({'channel_info': {'items': copy.deepcopy(state['cs_cross_range'])}})
    if path == CROSS_GET:
        return _ok({'channel_info': copy.deepcopy(state['cs_cross'])})
    channels = data.get('channel_info')
    if not isinstance(channels, dict):
        return _failed('The request data error!')
    if state.get('cs_cross_refusal') is not None:
        return {'result': 'failed', 'ch_error_code': copy.deepcopy(state['cs_cross_refusal'])}
    state['cs_cross'] = copy.deepcopy(channels)
    state['cs_cross_sets'].append(copy.deepcopy(data))
    return _ok()
