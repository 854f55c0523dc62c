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
                                   stream;
  recorder3.json                   the web-API recorder face
                                   ("http_api_recorder"): "Demo AI recorder",
                                   4 channels, logged in through its web API,
                                   with faces in two face groups, a plate list
                                   with plates snapped over the three days,
                                   people counted on two cameras, attendance
                                   punches of two persons (today's arrivals
                                   whatever the time of day) and its alarms
                                   armed;
  switch.json                      the PoE switch face ("http_api_switch"):
                                   one 8-port managed switch over HTTPS with
                                   the two recorders and the camera on its
                                   first ports, an unmanaged hub with two
                                   more cameras on port 4 (--no-switch: none).

Usage: demo_sims.py --folder DIR [--port FIRST] [--now "yyyy-mm-dd hh:mm:ss"]
                    [--no-switch] [--cert-folder DIR]

FIRST is the first of the site's ports (47101): the recorders, the camera,
the RTSP simulator, the switch, then the web-API recorder. The recordings end at "now" (the local
time by default), so that the days the playback calendar marks are the days
before today and today until the demo started. The switch's certificate
(switch.pem, switch.key) is made in the certificate folder (default: the
settings folder) unless it is there already: the program pins a device's
certificate, so a demo profile keeps the one it first saw.
"""
import argparse
import calendar
import datetime
import ipaddress
import json
import os
import time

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


# The site's MAC addresses: the switch reports each device by its MAC, and the
# topology page finds the devices of the list by theirs.
RECORDER_MACS = ('00:5D:E0:00:01:01', '00:5D:E0:00:01:02')
CAMERA_MAC = '00:5D:E0:00:01:03'
SWITCH_MAC = '00:5D:E0:00:01:10'
# Device type codes as the switch reports them: the kind in bits 40 and up
# (3 recorder, 4 camera, 7 switch), the model below.
NVR_TYPE, CAMERA_TYPE, SWITCH8_TYPE = (3 << 40) | 1, (4 << 40) | 1, (7 << 40) | 0x0108
SWITCH_NAME = 'Demo switch'


def recorder(n, port, now):
    channels = RECORDER_CHANNELS[n - 1]
    records, motion = recordings(channels, now)
    ptz = [PTZ_CHANNEL] if n == 1 else []
    device_info = {'DeviceName': 'Demo recorder %d' % n, 'MacAddr': RECORDER_MACS[n - 1]}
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
        # The recorded clip is ready before the program first plays back.
        'records_made_at_start': True,
        # A download of a few minutes is cut to this much of the looped clip.
        'download_max_seconds': 60,
        'channel_status': channel_status(channels, ptz),
        # Settings pages the device settings window reads and saves.
        'param_golden': ['system_general', 'system_maintain', 'system_serial', 'system_ftp', 'motion_motion',
                         'alarm_io'],
    })}


def camera(port, rtsp_port, now):
    first_day = datetime.datetime(now.year, now.month, now.day) - datetime.timedelta(days=DAYS - 1)
    # `now` reads the computer's clock; a camera tells its times in UTC.
    instant = lambda t: int(time.mktime(t.timetuple()))
    iso = lambda t: time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(instant(t)))
    return {'onvif': {
        'port': port,
        'mac': CAMERA_MAC,
        'profiles': [{'token': 'Profile_1', 'source': 'VideoSource_1', 'ptz': 'Node1'}],
        'stream_uris': {'Profile_1': 'rtsp://127.0.0.1:%d/h264' % rtsp_port},
        'presets': [['1', 'Gate'], ['2', 'Parking'], ['3', 'Door']],
        # Its recording holds the same days as the recorders'.
        'recordings': [{'token': 'Rec1', 'earliest': instant(first_day), 'latest': instant(now)}],
        # The replay is the RTSP simulator's stream; the program puts the
        # range it wants in place of the "&starttime=...&endtime=..." part.
        'replay_uri': 'rtsp://127.0.0.1:%d/h264?source=replay&starttime=%s&endtime=%s'
                      % (rtsp_port, iso(first_day), iso(now)),
    }}


def switch(port, recorder_ports, camera_port, cert, key):
    """The switch and what hangs on its ports: the site's own devices by
    their names, addresses and MACs, and a hub with two cameras the program
    does not list."""
    dash = lambda mac: mac.replace(':', '-')
    devices = [{'name': 'Demo recorder %d' % (n + 1), 'mac': dash(RECORDER_MACS[n]), 'ip': '127.0.0.1',
                'type': NVR_TYPE, 'version': 'V5.1.0', 'media_port': p, 'activated': True}
               for n, p in enumerate(recorder_ports)]
    devices.append({'name': 'Demo camera', 'mac': dash(CAMERA_MAC), 'ip': '127.0.0.1', 'type': CAMERA_TYPE,
                    'version': 'V1.0.0', 'web_port': camera_port, 'activated': True})
    devices += [{'name': name, 'mac': mac, 'ip': ip, 'type': CAMERA_TYPE, 'version': 'V1.0.0', 'web_port': 80}
                for name, mac, ip in (('Gate camera', '00-5D-E0-00-01-21', '192.168.1.121'),
                                      ('Yard camera', '00-5D-E0-00-01-22', '192.168.1.122'))]
    devices.append({'name': 'hub', 'mac': None})   # unmanaged: forwards, never seen itself
    links = [{'switch': SWITCH_NAME, 'port': i + 1, 'to': d['name']} for i, d in enumerate(devices[:3])]
    links += [{'switch': SWITCH_NAME, 'port': 4, 'to': 'hub'},
              {'switch': 'hub', 'port': 1, 'to': 'Gate camera'}, {'switch': 'hub', 'port': 2, 'to': 'Yard camera'}]
    return {'http_api_switch': {
        'base_port': port, 'cert': cert, 'key': key, 'links_up': True,
        'scenario': {'switches': [{'name': SWITCH_NAME, 'mac': dash(SWITCH_MAC), 'ports': 8, 'type': SWITCH8_TYPE,
                                   'version': 'SW1.0.8'}],
                     'devices': devices, 'links': links}}}


# The web-API recorder ("Demo AI recorder"): its AI pages' data, made
# relative to "now" so that the last three days always hold some.
WEB_RECORDER_NAME = 'Demo AI recorder'
WEB_RECORDER_CHANNELS = 4
WEB_RECORDER_MAC = '00:5D:E0:00:01:04'
FACE_GROUPS = [{'Id': 1, 'Name': 'Staff', 'Enabled': 1}, {'Id': 2, 'Name': 'Visitors', 'Enabled': 1},
               {'Id': 4, 'Name': 'Stranger', 'Enabled': 1}]
# Id, group, name, picture number; the first two punch the attendance clock.
PERSONS = [(1, 1, 'Anna Berg', 11), (2, 1, 'Omar Haddad', 12), (3, 2, 'Li Wei', 13), (4, 2, 'Sara Costa', 14)]
ATTENDING = (1, 2)
PLATE_GROUPS = [{'Id': 1, 'Name': 'Residents', 'Enabled': 1}]
PLATES = [('AB123CD', 'Anna Berg'), ('KL456MN', 'Omar Haddad'), ('XY789ZT', 'Li Wei')]
PLATE_CHANNEL = 1        # the gate camera reads the plates
PLATE_HOURS = (7, 13, 19)   # the residents' cars come and go
COUNTING_CHANNELS = (2, 3)   # people counted at the doors
# People coming in through each door, hour by hour over a working day: the
# recorder's daily report of its crossing lines.
DOOR_FLOW = {2: [0, 0, 0, 0, 0, 0, 2, 9, 24, 15, 8, 6, 12, 10, 7, 6, 9, 18, 21, 8, 4, 2, 1, 0],
             3: [0, 0, 0, 0, 0, 1, 3, 6, 14, 11, 5, 4, 9, 8, 4, 3, 5, 12, 16, 6, 2, 1, 0, 0]}
MORNING_PEAK = 8   # the hour the doors are busiest in the morning


def door_counts(flow, day, now):
    """A door's hourly counts on `day`: the working day's flow on the days
    before, on today the hours up to now only (nobody has crossed in the
    hours still to come). Before the morning peak today's hours carry the
    flow that leads up to it, so that a search of today always shows people
    counted, whatever the time the demo starts."""
    if day.date() < now.date():
        return list(flow)
    shift = max(0, MORNING_PEAK - now.hour)
    return [flow[h + shift] if h <= now.hour else 0 for h in range(24)]


def seconds_utc(moment):
    """A wall-clock moment as the recorder's seconds (its clock read as UTC)."""
    return calendar.timegm(moment.timetuple())


