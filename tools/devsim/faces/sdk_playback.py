"""Recordings of the simulated SDK device (see PROTOCOL.md, "Media link:
recordings"): playback of recorded time ranges in "YDFm" frames and record
download as MPEG-TS files.

The device's recordings are the "records" of its configuration
([{"channel", "begin", "end", "codec"}], the same list its record search
answers from). Each record plays a clip that ffmpeg makes on first use (kept for later runs,
see media_cache.py)
(testsrc video in H.264 or H.265 with a key frame every second, and a sine in
G.711 A-law), looped over the record's time: the frame shown at a time t of a
record is the clip's frame (t - begin) x fps modulo the clip, and its "YDFm"
absolute time is t itself (the device's local time read as UTC, in
microseconds), so that a seek lands on a known second.

Config (all optional, beside the face's own):
  record_seconds (4): length of the recorded clip;
  download_max_seconds (20): longest download the device cuts;
  download_chunks (16): how many data messages one download is sent in;
  download_hold (false): the device stops after half the data and waits
  until the client closes (to stop downloads midway);
  download_die (false): the device drops the link after half the data (a
  download that dies midway);
  download_code (0): the answer to every download open (292 no file, 306
  device plays back, 307 disk formatted, 308 not enough bandwidth, ...);
  the stats count the downloads running at once ("downloads_active") and
  the most seen together ("downloads_max_active");
  download_file (none): a file whose bytes every download sends whole, in
  messages of download_file_chunk bytes (4 MiB), in place of the cut clip
  (large recordings; the http_files face serves the same bytes over HTTP);
  download_pace (0): seconds the device waits before each data message (a
  slow link), read anew before every message so that a test may change it
  while a download runs;
  play_status ({"<channel>": code}): a playback of that channel ends after
  its first second with that stream status (306 another client plays back,
  308 not enough bandwidth, ...);
  play_open_code ({"<channel>": code}): the open of a playback of that
  channel is answered with that code (305 open failed, 310 no authority,
  325 too many playbacks);
  records_made_at_start (false): the clips of the records' codecs are made
  as the device starts (in the background, the stats' "record_clips" tell
  each once made) rather than at the first playback open, which then
  waits for the make under way;
  motion ([{"channel", "begin", "end", "type", "size", "cells": [[row, col], ...]}]):
  the stretches a smart search finds, each with the cells of the 22 x 15
  area grid in which it saw motion (none given: the whole picture).

Smart searches (a day search with "smart" true) carry "smart_region", the
18-word area mask: word i is grid row i from the top, bit j column j from the
left; only rows 0-14 and bits 0-21 may be set, except that 18 words of
4294967295 mean the whole picture. A mask of another length, a word that is
not an unsigned 32-bit number or bits outside the grid is refused with no
rows. The device answers the motion stretches of the channel in the time
range whose cells meet the mask; every mask received is kept in the stats as
"smart_regions" (its 18 words, or what came when it was refused).
"""
import json
import os
import socket
import struct
import threading
import time
# Imported where they are used: calendar, subprocess. A face imports this
# module at its start, which a test suite makes hundreds of times, and most
# runs never need them.

from . import media_cache
from . import wire

PLAYBACK_OPEN, DOWNLOAD_OPEN, DOWNLOAD_DATA, DOWNLOAD_END = 40, 41, 42, 43
TYPES = (PLAYBACK_OPEN, DOWNLOAD_OPEN)
STREAM_REPLY, MEDIA, STREAM_STATUS = 7, 8, 9
PLAY_NO_DATA, PLAY_END, PLAY_OPEN, PLAY_OPEN_FAILED, NO_AUTHORITY = 301, 302, 304, 305, 310
DOWNLOAD_CLOSED, DOWNLOAD_NO_FILE = 290, 292
TS_PACKET = 188


def parse_time(text):
    """'yyyy-mm-dd hh:mm:ss' as seconds, the time read as UTC; None if bad."""
    import calendar
    try:
        return calendar.timegm(time.strptime(text.strip(), '%Y-%m-%d %H:%M:%S'))
    except (ValueError, AttributeError):
        return None


