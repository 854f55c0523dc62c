#!/usr/bin/python3
"""RTSP camera simulator for tests and benchmarks, on the GStreamer RTSP server.

Serves live test streams on 127.0.0.1:
  /h264, /h265, /mjpeg            video only (/h264-unshared: one pipeline per client)
  /h264aac, /h264pcma, /h264pcmu  H.264 with audio
  /backchannel                    H.264 + PCMU, with an ONVIF audio back channel
                                  (talk audio is written to --talk-file or a temporary file)
  /clip                           H.264 that ends after --clip-frames pictures, as a
                                  replayed recording does (one pipeline per client)
  /h264-wrap                      H.264 whose 32-bit RTP clock passes 2^32 about
                                  --wrap-after seconds into the stream, as every
                                  camera's does once in 13 hours (one pipeline per client)
  /recording                      a camera's recording from --recording-begin to
                                  --recording-end (seconds since 1970, UTC): its
                                  replay address names the range asked,
                                  "?starttime=...&endtime=..." in UTC as ONVIF
                                  writes them ("2024-3-5T8:0:0Z"; an offset such
                                  as "+03:30" instead of "Z" reads too); a range
                                  that does not start inside the recording is
                                  refused with 404, one inside replays as /clip.
                                  Each replay asked prints "REPLAY <starttime>
                                  <endtime>" as the address gave them.
The RTSP-over-HTTP tunnel is served on the same port (GStreamer detects it).
Prints "PORT <n>" once listening; runs until stdin closes or it is killed.
"""
import argparse
import atexit
import calendar
import os
import re
import sys
import tempfile
import threading
import urllib.parse

import gi

gi.require_version('Gst', '1.0')
gi.require_version('GstRtspServer', '1.0')
gi.require_version('GstRtsp', '1.0')
from gi.repository import Gio, GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

VIDEO = {
    'h264': 'x264enc tune=zerolatency speed-preset=ultrafast key-int-max={gop} bitrate={kbps} ! '
            'rtph264pay name=pay0 pt=96 config-interval=-1',
    'h265': 'x265enc tune=zerolatency speed-preset=ultrafast key-int-max={gop} bitrate={kbps} ! '
            'rtph265pay name=pay0 pt=96 config-interval=-1',
    'mjpeg': 'jpegenc quality=60 ! rtpjpegpay name=pay0 pt=26',
}
AUDIO = {
    'aac': 'audioconvert ! audioresample ! audio/x-raw,rate=16000,channels=1 ! avenc_aac ! '
           'rtpmp4gpay name=pay1 pt=97',
    'pcma': 'audioconvert ! audioresample ! audio/x-raw,rate=8000,channels=1 ! alawenc ! rtppcmapay name=pay1 pt=8',
    'pcmu': 'audioconvert ! audioresample ! audio/x-raw,rate=8000,channels=1 ! mulawenc ! rtppcmupay name=pay1 pt=0',
}


def video_src(args, codec, frames=-1, rtp_offset=None):
    caps = 'video/x-raw,width={w},height={h},framerate={fps}/1'.format(w=args.width, h=args.height, fps=args.fps)
    if codec == 'mjpeg':
        caps += ',format=I420'
    enc = VIDEO[codec].format(gop=args.gop, kbps=args.kbps)
    if rtp_offset is not None:
        enc += ' timestamp-offset=%d' % rtp_offset
    return 'videotestsrc is-live=true num-buffers={n} pattern={p} ! {caps} ! {enc}'.format(
        n=frames, p=args.pattern, caps=caps, enc=enc)


def audio_src(codec):
    return 'audiotestsrc is-live=true wave=sine ! ' + AUDIO[codec]


_WIRE_TIME = re.compile(r'^(\d{4})-(\d{1,2})-(\d{1,2})T(\d{1,2}):(\d{1,2}):(\d{1,2})(?:\.\d+)?'
                        r'(Z|([+-])(\d{2}):(\d{2}))$')