def attendance_times(day, now):
    """The punches ("hh:mm") of each attending person on `day`: in before
    nine and out after five, the ones before "now" only. Today every one of
    them has come in, whatever the time of day: one who has not reached the
    working day's punch yet came in a few minutes before "now" (not before
    midnight), so that the live attendance board always has today's
    arrivals to show."""
    midnight = datetime.datetime(day.year, day.month, day.day)
    today = midnight == datetime.datetime(now.year, now.month, now.day)
    out = []
    for k, face in enumerate(ATTENDING):
        moments = [midnight + datetime.timedelta(hours=h, minutes=m) for h, m in ((8, 20 + 7 * k), (17, 35 + 9 * k))]
        moments = [t for t in moments if t <= now]
        if today and not moments:
            moments = [max(midnight, now.replace(second=0) - datetime.timedelta(minutes=5 + 7 * k))]
        if moments:
            out.append((face, [t.strftime('%H:%M') for t in moments]))
    return out


def web_recorder_state(now):
    first_day = datetime.datetime(now.year, now.month, now.day) - datetime.timedelta(days=DAYS - 1)
    days = [first_day + datetime.timedelta(days=d) for d in range(DAYS)]
    persons = [{'Id': i, 'GrpId': g, 'Name': n, 'person': pic} for i, g, n, pic in PERSONS]
    punches = [{'Id': face, 'date': day.strftime('%Y-%m-%d'), 'times': times, 'Chn': 0, 'seconds': 30}
               for day in days for face, times in attendance_times(day, now)]
    plates = [{'Id': number, 'GrpId': 1, 'PlateColor': 1, 'Owner': owner, 'Sex': 0, 'Remark': 'Demo'}
              for number, owner in PLATES]
    snaps = []
    for day in days:
        for hour in PLATE_HOURS:
            moment = day + datetime.timedelta(hours=hour)
            if moment > now:
                break
            number = PLATES[len(snaps) % len(PLATES)][0]
            at = seconds_utc(moment)
            snaps.append({'UUId': 'demo-plate-%d' % (len(snaps) + 1), 'Plate': number, 'MatchedPlate': number,
                          'Chn': PLATE_CHANNEL, 'StrChn': 'CH%d' % (PLATE_CHANNEL + 1), 'GrpId': 1, 'Type': 0,
                          'StartTime': at, 'EndTime': at + 2})
    # Faces counted by the face statistics: one an hour from 08:00 to 18:00,
    # the groups in turn.
    face_stats = [{'Time': seconds_utc(day + datetime.timedelta(hours=h)), 'Group': FACE_GROUPS[h % 2]['Id']}
                  for day in days for h in range(8, 19) if day + datetime.timedelta(hours=h) <= now]
    channel_keys = ['CH%d' % (ch + 1) for ch in range(WEB_RECORDER_CHANNELS)]
    return {
        'base': {'device_name': WEB_RECORDER_NAME, 'software_version': 'V5.2.0', 'p2p_id': 'DEMOAI0001',
                 'iot_id': 'DEMOAI0001', 'qrcode_str': 'DEMO-AI-1', 'device_type': 'NVR'},
        'channel_info': {k: {'alias': k, 'state': 'Online', 'mainstream': 'H.264,360P,25fps',
                             'substream': 'H.264,360P,25fps', 'mobile_stream': ''} for k in channel_keys},
        'ai_face_groups': FACE_GROUPS,
        'ai_persons': persons,
        'att_punches': punches,
        'ai_plate_groups': PLATE_GROUPS,
        'ai_plates': plates,
        'ai_plate_snaps': snaps,
        'plate_record_days': [d.strftime('%Y-%m-%d') for d in days],
        'fs_records': face_stats,
        # Its cameras are IP cameras: the web API names them IP_CH1...
        'channel_config': {k: {'camera_type': 'Digital'} for k in channel_keys},
        # People counting on the door cameras: the statistics pages count
        # each of their buckets.
        'ccs_channels': {'IP_CH%d' % (i + 1): {'ai_cross_count': i in COUNTING_CHANNELS}
                         for i in range(WEB_RECORDER_CHANNELS)},
        'ccs_days': {'IP_CH%d' % (ch + 1): {day.strftime('%Y-%m-%d'): door_counts(flow, day, now) for day in days}
                     for ch, flow in DOOR_FLOW.items()},
        # Armed: the alarm configuration's arming tab lists it so.
        'disarming': False,
    }


