"""The crowd-control (cross-counting) scenario of a simulated recorder, on
its web API (plain {"version", "data"} bodies, replies {"result": "success"
or "failed", "reason", "data"}):

  /API/AI/Scenario/CC/RealTime/Get   "data": {"CCScenarioRTInfo": cc_rt}
  /API/AI/Scenario/CC/RealTime/Set   clears the counts of every entry
  /API/AI/Scenario/CC/Statistics/Set every request's "data" is kept in
                                     cc_stats_requests; the reply gives each
                                     asked channel and group a "Num" array of
                                     24 hourly figures (its entry's EnterCnt
                                     in every hour)
  /API/AI/Scenario/CC/Config/Range   "data": {"channel_info": cc_range}
  /API/AI/Scenario/CC/Config/Get     "data": cc_config
  /API/AI/Scenario/CC/Config/Set     stores the request's "data" as cc_config
  /API/AI/Scenario/CC/MapConfig/Get  "data": cc_map
  /API/AI/Scenario/CC/MapConfig/Set  stores the request's "data" as cc_map
  /API/AI/Scenario/CC/Config/ImageManage
                     "operate" GetImageList ("image_list": names in order),
                     GetImageData ("image_name", "image_data"; a missing name
                     fails with "Image not exist!"), AddImage (stores
                     "image_data" under "image_name"; at most 16 images of at
                     most 2 MiB each, else "failed"), DeleteImage (one status
                     text per name of "image_list": "Delete success!" or
                     "File not exist!")
  /API/AI/Setup/CrossCount/Get       with "page_type" "ChannelConfig":
                                     "data": {"channel_info": cc_channel_types}

State (in the web API face's device state, set with {"cmd": "device",
"set": {...}}): cc_rt, cc_range, cc_config, cc_map, cc_images (name ->
Base64 text; by default three real JPEG pictures that ffmpeg makes),
cc_channel_types, cc_stats_requests and cc_image_ops (what was asked, in
order; the simulator fills them), cc_failed ({path: reason}: that path
answers {"result": "failed", "reason"}). Silence and replies that are no
JSON come from the face's "mode" command.
"""
import base64
import copy

from . import http_api_aiscene

PREFIX = '/API/AI/Scenario/CC/'
RT_GET = PREFIX + 'RealTime/Get'
RT_SET = PREFIX + 'RealTime/Set'
STATS = PREFIX + 'Statistics/Set'
RANGE = PREFIX + 'Config/Range'
CONFIG_GET = PREFIX + 'Config/Get'
CONFIG_SET = PREFIX + 'Config/Set'
MAP_GET = PREFIX + 'MapConfig/Get'
MAP_SET = PREFIX + 'MapConfig/Set'
IMAGES = PREFIX + 'Config/ImageManage'
CHANNEL_TYPES = '/API/AI/Setup/CrossCount/Get'
PATHS = (RT_GET, RT_SET, STATS, RANGE, CONFIG_GET, CONFIG_SET, MAP_GET, MAP_SET, IMAGES, CHANNEL_TYPES)

MAX_IMAGES = 16
MAX_IMAGE_BYTES = 2 * 1024 * 1024


def _channel(chn, obj_type, enter, exit_):
    return {'ChnId': chn, 'ObjType': obj_type, 'AvailableCnt': 50 - (enter - exit_),
            'EnterCnt': enter, 'ExitCnt': exit_, 'StayCnt': enter - exit_}


def _group(gid, obj_type, enter, exit_):
    return {'GroupId': gid, 'ObjType': obj_type, 'AvailableCnt': 100 - (enter - exit_),
            'EnterCnt': enter, 'ExitCnt': exit_, 'StayCnt': enter - exit_}


