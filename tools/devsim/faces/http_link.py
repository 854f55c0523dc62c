"""The HTTP/1.1 server under the HTTP faces: a threading TCP server whose
request handler reads request lines and headers itself.

The standard library's http.server parses every request's headers through
the email package, and importing it (with email, http.client, html and
mimetypes) took a sixth of a simulator's start; a test suite starts the
simulator hundreds of times. The handler here offers the part of
BaseHTTPRequestHandler the faces use, with its behaviour: kept-alive links
for HTTP/1.1 (and "Connection: keep-alive"), "Connection: close", the answer
to "Expect: 100-continue", the same status lines and Server and Date
headers, and the same error answers (those come from http.server itself,
imported only when one is due)."""
import os
import selectors
import socketserver
import sys
import threading
import time
from http import HTTPStatus

# The longest request or header line, and the most header lines (the blank
# one included), that a request may bring: http.client's limits.
MAX_LINE = 65536
MAX_HEADERS = 100

_DAYS = ('Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun')
_MONTHS = ('Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec')


def http_date(timestamp=None):
    """RFC 7231 date of a POSIX time (now by default), in English whatever
    the locale; a fraction of a second rounds to microseconds first, as
    email.utils.formatdate does."""
    if timestamp is None:
        timestamp = time.time()
    whole = int(timestamp)
    if round((timestamp - whole) * 1e6) >= 1000000:
        whole += 1
    t = time.gmtime(whole)
    return '%s, %02d %s %04d %02d:%02d:%02d GMT' % (_DAYS[t.tm_wday], t.tm_mday, _MONTHS[t.tm_mon - 1], t.tm_year,
                                                    t.tm_hour, t.tm_min, t.tm_sec)


def _token(name):
    return bool(name) and all('\x21' <= c <= '\x7e' for c in name)


class Headers:
    """A request's headers in the order they came: names looked up whatever
    their case, a repeated header kept each time (get gives the first), a
    folded line joined to the header it continues."""

    def __init__(self, fields):
        self._fields = fields

    @classmethod
    def parse(cls, lines):
        """From the raw header lines (bytes, each with its line end); a line
        that is neither a header nor a continuation ends the headers, as in
        the email parser."""
        fields = []
        for raw in lines:
            line = raw.decode('iso-8859-1')
            if line in ('\r\n', '\n', ''):
                break
            if line[0] in ' \t':
                if fields:
                    name, value = fields[-1]
                    fields[-1] = (name, value + line)
                continue
            name, colon, value = line.partition(':')
            if not colon or not _token(name):
                break
            fields.append((name, value.lstrip(' \t')))
        return cls([(name, value.rstrip('\r\n')) for name, value in fields])

    def get(self, name, default=None):
        name = name.lower()
        for k, v in self._fields:
            if k.lower() == name:
                return v
        return default

    def get_all(self, name, default=None):
        name = name.lower()
        found = [v for k, v in self._fields if k.lower() == name]
        return found or default

    def __getitem__(self, name):
        return self.get(name)

    def __contains__(self, name):
        name = name.lower()
        return any(k.lower() == name for k, _ in self._fields)

    def __len__(self):
        return len(self._fields)

    def __iter__(self):
        return iter(self.keys())

    def keys(self):
        return [k for k, _ in self._fields]

    def values(self):
        return [v for _, v in self._fields]

    def items(self):
        return list(self._fields)

    def __str__(self):
        return ''.join('%s: %s\n' % f for f in self._fields) + '\n'


class RequestTooLarge(Exception):
    pass


def read_header_lines(rfile):
    lines = []
    while True:
        line = rfile.readline(MAX_LINE + 1)
        if len(line) > MAX_LINE:
            raise RequestTooLarge('Line too long', 'got more than %d bytes when reading header line' % MAX_LINE)
        lines.append(line)
        if len(lines) > MAX_HEADERS:
            raise RequestTooLarge('Too many headers', 'got more than %d headers' % MAX_HEADERS)
        if line in (b'\r\n', b'\n', b''):
            return lines