def web_recorder(port, now):
    records, motion = recordings(WEB_RECORDER_CHANNELS, now)
    return {'http_api_recorder': {
        'port': port, 'user': 'admin', 'password': 'admin', 'name': WEB_RECORDER_NAME, 'mac': WEB_RECORDER_MAC,
        'channels': WEB_RECORDER_CHANNELS,
        # What its login tells the program it can do.
        'device_info_data': {'support_face_config': True, 'support_license_plate': True,
                             'support_face_attendance': True, 'support_ai_cc': True,
                             'support_human_vehicle_search': True, 'support_disarming': True,
                             'support_record_tag': True},
        'seed_persons': True,
        # The door cameras count people crossing their lines.
        'intelligent_abilities': {'CH%d' % (ch + 1): ['CrossCount'] for ch in COUNTING_CHANNELS},
        # Its streams and recordings, as the other recorders': the plate,
        # attendance and face records play back from them.
        'sdk': {'size': '640x360', 'fps': 25, 'seconds': 4, 'record_seconds': 4, 'osd': True,
                'records': records, 'motion': motion, 'record_type_filter': True, 'download_max_seconds': 60,
                'records_made_at_start': True,
                'channel_status': channel_status(WEB_RECORDER_CHANNELS, [])},
        'device': web_recorder_state(now),
    }}


