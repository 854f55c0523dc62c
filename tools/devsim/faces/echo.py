"""The smallest face: a TCP echo server. It shows the face interface and lets
the test harness check that the simulator starts and answers commands."""
from . import wire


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
        return {'error': 'unknown command'}

    def stop(self):
        if self.sock:
            self.sock.close()