class Handler(socketserver.StreamRequestHandler):
    """Hands each request to do_<METHOD>; a method without one gets 501."""
    protocol_version = 'HTTP/1.1'
    default_request_version = 'HTTP/0.9'
    server_version = 'BaseHTTP/0.6'
    sys_version = 'Python/' + sys.version.split()[0]

    def handle(self):
        self.close_connection = True
        self.handle_one_request()
        while not self.close_connection:
            self.handle_one_request()

    def handle_one_request(self):
        try:
            self.raw_requestline = self.rfile.readline(MAX_LINE + 1)
            if len(self.raw_requestline) > MAX_LINE:
                self.requestline = ''
                self.request_version = ''
                self.command = ''
                self.send_error(HTTPStatus.REQUEST_URI_TOO_LONG)
                return
            if not self.raw_requestline:
                self.close_connection = True
                return
            if not self.parse_request():
                return
            method = getattr(self, 'do_' + self.command, None)
            if method is None:
                self.send_error(HTTPStatus.NOT_IMPLEMENTED, 'Unsupported method (%r)' % self.command)
                return
            method()
            self.wfile.flush()
        except TimeoutError as e:
            self.log_error('Request timed out: %r', e)
            self.close_connection = True

    def parse_request(self):
        self.command = None
        self.request_version = version = self.default_request_version
        self.close_connection = True
        self.requestline = requestline = str(self.raw_requestline, 'iso-8859-1').rstrip('\r\n')
        words = requestline.split()
        if not words:
            return False
        if len(words) >= 3:
            version = words[-1]
            try:
                if not version.startswith('HTTP/'):
                    raise ValueError
                base = version.split('/', 1)[1]
                numbers = base.split('.')
                if len(numbers) != 2:
                    raise ValueError
                number = int(numbers[0]), int(numbers[1])
            except (ValueError, IndexError):
                self.send_error(HTTPStatus.BAD_REQUEST, 'Bad request version (%r)' % version)
                return False
            if number >= (1, 1) and self.protocol_version >= 'HTTP/1.1':
                self.close_connection = False
            if number >= (2, 0):
                self.send_error(HTTPStatus.HTTP_VERSION_NOT_SUPPORTED, 'Invalid HTTP version (%s)' % base)
                return False
            self.request_version = version
        if not 2 <= len(words) <= 3:
            self.send_error(HTTPStatus.BAD_REQUEST, 'Bad request syntax (%r)' % requestline)
            return False
        command, path = words[:2]
        if len(words) == 2:
            self.close_connection = True
            if command != 'GET':
                self.send_error(HTTPStatus.BAD_REQUEST, 'Bad HTTP/0.9 request type (%r)' % command)
                return False
        # A path opening with '//' reads as a host to clients: one '/'.
        if path.startswith('//'):
            path = '/' + path.lstrip('/')
        self.command, self.path = command, path
        try:
            self.headers = Headers.parse(read_header_lines(self.rfile))
        except RequestTooLarge as err:
            self.send_error(HTTPStatus.REQUEST_HEADER_FIELDS_TOO_LARGE, err.args[0], err.args[1])
            return False
        conntype = self.headers.get('Connection', '').lower()
        if conntype == 'close':
            self.close_connection = True
        elif conntype == 'keep-alive' and self.protocol_version >= 'HTTP/1.1':
            self.close_connection = False
        if (self.headers.get('Expect', '').lower() == '100-continue' and self.protocol_version >= 'HTTP/1.1'
                and self.request_version >= 'HTTP/1.1'):
            self.send_response_only(HTTPStatus.CONTINUE)
            self.end_headers()
        return True

    # -- answers ------------------------------------------------------------
    def send_error(self, code, message=None, explain=None):
        # Rare (a request the faces cannot take): the standard library's own
        # error answer, page and headers as they always were.
        from http.server import BaseHTTPRequestHandler
        self.responses = BaseHTTPRequestHandler.responses
        self.error_message_format = BaseHTTPRequestHandler.error_message_format
        self.error_content_type = BaseHTTPRequestHandler.error_content_type
        BaseHTTPRequestHandler.send_error(self, code, message, explain)

    def send_response(self, code, message=None):
        self.log_request(code)
        self.send_response_only(code, message)
        self.send_header('Server', self.version_string())
        self.send_header('Date', self.date_time_string())

    def send_response_only(self, code, message=None):
        if self.request_version != 'HTTP/0.9':
            if message is None:
                try:
                    message = HTTPStatus(code).phrase
                except ValueError:
                    message = ''
            if not hasattr(self, '_headers_buffer'):
                self._headers_buffer = []
            self._headers_buffer.append(('%s %d %s\r\n' % (self.protocol_version, code, message))
                                        .encode('latin-1', 'strict'))

    def send_header(self, keyword, value):
        if self.request_version != 'HTTP/0.9':
            if not hasattr(self, '_headers_buffer'):
                self._headers_buffer = []
            self._headers_buffer.append(('%s: %s\r\n' % (keyword, value)).encode('latin-1', 'strict'))
        if keyword.lower() == 'connection':
            if value.lower() == 'close':
                self.close_connection = True
            elif value.lower() == 'keep-alive':
                self.close_connection = False

    def end_headers(self):
        if self.request_version != 'HTTP/0.9':
            self._headers_buffer.append(b'\r\n')
            self.flush_headers()

    def flush_headers(self):
        if hasattr(self, '_headers_buffer'):
            self.wfile.write(b''.join(self._headers_buffer))
            self._headers_buffer = []

    def version_string(self):
        return self.server_version + ' ' + self.sys_version

    def date_time_string(self, timestamp=None):
        return http_date(timestamp)

    def log_request(self, code='-', size='-'):
        pass

    def log_error(self, format, *args):
        pass

    def log_message(self, format, *args):
        pass


