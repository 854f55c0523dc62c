#!/usr/bin/python3
"""Settings of the demo site's simulated devices (`scripts/run.sh --demo`).

Writes one devsim configuration file per device into a folder:
  recorder1.json, recorder2.json   the maker's SDK face ("sdk"): 4 and 8
                                   channels with recordings of the last three
                                   days (normal, motion and alarm-input
                                   stretches), smart-search motion, and PTZ on
                                   recorder 1's first channel; recorder 2 is an
                                   AI recorder with faces snapped on its first
                                   two cameras over the three days;
  camera.json                      the ONVIF face ("onvif"): one profile with
                                   PTZ and presets, a recording found by its
                                   search, replayed from the RTSP simulator's
                                   stream.

Usage: demo_sims.py --folder DIR [--port FIRST] [--now "yyyy-mm-dd hh:mm:ss"]

FIRST is the first of the site's four ports (47101): the recorders, the
camera, then the RTSP simulator. The recordings end at "now" (the local time
by default), so that the days the playback calendar marks are the days before
today and today until the demo started.
"""
import argparse
import calendar
import datetime
import json
import os

DAYS = 3
RECORDER_CHANNELS = (4, 8)
# Record types as the recorders' search masks name them.
NORMAL, MOTION, ALARM_INPUT = 1, 4, 8
# Bytes a second of the recorders' main stream takes (what a row's size says).
BYTES_PER_SECOND = 64 * 1024
# Where the simulated motion was seen: the middle of the 22 x 15 area grid.
MOTION_CELLS = [[r, c] for r in range(6, 9) for c in range(9, 13)]
PTZ_CHANNEL = 0  # recorder 1's first channel is a dome
# Recorder 2 is an AI recorder: its first cameras snap faces, one every few hours.
AI_RECORDER, AI_CHANNELS, AI_STEP = 2, 2, 5


def text(moment):
    return moment.strftime('%Y-%m-%d %H:%M:%S')


def hour_stretches(hour_start):
    """Three stretches of an hour: normal recording, an event stretch (motion
    in even hours, an alarm input in odd ones), normal again."""
    event = MOTION if hour_start.hour % 2 == 0 else ALARM_INPUT
    m = lambda minutes: hour_start + datetime.timedelta(minutes=minutes)
    # A day's last row ends at 23:59:59: the search of a day drops rows that
    # end on the next one.
    last = m(60) - datetime.timedelta(seconds=1 if hour_start.hour == 23 else 0)
    return [(m(0), m(45), NORMAL), (m(45), m(52), event), (m(52), last, NORMAL)]


def recordings(channels, now):
    """The rows a recorder's record search answers, and its motion stretches."""
    records, motion = [], []
    first_day = datetime.datetime(now.year, now.month, now.day) - datetime.timedelta(days=DAYS - 1)
    record_id = 1
    for channel in range(channels):
        hour = first_day
        while hour < now:
            for begin, end, kind in hour_stretches(hour):
                if begin >= now:
                    break
                end = min(end, now)
                seconds = int((end - begin).total_seconds())
                row = {'channel': channel, 'begin': text(begin), 'end': text(end), 'type': kind,
                       'size': seconds * BYTES_PER_SECOND, 'record id': record_id}
                records.append(row)
                record_id += 1
                if kind == MOTION:
                    motion.append({'channel': channel, 'begin': row['begin'], 'end': row['end'], 'type': kind,
                                   'size': row['size'], 'cells': MOTION_CELLS})
            hour += datetime.timedelta(hours=1)
    return records, motion


def channel_status(channels, ptz_channels):
    """The recorder's channel status report: every channel online with its two
    streams (ability bits 0 and 1), the domes also with PTZ (bit 10)."""
    return [{'state': 2, 'abilities': 0x3 | (0x400 if ch in ptz_channels else 0), 'name': 'CH%d' % (ch + 1)}
            for ch in range(channels)]


