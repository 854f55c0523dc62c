"""Field tables of the simulated device's parameter records, for the golden
cases of the parameter pages: a record is built from values, rendered back
as the page should answer it, and changed as a set should change it. The
device's bytes that no field names are filled with a pattern, so that a
page that touches them shows.

A field is (key, offset, kind, use); use is 'W' (written by every set, a
missing key writes 0 or the empty text), 'W?' (written only when present
and not null), 'R' (rendered, never written) or 'S' (written only, never
rendered). Kinds: 'u8', 'u16', 'i16', 'u32', 'i32', 'lo4' and 'hi4' (the
low and high nibble of a byte), 'clock' ({"Hour", "Minute", "Second"}
bytes; 'clock_hm' renders the same but writes the hour and minute only), ('text', width), ('texts', count, width),
('u8s', count) (written as far as the JSON array goes), ('u8n', count)
(every entry written, a missing one as 0), ('u32s', count), ('grid', rows, cols) of bytes, and
('points', count) of {"x", "y"} u16 pairs, ('rects', count) of
{"x", "y", "w", "h"} i16 quadruples; ('items', count, width) of nested
records in their own table (see `nested`).
"""
import struct

SCALARS = {'u8': '<B', 'u16': '<H', 'i16': '<h', 'u32': '<I', 'i32': '<i'}


def pattern(size, seed):
    """The device's own bytes of a record: never all zero, never repeated
    between records."""
    return bytearray(((i * 37 + seed * 101 + 11) & 0xFF) or 0x5A for i in range(size))


def _put_text(buf, off, width, text):
    raw = str(text).encode('utf-8')[:width]
    buf[off:off + width] = raw + b'\0' * (width - len(raw))


def _get_text(buf, off, width):
    raw = bytes(buf[off:off + width])
    return raw.split(b'\0', 1)[0].decode('utf-8', 'replace')


def _int(v):
    if v is None:
        return 0
    if isinstance(v, bool):
        return int(v)
    return int(v)


def put(buf, field, value):
    """Writes one field's value (a missing value writes 0 or '')."""
    key, off, kind, _ = field
    if isinstance(kind, str) and kind in SCALARS:
        fmt = SCALARS[kind]
        bits = struct.calcsize(fmt) * 8
        v = _int(value) & ((1 << bits) - 1)
        if fmt[-1].islower() and v >= 1 << (bits - 1):
            v -= 1 << bits
        struct.pack_into(fmt, buf, off, v)
    elif kind in ('clock', 'clock_hm'):
        value = value or {}
        for i, k in enumerate(('Hour', 'Minute', 'Second')[:3 if kind == 'clock' else 2]):
            buf[off + i] = _int(value.get(k)) & 0xFF
    elif kind == 'lo4':
        buf[off] = (buf[off] & 0xF0) | (_int(value) & 0x0F)
    elif kind == 'hi4':
        buf[off] = (buf[off] & 0x0F) | ((_int(value) << 4) & 0xF0)
    elif kind[0] == 'text':
        _put_text(buf, off, kind[1], '' if value is None else value)
    elif kind[0] == 'texts':
        value = value or []
        for j in range(kind[1]):
            _put_text(buf, off + j * kind[2], kind[2], value[j] if j < len(value) and value[j] is not None else '')
    elif kind[0] == 'u8s':
        value = value or []
        for j in range(min(kind[1], len(value))):
            buf[off + j] = _int(value[j]) & 0xFF
    elif kind[0] == 'u8n':
        value = value or []
        for j in range(kind[1]):
            buf[off + j] = (_int(value[j]) if j < len(value) else 0) & 0xFF
    elif kind[0] == 'u32s':
        value = value or []
        for j in range(kind[1]):
            struct.pack_into('<I', buf, off + 4 * j, (_int(value[j]) if j < len(value) else 0) & 0xFFFFFFFF)
    elif kind[0] == 'grid':
        value = value or []
        for r in range(kind[1]):
            row = value[r] if r < len(value) and value[r] is not None else []
            for c in range(kind[2]):
                buf[off + r * kind[2] + c] = (_int(row[c]) if c < len(row) else 0) & 0xFF
    elif kind[0] == 'points':
        value = value or []
        for p in range(min(kind[1], len(value))):
            struct.pack_into('<HH', buf, off + 4 * p, _int(value[p].get('x')) & 0xFFFF,
                             _int(value[p].get('y')) & 0xFFFF)
    elif kind[0] == 'rects':
        value = value or []
        for n in range(kind[1]):
            r = value[n] if n < len(value) and value[n] is not None else {}
            words = [_int(r.get(k)) & 0xFFFF for k in ('x', 'y', 'w', 'h')]
            struct.pack_into('<4H', buf, off + 8 * n, *words)
    else:
        raise ValueError('kind %r' % (kind,))


def get(buf, field):
    key, off, kind, _ = field
    if isinstance(kind, str) and kind in SCALARS:
        return struct.unpack_from(SCALARS[kind], buf, off)[0]
    if kind in ('clock', 'clock_hm'):
        return {'Hour': buf[off], 'Minute': buf[off + 1], 'Second': buf[off + 2]}
    if kind == 'lo4':
        return buf[off] & 0x0F
    if kind == 'hi4':
        return buf[off] >> 4
    if kind[0] == 'text':
        return _get_text(buf, off, kind[1])
    if kind[0] == 'texts':
        return [_get_text(buf, off + j * kind[2], kind[2]) for j in range(kind[1])]
    if kind[0] in ('u8s', 'u8n'):
        return [buf[off + j] for j in range(kind[1])]
    if kind[0] == 'u32s':
        return [struct.unpack_from('<I', buf, off + 4 * j)[0] for j in range(kind[1])]
    if kind[0] == 'grid':
        return [[buf[off + r * kind[2] + c] for c in range(kind[2])] for r in range(kind[1])]
    if kind[0] == 'points':
        return [dict(zip(('x', 'y'), struct.unpack_from('<HH', buf, off + 4 * p))) for p in range(kind[1])]
    if kind[0] == 'rects':
        return [dict(zip(('x', 'y', 'w', 'h'), struct.unpack_from('<4h', buf, off + 8 * n))) for n in range(kind[1])]
    raise ValueError('kind %r' % (kind,))


def build(table, size, values, seed, head=None):
    """A record: the pattern, the size word, then every value given."""
    buf = pattern(size, seed)
    struct.pack_into('<i', buf, 0, size)
    for word_off, word in (head or {}).items():
        struct.pack_into('<I', buf, word_off, word & 0xFFFFFFFF)
    for field in table:
        if field[0] in values:
            put(buf, field, values[field[0]])
    return buf


def render(table, buf, **extra):
    """The keys a page answers for a record, with `extra` beside them."""
    out = {f[0]: get(buf, f) for f in table if f[3] != 'S'}
    out.update(extra)
    return out


def apply_set(table, buf, element, size_word=None):
    """The record after a set element: 'W' keys always (missing: 0 or ''),
    'W?' and 'S' keys only when present and not null."""
    out = bytearray(buf)
    for field in table:
        key, use = field[0], field[3]
        present = isinstance(element, dict) and element.get(key) is not None
        if use == 'W' or (use in ('W?', 'S') and present):
            put(out, field, element.get(key) if isinstance(element, dict) else None)
    if size_word is not None:
        struct.pack_into('<i', out, 0, size_word)
    return out


def hexes(records):
    return [bytes(r).hex() for r in records]
