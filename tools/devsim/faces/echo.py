"""The smallest face: a TCP echo server. It shows the face interface and lets
the test harness check that the simulator starts and answers commands."""
import socket
import threading


class Face:
    def __init__(self, host, config):
        self.host = host
        self.config = config
        self.sock = None
        self.count = 0

    def start(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((self.host, int(self.config.get('port', 0))))
        self.sock.listen(8)
        threading.Thread(target=self._serve, daemon=True).start()
        return {'port': self.sock.getsockname()[1]}

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self._echo, args=(conn,), daemon=True).start()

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
