"""Parameter records of the simulated SDK device (PROTOCOL.md, "Parameter
records"): each settings page is kept as fixed-layout records under its
ParamType code, as hex.

Config of the sdk face read here (changed with "set"):
  param_records ({}): {"<ParamType>": {"head": hex, "elements": [hex],
    "default_head": hex, "default_elements": [hex]}}; a default query
    answers the default records when there are any, else the current ones;
  param_refuse ([]): ParamTypes answered 2 (no right);
  param_fail ([]): ParamTypes answered 0 (failed).
Stats: "record_queries" [{"param_type", "default", "input"}],
"record_sets" [{"param_type", "records": [hex]}].
"""
import struct

from .wire import encode

REPLY = 5
CHANNEL_MASK_SIZE = 36


def _channels(input_hex):
    """The channels of a channel mask input, None for any other input."""
    try:
        raw = bytes.fromhex(input_hex or '')
    except ValueError:
        return None
    if len(raw) != CHANNEL_MASK_SIZE or struct.unpack_from('<i', raw)[0] != CHANNEL_MASK_SIZE:
        return None
    return {n for n in range(256) if raw[4 + n // 8] >> (n % 8) & 1}


def _record_channel(record_hex):
    """The channel a single record names in its channel word (offset 4):
    1 << n below 32, else 0xFFFF0000 + n."""
    raw = bytes.fromhex(record_hex)
    if len(raw) < 8:
        return None
    word = struct.unpack_from('<I', raw, 4)[0]
    if word >> 16 == 0xFFFF:
        return word & 0xFFFF
    if word and word & (word - 1) == 0:
        return word.bit_length() - 1
    return None


def _outcome(face, kind):
    if kind in face.config.get('param_refuse', []):
        return 2
    if kind in face.config.get('param_fail', []):
        return 0
    return 1


def _query(face, req):
    kind = int(req.get('param_type', 0))
    with face.lock:
        face.stats.setdefault('record_queries', []).append(
            {'param_type': kind, 'default': bool(req.get('default')), 'input': req.get('input', '')})
        page = dict(face.config.get('param_records', {}).get(str(kind), {}))
        result = _outcome(face, kind)
    if result != 1:
        return {'result': result}
    if not page:
        return {'result': 0}  # the device has no such page
    prefix = 'default_' if req.get('default') and ('default_head' in page or 'default_elements' in page) else ''
    elements = list(page.get(prefix + 'elements', []))
    wanted = _channels(req.get('input'))
    if wanted is not None:
        elements = [e for n, e in enumerate(elements) if n in wanted]
    return {'result': 1, 'head': page.get(prefix + 'head', ''), 'elements': elements}


def _set(face, req):
    kind = int(req.get('param_type', 0))
    records = [str(r) for r in req.get('records', [])]
    with face.lock:
        face.stats.setdefault('record_sets', []).append({'param_type': kind, 'records': records})
        result = _outcome(face, kind)
        if result == 1:
            pages = face.config.setdefault('param_records', {})
            page = pages.setdefault(str(kind), {})
            if 'elements' in page and len(records) == len(page['elements']):
                page['elements'] = records
            elif 'elements' in page and len(records) == 1:
                n = _record_channel(records[0])
                if n is not None and n < len(page['elements']):
                    page['elements'][n] = records[0]
            elif 'elements' not in page and len(records) == 1:
                page['head'] = records[0]
    return {'result': result}


def serves(face, conn, rid, req):
    """Answers a parameter record request; False for anything else."""
    op = req.get('op')
    if op == 'record_query':
        answer = _query(face, req)
    elif op == 'record_set':
        answer = _set(face, req)
    else:
        return False
    face._send(conn, encode(REPLY, rid, answer))
    return True