class Clip:
    """One recorded clip of a codec: access units, audio and an MPEG-TS copy."""

    def __init__(self, face, codec):
        import subprocess
        from .sdk import split_access_units
        cfg = face.config
        self.codec = codec
        self.fps = int(cfg.get('fps', 25))
        self.size = cfg.get('size', '160x120')
        self.width, self.height = (int(x) for x in self.size.split('x'))
        seconds = int(cfg.get('record_seconds', 4))
        fmt = 'hevc' if codec == 'h265' else 'h264'
        enc = ['-c:v', 'libx264', '-bf', '0', '-g', str(self.fps)] if codec == 'h264' else \
              ['-c:v', 'libx265', '-x265-params', 'bframes=0:keyint=%d:min-keyint=%d:log-level=none'
               % (self.fps, self.fps)]
        run = lambda cmd: subprocess.run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-y'] + cmd, check=True,
                                         timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

        def make(tmp):
            video, audio = os.path.join(tmp, 'clip.' + codec), os.path.join(tmp, 'clip.alaw')
            run(['-f', 'lavfi', '-i', 'testsrc=size=%s:rate=%d' % (self.size, self.fps),
                 '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=8000',
                 '-t', str(seconds), '-map', '0:v', '-pix_fmt', 'yuv420p'] + enc + ['-f', fmt, video] +
                ['-map', '1:a', '-t', str(seconds), '-ac', '1', '-f', 'alaw', audio])
            run(['-f', fmt, '-framerate', str(self.fps), '-i', video, '-f', 'alaw', '-ar', '8000', '-ac', '1',
                 '-i', audio, '-map', '0:v', '-map', '1:a', '-c:v', 'copy', '-c:a', 'aac', '-shortest',
                 '-f', 'mpegts', os.path.join(tmp, 'clip.ts')])

        # Made once for every simulator run with the same settings.
        self.dir = media_cache.media_dir('record', {'codec': codec, 'size': self.size, 'fps': self.fps,
                                                    'seconds': seconds, 'encoder': enc}, make)
        self.ts = os.path.join(self.dir, 'clip.ts')
        with open(os.path.join(self.dir, 'clip.' + codec), 'rb') as f:
            self.units = split_access_units(f.read(), codec == 'h265')
        with open(os.path.join(self.dir, 'clip.alaw'), 'rb') as f:
            self.audio = f.read()
        self.audio_per_frame = 8000 // self.fps
        self.lock = threading.Lock()
        self.downloads = {}

    def download(self, seconds):
        """The clip looped over `seconds` as MPEG-TS (what a download sends)."""
        import subprocess
        with self.lock:
            if seconds not in self.downloads:
                self.downloads[seconds] = media_cache.media_file(
                    self.dir, 'download-%d.ts' % seconds,
                    lambda: subprocess.run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-stream_loop', '-1',
                                            '-i', self.ts, '-t', str(seconds), '-c', 'copy', '-f', 'mpegts',
                                            'pipe:1'], check=True, timeout=120, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE).stdout)
            return self.downloads[seconds]


