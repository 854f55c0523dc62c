#!/usr/bin/python3
"""The simulators' fork server: a child it makes is the simulator (the
device simulator, or the cloud-platform simulator) started with the
request's arguments, environment, folder and standard streams; its start
and end are reported on the request's connection; it dies at once when
killed (its ports with it) and when the client's connection ends; each child
draws its own random numbers; and a request the server cannot serve as a
fresh interpreter would is refused, not served differently."""
import array
import json
import os
import select
import signal
import socket
import subprocess
import tempfile
import unittest

DEVSIM = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'devsim'))
SCRIPT = os.path.join(DEVSIM, 'devsim.py')
CLOUDSIM = os.path.realpath(os.path.join(DEVSIM, '..', 'cloudsim', 'cloudsim.py'))
CEILING = 30  # seconds: a limit for a loaded machine, not what a start takes


def start_env():
    """The environment as the tests hand it to the simulator."""
    env = dict(os.environ)
    env.pop('PYTHONDONTWRITEBYTECODE', None)
    return env


def all_lines(child):
    """What a child wrote to its standard output until it closed it, line
    by line."""
    shown = b''
    while True:
        line = child.line()
        if line is None:
            return shown
        shown += line + b'\n'


class Child:
    """One request: this side's ends of the child's stdin and stdout, and the
    connection that carries the server's reports."""

    def __init__(self, path, argv, env=None, cwd=None, fds=None):
        self.conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.conn.connect(path)
        in_r, self.stdin = os.pipe()
        self.stdout, out_w = os.pipe()
        self.stderr, err_w = os.pipe()
        req = {'argv': argv, 'env': start_env() if env is None else env, 'cwd': cwd or os.getcwd()}
        passed = [in_r, out_w, err_w] if fds is None else fds(in_r, out_w)
        self.conn.sendmsg([json.dumps(req).encode() + b'\n'],
                          [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array('i', passed))] if passed else [])
        for fd in (in_r, out_w, err_w):
            os.close(fd)
        self.reports = self.conn.makefile('rb')
        self.out = b''
        self.first = self.report()

    def report(self):
        ready, _, _ = select.select([self.conn], [], [], CEILING)
        if not ready:
            raise AssertionError('no report from the fork server')
        line = self.reports.readline()
        return json.loads(line) if line else None

    def line(self):
        """The child's next stdout line, None at its end."""
        while b'\n' not in self.out:
            ready, _, _ = select.select([self.stdout], [], [], CEILING)
            if not ready:
                raise AssertionError('no line from the child')
            data = os.read(self.stdout, 65536)
            if not data:
                rest, self.out = self.out, b''
                return rest or None
            self.out += data
        line, self.out = self.out.split(b'\n', 1)
        return line

    def errors(self):
        """All the child wrote to stderr (once it has ended)."""
        text = b''
        while select.select([self.stderr], [], [], CEILING)[0]:
            data = os.read(self.stderr, 65536)
            if not data:
                return text.decode()
            text += data
        raise AssertionError('stderr did not end')

    def ready(self):
        line = self.line()
        assert line.startswith(b'READY '), line
        return json.loads(line[6:])

    def command(self, msg):
        os.write(self.stdin, json.dumps(msg).encode() + b'\n')
        return json.loads(self.line())

    def close(self):
        for fd in (self.stdin, self.stdout, self.stderr):
            try:
                os.close(fd)
            except OSError:
                pass
        self.reports.close()
        self.conn.close()


def refused(port):
    try:
        socket.create_connection(('127.0.0.1', port), timeout=CEILING).close()
    except ConnectionRefusedError:
        return True
    return False


class ForkServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.path = os.path.join(cls.dir.name, 'fork.sock')
        cls.server = subprocess.Popen(['/usr/bin/python3', '-S', os.path.join(DEVSIM, 'forkserver.py'), cls.path],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, env=start_env())
        ready, _, _ = select.select([cls.server.stdout], [], [], CEILING)
        assert ready and cls.server.stdout.readline() == b'READY\n', 'the fork server did not start'
        # The cloud simulator's TLS servers need a certificate and key.
        cls.cert, cls.key = os.path.join(cls.dir.name, 'c.pem'), os.path.join(cls.dir.name, 'c.key')
        subprocess.run(['openssl', 'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1',
                        '-nodes', '-keyout', cls.key, '-out', cls.cert, '-days', '2', '-subj', '/CN=iot.test'],
                       check=True, capture_output=True, timeout=CEILING)

    @classmethod
    def tearDownClass(cls):
        cls.server.send_signal(signal.SIGTERM)
        cls.server.wait(CEILING)
        cls.server.stdout.close()
        cls.dir.cleanup()

    def child(self, args, **kw):
        c = Child(self.path, ['-S', SCRIPT] + args, **kw)
        self.addCleanup(c.close)
        return c

    def test_the_child_is_the_simulator_started_with_the_request(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, 'conf.json'), 'w', encoding='utf-8') as f:
                json.dump({'echo': {}}, f)
            env = start_env()
            env.update(ZEZ_FORK_PROBE='\u0641 probe', TZ='XYZ-3:30')
            env.pop('ZEZ_FORK_ABSENT', None)
            # A configuration named relative to the request's folder: found only there.
            c = self.child(['--face', 'echo', '--config', 'conf.json'], env=env, cwd=folder)
            self.assertIsInstance(c.first.get('pid'), int, c.first)
            port = c.ready()['echo']['port']
            got = c.command({'face': 'echo', 'cmd': 'process', 'env': ['ZEZ_FORK_PROBE', 'ZEZ_FORK_ABSENT']})
            self.assertEqual(got['pid'], c.first['pid'])
            self.assertEqual(got['argv'], [SCRIPT, '--face', 'echo', '--config', 'conf.json'])
            self.assertEqual(os.path.realpath(got['cwd']), os.path.realpath(folder))
            self.assertEqual(got['env'], {'ZEZ_FORK_PROBE': '\u0641 probe', 'ZEZ_FORK_ABSENT': None})
            self.assertEqual(got['tzname'][0], 'XYZ')
            # The simulator serves.
            with socket.create_connection(('127.0.0.1', port), timeout=CEILING) as s:
                s.sendall(b'ping')
                self.assertEqual(s.recv(4), b'ping')
            self.assertEqual(c.command({'face': 'echo', 'cmd': 'count'}), {'count': 1})
            self.assertIn('error', c.command({'face': 'nobody', 'cmd': 'count'}))
            # It still runs when the server's report for it is asked.
            self.assertEqual(select.select([c.conn], [], [], 0)[0], [])
            os.close(c.stdin)
            self.assertIsNone(c.line())
            self.assertEqual(c.report(), {'exit': 0})

    def test_each_end_is_reported(self):
        # arguments, what is done to the child, the report, what its stdout
        # shows first, what its stderr shows.
        def close_stdin(c):
            os.close(c.stdin)

        def kill(c):
            os.kill(c.first['pid'], signal.SIGKILL)

        def nothing(c):
            pass

        cases = [
            (['--face', 'echo'], close_stdin, {'exit': 0}, b'READY ', ''),
            (['--face', 'echo'], kill, {'signal': signal.SIGKILL}, b'READY ', ''),
            (['--help'], nothing, {'exit': 0}, b'Device simulator.', ''),
            (['--no-such-option'], nothing, {'exit': 1}, b'', "devsim.py: unknown argument '--no-such-option'"),
            (['--face'], nothing, {'exit': 1}, b'', 'devsim.py: --face needs a value'),
            (['--face', 'no_such_face'], close_stdin, {'exit': 1}, b'', "No module named 'faces.no_such_face'"),
        ]
        for args, act, report, shown, told in cases:
            with self.subTest(args=args, act=act.__name__):
                c = self.child(args)
                self.assertIn('pid', c.first)
                self.assertTrue((c.line() or b'').startswith(shown))
                act(c)
                self.assertEqual(c.report(), report)
                errors = c.errors()
                if told:
                    self.assertIn(told, errors)
                else:
                    self.assertEqual(errors, '')

    def test_a_child_ends_as_a_fresh_start_would(self):
        # What stdout shows, the status, and stderr's last line (the
        # tracebacks' frames above the simulator's own differ).
        cases = [['--help'], ['-h'], ['--no-such-option'], ['--face'], ['--face', 'no_such_face'],
                 ['--face', 'echo', '--config', '/nonexistent/devsim.json']]
        for args in cases:
            with self.subTest(args=args):
                fresh = subprocess.run(['/usr/bin/python3', '-S', SCRIPT] + args, stdin=subprocess.DEVNULL,
                                       capture_output=True, env=start_env(), timeout=CEILING)
                c = self.child(args)
                os.close(c.stdin)
                shown = all_lines(c)
                report = c.report()
                errors = c.errors().strip().split('\n')
                self.assertEqual(shown, fresh.stdout)
                self.assertEqual(report, {'exit': fresh.returncode})
                self.assertEqual(errors[-1], fresh.stderr.decode().strip().split('\n')[-1])

    def test_a_dead_child_closes_its_ports_at_once(self):
        # How the child ends: SIGKILL from the client (a device losing
        # power), or the client's connection ending (the test program died).
        def kill(c):
            os.kill(c.first['pid'], signal.SIGKILL)
            self.assertEqual(c.report(), {'signal': signal.SIGKILL})

        def drop_connection(c):
            c.reports.close()
            c.conn.close()
            # Its stdout ends with it: nothing else holds the pipe.
            while c.line() is not None:
                pass

        for end in (kill, drop_connection):
            with self.subTest(end=end.__name__):
                c = self.child(['--face', 'echo', '--face', 'http_api'])
                ports = [p['port'] for p in c.ready().values()]
                self.assertEqual([refused(p) for p in ports], [False, False])
                end(c)
                self.assertEqual([refused(p) for p in ports], [True, True])

    def test_children_draw_their_own_random_numbers(self):
        kids = [self.child(['--face', 'echo']) for _ in range(3)]
        draws = []
        for c in kids:
            c.ready()
            draws.append(c.command({'face': 'echo', 'cmd': 'process'})['random'])
        self.assertEqual(len(set(draws)), 3, draws)
        self.assertEqual(len({c.first['pid'] for c in kids}), 3)

    def cloud_child(self, args, **kw):
        c = Child(self.path, ['-S', CLOUDSIM] + args, **kw)
        self.addCleanup(c.close)
        return c

    def test_a_cloud_child_is_the_cloud_simulator_started_with_the_request(self):
        # Where its servers listen it reads from the environment as its
        # modules load: the request's environment, not the server's.
        env = dict(start_env(), CLOUDSIM_BIND='127.0.0.2')
        c = self.cloud_child(['--cert', self.cert, '--key', self.key], env=env)
        self.assertIsInstance(c.first.get('pid'), int, c.first)
        ports = c.ready()
        self.assertEqual(sorted(ports), ['https', 'iot'])
        for port in ports.values():
            socket.create_connection(('127.0.0.2', port), timeout=CEILING).close()
            self.assertTrue(refused(port))
        self.assertEqual(c.command({'cmd': 'stats'}),
                         {'connections': 0, 'connections_total': 0, 'heartbeats': 0, 'heads': 0})
        self.assertEqual(c.command({'cmd': 'no_such'}), {'error': 'unknown command'})
        # A site's frames are enciphered with a package of the system's
        # folders, which a start without site still finds, forked (where the
        # server may hold it already) or fresh.
        self.assertIn('site', c.command({'cmd': 'punch_site'}))
        with subprocess.Popen(['/usr/bin/python3', '-S', CLOUDSIM, '--cert', self.cert, '--key', self.key],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=start_env()) as fresh:
            self.assertTrue(fresh.stdout.readline().startswith(b'READY '))
            fresh.stdin.write(b'{"cmd": "punch_site"}\n')
            fresh.stdin.flush()
            self.assertIn('site', json.loads(fresh.stdout.readline()))
            fresh.stdin.close()
            self.assertEqual(fresh.wait(CEILING), 0)
        os.close(c.stdin)
        self.assertIsNone(c.line())
        self.assertEqual(c.report(), {'exit': 0})
        self.assertEqual(c.errors(), '')

    def test_a_cloud_child_ends_as_a_fresh_start_would(self):
        cases = [[], ['--help'], ['--cert', self.cert], ['--cert', '/nonexistent.pem', '--key', self.key],
                 ['--cert', self.cert, '--key', self.key, '--config', '/nonexistent/cloudsim.json']]
        for args in cases:
            with self.subTest(args=args):
                fresh = subprocess.run(['/usr/bin/python3', '-S', CLOUDSIM] + args, stdin=subprocess.DEVNULL,
                                       capture_output=True, env=start_env(), timeout=CEILING)
                c = self.cloud_child(args)
                os.close(c.stdin)
                shown = all_lines(c)
                self.assertEqual(shown, fresh.stdout)
                self.assertEqual(c.report(), {'exit': fresh.returncode})
                self.assertEqual(c.errors().strip().split('\n')[-1], fresh.stderr.decode().strip().split('\n')[-1])

    def test_a_request_it_cannot_serve_as_a_fresh_start_is_refused(self):
        env = start_env()
        hashed = dict(env, PYTHONHASHSEED='12345')
        cases = {
            'another script': dict(argv=['-S', os.path.join(DEVSIM, 'onvif_validate.py'), '--face', 'echo']),
            'another script of the cloud simulator\'s':
                dict(argv=['-S', os.path.join(os.path.dirname(CLOUDSIM), 'ydframe.py')]),
            'the cloud simulator without -S': dict(argv=[CLOUDSIM, '--help']),
            'other interpreter options': dict(argv=['-S', '-O', SCRIPT, '--face', 'echo']),
            'without -S': dict(argv=[SCRIPT, '--face', 'echo']),
            'an interpreter setting': dict(argv=['-S', SCRIPT, '--face', 'echo'], env=hashed),
            'no standard streams': dict(argv=['-S', SCRIPT, '--face', 'echo'], fds=lambda r, w: [r, w]),
            'no descriptors': dict(argv=['-S', SCRIPT, '--face', 'echo'], fds=lambda r, w: []),
            'an environment that is not a mapping': dict(argv=['-S', SCRIPT, '--face', 'echo'], env=['A=1']),
        }
        for name, kw in cases.items():
            with self.subTest(name):
                c = Child(self.path, **kw)
                self.addCleanup(c.close)
                self.assertIn('refused', c.first)
                self.assertIsNone(c.report(), 'the connection ends')
        # The server still serves.
        self.assertIn('READY', self.child(['--face', 'echo']).line().decode())


    def test_a_request_without_its_end_is_refused_once_too_long(self):
        conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(conn.close)
        conn.connect(self.path)
        reports = conn.makefile('rb')
        # More than a request may be, in pieces and without its newline.
        chunk = b'x' * 65536
        try:
            for _ in range(40):
                conn.sendall(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass  # refused and closed while this side still sent
        ready, _, _ = select.select([conn], [], [], CEILING)
        self.assertTrue(ready, 'no report from the fork server')
        self.assertIn('refused', json.loads(reports.readline()))
        # The server still serves.
        self.assertIn('READY', self.child(['--face', 'echo']).line().decode())

if __name__ == '__main__':
    unittest.main()
