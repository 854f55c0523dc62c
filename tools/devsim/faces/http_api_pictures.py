"""What a simulated recorder answers on its web API about pictures: the day
search ("/API/Playback/Picture/Get" with "msg_type" "PicPlayBack": the
pictures' references), one picture ("/API/Playback/Picture/Get" with
"pic_info") and the days of a month that hold pictures
("/API/Playback/SearchMonth/Get" with "search_type" "Picture").

State lives in the device state dict of http_api_device.py (set with
{"cmd": "device", "set": {...}}): the store "pic_store" / "pic_generate"
(pictures.py; "channel" 0 is "CH1"), and what was asked: "pic_searches"
(each day search's "data"), "pic_fetches" (each picture's "pic_info"),
"pic_months" (each month search's "data"). The failures of a path (no
JSON, silence, a reply without "success") come from the face's "mode"
command; "pic_refused" (a list of references) makes the fetches of those
pictures alone fail, a recorder that answers a page in part.
"""
import copy
# calendar is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

from . import pictures
from .http_api_preview import ok

DEFAULT_STATE = {
    'pic_store': [],
    'pic_generate': None,
    'pic_searches': [],
    'pic_fetches': [],
    'pic_months': [],
    'pic_refused': [],
}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def _channels(names):
    out = []
    for n in names if isinstance(names, list) else []:
        c = pictures.channel_number(n)
        if c is not None:
            out.append(c)
    return out


def answer(state, path, req):
    """The reply for one of the paths above, None for any other request."""
    import calendar
    data = req.get('data') if isinstance(req, dict) else None
    if not isinstance(data, dict):
        return None
    if path == '/API/Playback/Picture/Get' and 'pic_info' in data:
        ref = str(data.get('pic_info'))
        state['pic_fetches'].append(ref)
        if ref in (state.get('pic_refused') or []):
            return {'result': 'error', 'reason': 'picture busy'}
        for p in pictures.store(state):
            if 'PIC-%d' % p['index'] == ref:
                t = pictures.parse_time(p['time'])
                return ok({'picture': {'image': pictures.picture_b64(p['index']), 'channel': 'CH%d' % (p['channel'] + 1),
                                       'time': t.strftime('%Y/%m/%d %H:%M:%S')}})
        return {'result': 'error', 'reason': 'no such picture'}
    if path == '/API/Playback/Picture/Get' and data.get('msg_type') == 'PicPlayBack':
        state['pic_searches'].append(data)
        day = data.get('start_date', '')
        begin = pictures.parse_time('%s %s' % (day, data.get('start_time', '00:00:00')), '%m/%d/%Y %H:%M:%S')
        end = pictures.parse_time('%s %s' % (data.get('end_date', day), data.get('end_time', '23:59:59')),
                                  '%m/%d/%Y %H:%M:%S')
        found = pictures.select(pictures.store(state), _channels(data.get('channel')), begin, end,
                                data.get('record_type'))
        return ok({'all_pic_num': len(found), 'all_pic_info': [{'pic_info': 'PIC-%d' % p['index']} for p in found]})
    if path == '/API/Playback/SearchMonth/Get' and data.get('search_type') == 'Picture':
        state['pic_months'].append(data)
        asked = pictures.parse_time(data.get('start_date'), '%m/%d/%Y')
        if asked is None:
            return {'result': 'error', 'reason': 'start_date'}
        days = pictures.month_days(pictures.store(state), _channels(data.get('channel')), asked.year, asked.month,
                                   calendar.monthrange(asked.year, asked.month)[1])
        return ok({'is_has_rec': days})
    return None
