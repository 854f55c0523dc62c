"""Talk and face-subscription links of the simulated SDK device (see
PROTOCOL.md), served for the "sdk" face.

Talk: the device sends a G.711 A-law tone (config "talk_tone" Hz, default
440) in "YDFm" audio frames of 40 ms and keeps what the client sends; the
"talk" command reports how much arrived and the pitch of the A-law audio it
decoded. Face: report links get the reports of the "face_report" command;
parameter links get an answer to every message.

Config (on the sdk face): talk_tone (440), talk_busy (answer 351),
face_refuse (answer the subscription with 2).
"""
import json
import math
import socket
import struct
import threading
import time

from . import sdk_aitunnel
from . import sdk_pictures
from . import wire
from .wire import encode, read_message

MEDIA, STREAM_STATUS = 8, 9
TALK_OPEN, TALK_REPLY, ALARM_OPEN, ALARM_REPLY, ALARM_DATA, ALARM_PARAM = 11, 12, 13, 14, 15, 16
FRAME = struct.Struct('<4sBBBBIIQQIBBH')
COMMANDS = ('talk', 'talk_text', 'talk_status', 'talk_close', 'face', 'face_report', 'face_answer')
MAX_KEPT_SAMPLES = 8000 * 20


OPENINGS = (TALK_OPEN, ALARM_OPEN)


def serves(mtype):
    return mtype in OPENINGS


def _encode(mtype, body):
    return encode(mtype, 0, body)


# ---- G.711 A-law -----------------------------------------------------------------

def alaw_encode(sample):
    sign = 0x00 if sample < 0 else 0x80
    if sample < 0:
        sample = -sample - 1
    sample = min(sample, 32635)
    if sample >= 256:
        exponent = int(math.log2(sample)) - 7
        mantissa = (sample >> (exponent + 3)) & 0x0F
        value = (exponent << 4) | mantissa
    else:
        value = sample >> 4
    return (value | sign) ^ 0x55


def alaw_decode(byte):
    byte ^= 0x55
    sign = byte & 0x80
    exponent = (byte >> 4) & 0x07
    mantissa = byte & 0x0F
    if exponent == 0:
        sample = (mantissa << 4) + 8
    else:
        sample = ((mantissa << 4) + 0x108) << (exponent - 1)
    return sample if sign else -sample


def pitch(samples, rate=8000):
    """Frequency of a tone from its zero crossings; 0 for silence."""
    if len(samples) < rate // 10 or max(abs(s) for s in samples) < 500:
        return 0
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    return round(crossings * rate / (2.0 * len(samples)))


# ---- state on the sdk face -------------------------------------------------------

def _state(face):
    with face.lock:
        st = getattr(face, 'talk_state', None)
        if st is None:
            st = {'links': [], 'opened': 0, 'frames': 0, 'bytes': 0, 'codecs': [], 'requests': [],
                  'samples': [], 'alarm_links': [], 'face_params': [], 'subscriptions': 0}
            face.talk_state = st
        return st


def _send(lock, conn, data):
    with lock:
        conn.sendall(data)


def serve(face, conn, mtype, msg):
    if mtype == TALK_OPEN:
        _talk(face, conn, msg)
    elif mtype == ALARM_OPEN:
        _alarm(face, conn, msg)


