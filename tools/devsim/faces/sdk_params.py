"""Parameter records of the simulated SDK device (PROTOCOL.md, "Parameter
records"): each settings page is kept as fixed-layout records under its
ParamType code, as hex.

Config of the sdk face read here (changed with "set"):
  param_records ({}): {"<ParamType>": {"head": hex, "elements": [hex],
    "default_head": hex, "default_elements": [hex]}}; a default query
    answers the default records when there are any, else the current ones;
  param_golden ([]): names of golden cases (the CASES of the family modules
    sdk_params_<family>.py) whose records the device holds; records given in
    param_records for the same ParamType win;
  param_refuse ([]): ParamTypes answered 2 (no right);
  param_fail ([]): ParamTypes answered 0 (failed);
  param_default_result ({}): {"<ParamType>": result} a default query answers
    (with its records unless the result is 0);
  param_partial ({}): {"<ParamType>": n}: the first n elements are delivered,
    then the query fails (0);
  param_delay_ms ({}): {"<ParamType>": ms} before a query or set is answered;
  param_spoil ({}): {"<ParamType>": how} spoils every record answered:
    "short" (cut to half), "size_word" (size word 0x7fffffff), "size_word_over"
    (a size word 4096 beyond the record's length: one the SDK still takes, so
    a page that sends it back sends bytes past its record), "counts" (every
    byte after the size word 0xff: counts and indexes beyond their arrays),
    "long" (twice as long), "many" (300 elements), "empty" (zero-length records);
  temp_records ({}): {"<ParamType>": {"records": [hex], "user_key": n}} for the
    temporary query; with "user_key" an input block that is not that 4-byte
    key is answered 0 with no records;
  temp_params ({}): {"main:sub": text} text answers of the temporary query.
Stats: "record_queries" [{"param_type", "default", "input", "form", "code"}],
"record_sets" [{"param_type", "records": [hex], "input", "form", "buffer_size" (when
the set carried one)}], "golden_checks"
[{"case", "match", "diff"}] (a set of a golden case that has "expect"),
"temp_queries" [{"main", "sub", "input"}].
Command: {"cmd": "param_case", "name"} answers the golden case.

A family module defines CASES = {name: case}, a case being {"param_type",
"head", "elements", "default_head", "default_elements", "expect": [hex] the
records a set must send (or "expect_sets": [[hex]], those of the first,
second ... set of the case), "expect_input": hex the block beside them, and any
notes the family's tests read ("change": the JSON a test writes ...)}. The
helpers below build records: record(size, fields, seed) fills a record with
a pattern (so that bytes no key names show when they change) and writes the
fields over it.
"""
import importlib
import struct
import time

from .wire import encode

REPLY = 5
CHANNEL_MASK_SIZE = 36
COMMANDS = ('param_case',)


# ---- record builders for the family modules ------------------------------------
def pattern(size, seed=0):
    """`size` bytes that no page writes by chance: (i * 7 + seed + 3) & 0xff."""
    return bytearray((i * 7 + seed + 3) & 0xFF for i in range(size))


def record(size, fields=(), seed=0, size_word=True):
    """A record of `size` bytes: the pattern of `seed`, its size word at 0 and
    each (offset, struct format, value) of `fields` written over it; a bytes
    or str value is written as is (a str as UTF-8)."""
    raw = pattern(size, seed)
    if size_word:
        struct.pack_into('<i', raw, 0, size)
    for offset, fmt, value in fields:
        put(raw, offset, fmt, value)
    return raw


def put(raw, offset, fmt, value):
    if isinstance(value, str):
        value = value.encode('utf-8')
    if isinstance(value, (bytes, bytearray)):
        width = struct.calcsize(fmt) if fmt else len(value)
        raw[offset:offset + width] = bytes(value[:width]).ljust(width, b'\0')
    elif isinstance(value, (list, tuple)):
        step = struct.calcsize(fmt)
        for i, v in enumerate(value):
            struct.pack_into(fmt, raw, offset + i * step, v)
    else:
        struct.pack_into(fmt, raw, offset, value)
    return raw


def hexes(records):
    return [bytes(r).hex() for r in records]


