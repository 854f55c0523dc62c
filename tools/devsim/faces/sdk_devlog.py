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
  device_log_broken_chunk (false): a chunk that is not JSON goes first;
  device_log_stop_after (-1): the device stops answering after that many
    chunks (the last one never comes: an answer in part);
  device_log_delay (0): seconds before the first chunk (a late answer).
Stats: "log_queries" [the request's "data"], "log_chunks_sent" (chunks
written for the last query, once all of them are).

The same entries answer the older log search "log_query" (PROTOCOL.md,
"Device log"), as fixed-size binary entries:
  device_log_entry_size (64): bytes per entry (cut, or padded with zeros);
  device_log_query_fail (false): the device refuses the search;
  device_log_empty_batch (false): a search that finds nothing hands over a
    batch of no entries rather than none.
Stats: "log_record_queries" [{"hex", "start", "end", "MainType", "SubType"}].
"""
import datetime
import json
import struct
import time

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


def _log_time(when):
    """The 8-byte log time: unused byte, second, minute, hour, day, month, year."""
    if when is None:
        return bytes(8)
    return struct.pack('<6BH', 0, when.second, when.minute, when.hour, when.day, when.month, when.year)


def _time_of(obj, year_base=0):
    return _log_time(_when(obj or {}, year_base)) if isinstance(obj, dict) else bytes(8)


def _text(value, width):
    raw = str(value if value is not None else '').encode('utf-8')[:width]
    return raw + bytes(width - len(raw))


# Per main type: (key of "SubInfo", offset, kind, width) of the entry's
# type-specific part, as the device lays it out from byte 16.
_INFO = {
    0: [('UserName', 16, 's', 12), ('TimeSrc', 28, 't', 8), ('TimeDst', 36, 't', 8), ('IPaddr', 44, 's', 20)],
    1: [('UserName', 16, 's', 16), ('IPaddr', 32, 's', 32)],
    2: [('ChnID', 16, 'I', 4), ('Record', 20, 'B', 1)],
    3: [('UserName', 16, 's', 12), ('DstUser', 28, 's', 12), ('IPaddr', 40, 's', 24)],
    4: [('UserName', 16, 's', 16), ('StartTime', 32, 't', 8), ('EndTime', 40, 't', 8), ('IPaddr', 48, 's', 16)],
    5: [('UserName', 16, 's', 12), ('HddID', 28, 'I', 4), ('SeriorNo', 32, 's', 15), ('Result', 47, 'b', 1),
        ('IPaddr', 48, 's', 16)],
    6: [('UserName', 16, 's', 16), ('Record', 32, 'B', 1), ('IPaddr', 48, 's', 16)],
}


def encode_entry(entry):
    """One 64-byte log entry; "SubInfo"."Raw" (hex) stands for bytes 16 on of
    a type without a layout of its own."""
    out = bytearray(64)
    kind = int(entry.get('MainType', 0))
    out[0:8] = _log_time(_entry_time(entry))
    out[8] = int(entry.get('Level', 0)) & 0xFF
    out[9] = kind & 0xFF
    struct.pack_into('<H', out, 12, int(entry.get('Operation', 0)) & 0xFFFF)
    sub = entry.get('SubInfo', {}) or {}
    if 'Raw' in sub:
        raw = bytes.fromhex(sub['Raw'])[:48]
        out[16:16 + len(raw)] = raw
    for key, off, how, width in _INFO.get(kind, []):
        if key not in sub:
            continue
        value = sub[key]
        if how == 's':
            out[off:off + width] = _text(value, width)
        elif how == 't':
            out[off:off + 8] = _time_of(value)
        else:
            struct.pack_into('<' + how, out, off, int(value))
    return bytes(out)


def _query_time(raw):
    _, second, minute, hour, day, month, year = struct.unpack('<6BH', raw)
    return {'year': year, 'month': month, 'day': day, 'hour': hour, 'minute': minute, 'second': second}


def serves_log_query(face, conn, rid, req):
    """The older log search: a 24-byte query record in, whole entries out."""
    try:
        raw = bytes.fromhex(req.get('query', ''))
    except ValueError:
        raw = b''
    if len(raw) != 24:
        face._send(conn, encode(REPLY, rid, {'result': 0}))
        return True
    start, end = _query_time(raw[0:8]), _query_time(raw[8:16])
    kind, sub = struct.unpack_from('<ih', raw, 16)
    with face.lock:
        face.stats.setdefault('log_record_queries', []).append(
            {'hex': raw.hex(), 'start': start, 'end': end, 'MainType': kind, 'SubType': sub})
        entries = list(face.config.get('device_logs', []))
        size = int(face.config.get('device_log_entry_size', 64))
        fail = bool(face.config.get('device_log_query_fail', False))
        empty_batch = bool(face.config.get('device_log_empty_batch', False))
    if fail:
        face._send(conn, encode(REPLY, rid, {'result': 0}))
        return True
    found = matching(entries, {'StartTime': {'time': start}, 'EndTime': {'time': end}, 'MainType': kind})
    data = b''.join((encode_entry(e) + bytes(max(0, size - 64)))[:size] for e in found)
    reply = {'result': 1, 'entry_size': size, 'entries': data.hex()}
    if empty_batch and not data:
        reply['empty_batch'] = True
    face._send(conn, encode(REPLY, rid, reply))
    return True


def serves(face, conn, rid, req):
    """Answers a device log query on the control link; False for anything else."""
    if req.get('op') == 'log_query':
        return serves_log_query(face, conn, rid, req)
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
        stop_after = int(face.config.get('device_log_stop_after', -1))
        delay = float(face.config.get('device_log_delay', 0) or 0)
        face.stats['log_chunks_sent'] = None
    found = matching(entries, data)
    if delay > 0:
        time.sleep(delay)
    if broken:
        face._send(conn, encode(REPLY, rid, {'json': '{"data": {"logInfo": ['}))
    chunks = [found[i:i + size] for i in range(0, len(found), size)] or [[]]
    if stop_after >= 0:
        chunks = chunks[:stop_after]
    for i, chunk in enumerate(chunks):
        last = i == len(chunks) - 1 and stop_after < 0
        body = {'data': {'Total': len(found), 'logInfo': chunk, 'SendOver': 1 if last else 0}}
        face._send(conn, encode(REPLY, rid, {'json': json.dumps(body)}))
    with face.lock:
        face.stats['log_chunks_sent'] = len(chunks)
    return True
