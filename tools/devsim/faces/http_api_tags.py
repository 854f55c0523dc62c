"""What a simulated recorder answers on its web API about record tags: the
tag search ("/API/Playback/Tag/Get"), renaming and deleting a tag
("/API/Playback/Tag/Set" with "operate" 2 and 1; "operate" 0 adds a tag to
the store and is then answered by http_api_livecell.py) and the days of a
month that carry tags ("/API/Playback/SearchMonth/Get" with "search_type"
"RecordTag").

State lives in the device state dict of http_api_device.py, under these keys
(set them with {"cmd": "device", "set": {...}}):
  tag_store        the recorder's tags: {"Tag_name", "channel" ("CH1"...),
                   "Tag_date" "MM/dd/yyyy", "Tag_time" "hh:mm:ss",
                   "label_id", "record_id", "chNum"}
  tag_searches     every tag search's "data"
  tag_edits        every rename or delete "data"
  tag_months       every tag month search's "data"
  tag_edit_refuse  true: renames and deletes are answered with an error
The failures of a path (no JSON, silence, a reply without "success") come
from the face's "mode" command.
"""
import copy
from datetime import datetime
# calendar is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

from .http_api_preview import ok

DEFAULT_STATE = {
    'tag_store': [],
    'tag_searches': [],
    'tag_edits': [],
    'tag_months': [],
    'tag_edit_refuse': False,
}


def defaults():
    return copy.deepcopy(DEFAULT_STATE)


def _when(date, time='00:00:00'):
    try:
        return datetime.strptime(date + ' ' + time, '%m/%d/%Y %H:%M:%S')
    except (TypeError, ValueError):
        return None


def _find(store, data):
    """The stored tag a rename or delete names: channel, label and record."""
    channels = data.get('channel') if isinstance(data.get('channel'), list) else []
    for t in store:
        if t.get('label_id') == data.get('label_id') and t.get('record_id') == data.get('record_id') \
                and t.get('channel') in channels:
            return t
    return None


def answer(state, path, req):
    """The reply for one of the paths above, None for any other path."""
    import calendar
    data = req.get('data') if isinstance(req, dict) else None
    if path == '/API/Playback/Tag/Get':
        if not isinstance(data, dict):
            return {'result': 'error', 'reason': 'data'}
        state['tag_searches'].append(data)
        begin = _when(data.get('start_date'), data.get('start_time', '00:00:00'))
        end = _when(data.get('end_date'), data.get('end_time', '23:59:59'))
        channels = data.get('channel') if isinstance(data.get('channel'), list) else []
        keyword = data.get('Keyword') or ''
        found = []
        for t in state['tag_store']:
            at = _when(t.get('Tag_date'), t.get('Tag_time'))
            if at is None or begin is None or end is None or not begin <= at <= end:
                continue
            if t.get('channel') not in channels or keyword not in t.get('Tag_name', ''):
                continue
            found.append({'tag_info': dict(t)})
        return ok({'all_tag_info': found, 'Pre-play': '30s', 'Post-play': '30s'})
    if path == '/API/Playback/Tag/Set':
        if not isinstance(data, dict):
            return None
        operate = data.get('operate')
        if operate == 0:
            if not state.get('tag_refuse'):
                names = data.get('channel') or ['']
                store = state['tag_store']
                store.append({'Tag_name': data.get('Tag_name', ''), 'channel': names[0],
                              'Tag_date': data.get('Tag_date', ''), 'Tag_time': data.get('Tag_time', ''),
                              'label_id': max([t.get('label_id', 0) for t in store] + [0]) + 1,
                              'record_id': 1, 'chNum': _channel_number(names[0])})
            return None
        if operate not in (1, 2):
            return {'result': 'error', 'reason': 'operate'}
        state['tag_edits'].append(data)
        if state['tag_edit_refuse']:
            return {'result': 'error'}
        tag = _find(state['tag_store'], data)
        if tag is None:
            return {'result': 'error', 'reason': 'no such tag'}
        if operate == 2:
            tag['Tag_name'] = data.get('Tag_name', '')
        else:
            state['tag_store'].remove(tag)
        return ok()
    if path == '/API/Playback/SearchMonth/Get' and isinstance(data, dict) and \
            data.get('search_type') == 'RecordTag':
        state['tag_months'].append(data)
        asked = _when(data.get('start_date'))
        if asked is None:
            return {'result': 'error', 'reason': 'start_date'}
        channels = data.get('channel') if isinstance(data.get('channel'), list) else []
        days = [0] * calendar.monthrange(asked.year, asked.month)[1]
        for t in state['tag_store']:
            at = _when(t.get('Tag_date'))
            if at and at.year == asked.year and at.month == asked.month and t.get('channel') in channels:
                days[at.day - 1] = 1
        return ok({'is_has_rec': days})
    return None


def _channel_number(name):
    """"CH3" or "IP_CH3" -> 2."""
    digits = ''.join(ch for ch in str(name) if ch.isdigit())
    return int(digits) - 1 if digits else 0