# ---- the family modules ---------------------------------------------------------
def _load_cases():
    # pkgutil (with typing, which it brings) only when a test asks for the
    # cases: it was a tenth of the SDK face's start.
    import pkgutil
    cases = {}
    from . import __path__ as faces_path
    for info in sorted(pkgutil.iter_modules(faces_path), key=lambda m: m.name):
        if not info.name.startswith('sdk_params_'):
            continue
        mod = importlib.import_module('.' + info.name, __package__)
        for name, case in getattr(mod, 'CASES', {}).items():
            if name in cases:
                raise ValueError('golden case %r defined twice' % name)
            cases[name] = dict(case, family=info.name[len('sdk_params_'):])
    return cases


_CASES = None


def cases():
    global _CASES
    if _CASES is None:
        _CASES = _load_cases()
    return _CASES


def _golden_pages(face):
    """{"<ParamType>": (case name, case)} of the golden cases the device holds."""
    out = {}
    for name in face.config.get('param_golden', []):
        case = cases().get(name)
        if case is None:
            raise KeyError('no golden case %r' % name)
        out[str(case['param_type'])] = (name, case)
    return out


def _page(face, kind):
    """The records the device holds for ParamType `kind` (a dict kept in the
    config, so that sets change it); None when it has no such page."""
    pages = face.config.setdefault('param_records', {})
    if str(kind) not in pages:
        golden = _golden_pages(face).get(str(kind))
        if golden is None:
            return None
        case = golden[1]
        pages[str(kind)] = {k: (list(v) if isinstance(v, list) else v) for k, v in case.items()
                            if k in ('head', 'elements', 'default_head', 'default_elements')}
    return pages[str(kind)]


# ---- requests -----------------------------------------------------------------------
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


