"""What the faces share on the wire: the framed messages of the simulated SDK
protocol (see PROTOCOL.md), a TCP listener that gives every accepted link a
thread of its own, a datagram reader, and the HTTP server of the HTTP faces."""
import calendar
import json
import socket
import struct
import threading
import time

HEADER = struct.Struct('<4sHHII')
MAGIC = b'YDSP'
MAX_BODY = 16 * 1024 * 1024


def device_clock_us(t=None):
    """Microseconds since 1970 of the device's wall clock at t (now when
    None), counted as if it were UTC: how a device stamps its frames and
    sends every time, its local time read as UTC. The device's zone is the
    machine's (the zone the simulator runs in)."""
    if t is None:
        t = time.time()
    whole = int(t // 1)
    return (calendar.timegm(time.localtime(whole)) * 1000000) + int(round((t - whole) * 1e6))


def encode(mtype, rid, body):
    """One message; a dict or list body goes as JSON."""
    if isinstance(body, (dict, list)):
        body = json.dumps(body).encode()
    return HEADER.pack(MAGIC, mtype, 0, rid, len(body)) + body


def read_exact(conn, n):
    buf = b''
    while len(buf) < n:
        chunk = conn.recv(n - len(buf))
        if not chunk:
            raise ConnectionError('closed')
        buf += chunk
    return buf


def read_header(conn, max_body=MAX_BODY):
    """(type, request id, body length) of the next message; a wrong magic or a
    body longer than max_body ends the link."""
    magic, mtype, _, rid, length = HEADER.unpack(read_exact(conn, HEADER.size))
    if magic != MAGIC or length > max_body:
        raise ConnectionError('bad header')
    return mtype, rid, length


def read_message(conn):
    mtype, rid, length = read_header(conn)
    return mtype, rid, read_exact(conn, length) if length else b''


def listen_tcp(host, port, backlog):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((host, int(port)))
    sock.listen(backlog)
    return sock


def accept_in_thread(sock, handle):
    """Accepts links on sock until it closes, each served by handle(conn) in
    a thread of its own."""
    def serve():
        while True:
            try:
                conn, _ = sock.accept()
            except OSError:
                return
            threading.Thread(target=handle, args=(conn,), daemon=True).start()

    threading.Thread(target=serve, daemon=True).start()



def receive_in_thread(sock, handle):
    """Reads datagrams on sock until it closes, each given to
    handle(data, peer) in one thread, in the order they came."""
    def serve():
        while True:
            try:
                data, peer = sock.recvfrom(65536)
            except OSError:
                return
            handle(data, peer)

    threading.Thread(target=serve, daemon=True).start()

def first_bytes(conn, n, timeout=10):
    """The first n bytes a link brings, left in the socket (fewer when it
    ends or stays silent that long)."""
    conn.settimeout(timeout)
    try:
        data = b''
        while len(data) < n:
            data = conn.recv(n, socket.MSG_PEEK)
            if not data:
                break
            if len(data) < n:
                threading.Event().wait(0.01)
        return data
    except OSError:
        return b''
    finally:
        conn.settimeout(None)


def http_server(host, port, handle, date_time=None, tls=None, other=None):
    """A threading HTTP/1.1 server on (host, port) that hands every GET and
    POST to handle(request, method), serving in a thread of its own; tls, an
    ssl.SSLContext, makes it HTTPS; date_time() gives the Date header's
    time. other(conn): a link that opens with the simulated SDK protocol's
    MAGIC is handed to it instead, so that one port carries a device's
    web API and its SDK login, as a device's own port does."""
    # Imported here: a simulator without an HTTP face starts without it.
    from . import http_link

    class Handler(http_link.Handler):
        # An answer goes out as its headers, then its body: with Nagle's
        # algorithm the body waited for the client's delayed ACK of the
        # headers, 40 ms an answer on a kept-alive link.
        disable_nagle_algorithm = True

        def date_time_string(self, timestamp=None):
            return http_link.http_date(timestamp if date_time is None else date_time())

        def do_POST(self):
            handle(self, 'POST')

        def do_GET(self):
            handle(self, 'GET')

    class Server(http_link.Server):
        def finish_request(self, request, client_address):
            # In the link's own thread: a client slow to send its first bytes
            # or its TLS handshake holds up no other.
            if other is not None:
                if first_bytes(request, len(MAGIC)) == MAGIC:
                    other(request)
                    return
                if tls is not None:
                    try:
                        wrapped = tls.wrap_socket(request, server_side=True)
                    except (OSError, ValueError):
                        return
                    try:
                        http_link.Server.finish_request(self, wrapped, client_address)
                    finally:
                        self.shutdown_request(wrapped)
                    return
            http_link.Server.finish_request(self, request, client_address)

    server = Server((host, int(port)), Handler)
    server.daemon_threads = True
    if tls is not None and other is None:
        server.socket = tls.wrap_socket(server.socket, server_side=True)
    # A stop wakes the server at once (a test stops its simulators hundreds
    # of times a suite), and an idle server takes no processor time.
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def reply(handler, status, data, ctype, extra=None, date=True):
    """Answers an HTTP request with status, data (bytes) and extra headers;
    date=False leaves out the Date and Server headers."""
    if date:
        handler.send_response(status)
    else:
        handler.log_request(status)
        handler.send_response_only(status)
    handler.send_header('Content-Type', ctype)
    handler.send_header('Content-Length', str(len(data)))
    for k, v in (extra or {}).items():
        handler.send_header(k, v)
    handler.end_headers()
    handler.wfile.write(data)