def ai_state(now):
    """Recorder 2's AI data: faces snapped on its first AI_CHANNELS cameras
    every AI_STEP hours from 08:00 of the first day until now, found by the
    plain face search and by a search with any compare face."""
    first_day = datetime.datetime(now.year, now.month, now.day) - datetime.timedelta(days=DAYS - 1)
    first = first_day + datetime.timedelta(hours=8)
    step = datetime.timedelta(hours=AI_STEP)
    count = 0
    while first + count * step <= now:
        count += 1
    # The recorder reads its times as UTC seconds; the same faces answer a
    # search by a compare face, each with a likeness of its own.
    seconds = lambda t: calendar.timegm(t.timetuple())
    compared = [{'Chn': ch, 'StartTime': seconds(first + i * step), 'EndTime': seconds(first + i * step) + 3,
                 'Similarity': 72 + (i * 7 + ch * 11) % 25}
                for i in range(count) for ch in range(AI_CHANNELS)]
    return {'ai_snapshots': {'day': first_day.strftime('%Y-%m-%d'), 'start': '08:00:00',
                             'step': int(step.total_seconds()), 'count': count,
                             'channels': list(range(AI_CHANNELS))},
            'ai_snaps': compared}


def recorder(n, port, now):
    channels = RECORDER_CHANNELS[n - 1]
    records, motion = recordings(channels, now)
    ptz = [PTZ_CHANNEL] if n == 1 else []
    device_info = {'DeviceName': 'Demo recorder %d' % n}
    extra = {}
    if n == AI_RECORDER:
        # The login's ability words: face configuration (bit 6) and snapshot
        # download (bit 11) of the first word.
        device_info['ControlBitArray0'] = (1 << 6) | (1 << 11)
        extra['ai_state'] = ai_state(now)
    return {'sdk': dict(extra, **{
        'port': port, 'size': '640x360', 'fps': 25, 'seconds': 4, 'record_seconds': 4,
        'channels': channels, 'kind': 'nvr', 'device_info': device_info,
        # Each channel's picture carries its name and a clock, as a recorder's
        # on-screen text does, so that a live cell shows which channel it is.
        'osd': True,
        'records': records, 'motion': motion, 'record_type_filter': True,
        # A download of a few minutes is cut to this much of the looped clip.
        'download_max_seconds': 60,
        'channel_status': channel_status(channels, ptz),
        # Settings pages the device settings window reads and saves.
        'param_golden': ['system_general', 'system_maintain', 'system_serial', 'system_ftp', 'motion_motion',
                         'alarm_io'],
    })}


def camera(port, rtsp_port, now):
    first_day = datetime.datetime(now.year, now.month, now.day) - datetime.timedelta(days=DAYS - 1)
    iso = lambda t: t.strftime('%Y-%m-%dT%H:%M:%SZ')
    return {'onvif': {
        'port': port,
        'profiles': [{'token': 'Profile_1', 'source': 'VideoSource_1', 'ptz': 'Node1'}],
        'stream_uris': {'Profile_1': 'rtsp://127.0.0.1:%d/h264' % rtsp_port},
        'presets': [['1', 'Gate'], ['2', 'Parking'], ['3', 'Door']],
        'recordings': ['Rec1'],
        # The replay is the RTSP simulator's stream; the program puts the
        # range it wants in place of the "&starttime=...&endtime=..." part.
        'replay_uri': 'rtsp://127.0.0.1:%d/h264?source=replay&starttime=%s&endtime=%s'
                      % (rtsp_port, iso(first_day), iso(now)),
    }}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--folder', required=True)
    ap.add_argument('--port', type=int, default=47101)
    ap.add_argument('--now', help='"yyyy-mm-dd hh:mm:ss": where the recordings end (default: now)')
    args = ap.parse_args()
    now = datetime.datetime.strptime(args.now, '%Y-%m-%d %H:%M:%S') if args.now else \
        datetime.datetime.now().replace(microsecond=0)
    os.makedirs(args.folder, exist_ok=True)
    files = {'recorder1.json': recorder(1, args.port, now), 'recorder2.json': recorder(2, args.port + 1, now),
             'camera.json': camera(args.port + 2, args.port + 3, now)}
    for name, cfg in files.items():
        with open(os.path.join(args.folder, name), 'w', encoding='utf-8') as f:
            json.dump(cfg, f)


if __name__ == '__main__':
    main()
