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
import importlib
import json
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
if sys.flags.no_site:
    # Started with -S (the tests do: the site module's start-up, its .pth
    # files run at every start, cost a sixth of a simulator's start): the
    # system's package folders still go on the path, so the faces find the
    # packages they import (cryptography) where site would have found them.
    import site
    sys.path.extend(p for p in site.getsitepackages() if os.path.isdir(p))


def die_with_parent():
    try:
        import ctypes
        libc = ctypes.CDLL(None)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    except OSError:
        pass


OPTIONS = ('--face', '--config', '--host')


def parse_args(argv):
    """--face NAME (repeated), --config FILE, --host ADDRESS, each as two
    words or as --option=value; -h shows the usage. (argparse took a seventh
    of a start, which a suite makes hundreds of times.)"""
    opts = {'--face': [], '--config': None, '--host': '127.0.0.1'}
    words = list(argv)
    while words:
        word = words.pop(0)
        if word in ('-h', '--help'):
            print(__doc__)
            sys.exit(0)
        name, eq, value = word.partition('=')
        if name not in OPTIONS:
            sys.exit('devsim.py: unknown argument %r\n%s' % (word, __doc__.split('\n\n')[2]))
        if not eq:
            if not words:
                sys.exit('devsim.py: %s needs a value' % name)
            value = words.pop(0)
        if name == '--face':
            opts[name].append(value)
        else:
            opts[name] = value
    return opts


def main():
    args = parse_args(sys.argv[1:])
    die_with_parent()

    config = {}
    if args['--config']:
        with open(args['--config'], encoding='utf-8') as f:
            config = json.load(f)

    faces = {}
    ready = {}
    for name in args['--face']:
        mod = importlib.import_module('faces.' + name)
        face = mod.Face(host=args['--host'], config=config.get(name, {}))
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
