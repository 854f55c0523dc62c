"""Alarm messages of the simulated SDK device.

Commands (stdin, face "sdk"):

- "alarm" {"code", "form": "single" | "mask", ...}: every control link gets
  one binary alarm message with that message code, laid out as the device's
  SDK lays it out (little-endian):
  single form, 28 bytes: channel (i32 at 0), state (u8 at 4), flags (u32 at
  24), from {"channel", "state", "flags"};
  mask form, 104 bytes: mask and state bits of channels 0-31 (u32 at 0 and
  4), of channels 32-287 (eight u32 at 28 and eight at 60), flags (u32 at
  100), from {"states": {"<channel>": state, ...}, "flags"};
  "size" cuts (or pads with zeros) the message to that many bytes, as a
  broken device would send it.
- "http_alarm" {"json": {...}}: every control link gets a "MsgHttpAlarmInfo"
  push (report 65502) carrying that JSON text.
- "alarm_burst" {"messages": [alarm command bodies], "repeat"}: the messages
  in order, `repeat` times, without a reply in between (storms).
- "alarm_storm" {"per_second", "seconds", "channels", "code"}: answers at
  once and then, on a thread of its own, paces single-form messages so that
  every control link together gets `per_second` alarms a second for
  `seconds`: message i goes to every link, on channel (i // 2) % channels,
  a start when i is even and its end when odd, so each link sees its
  channels' starts and ends alternate. "alarm_storm_status" answers
  {"running", "sent" (alarms: messages times links reached), "messages",
  "links", "late_ms" (the most a message went out after its time)}.

The stand-in passes a report's "hex" bytes through unchanged.
"""

import json
import struct
import threading
import time

# Message type of a device report (faces/sdk.py).
REPORT = 3

COMMANDS = ('alarm', 'http_alarm', 'alarm_burst', 'alarm_storm', 'alarm_storm_status')

SINGLE_SIZE = 28
MASK_SIZE = 104
MASK_CHANNELS = 288


def alarm_bytes(msg):
    form = msg.get('form', 'single')
    flags = int(msg.get('flags', 0)) & 0xffffffff
    if form == 'mask':
        words = [0] * 26
        for key, state in (msg.get('states') or {}).items():
            ch = int(key)
            if ch < 0 or ch >= MASK_CHANNELS:
                continue
            if ch < 32:
                mask_word, state_word, bit = 0, 1, ch
            else:
                mask_word, state_word, bit = 7 + (ch - 32) // 32, 15 + (ch - 32) // 32, (ch - 32) % 32
            words[mask_word] |= 1 << bit
            if state:
                words[state_word] |= 1 << bit
        words[25] = flags
        data = struct.pack('<26I', *words)
    else:
        data = struct.pack('<iB19xI', int(msg.get('channel', 0)), int(msg.get('state', 0)) & 0xff, flags)
    size = msg.get('size')
    if size is not None:
        size = max(0, int(size))
        data = data[:size] + b'\0' * max(0, size - len(data))
    return data


def report_body(msg):
    return {'kind': int(msg.get('code', 0)), 'hex': alarm_bytes(msg).hex()}


def _storm(face, per_second, seconds, channels, code):
    with face.lock:
        links = max(1, len(face.controls))
    interval = links / per_second  # one message reaches every link
    start = time.monotonic()
    i = 0
    while True:
        due = start + i * interval
        if due - start >= seconds:
            break
        wait = due - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        late = max(0.0, time.monotonic() - due) * 1000.0
        body = report_body({'code': code, 'channel': (i // 2) % channels, 'state': 1 if i % 2 == 0 else 0})
        reached = face._broadcast(REPORT, body)
        with face.lock:
            st = face.alarm_storm
            st['sent'] += reached
            st['messages'] += 1
            st['links'] = reached
            st['late_ms'] = max(st['late_ms'], late)
        i += 1
    with face.lock:
        face.alarm_storm['running'] = False


def command(face, msg):
    cmd = msg.get('cmd')
    if cmd == 'alarm':
        return {'sent': face._broadcast(REPORT, report_body(msg))}
    if cmd == 'http_alarm':
        text = json.dumps(msg.get('json', {}), separators=(',', ':'))
        return {'sent': face._broadcast(REPORT, {'kind': 65502, 'text': text})}
    if cmd == 'alarm_burst':
        bodies = [report_body(m) for m in msg.get('messages', [])]
        sent = 0
        for _ in range(max(0, int(msg.get('repeat', 1)))):
            for b in bodies:
                face._broadcast(REPORT, b)
                sent += 1
        return {'sent': sent}
    if cmd == 'alarm_storm':
        per_second = float(msg.get('per_second', 1000))
        seconds = float(msg.get('seconds', 60))
        channels = max(1, int(msg.get('channels', 4)))
        code = int(msg.get('code', 191))
        if per_second <= 0 or seconds < 0:
            return {'error': 'bad storm'}
        with face.lock:
            if getattr(face, 'alarm_storm', {}).get('running'):
                return {'error': 'storm running'}
            face.alarm_storm = {'running': True, 'sent': 0, 'messages': 0, 'links': 0, 'late_ms': 0.0}
        threading.Thread(target=_storm, args=(face, per_second, seconds, channels, code), daemon=True).start()
        return {'started': True}
    if cmd == 'alarm_storm_status':
        with face.lock:
            return dict(getattr(face, 'alarm_storm', {'running': False, 'sent': 0, 'messages': 0, 'links': 0,
                                                      'late_ms': 0.0}))
    return {'error': 'unknown command'}