class Server(socketserver.ThreadingTCPServer):
    """Serves until shutdown(), which wakes it through a pipe: socketserver's
    own loop looks for a stop between waits of a fixed length, so an idle
    server woke fifty times a second to see a stop at once (each simulator
    of a suite's hundreds spent more time on that than on its answers)."""
    # A port the last run's links still hold in TIME_WAIT is taken again.
    allow_reuse_address = True
    daemon_threads = True

    def __init__(self, address, handler):
        self._wake_read, self._wake_write = os.pipe()
        self._stop_asked = False
        self._serving_ended = threading.Event()
        self._serving_ended.set()
        try:
            socketserver.ThreadingTCPServer.__init__(self, address, handler)
        except BaseException:
            self._close_wake()
            raise

    def serve_forever(self, poll_interval=None):
        self._serving_ended.clear()
        try:
            with selectors.DefaultSelector() as selector:
                selector.register(self, selectors.EVENT_READ)
                selector.register(self._wake_read, selectors.EVENT_READ)
                # A stop asked before the loop began ends it at once.
                while not self._stop_asked:
                    ready = selector.select()
                    if self._stop_asked:
                        break
                    if any(key.fileobj is self for key, _ in ready):
                        self._handle_request_noblock()
                    self.service_actions()
        finally:
            self._serving_ended.set()

    def shutdown(self):
        """Ends serve_forever and waits until it has (at once when it has
        already ended, or never began)."""
        self._stop_asked = True
        if self._wake_write is not None:
            os.write(self._wake_write, b'.')
        self._serving_ended.wait()

    def server_close(self):
        socketserver.ThreadingTCPServer.server_close(self)
        self._close_wake()

    def _close_wake(self):
        # Once closed, the numbers may name someone else's files: forgotten.
        for fd in (self._wake_read, self._wake_write):
            if fd is not None:
                os.close(fd)
        self._wake_read = self._wake_write = None
