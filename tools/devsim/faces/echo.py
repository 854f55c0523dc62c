"""The smallest face: a TCP echo server. It shows the face interface and lets
the test harness check that the simulator starts and answers commands."""
import os
import sys

from . import wire


def process(names):
    """What the simulator's process was started with, for the harness's
    checks of how it is started: its arguments, folder, the environment
    variables `names`, its time zone, and a draw of its random generator."""
    import random
    import time
    return {'pid': os.getpid(), 'argv': sys.argv, 'cwd': os.getcwd(),
            'env': {n: os.environ.get(n) for n in names}, 'tzname': list(time.tzname),
            'random': '%016x' % random.getrandbits(64)}


class Face:
    def __init__(self, host, config):
        self.host = host
        self.config = config
        self.sock = None
        self.count = 0

    def start(self):
        self.sock = wire.listen_tcp(self.host, self.config.get('port', 0), 8)
        wire.accept_in_thread(self.sock, self._echo)
        return {'port': self.sock.getsockname()[1]}

    def _echo(self, conn):
        with conn:
            while True:
                data = conn.recv(65536)
                if not data:
                    return
                self.count += 1
                conn.sendall(data)

    def command(self, msg):
        if msg.get('cmd') == 'count':
            return {'count': self.count}
        if msg.get('cmd') == 'process':
            return process(msg.get('env', []))
        return {'error': 'unknown command'}

    def stop(self):
        if self.sock:
            self.sock.close()