def wire_time(text):
    """Seconds since 1970 of an ONVIF time text (UTC "Z", or an offset from
    it); None when it is not one."""
    m = _WIRE_TIME.match(text or '')
    if not m:
        return None
    fields = [int(v) for v in m.groups()[:6]]
    try:
        seconds = calendar.timegm(tuple(fields) + (0, 0, 0))
    except (OverflowError, ValueError):
        return None
    if m.group(7) != 'Z':
        offset = int(m.group(9)) * 3600 + int(m.group(10)) * 60
        seconds -= offset if m.group(8) == '+' else -offset
    return seconds


def query_value(query, key):
    for part in (query or '').split('&'):
        name, _, value = part.partition('=')
        if name == key:
            return urllib.parse.unquote(value)
    return None


def replay_answer(args, query):
    """The status of a replay of /recording asked with `query`."""
    start_text, end_text = query_value(query, 'starttime'), query_value(query, 'endtime')
    print('REPLAY %s %s' % (start_text, end_text), flush=True)
    start, end = wire_time(start_text), wire_time(end_text)
    if start is None or end is None or end <= start:
        return GstRtsp.RTSPStatusCode.BAD_REQUEST
    if not args.recording_begin <= start < args.recording_end:
        return GstRtsp.RTSPStatusCode.NOT_FOUND
    return GstRtsp.RTSPStatusCode.OK


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--port', type=int, default=0)
    ap.add_argument('--auth', choices=['none', 'basic', 'digest'], default='none')
    ap.add_argument('--user', default='admin')
    ap.add_argument('--password', default='')
    ap.add_argument('--width', type=int, default=320)
    ap.add_argument('--height', type=int, default=240)
    ap.add_argument('--fps', type=int, default=25)
    ap.add_argument('--gop', type=int, default=25)
    ap.add_argument('--kbps', type=int, default=512)
    ap.add_argument('--pattern', default='ball')
    ap.add_argument('--clip-frames', type=int, default=25)
    ap.add_argument('--wrap-after', type=float, default=2.0)
    ap.add_argument('--recording-begin', type=int, default=0)
    ap.add_argument('--recording-end', type=int, default=0)
    ap.add_argument('--talk-file', default='')
    ap.add_argument('--tls-cert', default='', help='PEM certificate and key: serve RTSPS-style TLS')
    args = ap.parse_args()

    Gst.init(None)
    server = GstRtspServer.RTSPOnvifServer.new()
    server.set_address('127.0.0.1')
    server.set_service(str(args.port))
    mounts = server.get_mount_points()

    def drop_unlinked(pad, info):
        # A stream the client did not set up has no sink behind its RTP
        # output: discard its packets there, as a camera does. Otherwise the
        # test sources stop with "not-linked", the whole media turns to error,
        # and a back channel whose receiver has not started yet never does.
        return Gst.PadProbeReturn.OK if pad.is_linked() else Gst.PadProbeReturn.DROP

    def on_prepared(media):
        for i in range(media.n_streams()):
            stream = media.get_stream(i)
            stream.set_rate_control(False)
            src = stream.get_srcpad()
            peer = src.get_peer() if src else None
            rtpbin = peer.get_parent_element() if peer else None
            out = rtpbin.get_static_pad(peer.get_name().replace('send_rtp_sink', 'send_rtp_src')) if rtpbin else None
            if out:
                out.add_probe(Gst.PadProbeType.BUFFER | Gst.PadProbeType.BUFFER_LIST, drop_unlinked)

    def no_rate_control(factory, media):
        media.connect('prepared', on_prepared)

    def add(path, launch, onvif=False):
        factory = GstRtspServer.RTSPOnvifMediaFactory.new() if onvif else GstRtspServer.RTSPMediaFactory.new()
        factory.set_launch('( ' + launch + ' )')
        factory.set_shared(True)
        factory.set_protocols(GstRtsp.RTSPLowerTrans.TCP)
        if args.auth != 'none' or args.tls_cert:
            perm = GstRtspServer.RTSPPermissions()
            for role in ('user', 'anonymous'):
                perm.add_permission_for_role(role, 'media.factory.access', True)
                perm.add_permission_for_role(role, 'media.factory.construct', True)
            factory.set_permissions(perm)
        # The TCP backlog of rate-controlled streams can abort the server
        # ("queue_duration >= 0") when many clients pull at once.
        factory.connect('media-configure', no_rate_control)
        mounts.add_factory(path, factory)
        return factory

    for codec in VIDEO:
        add('/' + codec, video_src(args, codec))
    for codec in AUDIO:
        add('/h264' + codec, video_src(args, 'h264') + ' ' + audio_src(codec))
    # One pipeline per client: GStreamer's shared media can abort when two
    # clients start playing it at the same moment.
    add('/h264-unshared', video_src(args, 'h264')).set_shared(False)
    # A recording replayed to its end: the stream ends (the server sends an
    # RTCP BYE) and the connection stays open.
    add('/clip', video_src(args, 'h264', args.clip_frames)).set_shared(False)
    # The payloader's first timestamp is its offset: the clock passes 2^32
    # --wrap-after seconds of the stream's time later.
    add('/h264-wrap', video_src(args, 'h264', rtp_offset=(1 << 32) - int(args.wrap_after * 90000))).set_shared(False)
    add('/recording', video_src(args, 'h264', args.clip_frames)).set_shared(False)

    def check_replay(client, ctx):
        if ctx.uri is None or ctx.uri.abspath != '/recording':
            return GstRtsp.RTSPStatusCode.OK
        return replay_answer(args, ctx.uri.query)

    server.connect('client-connected', lambda srv, client: client.connect('pre-describe-request', check_replay))

    # Talk audio arriving through the back channel is written to a file; its
    # size is what "TALK <bytes>" reports.
    talk_path = args.talk_file
    if not talk_path:
        fd, talk_path = tempfile.mkstemp(prefix='rtspsim-talk-')
        os.close(fd)
        atexit.register(lambda: os.path.exists(talk_path) and os.remove(talk_path))
    back = add('/backchannel', video_src(args, 'h264') + ' ' + audio_src('pcmu'), onvif=True)
    back.set_backchannel_launch(
        '( capsfilter caps="application/x-rtp, media=audio, payload=0, clock-rate=8000, encoding-name=PCMU" '
        'name=depay_backchannel ! rtppcmudepay ! filesink location="%s" sync=false async=false buffer-mode=unbuffered )'
        % talk_path)
    back.set_shared(False)
    back.set_media_gtype(GstRtspServer.RTSPOnvifMedia)

    auth = None
    if args.auth != 'none':
        auth = GstRtspServer.RTSPAuth.new()
        methods = {'basic': GstRtsp.RTSPAuthMethod.BASIC, 'digest': GstRtsp.RTSPAuthMethod.DIGEST}
        auth.set_supported_methods(methods[args.auth])
        token = GstRtspServer.RTSPToken()
        token.set_string('media.factory.role', 'user')
        if args.auth == 'basic':
            basic = GstRtspServer.RTSPAuth.make_basic(args.user, args.password)
            auth.add_basic(basic, token)
        if args.auth == 'digest':
            auth.add_digest(args.user, args.password, token)
    if args.tls_cert:
        # Every connection is TLS; the HTTP tunnel then runs inside it (HTTPS).
        if auth is None:
            auth = GstRtspServer.RTSPAuth.new()
            token = GstRtspServer.RTSPToken()
            token.set_string('media.factory.role', 'anonymous')
            auth.set_default_token(token)
        auth.set_tls_certificate(Gio.TlsCertificate.new_from_file(args.tls_cert))
    if auth is not None:
        server.set_auth(auth)

    loop = GLib.MainLoop()
    if server.attach(None) == 0:
        print('ERROR attach', flush=True)
        return 1
    print('PORT %d' % server.get_bound_port(), flush=True)

    def report():
        try:
            size = os.path.getsize(talk_path)
        except OSError:
            size = 0
        print('TALK %d' % size, flush=True)
        return True

    GLib.timeout_add(200, report)

    def watch_stdin():
        try:
            sys.stdin.read()
        except Exception:
            pass
        loop.quit()

    threading.Thread(target=watch_stdin, daemon=True).start()
    loop.run()
    return 0


if __name__ == '__main__':
    sys.exit(main())
