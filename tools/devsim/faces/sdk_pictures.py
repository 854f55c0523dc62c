"""The SDK face's answer to a picture page: a message {"msgType":
"PIC_getPicture", "data": {"MsgId": "PicPlayBack", "StartTime", "EndTime",
"Channel": [n], "TypeBits", "PicStartIndex", "PicEndIndex"}} on a parameter
link (sdk_talk.py) is answered {"msgType": "PIC_getPicture", "data":
{"MsgId": "PicPlayBack", "Result": 0, "Count": pictures found, "Picture":
[{"Image": Base64 JPEG, "Channel": n, "Time": [year - 2000, month, day,
hour, minute, second]}, ...]}} with at most 30 pictures from the start index.

The store comes from the sdk face config (pictures.py: "pic_store",
"pic_generate"); "pic_fail" makes the answers fail: "nonjson" (bytes that
are no JSON), "silence" (no answer), "drop" (the device closes the link
instead of answering), "result" ("Result": 1), "string" ("Result": "0"). "pic_late_ms" {"<channel>": ms} answers a page whose first
channel is listed that much later, from a timer (answers of later requests
overtake it); "pic_partial" n puts at most n pictures in each page, its
"Count" unchanged (a recorder that lost some pictures' data). Change them
with {"cmd": "set", "config": {...}}.
"""
import json

from . import pictures

PAGE = 30
DROP = object()  # the answer "close the link"


def answer(face, request):
    """The answer bytes for a picture page request, b'' for silence, DROP
    to close the link, None when the request is no picture page."""
    if not isinstance(request, dict) or request.get('msgType') != 'PIC_getPicture':
        return None
    data = request.get('data') if isinstance(request.get('data'), dict) else {}
    fail = face.config.get('pic_fail')
    if fail == 'silence':
        return b''
    if fail == 'drop':
        return DROP
    if fail == 'nonjson':
        return b'<html>not json'
    channels = [c for c in data.get('Channel', []) if isinstance(c, int)]
    found = pictures.select(pictures.store(face.config), channels, pictures.parse_time(data.get('StartTime')),
                            pictures.parse_time(data.get('EndTime')), data.get('TypeBits'))
    first = max(0, int(data.get('PicStartIndex', 0)))
    last = min(int(data.get('PicEndIndex', first + PAGE)), first + PAGE)
    partial = face.config.get('pic_partial')
    if isinstance(partial, int) and partial >= 0:
        last = min(last, first + partial)
    page = []
    for p in found[first:last]:
        t = pictures.parse_time(p['time'])
        page.append({'Image': pictures.picture_b64(p['index']), 'Channel': p['channel'],
                     'Time': [t.year - 2000, t.month, t.day, t.hour, t.minute, t.second]})
    result = 1 if fail == 'result' else ('0' if fail == 'string' else 0)
    body = {'msgType': 'PIC_getPicture',
            'data': {'MsgId': 'PicPlayBack', 'Result': result, 'Count': len(found), 'Picture': page}}
    return json.dumps(body).encode()


def late_ms(face, request):
    """How much later the answer of a picture page request goes out (0: at once)."""
    data = request.get('data') if isinstance(request, dict) and isinstance(request.get('data'), dict) else {}
    channels = [c for c in data.get('Channel', []) if isinstance(c, int)]
    late = face.config.get('pic_late_ms') or {}
    if not channels or not isinstance(late, dict):
        return 0
    return int(late.get(str(channels[0]), 0) or 0)