def _talk(face, conn, msg):
    st = _state(face)
    if not face._credentials_ok(msg):
        code = 309
    elif int(msg.get('channel', 0)) >= face._channels():
        code = 203
    elif face.config.get('talk_busy'):
        code = 351
    else:
        code = 202
    if code != 202:
        conn.sendall(_encode(TALK_REPLY, {'code': code}))
        return
    lock = threading.Lock()
    entry = (conn, lock)
    # Registered before the reply, so that the commands reach a talk as soon
    # as the client sees it open.
    with face.lock:
        st['links'].append(entry)
        st['opened'] += 1
        st['requests'].append(msg)
    stop = threading.Event()
    try:
        _send(lock, conn, _encode(TALK_REPLY, {'code': code}))
        threading.Thread(target=_tone, args=(face, conn, lock, int(msg.get('channel', 0)), stop), daemon=True).start()
        while True:
            mtype, _, body = read_message(conn)
            if mtype != MEDIA or len(body) < FRAME.size:
                continue
            magic, kind, codec, _, _, _, length, _, _, _, _, _, _ = FRAME.unpack(body[:FRAME.size])
            payload = body[FRAME.size:FRAME.size + length]
            with face.lock:
                st['frames'] += 1
                st['bytes'] += len(payload)
                if codec not in st['codecs']:
                    st['codecs'].append(codec)
            if magic == b'YDFm' and kind == ord('A') and codec == 1:
                if len(payload) >= 4 and payload[0] == 0 and payload[1] == 1:
                    payload = payload[4:]
                decoded = [alaw_decode(b) for b in payload]
                with face.lock:
                    if len(st['samples']) < MAX_KEPT_SAMPLES:
                        st['samples'].extend(decoded)
    finally:
        stop.set()
        with face.lock:
            if entry in st['links']:
                st['links'].remove(entry)