def _spoil(how, records):
    out = []
    for h in records:
        raw = bytearray.fromhex(h)
        if how == 'short':
            raw = raw[:len(raw) // 2]
        elif how == 'size_word' and len(raw) >= 4:
            struct.pack_into('<i', raw, 0, 0x7FFFFFFF)
        elif how == 'size_word_over' and len(raw) >= 4:
            struct.pack_into('<i', raw, 0, len(raw) + 4096)
        elif how == 'counts':
            raw[4:] = b'\xff' * max(0, len(raw) - 4)
        elif how == 'long':
            raw += b'\xff' * len(raw)
        elif how == 'empty':
            raw = bytearray()
        out.append(raw.hex())
    if how == 'many' and out:
        out = (out * (300 // len(out) + 1))[:300]
    return out


def _delay(face, kind):
    ms = face.config.get('param_delay_ms', {}).get(str(kind))
    if ms:
        time.sleep(float(ms) / 1000.0)


def _query(face, req):
    kind = int(req.get('param_type', 0))
    defaults = bool(req.get('default'))
    with face.lock:
        face.stats.setdefault('record_queries', []).append(
            {'param_type': kind, 'default': defaults, 'input': req.get('input', ''),
             'form': req.get('form', ''), 'code': req.get('code')})
        result = _outcome(face, kind)
        if defaults and str(kind) in face.config.get('param_default_result', {}):
            result = int(face.config['param_default_result'][str(kind)])
        page = _page(face, kind)
        page = dict(page) if page is not None else None
        partial = face.config.get('param_partial', {}).get(str(kind))
        spoil = face.config.get('param_spoil', {}).get(str(kind))
    _delay(face, kind)
    if result == 2 and not defaults:
        return {'result': 2}
    if result == 0 and partial is None:
        return {'result': 0}
    if page is None:
        return {'result': 0}  # the device has no such page
    prefix = 'default_' if defaults and ('default_head' in page or 'default_elements' in page) else ''
    elements = list(page.get(prefix + 'elements', []))
    head = page.get(prefix + 'head', '')
    wanted = _channels(req.get('input'))
    if wanted is not None:
        elements = [e for n, e in enumerate(elements) if n in wanted]
    if spoil:
        elements = _spoil(spoil, elements)
        head = _spoil(spoil, [head])[0] if head else head
    if partial is not None:
        return {'result': 0, 'head': '', 'elements': elements[:int(partial)]}
    return {'result': result, 'head': head, 'elements': elements}


def _check_golden(face, kind, records, input_hex):
    golden = _golden_pages(face).get(str(kind))
    if golden is None or ('expect' not in golden[1] and 'expect_sets' not in golden[1]):
        return
    name, case = golden
    done = face.__dict__.setdefault('golden_sets', {})
    nth = done.get(name, 0)
    done[name] = nth + 1
    if 'expect_sets' in case:
        sets = case['expect_sets']
        want = list(sets[nth]) if nth < len(sets) else []
    else:
        want = list(case['expect'])
    diff = None
    if len(records) != len(want):
        diff = {'records': len(records), 'want_records': len(want)}
    else:
        for i, (got, exp) in enumerate(zip(records, want)):
            if got != exp:
                g, e = bytes.fromhex(got), bytes.fromhex(exp)
                at = next((k for k in range(min(len(g), len(e))) if g[k] != e[k]), min(len(g), len(e)))
                diff = {'record': i, 'offset': at, 'got': g[at:at + 8].hex(), 'want': e[at:at + 8].hex(),
                        'size': len(g), 'want_size': len(e)}
                break
    if diff is None and 'expect_input' in case and input_hex != case['expect_input']:
        diff = {'input': input_hex, 'want_input': case['expect_input']}
    face.stats.setdefault('golden_checks', []).append({'case': name, 'match': diff is None, 'diff': diff})


def _set(face, req):
    kind = int(req.get('param_type', 0))
    records = [str(r) for r in req.get('records', [])]
    input_hex = str(req.get('input', ''))
    _delay(face, kind)
    with face.lock:
        entry = {'param_type': kind, 'records': records, 'input': input_hex, 'form': req.get('form', '')}
        if 'buffer_size' in req:
            entry['buffer_size'] = int(req['buffer_size'])
        face.stats.setdefault('record_sets', []).append(entry)
        _check_golden(face, kind, records, input_hex)
        result = _outcome(face, kind)
        if result == 1:
            page = _page(face, kind)
            if page is None:
                page = face.config['param_records'].setdefault(str(kind), {})
            if input_hex:
                page['head'] = input_hex
            if req.get('form') == 'single' and len(records) == 1:
                page['head'] = records[0]
            elif 'elements' in page and len(records) == len(page['elements']):
                page['elements'] = records
            elif 'elements' in page and len(records) == 1:
                n = _record_channel(records[0])
                if n is not None and n < len(page['elements']):
                    page['elements'][n] = records[0]
            elif 'elements' not in page and len(records) == 1 and not input_hex:
                page['head'] = records[0]
    return {'result': result}


def _temp(face, req):
    main, sub = req.get('main'), req.get('sub')
    with face.lock:
        face.stats.setdefault('temp_queries', []).append({'main': main, 'sub': sub, 'input': req.get('input', '')})
        search = face.config.get('temp_records', {}).get(str(main))
        text = face.config.get('temp_params', {}).get('%s:%s' % (main, sub), '')
    if search is None:
        return {'text': text}
    key = search.get('user_key')
    if key is not None:
        try:
            given = bytes.fromhex(req.get('input', ''))
        except ValueError:
            given = b''
        if given != struct.pack('<I', int(key) & 0xFFFFFFFF):
            return {'result': 0, 'records': []}
    _delay(face, main)
    records = list(search.get('records', []))
    spoil = face.config.get('param_spoil', {}).get(str(main))
    if spoil:
        records = _spoil(spoil, records)
    return {'result': 1, 'records': records}


def command(face, msg):
    if msg.get('cmd') == 'param_case':
        case = cases().get(str(msg.get('name')))
        return {'case': case} if case is not None else {'error': 'no such case'}
    return {'error': 'unknown command'}


def serves(face, conn, rid, req):
    """Answers a parameter record request; False for anything else."""
    op = req.get('op')
    if op == 'record_query':
        answer = _query(face, req)
    elif op == 'record_set':
        answer = _set(face, req)
    elif op == 'temp_param':
        answer = _temp(face, req)
    else:
        return False
    face._send(conn, encode(REPLY, rid, answer))
    return True
