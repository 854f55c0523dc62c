#!/usr/bin/python3
"""Device simulator.

One process that plays one or more devices on 127.0.0.1 through "faces": each
face is a module under faces/ that speaks one protocol (the device HTTP JSON
API, ONVIF, the simulated SDK protocol, LAN discovery, ...).

Usage: devsim.py --face NAME [--face NAME ...] [--config FILE.json]

When every face listens, one line goes to stdout:
    READY {"face": {"port": 1234, ...}, ...}
Afterwards each line on stdin is a JSON command {"face": NAME, "cmd": ..., ...}
answered by one JSON line on stdout. End of stdin stops the simulator, so it
never outlives the test that started it.
"""
import argparse
import ctypes
import importlib
import json
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def die_with_parent():
    try:
        libc = ctypes.CDLL(None)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    except OSError:
        pass


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--face', action='append', default=[], help='face module under faces/')
    ap.add_argument('--config', help='JSON file: {"face name": {settings}}')
    ap.add_argument('--host', default='127.0.0.1')
    args = ap.parse_args()
    die_with_parent()

    config = {}
    if args.config:
        with open(args.config, encoding='utf-8') as f:
            config = json.load(f)

    faces = {}
    ready = {}
    for name in args.face:
        mod = importlib.import_module('faces.' + name)
        face = mod.Face(host=args.host, config=config.get(name, {}))
        ready[name] = face.start()
        faces[name] = face
    # One device behind several faces: a face may read what another was told
    # (the SDK's record search shows the locks set over the web API).
    for face in faces.values():
        face.peers = faces
    print('READY ' + json.dumps(ready), flush=True)

    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            msg = json.loads(line)
            face = faces[msg['face']]
            reply = face.command(msg)
        except Exception as e:  # a bad command must not kill the simulator
            reply = {'error': str(e)}
        print(json.dumps(reply), flush=True)

    for face in faces.values():
        face.stop()


if __name__ == '__main__':
    main()
