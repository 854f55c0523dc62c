#!/usr/bin/python3
"""The simulator's HTTP server (faces/http_link.py) answers as the standard
library's http.server did, which it replaced at the faces' start: every raw
request of the table goes to a server of each kind with the same handler,
and the answers (the Date header aside) and what the handler saw of the
request must be the same bytes. Its stop wakes the server at once, however
often it is asked."""
import os
import re
import socket
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'devsim'))

from faces import http_link, wire  # noqa: E402

LONG = b'x' * 70000
REQUESTS = {
    'get': b'GET /a?b=1 HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n',
    'kept alive': b'POST /one HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}GET /two HTTP/1.1\r\nConnection: close\r\n\r\n',
    'repeated and mixed case': (b'POST /p HTTP/1.1\r\nX-Tag: 1\r\nx-tag: 2\r\nCONTENT-length: 3\r\n'
                                b'connection: CLOSE\r\n\r\nabc'),
    'folded and spaced': b'GET /f HTTP/1.1\r\nX-Fold: a\r\n  b\r\nX-Sp:   v  \r\nConnection: close\r\n\r\n',
    'latin-1 value': b'GET /l HTTP/1.1\r\nX-Latin: \xe9\xff\r\nConnection: close\r\n\r\n',
    'line ends the headers': b'GET /e HTTP/1.1\r\nConnection: close\r\nnot a header\r\nX-After: 1\r\n\r\n',
    'bare line ends': b'GET /n HTTP/1.1\nX-A: 1\nConnection: close\n\n',
    'double slash': b'GET //x//y HTTP/1.1\r\nConnection: close\r\n\r\n',
    'HTTP/1.0 closes': b'GET /o HTTP/1.0\r\n\r\nGET /unseen HTTP/1.0\r\n\r\n',
    'HTTP/1.0 kept alive': b'GET /k HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /k2 HTTP/1.0\r\n\r\n',
    '100-continue': b'POST /c HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 1\r\nConnection: close\r\n\r\nz',
    'HTTP/0.9': b'GET /old\r\n',
    'HTTP/0.9 POST': b'POST /old\r\n\r\n',
    'bad version': b'GET /v HTTP/1.x\r\n\r\n',
    'HTTP/2': b'GET /v HTTP/2.0\r\n\r\n',
    'too many words': b'GET /v a b HTTP/1.1\r\n\r\n',
    'unknown method': b'PUT /m HTTP/1.1\r\nContent-Length: 0\r\n\r\n',
    'long request line': b'GET /' + LONG + b' HTTP/1.1\r\n\r\n',
    'long header line': b'GET /h HTTP/1.1\r\nX-Long: ' + LONG + b'\r\n\r\n',
    'too many headers': b'GET /h HTTP/1.1\r\n' + b''.join(b'H%d: v\r\n' % i for i in range(120)) + b'\r\n',
    'empty line': b'\r\n',
    'nothing': b'',
}


def handle(h, method):
    """Answers with what it saw, in every way the faces look at a request."""
    length = int(h.headers.get('content-length') or 0)
    body = h.rfile.read(length) if length else b''
    seen = [method, h.command, h.path, h.request_version, repr(h.headers.items()), repr(h.headers.get('X-TAG')),
            repr(h.headers.get_all('x-tag')), repr('X-Fold' in h.headers), repr(dict(h.headers)), repr(body)]
    data = '\n'.join(seen).encode('utf-8', 'backslashreplace')
    if h.path == '/k':
        h.send_response_only(200)
        h.send_header('Content-Length', str(len(data)))
        h.end_headers()
    else:
        wire.reply(h, 200, data, 'text/plain', {'X-Extra': 'e'})
    h.wfile.write(data)


def reference_server():
    """The same server on the standard library's handler."""
    from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

    class Handler(BaseHTTPRequestHandler):
        protocol_version = 'HTTP/1.1'

        def log_message(self, *args):
            pass

        def do_POST(self):
            handle(self, 'POST')

        def do_GET(self):
            handle(self, 'GET')

    server = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def exchange(port, data):
    with socket.create_connection(('127.0.0.1', port), timeout=60) as s:
        s.sendall(data)
        s.shutdown(socket.SHUT_WR)
        out = b''
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return re.sub(rb'\r\nDate: [^\r]*', b'\r\nDate: -', out)
            out += chunk


class HttpLink(unittest.TestCase):
    def test_answers_as_the_standard_server(self):
        ours = wire.http_server('127.0.0.1', 0, handle)
        theirs = reference_server()
        try:
            for name, data in REQUESTS.items():
                with self.subTest(request=name):
                    expected = exchange(theirs.server_address[1], data)
                    self.assertEqual(exchange(ours.server_address[1], data), expected)
        finally:
            for server in (ours, theirs):
                server.shutdown()
                server.server_close()

    def test_each_request_of_a_link_is_answered_in_turn(self):
        # The table's kept-alive cases, seen from the answers themselves: the
        # second request of a link is answered too, after the first.
        ours = wire.http_server('127.0.0.1', 0, handle)
        try:
            got = exchange(ours.server_address[1], REQUESTS['kept alive'])
            self.assertEqual(got.count(b'HTTP/1.1 200 OK'), 2)
            self.assertLess(got.index(b'\n/one\n'), got.index(b'\n/two\n'))
            got = exchange(ours.server_address[1], REQUESTS['HTTP/1.0 closes'])
            self.assertEqual(got.count(b'HTTP/1.1 200 OK'), 1)
            self.assertNotIn(b'/unseen', got)
        finally:
            ours.shutdown()
            ours.server_close()

    def test_http_date_is_english_and_rounds_as_formatdate(self):
        from email.utils import formatdate
        for t in (0, 86399.9999996, 951782400.5, 1798761599.9999994, 4102444800):
            with self.subTest(t=t):
                self.assertEqual(http_link.http_date(t), formatdate(t, usegmt=True))

    def test_stops_at_once_however_often_asked(self):
        # A stop before the server loop began, a second stop, and one after
        # the close: each returns (the suite's time-out catches a hang).
        early = http_link.Server(('127.0.0.1', 0), http_link.Handler)
        early.shutdown()
        early.serve_forever()
        early.server_close()
        early.shutdown()
        server = wire.http_server('127.0.0.1', 0, handle)
        server.shutdown()
        server.shutdown()
        server.server_close()
        server.shutdown()
        # The port is free again.
        with socket.socket() as s:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind(server.server_address)


if __name__ == '__main__':
    unittest.main()