def make_certificate(cert, key):
    """A self-signed certificate for 127.0.0.1, valid for ten years."""
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID
    private = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, SWITCH_NAME)])
    now = datetime.datetime.now(datetime.timezone.utc)
    made = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(private.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=3650))
            .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address('127.0.0.1'))]), False)
            .sign(private, hashes.SHA256()))
    with open(key, 'wb') as f:
        f.write(private.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                      serialization.NoEncryption()))
    with open(cert, 'wb') as f:
        f.write(made.public_bytes(serialization.Encoding.PEM))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--folder', required=True)
    ap.add_argument('--port', type=int, default=47101)
    ap.add_argument('--now', help='"yyyy-mm-dd hh:mm:ss": where the recordings end (default: now)')
    ap.add_argument('--no-switch', dest='switch', action='store_false', help='no PoE switch in the site')
    ap.add_argument('--cert-folder', help="where the switch's certificate is kept (default: --folder)")
    args = ap.parse_args()
    now = datetime.datetime.strptime(args.now, '%Y-%m-%d %H:%M:%S') if args.now else \
        datetime.datetime.now().replace(microsecond=0)
    os.makedirs(args.folder, exist_ok=True)
    files = {'recorder1.json': recorder(1, args.port, now), 'recorder2.json': recorder(2, args.port + 1, now),
             'camera.json': camera(args.port + 2, args.port + 3, now),
             'recorder3.json': web_recorder(args.port + 5, now)}
    if args.switch:
        certs = args.cert_folder or args.folder
        os.makedirs(certs, exist_ok=True)
        cert, key = os.path.join(certs, 'switch.pem'), os.path.join(certs, 'switch.key')
        if not (os.path.isfile(cert) and os.path.isfile(key)):
            make_certificate(cert, key)
        files['switch.json'] = switch(args.port + 4, (args.port, args.port + 1), args.port + 2,
                                      os.path.abspath(cert), os.path.abspath(key))
    for name, cfg in files.items():
        with open(os.path.join(args.folder, name), 'w', encoding='utf-8') as f:
            json.dump(cfg, f)


if __name__ == '__main__':
    main()