def _tone(face, conn, lock, channel, stop):
    """The device's side of the talk: 40 ms A-law frames of a tone."""
    rate, count = 8000, 320
    hz = float(face.config.get('talk_tone', 440))
    seq, n = 0, 0
    start = time.time()
    while not stop.is_set():
        samples = [int(12000 * math.sin(2 * math.pi * hz * (n + i) / rate)) for i in range(count)]
        n += count
        unit = bytes(alaw_encode(s) for s in samples)
        payload = bytes([0, 1]) + struct.pack('<H', len(unit) // 2) + unit
        now_us = wire.device_clock_us()
        header = FRAME.pack(b'YDFm', ord('A'), 1, channel & 0xff, 0, seq, len(payload), now_us, now_us,
                            rate, 1, 16, len(payload))
        try:
            _send(lock, conn, _encode(MEDIA, header + payload))
        except OSError:
            return
        seq += 1
        delay = start + seq * count / rate - time.time()
        if delay > 0:
            stop.wait(delay)


def _alarm(face, conn, msg):
    st = _state(face)
    kind = msg.get('kind')
    ok = face._credentials_ok(msg) and kind in ('report', 'param') and not face.config.get('face_refuse')
    if not ok:
        conn.sendall(_encode(ALARM_REPLY, {'code': 2}))
        return
    lock = threading.Lock()
    late_answers = _LateAnswers(lambda body: _deliver(lock, conn, body))
    entry = (conn, lock, kind)
    with face.lock:
        st['alarm_links'].append(entry)
        st['subscriptions'] += 1
    try:
        _send(lock, conn, _encode(ALARM_REPLY, {'code': 1}))
        while True:
            mtype, _, body = read_message(conn)
            if mtype != ALARM_PARAM:
                continue
            text = body.decode('utf-8', 'replace')
            with face.lock:
                st['face_params'].append(text)
            try:
                request = json.loads(text)
            except ValueError:
                request = None
            # AI requests of the search pages, dispatched by "msgType" (sdk_aitunnel.py).
            ai = sdk_aitunnel.answers(face, request)
            if ai is not None and ai is not sdk_aitunnel.CLOSE:
                sdk_aitunnel.send(face, ai, lambda body: _deliver(lock, conn, body))
                continue
            page = sdk_aitunnel.CLOSE if ai is not None else sdk_pictures.answer(face, request)
            if page is sdk_pictures.DROP or page is sdk_aitunnel.CLOSE:
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                return
            if page is not None:
                late = sdk_pictures.late_ms(face, request)
                if page and late > 0:
                    late_answers.put(time.monotonic() + late / 1000.0, page)
                elif page:
                    _send(lock, conn, _encode(ALARM_DATA, page))
                continue
            name = request.get('message', '') if isinstance(request, dict) else ''
            answer = {'result': 'success' if request is not None else 'error', 'message': name}
            _send(lock, conn, _encode(ALARM_DATA, json.dumps(answer).encode()))
    finally:
        with face.lock:
            if entry in st['alarm_links']:
                st['alarm_links'].remove(entry)


class _LateAnswers:
    """The late picture answers of one link, sent by one thread when due:
    answers due at the same time go in the order asked, as a device's
    would, while an earlier answer due later is overtaken."""

    def __init__(self, deliver):
        self._deliver = deliver
        self._cv = threading.Condition()
        self._queue = []  # (due, sequence, body)
        self._seq = 0
        self._thread = None

    def put(self, due, body):
        with self._cv:
            self._seq += 1
            self._queue.append((due, self._seq, body))
            self._queue.sort(key=lambda a: (a[0], a[1]))
            if self._thread is None:
                self._thread = threading.Thread(target=self._run, daemon=True)
                self._thread.start()
            self._cv.notify()

    def _run(self):
        while True:
            with self._cv:
                if not self._queue:
                    self._thread = None
                    return
                wait = self._queue[0][0] - time.monotonic()
                if wait > 0:
                    self._cv.wait(wait)
                    continue
                _, _, body = self._queue.pop(0)
            self._deliver(body)


def _deliver(lock, conn, body):
    """Whether the answer went onto the link (it may have ended)."""
    try:
        _send(lock, conn, _encode(ALARM_DATA, body))
        return True
    except OSError:
        return False


def _broadcast(face, links, data):
    sent = 0
    for conn, lock in links:
        try:
            _send(lock, conn, data)
            sent += 1
        except OSError:
            pass
    return sent


def command(face, msg):
    st = _state(face)
    cmd = msg.get('cmd')
    with face.lock:
        talk_links = list(st['links'])
        report_links = [(c, l) for c, l, k in st['alarm_links'] if k == 'report']
        param_links = [(c, l) for c, l, k in st['alarm_links'] if k == 'param']
    if cmd == 'talk':
        with face.lock:
            samples = list(st['samples'])
            out = {'talks': len(talk_links), 'talk_opened': st['opened'], 'talk_frames': st['frames'],
                   'talk_bytes': st['bytes'], 'talk_codecs': list(st['codecs']),
                   'talk_requests': list(st['requests'])}
        out['talk_pitch'] = pitch(samples)
        out['talk_peak'] = max((abs(s) for s in samples), default=0)
        return out
    if cmd == 'talk_text':
        return {'sent': _broadcast(face, talk_links, _encode(STREAM_STATUS, {'text': msg.get('text', '')}))}
    if cmd == 'talk_status':
        return {'sent': _broadcast(face, talk_links, _encode(STREAM_STATUS, {'code': int(msg.get('code', 0))}))}
    if cmd == 'talk_close':
        for conn, _ in talk_links:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        return {'closed': len(talk_links)}
    if cmd == 'face':
        with face.lock:
            return {'report_links': len(report_links), 'param_links': len(param_links),
                    'subscriptions': st['subscriptions'], 'face_params': list(st['face_params'])}
    if cmd == 'face_report':
        arrays = {k: msg[k] for k in ('FaceInfo', 'SnapedObjInfo', 'PlateInfo') if k in msg}
        if arrays:
            # A live AI push in the JSON form (report types 1 and up pass
            # the stand-in unread).
            header = msg.get('header', [1, 5])
            body = json.dumps(arrays).encode()
        else:
            header = msg.get('header', [0, 2])
            body = bytes.fromhex(msg.get('hex', ''))
        data = bytes([int(header[0]) & 0xff, int(header[1]) & 0xff]) + body
        return {'sent': _broadcast(face, report_links, _encode(ALARM_DATA, data))}
    if cmd == 'face_answer':
        return {'sent': _broadcast(face, param_links, _encode(ALARM_DATA, msg.get('text', '').encode()))}
    return {'error': 'unknown command'}
