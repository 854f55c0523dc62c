"""The device side of the simulated SDK protocol (see PROTOCOL.md): login and
status, device reports, parameters, record search and live streams in "YDFm"
frames cut from H.264 or H.265 that ffmpeg makes when the face starts.

Config (all optional):
  port, user ("admin"), password ("admin"), kind ("nvr" | "ipc" | "dvr" | "switch", see sdk_switch),
  channels (4), login_code (force a login answer code), login_ok_code (the
  answer to the right user and password: 101, or 151/152 for a device logged
  in through its web API), codec ("h264"|"h265"),
  fps (25), size ("160x120"), seconds (2), bitrate (kbit/s: a constant bit
  rate, x264 filling up to it; none: the encoder's own), max_streams (16),
  device_info ({...} named fields merged over the defaults; the defaults give
  the account every right on every channel, see sdk_rights), http_info ({...}),
  records ([{"channel", "begin", "end", "type", "size", ...}]; record_type_filter
  (true: a day search lists only the rows whose type meets its "record
  type" mask); an event row
  adds "record id", "disk event id", "lock", "type name" and "new type", and
  shows the lock the web API face last set for it), motion (smart
  searches, see sdk_playback), no_authority, no_authority_channels ([n, ...]:
  day searches of these channels are refused),
  search_silent_channels ([n, ...]: day searches of these channels are never
  answered, a search that ends only by the client's time-out; "stats" lists
  them in "silent_searches"), search_late_ms and search_empty_channels
  (late and empty answers, see sdk_searchfaults),
  params ({"page": {...}}), temp_params ({"main:sub": "text"}, answered
  by sdk_params.py with the temporary records),
  channel_status ([{"state", "abilities", "vloss", "name"}]),
  hold_streams (stream requests wait for the command "release_streams";
  "stats" counts them in "streams_held"),
  stream_codes ({"<channel>": code}: the stream requests of these channels
  are answered with that code instead of opening, e.g. 203 failed, 208 too
  many streams, 309 no right),
  osd (true: each channel's clip and snapshot carry the channel's name, from
  channel_status or "CH1".., and the clip's running time burned into the
  picture, as a recorder's on-screen text; one clip per channel, made once
  and kept in the media cache; "stats" names them in "osd_names"),
  ai_state ({...}: the AI data the face parameter link's AI requests are
  answered from, merged over the defaults, see sdk_aitunnel),
  proof_salt, proof_rounds (the proof of the password every link gives,
  see sdk_proof; "stats" counts "proofs", "refused_proofs" and
  "clear_passwords").
"""
import json
import os
import socket
import struct
import threading
import time
# subprocess is imported where it is used: a face imports this module at its
# start, which a test suite makes hundreds of times, and most runs never need
# it.

from . import gates
from . import media_cache
from . import sdk_ptz
from . import sdk_devlog
from . import sdk_params
from . import sdk_jsonparams
from . import sdk_playback
from . import sdk_proof
from . import sdk_remotetest
from . import sdk_searchfaults
from . import sdk_rights
from . import sdk_talk
from . import sdk_alarm
from . import sdk_mobiledev
from . import sdk_webipc
from . import sdk_livecell
from . import sdk_switch
from . import http_api_aiscene
from . import sdk_aitunnel
from . import wire
from .wire import encode, read_message

LOGIN, LOGIN_REPLY, REPORT, REQUEST, REPLY = 1, 2, 3, 4, 5
STREAM_OPEN, STREAM_REPLY, MEDIA, STREAM_STATUS, STATUS = 6, 7, 8, 9, 10
PROVED_OPENINGS = (LOGIN, STREAM_OPEN) + sdk_playback.TYPES + sdk_talk.OPENINGS
KIND_BITS = {'nvr': 3, 'ipc': 4, 'dvr': 6, 'switch': 7}


