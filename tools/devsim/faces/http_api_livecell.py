"""What a simulated device answers on its web API to a live cell's own
requests: the zero channel's picture ("/API/PreviewChannel/ZeroChnState/Get"
and "/Set"), the device's clock ("/API/SystemConfig/DateTime/Get") and the
record tag ("/API/Playback/Tag/Set").

State lives in the device state dict of http_api_device.py, under these keys
(set them with {"cmd": "device", "set": {...}}):
  zero_chn            {"split_mode", "preview_mode", "chn_list"}
  zero_chn_sets       every Set's "data"; a Set changes "preview_mode"
  date_format         "YYYY-MM-DD", "MM/DD/YYYY" or "DD/MM/YYYY"
  date, time          the clock's texts in that format and "HH:MM:SS"
  tags                every Tag Set's "data"
  tag_refuse          true: Tag Sets are answered with an error
"""
import copy

from .http_api_preview import ok

DEFAULT_STATE = {
    'zero_chn': {'split_mode': 4, 'preview_mode': 0, 'chn_list': [0, 1, 2, 3]},
    'zero_chn_sets': [],
    'date_format': 'YYYY-MM-DD',
    'date': '2026-03-14',
    'time': '09:26:53',
    'tags': [],
    'tag_refuse': False,
}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def answer(state, path, req):
    """The reply for one of the paths above, None for any other path."""
    data = req.get('data') if isinstance(req, dict) else None
    if path == '/API/PreviewChannel/ZeroChnState/Get':
        return ok(state['zero_chn'])
    if path == '/API/PreviewChannel/ZeroChnState/Set':
        if not isinstance(data, dict) or not isinstance(data.get('encode_ch'), int) or \
                not isinstance(data.get('preview_mode'), int):
            return {'result': 'error', 'reason': 'data'}
        state['zero_chn_sets'].append(data)
        state['zero_chn']['preview_mode'] = data['preview_mode']
        return ok()
    if path == '/API/SystemConfig/DateTime/Get':
        return ok({'date_format': state['date_format'], 'date': state['date'], 'time': state['time']})
    if path == '/API/Playback/Tag/Set':
        if not isinstance(data, dict):
            return {'result': 'error', 'reason': 'data'}
        state['tags'].append(data)
        return {'result': 'error'} if state['tag_refuse'] else ok()
    return None
