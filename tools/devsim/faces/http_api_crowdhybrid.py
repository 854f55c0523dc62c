"""The crowd-control live counts of a simulated hybrid recorder: analog
channels and IP channels, each kind under keys of its own. Off unless the
state's "cc_analog_channels" is a number; then the recorder keys channel
ChnId (0-based) "CH<ChnId+1>" while ChnId is below that number and
"IP_CH<ChnId-analog+1>" after it, and its live counts (those of
http_api_crowdlive.py, which must be on) take each channel's free places from
the set-up it stores (cs_config of http_api_crowdsetup.py):

  /API/AI/Scenario/CC/RealTime/Get   every channel whose key has a
  /API/AI/Scenario/CC/RealTime/Set   "channel_capacity" in cs_config answers
                                     AvailableCnt = that capacity minus its
                                     StayCnt, never below 0; the others keep
                                     the figures http_api_crowdlive.py gives

State: cc_analog_channels (None: off).
"""
import copy

from . import http_api_crowdlive

DEFAULT_STATE = {
    'cc_analog_channels': None,
}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def channel_key(analog, chn):
    """The recorder's key of channel `chn`."""
    if chn < analog:
        return 'CH%d' % (chn + 1)
    return 'IP_CH%d' % (chn - analog + 1)


def _capacities(state):
    """Channel id -> the capacity the stored set-up gives it."""
    analog = state['cc_analog_channels']
    config = state.get('cs_config') or {}
    channels = config.get('channel_info') if isinstance(config, dict) else None
    if not isinstance(channels, dict):
        return {}
    by_key = {k: v.get('channel_capacity') for k, v in channels.items() if isinstance(v, dict)}
    out = {}
    for entry in state.get('cc_rt', []):
        for c in entry.get('Channels', []):
            chn = c.get('ChnId')
            if not isinstance(chn, int):
                continue
            capacity = by_key.get(channel_key(analog, chn))
            if isinstance(capacity, int) and not isinstance(capacity, bool):
                out[chn] = capacity
    return out


def answer(state, path, req):
    """The live counts with the stored capacities while a hybrid recorder is
    simulated, None otherwise."""
    if not isinstance(state.get('cc_analog_channels'), int):
        return None
    if path not in (http_api_crowdlive.RT_GET, http_api_crowdlive.RT_SET):
        return None
    reply = http_api_crowdlive.answer(state, path, req)
    if not isinstance(reply, dict) or reply.get('result') != 'success':
        return reply
    capacities = _capacities(state)
    for entry in reply.get('data', {}).get('CCScenarioRTInfo', []):
        for c in entry.get('Channels', []):
            capacity = capacities.get(c.get('ChnId'))
            if capacity is not None:
                c['AvailableCnt'] = max(0, capacity - c.get('StayCnt', 0))
    return reply