def split_access_units(data, hevc):
    """Cuts an Annex B byte stream into access units (lists of NAL bytes with
    their start codes) and tells which ones are key frames."""
    starts = []
    i = 0
    while True:
        j = data.find(b'\x00\x00\x01', i)
        if j < 0:
            break
        starts.append(j - 1 if j > 0 and data[j - 1] == 0 else j)
        i = j + 3
    nals = [data[s:(starts[k + 1] if k + 1 < len(starts) else len(data))] for k, s in enumerate(starts)]
    units, cur, has_vcl, key = [], b'', False, False
    for nal in nals:
        off = nal.find(b'\x00\x00\x01') + 3
        if off >= len(nal):
            continue
        if hevc:
            t = (nal[off] >> 1) & 0x3f
            vcl = t < 32
            first = vcl and off + 2 < len(nal) and nal[off + 2] & 0x80
            is_key = 16 <= t <= 21
        else:
            t = nal[off] & 0x1f
            vcl = t in (1, 5)
            first = vcl and off + 1 < len(nal) and nal[off + 1] & 0x80
            is_key = t == 5
        if has_vcl and (not vcl or first):
            units.append((cur, key))
            cur, has_vcl, key = b'', False, False
        cur += nal
        has_vcl = has_vcl or vcl
        key = key or is_key
    if cur and has_vcl:
        units.append((cur, key))
    return units


# The font of the on-screen text: a file of fonts-dejavu-core (installed with
# Qt), named so that the picture does not depend on what fontconfig picks.
OSD_FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf'


