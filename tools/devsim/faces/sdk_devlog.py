"""The device's own log on the simulated SDK device: the asynchronous JSON
query "LOG_getlogInfo" (param_query, command 429), answered in chunks as
the maker's devices do (PROTOCOL.md, "Device log").

Config of the sdk face read here (changed with "set"):
  device_logs ([]): the device's log entries, each as the device sends it:
    {"MainType", "Operation", "time": {"time": {year, month, day, hour,
    minute, second}}, "SubInfo": {...}}; AI entries (MainType 7) carry
    their time in "SubInfo"."IntelligentInfo"."StartTime" with the year
    counted from 2000;
  device_log_chunk (2): entries per chunk;
  device_log_broken_chunk (false): a chunk that is not JSON goes first.
Stats: "log_queries" [the request's "data"].
"""
import datetime
import json

from .wire import encode

REPLY = 5
ALL_TYPES = 255


def _when(t, year_base=0):
    try:
        return datetime.datetime(int(t['year']) + year_base, int(t['month']), int(t['day']),
                                 int(t['hour']), int(t['minute']), int(t['second']))
    except (KeyError, TypeError, ValueError):
        return None


def _entry_time(entry):
    if entry.get('MainType') == 7:
        info = entry.get('SubInfo', {}).get('IntelligentInfo', {})
        return _when(info.get('StartTime', {}), 2000)
    return _when(entry.get('time', {}).get('time', {}))


def matching(entries, data):
    """The entries of the asked main type inside the asked range, in order."""
    start = _when(data.get('StartTime', {}).get('time', {}))
    end = _when(data.get('EndTime', {}).get('time', {}))
    kind = data.get('MainType', ALL_TYPES)
    out = []
    for e in entries:
        when = _entry_time(e)
        if kind != ALL_TYPES and e.get('MainType') != kind:
            continue
        if when is None or start is None or end is None or not start <= when <= end:
            continue
        out.append(e)
    return out


def serves(face, conn, rid, req):
    """Answers a device log query on the control link; False for anything else."""
    if req.get('op') != 'param_query' or req.get('command') != 429:
        return False
    try:
        page = json.loads(req.get('json') or '{}')
    except ValueError:
        return False
    if not isinstance(page, dict) or page.get('msgType') != 'LOG_getlogInfo':
        return False
    data = page.get('data', {})
    with face.lock:
        face.stats.setdefault('log_queries', []).append(data)
        entries = list(face.config.get('device_logs', []))
        size = max(1, int(face.config.get('device_log_chunk', 2)))
        broken = bool(face.config.get('device_log_broken_chunk', False))
    found = matching(entries, data)
    if broken:
        face._send(conn, encode(REPLY, rid, {'json': '{"data": {"logInfo": ['}))
    chunks = [found[i:i + size] for i in range(0, len(found), size)] or [[]]
    for i, chunk in enumerate(chunks):
        body = {'data': {'Total': len(found), 'logInfo': chunk, 'SendOver': 1 if i == len(chunks) - 1 else 0}}
        face._send(conn, encode(REPLY, rid, {'json': json.dumps(body)}))
    return True
