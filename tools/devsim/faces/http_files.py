"""Plain HTTP face: one configured file served whole at GET /recording, the
reference fetch of the download benchmarks (the sdk face's "download_file"
sends the same bytes over the SDK protocol).

Config: file (the path; nothing else on the disk is ever served), port (0).
Any other path answers 404; the stats count the fetches ("gets").
"""
import os
import threading

from . import wire


class Face:
    def __init__(self, host, config):
        self.host = host
        self.config = config
        self.server = None
        self.lock = threading.Lock()
        self.gets = 0

    def start(self):
        self.server = wire.http_server(self.host, self.config.get('port', 0), self._handle)
        return {'port': self.server.server_address[1]}

    def _handle(self, handler, method):
        path = self.config.get('file')
        if method != 'GET' or handler.path != '/recording' or not path:
            return wire.reply(handler, 404, b'', 'text/plain')
        with self.lock:
            self.gets += 1
        with open(path, 'rb') as f:
            size = os.fstat(f.fileno()).st_size
            handler.send_response(200)
            handler.send_header('Content-Type', 'video/mp2t')
            handler.send_header('Content-Length', str(size))
            handler.end_headers()
            handler.wfile.flush()
            handler.connection.sendfile(f, 0, size)

    def command(self, msg):
        cmd = msg.get('cmd')
        if cmd == 'stats':
            with self.lock:
                return {'gets': self.gets}
        if cmd == 'set':
            self.config.update(msg.get('config', {}))
            return {'ok': True}
        return {'error': 'unknown command'}

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