DEFAULT_STATE = {
    'cc_rt': [
        {'Channels': [_channel(0, 1, 12, 5), _channel(1, 1, 7, 7)], 'Groups': [_group(1, 1, 19, 12)]},
        {'Channels': [_channel(2, 2, 4, 1)], 'Groups': [_group(2, 2, 4, 1)]},
    ],
    'cc_range': [{'ChnId': 0, 'enable': True}, {'ChnId': 1, 'enable': True}, {'ChnId': 2, 'enable': True}],
    'cc_config': {'channel_info': [{'ChnId': 0, 'enable': True}], 'group_info': [{'GroupId': 1, 'Name': 'Hall'}],
                  'adSwitch': True, 'ad_displayMode': 0, 'ad_seqTime': 5},
    'cc_map': {'MapImage': '', 'RefWidth': 640, 'RefHeight': 360, 'CamPos': [{'ChnId': 0, 'XPos': 10, 'YPos': 20}]},
    'cc_images': None,
    'cc_channel_types': {'CH1': {'type': 'Entrance'}, 'CH2': {'type': 'Exit'}, 'IP_CH3': {'reason': 'offline'}},
    'cc_stats_requests': [],
    'cc_image_ops': [],
    'cc_failed': {},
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


def _images(state):
    # Three signage pictures of their own colours, made on first use.
    if state.get('cc_images') is None:
        state['cc_images'] = {
            'ad%d.jpg' % n: base64.b64encode(http_api_aiscene.snapshot_jpeg(10 + n)).decode('ascii')
            for n in range(1, 4)}
    return state['cc_images']


def answer(state, path, req):
    """The reply for one of the crowd-control paths, None for any other."""
    if path not in PATHS:
        return None
    data = req.get('data') if isinstance(req, dict) else None
    reason = state['cc_failed'].get(path)
    if reason:
        return _failed(reason)
    if path == RT_GET:
        return _ok({'CCScenarioRTInfo': copy.deepcopy(state['cc_rt'])})
    if path == RT_SET:
        for entry in state['cc_rt']:
            for item in entry.get('Channels', []) + entry.get('Groups', []):
                for key in ('EnterCnt', 'ExitCnt', 'StayCnt'):
                    item[key] = 0
        return _ok()
    if path == STATS:
        return _statistics(state, data)
    if path == RANGE:
        return _ok({'channel_info': copy.deepcopy(state['cc_range'])})
    if path == CONFIG_GET:
        return _ok(copy.deepcopy(state['cc_config']))
    if path == CONFIG_SET:
        if not isinstance(data, dict):
            return _failed('The request data error!')
        state['cc_config'] = copy.deepcopy(data)
        return _ok()
    if path == MAP_GET:
        return _ok(copy.deepcopy(state['cc_map']))
    if path == MAP_SET:
        if not isinstance(data, dict):
            return _failed('The request data error!')
        state['cc_map'] = copy.deepcopy(data)
        return _ok()
    if path == IMAGES:
        return _image_manage(state, data)
    if not isinstance(data, dict) or data.get('page_type') != 'ChannelConfig':
        return _failed('The request data error!')
    return _ok({'channel_info': copy.deepcopy(state['cc_channel_types'])})


def _statistics(state, data):
    if not isinstance(data, dict):
        return _failed('The request data error!')
    state['cc_stats_requests'].append(copy.deepcopy(data))
    entered = {}
    for entry in state['cc_rt']:
        for c in entry.get('Channels', []):
            entered[('c', c.get('ChnId'))] = c.get('EnterCnt', 0)
        for g in entry.get('Groups', []):
            entered[('g', g.get('GroupId'))] = g.get('EnterCnt', 0)
    channels = data.get('Channels') if isinstance(data.get('Channels'), list) else []
    groups = data.get('Groups') if isinstance(data.get('Groups'), list) else []
    return _ok({'Channels': [{'ChnId': c, 'Num': [entered.get(('c', c), 0)] * 24} for c in channels],
                'Groups': [{'GroupId': g, 'Num': [entered.get(('g', g), 0)] * 24} for g in groups]})


def _image_manage(state, data):
    if not isinstance(data, dict):
        return _failed('The request data error!')
    images = _images(state)
    op = data.get('operate')
    state['cc_image_ops'].append({'operate': op, 'image_name': data.get('image_name'),
                                  'image_list': data.get('image_list'),
                                  'size': len(data.get('image_data') or '')})
    if op == 'GetImageList':
        return _ok({'image_list': list(images)})
    if op == 'GetImageData':
        name = data.get('image_name')
        if name not in images:
            return _failed('Image not exist!')
        return _ok({'image_name': name, 'image_data': images[name]})
    if op == 'AddImage':
        name = data.get('image_name')
        text = data.get('image_data')
        if not isinstance(name, str) or not name or not isinstance(text, str):
            return _failed('The request data error!')
        try:
            raw = base64.b64decode(text, validate=True)
        except ValueError:
            return _failed('The request data error!')
        if not raw or len(raw) > MAX_IMAGE_BYTES or (name not in images and len(images) >= MAX_IMAGES):
            return _failed('Image too large or too many images!')
        images[name] = text
        return _ok()
    if op == 'DeleteImage':
        names = data.get('image_list') if isinstance(data.get('image_list'), list) else []
        status = {}
        for name in names:
            if isinstance(name, str) and name in images:
                del images[name]
                status[name] = 'Delete success!'
            else:
                status[str(name)] = 'File not exist!'
        return _ok(status)
    return _failed('The request data error!')