class Recordings:
    def __init__(self, face):
        self.face = face
        self.lock = threading.Lock()
        self.clips = {}
        face.stats.setdefault('record_plays', [])
        face.stats.setdefault('downloads', [])

    def clip(self, codec):
        with self.lock:
            if codec not in self.clips:
                self.clips[codec] = Clip(self.face, codec)
                # Where the clip lies, so that a test can decode the very
                # pictures the device sends.
                with self.face.lock:
                    self.face.stats.setdefault('record_clips', {})[codec] = self.clips[codec].dir
            return self.clips[codec]

    def records(self, channel, begin, end):
        """Records of the channel overlapping [begin, end], as (begin, end, codec)."""
        out = []
        for r in self.face.config.get('records', []):
            if int(r.get('channel', 0)) != channel:
                continue
            b, e = parse_time(r.get('begin', '')), parse_time(r.get('end', ''))
            if b is None or e is None or e < begin or b > end:
                continue
            out.append((b, e, r.get('codec', self.face.config.get('codec', 'h264'))))
        return sorted(out)

    # ---- playback ----------------------------------------------------------
    def frames(self, rec, start, stop, channel, speed):
        """The frames of one record between start and stop (seconds)."""
        b, e, codec = rec
        clip = self.clip(codec)
        n = len(clip.units)
        codec_code = 7 if codec == 'h265' else 1
        fps = clip.fps
        if speed >= 20:  # key frames, latest first
            t = min(stop, e)
            while t >= max(start, b):
                yield self._video(clip, codec_code, channel, ((t - b) * fps) % n, t * 1000000)
                t -= 1
            return
        first = (max(start, b) - b) * fps
        last = (min(stop, e) - b) * fps
        for k in range(first, last + 1):
            payload, key = clip.units[k % n]
            if speed and not key:
                continue
            t_us = b * 1000000 + k * 1000000 // fps
            yield self._video(clip, codec_code, channel, k % n, t_us)
            if not speed and clip.audio:
                off = ((k % n) * clip.audio_per_frame) % max(1, len(clip.audio))
                chunk = clip.audio[off:off + clip.audio_per_frame]
                header = struct.pack('<4sBBBBIIQQIBBH', b'YDFm', ord('A'), 1, channel & 0xff, 0, 0, len(chunk),
                                     t_us, t_us, 8000, 1, 16, len(chunk))
                yield header + chunk

    def _video(self, clip, codec_code, channel, index, t_us):
        payload, key = clip.units[index]
        header = struct.pack('<4sBBBBIIQQHHHH', b'YDFm', ord('I') if key else ord('P'), codec_code,
                             channel & 0xff, 0, index, len(payload), t_us, t_us, clip.width, clip.height, 0, 0)
        return header + payload

    def playback(self, conn, msg, send, encode):
        face = self.face
        channel = int(msg.get('channel', 0))
        begin, end = parse_time(msg.get('begin', '')), parse_time(msg.get('end', ''))
        with face.lock:
            face.stats['record_plays'].append(msg)
        if not face._credentials_ok(msg):
            code = NO_AUTHORITY
        elif begin is None or end is None or not self.records(channel, begin, end):
            code = PLAY_NO_DATA
        else:
            code = PLAY_OPEN
        code = play_open_fault(face, channel, code)
        recs = self.records(channel, begin, end) if code == PLAY_OPEN else []
        for rec in recs:
            self.clip(rec[2])  # made before the answer, so a failure can still be told
        conn.sendall(encode(STREAM_REPLY, 0, {'code': code}))
        if code != PLAY_OPEN:
            return
        speed = int(msg.get('speed', 0))
        out = Gathered(send)
        self._play(out, recs, begin, end, channel, speed, encode)
        out.flush()

    def _play(self, out, recs, begin, end, channel, speed, encode):
        face = self.face
        if speed >= 20:
            recs = [r for r in reversed(recs) if r[0] <= begin]
            for rec in recs:
                for frame in self.frames(rec, rec[0], begin, channel, speed):
                    out.add(encode(MEDIA, 0, frame))
        else:
            # "play_status": {"<channel>": code} ends a playback of that
            # channel after its first second with that status instead of the
            # end of the recording (another client took the playback, the
            # bandwidth ran out, ...).
            cut = face.config.get('play_status', {}).get(str(channel))
            for rec in recs:
                for n, frame in enumerate(self.frames(rec, begin, end, channel, speed)):
                    if cut is not None and n >= int(face.config.get('fps', 25)):
                        out.add(encode(STREAM_STATUS, 0, {'code': int(cut)}))
                        return
                    out.add(encode(MEDIA, 0, frame))
        out.add(encode(STREAM_STATUS, 0, {'code': PLAY_END}))

    # ---- download ----------------------------------------------------------
    def download(self, conn, msg, send, encode):
        face = self.face
        channel = int(msg.get('channel', 0))
        begin, end = parse_time(msg.get('begin', '')), parse_time(msg.get('end', ''))
        with face.lock:
            # The settings of this download are those in force when it opened.
            cfg = dict(face.config)
            face.stats['downloads'].append(msg)
        if not face._credentials_ok(msg):
            return conn.sendall(encode(STREAM_REPLY, 0, {'code': NO_AUTHORITY}))
        recs = self.records(channel, begin, end) if begin is not None and end is not None else []
        if not recs:
            return conn.sendall(encode(STREAM_REPLY, 0, {'code': DOWNLOAD_NO_FILE}))
        code = int(cfg.get('download_code', 0))
        if code:
            return conn.sendall(encode(STREAM_REPLY, 0, {'code': code}))
        if cfg.get('download_file'):
            return self._send_file(conn, cfg)
        covered = sum(min(end, e) - max(begin, b) for b, e, _ in recs)
        seconds = max(1, min(covered, int(cfg.get('download_max_seconds', 20))))
        clip = self.clip(recs[0][2])
        data = clip.download(seconds)
        with face.lock:
            active = face.stats.get('downloads_active', 0) + 1
            face.stats['downloads_active'] = active
            face.stats['downloads_max_active'] = max(active, face.stats.get('downloads_max_active', 0))
        state = {'active': True}

        def ended():
            # Counted out before the last message leaves, so that the next
            # download of a client that waits for the end never overlaps it.
            if state['active']:
                state['active'] = False
                with face.lock:
                    face.stats['downloads_active'] -= 1
        try:
            self._send_download(conn, data, send, encode, cfg, ended)
        finally:
            ended()

    def _send_file(self, conn, cfg):
        """The configured file as the download, its bytes sent straight from
        the file behind each message header."""
        path = cfg['download_file']
        step = max(TS_PACKET, min(int(cfg.get('download_file_chunk', 4 << 20)), 16 << 20))
        with open(path, 'rb') as f:
            size = os.fstat(f.fileno()).st_size
            conn.sendall(wire.encode(STREAM_REPLY, 0, {'code': 0, 'size': size}))
            off = 0
            while off < size:
                self._pace()
                n = min(step, size - off)
                conn.sendall(wire.HEADER.pack(wire.MAGIC, DOWNLOAD_DATA, 0, 0, n))
                sent = 0
                while sent < n:
                    k = conn.sendfile(f, off + sent, n - sent)
                    if not k:
                        raise ConnectionError('file ended early')
                    sent += k
                off += n
        conn.sendall(wire.encode(DOWNLOAD_END, 0, {}))

    def _pace(self):
        with self.face.lock:
            pace = float(self.face.config.get('download_pace', 0) or 0)
        if pace > 0:
            time.sleep(min(pace, 10.0))

    def _send_download(self, conn, data, send, encode, cfg, ended):
        conn.sendall(encode(STREAM_REPLY, 0, {'code': 0, 'size': len(data)}))
        chunks = max(1, int(cfg.get('download_chunks', 16)))
        step = max(TS_PACKET, (len(data) // chunks) // TS_PACKET * TS_PACKET)
        hold, die = cfg.get('download_hold'), cfg.get('download_die')
        for i, off in enumerate(range(0, len(data), step)):
            if (hold or die) and off >= len(data) // 2:
                if die:
                    ended()
                    try:
                        conn.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
                    return
                while conn.recv(4096):  # until the client closes
                    pass
                return
            self._pace()
            send(encode(DOWNLOAD_DATA, 0, data[off:off + step]))
        ended()
        send(encode(DOWNLOAD_END, 0, {}))


class Gathered:
    """Messages of a link written in writes of at least BATCH bytes.

    A playback's frames are all ready at once; written one by one, each
    small write handed the interpreter's lock to the other links' threads,
    and sixteen playbacks spent most of the simulator's time passing it
    between them. The client still takes the frames at its own pace: the
    socket's buffer, not the writes' size, holds them back."""
    BATCH = 64 << 10

    def __init__(self, send):
        self.send, self.parts, self.size = send, [], 0

    def add(self, data):
        self.parts.append(data)
        self.size += len(data)
        if self.size >= self.BATCH:
            self.flush()

    def flush(self):
        if self.parts:
            data, self.parts, self.size = b''.join(self.parts), [], 0
            self.send(data)


def play_open_fault(face, channel, code):
    """"play_open_code" {"<channel>": code}: a playback open of that channel is
    answered with that code (305 open failed, 310 no authority, 325 too many
    playbacks, ...) instead of its own."""
    forced = face.config.get('play_open_code', {}).get(str(channel))
    return code if forced is None else int(forced)


def recordings_of(face):
    if not hasattr(face, 'recordings'):
        with face.lock:
            if not hasattr(face, 'recordings'):
                face.recordings = Recordings(face)
    return face.recordings


def make_record_clips(face):
    """Makes the clips of the codecs the records use, as the device starts:
    made at the first playback open instead, ffmpeg's run on a loaded
    machine held the open's answer longer than a client waits for a first
    picture."""
    import subprocess
    recordings = recordings_of(face)
    codecs = []
    for r in face.config.get('records', []):
        codec = r.get('codec', face.config.get('codec', 'h264'))
        if codec not in codecs:
            codecs.append(codec)
    for codec in codecs:
        try:
            recordings.clip(codec)
        except (subprocess.SubprocessError, OSError):
            return  # told to the playback that asks for it, which tries again


def serve(face, conn, mtype, msg, encode):
    """Entry of the SDK face for a link opened with a recording message."""
    import subprocess
    recordings_of(face)
    send = conn.sendall
    try:
        if mtype == PLAYBACK_OPEN:
            face.recordings.playback(conn, msg, send, encode)
        elif mtype == DOWNLOAD_OPEN:
            face.recordings.download(conn, msg, send, encode)
    except (subprocess.SubprocessError, OSError) as e:
        # ffmpeg could not make the media: the device cannot serve it.
        if isinstance(e, (subprocess.SubprocessError, FileNotFoundError)):
            failed = PLAY_OPEN_FAILED if mtype == PLAYBACK_OPEN else DOWNLOAD_CLOSED
            try:
                conn.sendall(encode(STREAM_REPLY, 0, {'code': failed}))
            except OSError:
                pass
        else:
            raise


GRID_ROWS, GRID_COLUMNS, MASK_WORDS = 15, 22, 18
WHOLE_WORD = 0xFFFFFFFF


def region_mask(region):
    """The mask's 18 words as rows of cells, or None when it is malformed."""
    if not isinstance(region, list) or len(region) != MASK_WORDS:
        return None
    if any(isinstance(w, bool) or not isinstance(w, int) or w < 0 or w > WHOLE_WORD for w in region):
        return None
    if all(w == WHOLE_WORD for w in region):
        return [(1 << GRID_COLUMNS) - 1] * GRID_ROWS
    if any(w >> GRID_COLUMNS for w in region[:GRID_ROWS]) or any(region[GRID_ROWS:]):
        return None
    return region[:GRID_ROWS]


def smart_records(face, req):
    """Answer of a smart day search: the motion stretches meeting the area."""
    region = req.get('smart_region')
    with face.lock:
        face.stats.setdefault('smart_regions', []).append(region)
    rows = region_mask(region)
    if rows is None:
        return []
    begin, end = req.get('begin', ''), req.get('end', '')
    found = []
    for m in face.config.get('motion', []):
        if m.get('channel', 0) != req.get('channel') or m['end'] < begin or m['begin'] > end:
            continue
        cells = m.get('cells')
        if cells is None:
            hit = any(rows)
        else:
            hit = any(isinstance(cell, list) and len(cell) == 2 and 0 <= cell[0] < GRID_ROWS
                      and 0 <= cell[1] < GRID_COLUMNS and rows[cell[0]] >> cell[1] & 1 for cell in cells)
        if hit:
            found.append({k: v for k, v in m.items() if k != 'cells'})
    return found
