"""Record searches of the simulated SDK device that answer late or empty
(see PROTOCOL.md, "Record search faults").

Config (all optional, beside the SDK face's own):
  search_late_ms ({"<channel>": ms}): a day search of that channel is
  answered ms later, from a timer, with the rows it would have had (the
  client has moved on meanwhile); a month search is answered late when any
  of its channels is listed, by the largest of their delays;
  search_empty_channels ([n, ...]): a day search of these channels is
  answered at once with no rows, as a recorder whose disk lost them.
"stats" lists the late day searches' channels in "late_searches".
"""
import threading

from .wire import encode

REPLY = 5


def _late_ms(face, req):
    late = face.config.get('search_late_ms', {})
    if req.get('op') == 'record_day':
        return int(late.get(str(req.get('channel')), 0) or 0)
    return max([int(late.get(str(c), 0) or 0) for c in req.get('channels', [])] or [0])


def serves(face, conn, rid, req):
    """Answers a faulted record search; False for anything else."""
    op = req.get('op')
    if op not in ('record_day', 'record_month'):
        return False
    if op == 'record_day' and req.get('channel') in face.config.get('search_empty_channels', []):
        face._send(conn, encode(REPLY, rid, {'records': []}))
        return True
    ms = _late_ms(face, req)
    if ms <= 0:
        return False
    answer = face._answer(conn, req)
    with face.lock:
        if op == 'record_day':
            face.stats.setdefault('late_searches', []).append(req.get('channel'))

    def later():
        try:
            face._send(conn, encode(REPLY, rid, answer))
        except OSError:
            pass
    timer = threading.Timer(ms / 1000.0, later)
    timer.daemon = True
    timer.start()
    return True