def osd_filter(name_file, size):
    """The drawtext chain that burns a channel's name (top left, read from
    name_file, so that no character of a name can break the filter graph) and
    the clip's running time (bottom right) into its picture, as a recorder's
    OSD."""
    h = int(size.split('x')[1])
    fs = max(10, h // 18)
    font = "fontfile='%s'" % OSD_FONT if os.path.isfile(OSD_FONT) else ''
    common = ':'.join(x for x in (font, 'fontsize=%d' % fs, 'fontcolor=white', 'box=1', 'boxcolor=black@0.5',
                                  'boxborderw=%d' % max(2, fs // 5)) if x)
    name = "drawtext=%s:expansion=none:textfile='%s':x=%d:y=%d" % (common, name_file, fs // 2, fs // 2)
    clock = "drawtext=%s:text='%%{pts\\:hms}':x=w-tw-%d:y=h-th-%d" % (common, fs // 2, fs // 2)
    return name + ',' + clock


class Face:
    def __init__(self, host, config):
        self.host = host
        self.config = dict(config)
        self.sock = None
        self.lock = threading.Lock()
        self.controls = []
        self.streams = []
        self.stats = {'logins': 0, 'failed_logins': 0, 'simple_cmds': [], 'streams_opened': 0,
                      'frames_sent': 0, 'param_sets': 0, 'requests': 0, 'ptz': [], 'upgrades': []}
        self.params = dict(self.config.get('params', {}))
        self.units = []
        self.jpeg = b''
        # With "osd": each channel's own clip and snapshot.
        self.channel_units = {}
        self.channel_jpegs = {}
        self.upgrade = {}
        self.media_ready = threading.Event()
        self.streams_released = threading.Event()
        self.media_error = ''
        self.stop_event = threading.Event()
        self.gates = gates.Gates(self.stop_event)
        self.prover = sdk_proof.Prover(self.config)

    # ---- life cycle -------------------------------------------------------
    def start(self):
        self.sock = wire.listen_tcp(self.host, self.config.get('port', 0), 16)
        threading.Thread(target=self._make_media, daemon=True).start()
        if self.config.get('records_made_at_start'):
            threading.Thread(target=sdk_playback.make_record_clips, args=(self,), daemon=True).start()
        wire.accept_in_thread(self.sock, self._session)
        return {'port': self.sock.getsockname()[1]}

    def stop(self):
        self.stop_event.set()
        if self.sock:
            self.sock.close()
        self._kick()

    def _make_media(self):
        codec = self.config.get('codec', 'h264')
        size = self.config.get('size', '160x120')
        fps = int(self.config.get('fps', 25))
        seconds = self.config.get('seconds', 2)
        bitrate = int(self.config.get('bitrate', 0))
        name = 'clip.' + codec
        names = self._osd_names()

        def make(tmp):
            x265 = 'bframes=0:keyint=%d:log-level=none' % fps
            if bitrate > 0:
                x265 += ':bitrate=%d:vbv-maxrate=%d:vbv-bufsize=%d' % (bitrate, bitrate, bitrate)
            enc = ['-c:v', 'libx264', '-bf', '0', '-g', str(fps)] if codec == 'h264' else \
                  ['-c:v', 'libx265', '-x265-params', x265]
            if bitrate > 0 and codec == 'h264':
                rate = '%dk' % bitrate
                enc += ['-b:v', rate, '-minrate', rate, '-maxrate', rate, '-bufsize', rate,
                        '-x264-params', 'nal-hrd=cbr']
            def encode_clip(vf, clip, shot):
                import subprocess
                cmd = ['ffmpeg', '-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
                       'testsrc=size=%s:rate=%d' % (size, fps), '-t', str(seconds), '-pix_fmt', 'yuv420p'] + \
                      vf + enc + ['-f', 'hevc' if codec == 'h265' else 'h264', os.path.join(tmp, clip)]
                subprocess.run(cmd, check=True, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                subprocess.run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
                                'testsrc=size=%s:rate=1' % size] + vf + ['-frames:v', '1', os.path.join(tmp, shot)],
                               check=True, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

            if not names:
                encode_clip([], name, 'shot.jpg')
                return
            # The channels' clips are made side by side: a recorder of eight
            # channels would otherwise make its first start wait for eight
            # encodings in a row.
            errors = []

            def one(ch):
                try:
                    name_file = os.path.join(tmp, '%d-name.txt' % ch)
                    with open(name_file, 'w', encoding='utf-8') as f:
                        f.write(names[ch])
                    encode_clip(['-vf', osd_filter(name_file, size)], '%d-%s' % (ch, name), '%d-shot.jpg' % ch)
                except Exception as e:  # noqa: BLE001 - reported below, nothing kept
                    errors.append(e)

            workers = [threading.Thread(target=one, args=(ch,)) for ch in range(len(names))]
            for w in workers:
                w.start()
            for w in workers:
                w.join()
            if errors:
                raise errors[0]

        try:
            # Made once for every simulator run with the same settings.
            settings = {'codec': codec, 'size': size, 'fps': fps, 'seconds': seconds}
            if bitrate > 0:
                settings['bitrate'] = bitrate
            if names:
                settings['osd'] = names
            media = media_cache.media_dir('live', settings, make)
            if names:
                for ch in range(len(names)):
                    with open(os.path.join(media, '%d-%s' % (ch, name)), 'rb') as f:
                        self.channel_units[ch] = split_access_units(f.read(), codec == 'h265')
                    with open(os.path.join(media, '%d-shot.jpg' % ch), 'rb') as f:
                        self.channel_jpegs[ch] = f.read()
                self.units, self.jpeg = self.channel_units[0], self.channel_jpegs[0]
            else:
                with open(os.path.join(media, name), 'rb') as f:
                    self.units = split_access_units(f.read(), codec == 'h265')
                with open(os.path.join(media, 'shot.jpg'), 'rb') as f:
                    self.jpeg = f.read()
        except Exception as e:  # the streams then answer "open failed"
            self.media_error = str(e)
        finally:
            self.media_ready.set()

    def _osd_names(self):
        """The channels' names the clips carry ("osd"), or None."""
        if not self.config.get('osd'):
            return None
        status = self.config.get('channel_status') or []
        return [(status[ch].get('name') if ch < len(status) else None) or 'CH%d' % (ch + 1)
                for ch in range(self._channels())]

    def _session(self, conn):
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            mtype, _, body = read_message(conn)
            if mtype not in PROVED_OPENINGS:
                return
            # Every link proves the password before it is served; an
            # opening with the password in clear is refused.
            msg = sdk_proof.prove_link(self.prover, conn, mtype, body, self.config.get('user', 'admin'),
                                       self.config.get('password', 'admin'), encode, read_message)
            if mtype == LOGIN:
                self._control(conn, msg)
            elif mtype == STREAM_OPEN:
                self._stream(conn, msg)
            elif mtype in sdk_playback.TYPES:
                sdk_playback.serve(self, conn, mtype, msg, encode)
            elif sdk_talk.serves(mtype):
                sdk_talk.serve(self, conn, mtype, msg)
        except (ConnectionError, OSError, ValueError):
            pass
        finally:
            with self.lock:
                for lst in (self.controls, self.streams):
                    for entry in list(lst):
                        if entry[0] is conn:
                            lst.remove(entry)
            try:
                conn.close()
            except OSError:
                pass

    @staticmethod
    def _credentials_ok(msg):
        return getattr(msg, 'proven', False)

    # ---- device description ----------------------------------------------
    def _channels(self):
        return int(self.config.get('channels', 4))

    def device_info(self):
        kind = KIND_BITS.get(self.config.get('kind', 'nvr'), 3)
        info = sdk_rights.administrator_rights()
        info.update({'dev_type': kind << 40, 'DevVer': 'V5.1.0 build 20261216', 'DeviceName': 'DEVSIM',
                     'MacAddr': '00:11:22:33:44:55', 'ChannelNum': self._channels(),
                     'device_type': 'SIM-%s' % self.config.get('kind', 'nvr').upper(),
                     'SerialNumber': 'SIM0000001', 'AlarmInNum': 4, 'AlarmOutNum': 1,
                     'p2pId': 'SIMP2P0001', 'DualtalkShowTag': 1, 'TalkMode': 3})
        info.update(self.config.get('device_info', {}))
        return info

    # ---- control connection -----------------------------------------------
    def _send(self, conn, data):
        with self.lock:
            locks = [e[1] for e in self.controls + self.streams if e[0] is conn]
        lock = locks[0] if locks else threading.Lock()
        with lock:
            conn.sendall(data)

    def _control(self, conn, msg):
        code = self.config.get('login_code')
        if code is None:
            code = int(self.config.get('login_ok_code', 101)) if self._credentials_ok(msg) else 104
        reply = {'code': code}
        if code in (101, 151, 152):
            reply['device_info'] = self.device_info()
            reply['http_info'] = self.config.get('http_info', {})
            for key in ('device_info_text', 'channel_info_text'):
                if key in self.config:
                    reply[key] = self.config[key]
        if code == 154:  # no password yet: where its web API answers
            reply['http_info'] = self.config.get('http_info', {})
        ok = code in (101, 151, 152)
        send_lock = threading.Lock()
        with self.lock:
            self.stats['logins' if ok else 'failed_logins'] += 1
            # Registered before the reply, so that a report sent as soon as
            # the client sees its login reaches it.
            if ok:
                self.controls.append((conn, send_lock))
        with send_lock:
            conn.sendall(encode(LOGIN_REPLY, 0, reply))
        if not ok:
            return
        sdk_switch.logged_in(self)
        while True:
            mtype, rid, body = read_message(conn)
            if mtype != REQUEST:
                continue
            req = json.loads(body or b'{}')
            with self.lock:
                self.stats['requests'] += 1
            if sdk_remotetest.serves(self, conn, rid, req):
                continue
            if sdk_livecell.serves(self, conn, rid, req):
                continue
            if sdk_devlog.serves(self, conn, rid, req):
                continue
            if sdk_params.serves(self, conn, rid, req):
                continue
            # The IP camera blobs are JSON pages of their own: before the
            # general JSON documents.
            if sdk_webipc.serves(self, conn, rid, req):
                continue
            if sdk_jsonparams.serves(self, conn, rid, req):
                continue
            if sdk_mobiledev.serves(self, conn, rid, req):
                continue
            if sdk_searchfaults.serves(self, conn, rid, req):
                continue
            answer = self._answer(conn, req)
            if answer is not None:
                self._send(conn, encode(REPLY, rid, answer))

    def _answer(self, conn, req):
        op = req.get('op')
        if op == 'simple_cmd':
            with self.lock:
                self.stats['simple_cmds'].append([req.get('main'), req.get('sub')])
                if req.get('data_hex'):
                    self.stats.setdefault('simple_cmd_data', []).append(
                        {'main': req.get('main'), 'sub': req.get('sub'), 'data_hex': req.get('data_hex')})
            if req.get('main') == 890 and req.get('sub') == 611:
                self._send(conn, encode(REPORT, 0, self._channel_status_report()))
            return None
        if op in ('param_query', 'param_set'):
            try:
                page = json.loads(req.get('json') or '{}')
            except ValueError:
                return {'json': json.dumps({'result': 'error'})}
            name = str(page.get('message', ''))
            if op == 'param_set':
                with self.lock:
                    self.params[name] = page.get('data', {})
                    self.stats['param_sets'] += 1
                return {'json': json.dumps({'result': 'success', 'message': name})}
            if name not in self.params:
                return {'json': json.dumps({'result': 'error', 'message': name})}
            return {'json': json.dumps({'result': 'success', 'message': name, 'data': self.params[name]})}
        if op == 'ping':
            return {'ok': True}
        if op == 'upgrade_begin':
            if self.config.get('upgrade_refuse'):
                return {'code': int(self.config['upgrade_refuse'])}
            with self.lock:
                # 'upgrade_first_pause_ms': each piece of the next upgrade
                # that begins is answered that late (a slow flash), so that
                # a test's second start surely comes while it is under way.
                pause = int(self.config.pop('upgrade_first_pause_ms', 0) or 0)
                self.upgrade = {'kind': req.get('kind'), 'size': req.get('size'), 'channels': req.get('channels', []),
                                'received': 0}
                self.upgrade_pause = pause / 1000.0
            return {'ok': True}
        if op == 'upgrade_data':
            with self.lock:
                self.upgrade['received'] += len(req.get('hex', '')) // 2
                pause = getattr(self, 'upgrade_pause', 0)
            if pause:
                self.stop_event.wait(pause)
            return {'ok': True}
        if op == 'upgrade_end':
            with self.lock:
                up = dict(self.upgrade)
                self.stats['upgrades'].append(up)
            ok = up['received'] == up['size']
            reply = {'code': int(self.config.get('upgrade_result', 391)) if ok else 393}
            if up['kind'] in (4, 5):
                reply['ipc'] = [{'channel': ch, 'state': 1, 'percent': 100} for ch in up['channels']]
            return reply
        if op == 'ptz':
            result = 2 if self.config.get('ptz_refuse') else 0 if self.config.get('ptz_fail') else 1
            with self.lock:
                self.stats['ptz'].append([req.get('code'), req.get('record', [])])
                if result == 1:
                    sdk_ptz.apply(self.stats.setdefault('ptz_state', {}), req.get('code'), req.get('record', []))
            return {'result': result}
        if op == 'capture':
            self.media_ready.wait(60)
            channel = int(req.get('channel', 0))
            jpeg = self.channel_jpegs.get(channel, self.jpeg)
            if channel >= self._channels() or not jpeg:
                return {'error': 'no picture'}
            return {'jpeg_hex': jpeg.hex()}
        if op in ('record_month', 'record_day'):
            if op == 'record_day' and req.get('channel') in self.config.get('search_silent_channels', []):
                with self.lock:
                    self.stats.setdefault('silent_searches', []).append(req.get('channel'))
                return None
            if self.config.get('no_authority') or \
                    (op == 'record_day' and req.get('channel') in self.config.get('no_authority_channels', [])):
                return {'no_authority': 'no right'}
            return self._records(op, req)
        return {'error': 'unknown op'}

    def _records(self, op, req):
        begin, end = req.get('begin', ''), req.get('end', '')
        recs = self.config.get('records', [])
        if op == 'record_month':
            chans = set(req.get('channels', []))
            days = sorted({r['begin'][:10] for r in recs
                           if r.get('channel', 0) in chans and begin[:7] == r['begin'][:7]})
            return {'days': [d + ' 00:00:00' for d in days]}
        if req.get('smart'):
            return {'records': sdk_playback.smart_records(self, req)}
        found = [r for r in recs if r.get('channel', 0) == req.get('channel')
                 and r['end'] >= begin and r['begin'] <= end and self._type_wanted(r, req)]
        return {'records': [self._with_lock(r) for r in found]}

    def _type_wanted(self, record, req):
        """With "record_type_filter", a day search finds the rows whose type
        shares a bit with the search's "record type" mask (a recorder asked
        for motion only lists its motion stretches); without it every row."""
        if not self.config.get('record_type_filter'):
            return True
        mask = req.get('record type')
        if not isinstance(mask, int) or isinstance(mask, bool) or mask <= 0:
            return True
        return bool(int(record.get('type', 1)) & mask)

    def _with_lock(self, record):
        """An event row as the recorder lists it now: a lock set over the web
        API ("record_locks" of http_api_recordlock.py) replaces the
        configured "lock" of the record with that "disk event id" and
        "record id"."""
        api = getattr(self, 'peers', {}).get('http_api')
        state = getattr(getattr(api, 'device', None), 'state', {})
        key = '%s:%s' % (record.get('disk event id', 0), record.get('record id', 0))
        locks = state.get('record_locks', {})
        if key not in locks:
            return record
        row = dict(record)
        row['lock'] = locks[key]
        return row

    def _channel_status_report(self):
        if 'channel_status' in self.config:
            chans = self.config['channel_status']
        else:
            chans = [{'state': 2, 'abilities': 0x3, 'name': 'CH%d' % (i + 1)} for i in range(self._channels())]
        return {'kind': 611, 'channels': chans}

    # ---- live streams ------------------------------------------------------
    def _stream(self, conn, msg):
        # A stream keeps the beat of its request, as a device's does: streams
        # asked for while the clip was still being made would otherwise all
        # start the moment it was ready, every channel's pictures sent in the
        # same instant, which they are not when the clip was made before.
        asked = time.time()
        self.media_ready.wait(60)
        if self.config.get('hold_streams'):
            # Tests gather several requests here and let them go together.
            with self.lock:
                self.stats['streams_held'] = self.stats.get('streams_held', 0) + 1
            self.streams_released.wait(60)
            asked = time.time()
        # The limit is checked and the stream's place taken in one step:
        # requests that arrive together (each on its own connection, often
        # all waiting for the media above) must not all pass the check
        # before any of them is counted.
        with self.lock:
            busy = len(self.streams) >= int(self.config.get('max_streams', 16))
            forced = self.config.get('stream_codes', {}).get(str(int(msg.get('channel', 0))))
            if not self._credentials_ok(msg):
                code = 309
            elif forced is not None:
                code = int(forced)
            elif busy:
                code = 208
            elif not self.units or int(msg.get('channel', 0)) >= self._channels():
                code = 203
            else:
                code = 202
                self.streams.append((conn, threading.Lock(), msg))
                self.stats['streams_opened'] += 1
        self._send(conn, encode(STREAM_REPLY, 0, {'code': code}))
        if code != 202:
            return
        channel = int(msg.get('channel', 0))
        codec_code = 7 if self.config.get('codec', 'h264') == 'h265' else 1
        w, h = (int(x) for x in self.config.get('size', '160x120').split('x'))
        fps = int(self.config.get('fps', 25))
        units = self.channel_units.get(channel, self.units)
        seq = 0
        # The first picture goes at once; the next ones on the request's beat.
        start = asked + int((time.time() - asked) * fps) / fps
        while True:
            for payload, key in units:
                # The device's own clock, as its recordings' frames carry it.
                now_us = wire.device_clock_us()
                header = struct.pack('<4sBBBBIIQQHHHH', b'YDFm', ord('I') if key else ord('P'), codec_code,
                                     channel & 0xff, 0, seq, len(payload), now_us, now_us, w, h, 0, 0)
                self._send(conn, encode(MEDIA, 0, header + payload))
                with self.lock:
                    self.stats['frames_sent'] += 1
                seq += 1
                delay = start + seq / fps - time.time()
                if delay > 0:
                    time.sleep(delay)

    # ---- control commands --------------------------------------------------
    def _kick(self):
        with self.lock:
            conns = [e[0] for e in self.controls + self.streams]
        for c in conns:
            try:
                c.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def _broadcast(self, mtype, body):
        with self.lock:
            conns = [e[0] for e in self.controls]
        for c in conns:
            try:
                self._send(c, encode(mtype, 0, body))
            except OSError:
                pass
        return len(conns)

    def command(self, msg):
        cmd = msg.get('cmd')
        if cmd in sdk_talk.COMMANDS:
            return sdk_talk.command(self, msg)
        if cmd == 'ai_snap':
            # Snapshots for the live AI boards as a device message of a push.
            body = http_api_aiscene.snap_message(msg)
            text = json.dumps({'result': 'success', 'data': {'ai_snap_picture': body}}, separators=(',', ':'))
            return {'sent': self._broadcast(REPORT, {'kind': 65502, 'text': text}), 'message': body}
        if cmd in sdk_aitunnel.COMMANDS:
            return sdk_aitunnel.command(self, msg)
        if cmd in sdk_alarm.COMMANDS:
            return sdk_alarm.command(self, msg)
        if cmd in sdk_switch.COMMANDS:
            return sdk_switch.command(self, msg)
        if cmd in sdk_params.COMMANDS:
            return sdk_params.command(self, msg)
        if cmd == 'stats':
            with self.lock:
                out = dict(self.stats)
                out['controls'] = len(self.controls)
                out['streams'] = len(self.streams)
                out['stream_requests'] = [e[2] for e in self.streams]
                out['params'] = self.params
            out['media_units'] = len(self.units)
            out['media_ready'] = self.media_ready.is_set()
            out['media_error'] = self.media_error
            out['osd_names'] = self._osd_names() or []
            with self.prover.lock:
                out.update(self.prover.stats)
            return out
        if cmd == 'jsonparams':
            return sdk_jsonparams.snapshot(self)
        if cmd == 'report':
            return {'sent': self._broadcast(REPORT, msg.get('report', {}))}
        if cmd == 'status':
            return {'sent': self._broadcast(STATUS, msg.get('status', {}))}
        if cmd == 'release_streams':
            self.streams_released.set()
            return {'ok': True}
        if cmd == 'kick':
            self._kick()
            return {'ok': True}
        if cmd == 'set':
            with self.lock:
                self.config.update(msg.get('config', {}))
            # A config naming a gate closes it anew.
            for key in sdk_mobiledev.GATE_KEYS:
                if msg.get('config', {}).get(key):
                    self.gates.close(msg['config'][key])
            return {'ok': True}
        if cmd == 'open_gate':
            self.gates.open(msg['gate'])
            return {'ok': True}
        return {'error': 'unknown command'}
