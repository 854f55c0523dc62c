"""Snapshots a simulated recorder holds, shared by the SDK face (the
"PIC_getPicture" pages, sdk_pictures.py) and the web API face (the picture
paths, http_api_pictures.py).

A store is a list of {"channel": n (0 = first), "time": "yyyy-mm-dd
hh:mm:ss", "type": record-type bits (default 1)}, given as "pic_store", or
made by "pic_generate": {"day": "yyyy-mm-dd", "channels": [n...], "count":
pictures per channel, "start": "hh:mm:ss" (default 08:00:00), "step":
seconds between pictures (default 60)}; both may be given.

The picture bytes are JPEGs that ffmpeg makes once (eight test-pattern
frames of 160x120, shared between runs through media_cache); picture i of
the store is frame i % 8.
"""
import base64
import os
import threading
from datetime import datetime, timedelta
# subprocess is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

from . import media_cache

FRAMES = 8
SIZE = '160x120'
_lock = threading.Lock()
_jpegs = []


def jpegs():
    """The JPEG files' bytes, made on first use."""
    with _lock:
        if _jpegs:
            return list(_jpegs)

        def make(directory):
            import subprocess
            subprocess.run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
                            'testsrc=size=%s:rate=1' % SIZE, '-frames:v', str(FRAMES), '-q:v', '5',
                            os.path.join(directory, 'pic%d.jpg')],
                           check=True, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

        folder = media_cache.media_dir('pictures', {'frames': FRAMES, 'size': SIZE}, make)
        for i in range(1, FRAMES + 1):
            with open(os.path.join(folder, 'pic%d.jpg' % i), 'rb') as f:
                _jpegs.append(f.read())
        return list(_jpegs)


def picture_b64(index):
    pics = jpegs()
    return base64.b64encode(pics[index % len(pics)]).decode('ascii')


def parse_time(text, fmt='%Y-%m-%d %H:%M:%S'):
    try:
        return datetime.strptime(text, fmt)
    except (TypeError, ValueError):
        return None


def store(config):
    """The store of a face config or state: "pic_store" and "pic_generate"."""
    out = []
    for p in config.get('pic_store') or []:
        if isinstance(p, dict) and parse_time(p.get('time')):
            out.append({'channel': int(p.get('channel', 0)), 'time': p['time'], 'type': int(p.get('type', 1))})
    gen = config.get('pic_generate')
    if isinstance(gen, dict):
        start = parse_time('%s %s' % (gen.get('day', ''), gen.get('start', '08:00:00')))
        if start:
            step = int(gen.get('step', 60))
            for ch in gen.get('channels', [0]):
                for i in range(int(gen.get('count', 0))):
                    t = start + timedelta(seconds=i * step)
                    out.append({'channel': int(ch), 'time': t.strftime('%Y-%m-%d %H:%M:%S'), 'type': 1})
    out.sort(key=lambda p: (p['time'], p['channel']))
    for i, p in enumerate(out):
        p['index'] = i
    return out


def select(pics, channels, begin, end, type_bits=None):
    """The pictures of those channels between begin and end (datetimes), in
    time order; type bits 0 or None take every type."""
    out = []
    for p in pics:
        t = parse_time(p['time'])
        if p['channel'] not in channels or t is None or begin is None or end is None or not begin <= t <= end:
            continue
        if type_bits and not (int(type_bits) & p['type']):
            continue
        out.append(p)
    return out


def month_days(pics, channels, year, month, days_in_month):
    days = [0] * days_in_month
    for p in pics:
        t = parse_time(p['time'])
        if t and t.year == year and t.month == month and p['channel'] in channels:
            days[t.day - 1] = 1
    return days


def channel_number(name):
    """"CH3", "IP_CH3", "WIFI_CH3" -> 2; None without digits."""
    digits = ''.join(ch for ch in str(name) if ch.isdigit())
    return int(digits) - 1 if digits else None
