#!/usr/bin/python3
"""A small HTTPS server for the cloud-storage client tests: the answers
nginx will not give (chunked bodies, HTTP/1.0, "Connection: close", replies
written in small pieces, dropped connections, error statuses, lower-case
header names, oversized chunks). Prints its port, then serves until killed.
Every request head is appended to the log file as one JSON line with the
connection's number.

A path is /<kind>/<n> (a body of n pattern bytes) or, with --root, /<kind>/
<file under the root> (the file's bytes). A kind "statusNNN" answers NNN; a
kind "once-<kind>" answers as <kind> the first time its path is asked for and
as "ok" afterwards."""
import argparse, json, os, socket, ssl, threading, time

ROOT = None
SEEN = set()
SEEN_LOCK = threading.Lock()


def pattern(n):
    return bytes(i % 251 for i in range(n))


def stored(parts):
    """The bytes of the file the path names under the root, or None."""
    if ROOT is None or len(parts) < 2:
        return None
    name = os.path.normpath(os.path.join(ROOT, *parts[1:]))
    if not name.startswith(ROOT + os.sep) or not os.path.isfile(name):
        return None
    with open(name, 'rb') as f:
        return f.read()


def reply(path, headers):
    """(list of byte pieces to write, pause between pieces, close after)."""
    path = path.split('?')[0]
    parts = [p for p in path.split('/') if p]
    kind = parts[0] if parts else ''
    if kind.startswith('once-'):
        with SEEN_LOCK:
            kind = 'ok' if path in SEEN else kind[len('once-'):]
            SEEN.add(path)
    n = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0
    if kind.startswith('status') and kind[len('status'):].isdigit():
        kind, n = 'status', int(kind[len('status'):])
    body = stored(parts)
    if body is None:
        body = pattern(n)
    rng = headers.get('range', '')
    code, reason = 200, 'OK'
    if rng.startswith('bytes=0-') and kind in ('ok', 'okclose'):
        body = body[:int(rng[8:]) + 1]
        code, reason = 206, 'Partial Content'
    if kind in ('ok', 'okclose'):
        head = 'HTTP/1.1 %d %s\r\nContent-Length: %d\r\n\r\n' % (code, reason, len(body))
        return [head.encode() + body], 0, kind == 'okclose'
    if kind == 'chunked':
        out = b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n'
        for i in range(0, len(body), 1000):
            c = body[i:i + 1000]
            out += b'%x;part=%d\r\n' % (len(c), i) + c + b'\r\n'
        return [out + b'0\r\nX-Check: 1\r\n\r\n'], 0, False
    if kind == 'lowerchunked':
        out = b'HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n'
        out += b'%X\r\n' % len(body) + body + b'\r\n0\r\n\r\n'
        return [out], 0, False
    if kind == 'http10':
        return [b'HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n' % len(body) + body], 0, True
    if kind == 'close':
        return [b'HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: %d\r\n\r\n' % len(body) + body], 0, True
    if kind == 'lower':
        return [b'HTTP/1.1 200 OK\r\ncontent-length: %d\r\nconnection: keep-alive\r\n\r\n' % len(body) + body], 0, False
    if kind == 'split':
        whole = b'HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n' % len(body) + body
        return [whole[i:i + 7] for i in range(0, len(whole), 7)], 0.001, False
    if kind == 'drop':
        whole = b'HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n' % len(body) + body[:len(body) // 2]
        return [whole], 0, True
    if kind == 'status':
        text = b'denied'
        return [b'HTTP/1.1 %d Status\r\nContent-Length: %d\r\n\r\n' % (n, len(text)) + text], 0, False
    if kind == 'silent':
        return [], 0, False
    if kind == 'bigchunk':
        # 2^32 + 5: read in 32 bits it would be a chunk of 5.
        return [b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000005\r\nhello\r\n0\r\n\r\n'], 0, False
    return [b'HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n'], 0, False


def serve(conn, number, log, lock):
    data = b''
    try:
        while True:
            while b'\r\n\r\n' not in data:
                got = conn.recv(65536)
                if not got:
                    return
                data += got
            head, data = data.split(b'\r\n\r\n', 1)
            lines = head.decode('latin-1').split('\r\n')
            headers = {}
            for line in lines[1:]:
                if ':' in line:
                    k, v = line.split(':', 1)
                    headers[k.strip().lower()] = v.strip()
            with lock:
                log.write(json.dumps({'conn': number, 'line': lines[0], 'head': lines[1:]}) + '\n')
                log.flush()
            target = lines[0].split(' ')[1] if len(lines[0].split(' ')) > 2 else '/'
            if '://' in target:
                target = '/' + target.split('://', 1)[1].split('/', 1)[-1]
            pieces, pause, close = reply(target, headers)
            for p in pieces:
                conn.sendall(p)
                if pause:
                    time.sleep(pause)
            if close:
                if target.startswith('/okclose'):
                    time.sleep(0.2)
                return
    except (OSError, ssl.SSLError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--cert', required=True)
    ap.add_argument('--key', required=True)
    ap.add_argument('--log', required=True)
    ap.add_argument('--root')
    a = ap.parse_args()
    global ROOT
    if a.root:
        ROOT = os.path.realpath(a.root)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(a.cert, a.key)
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(('127.0.0.1', 0))
    srv.listen(64)
    print(srv.getsockname()[1], flush=True)
    log = open(a.log, 'a')
    lock = threading.Lock()
    number = 0
    while True:
        raw, _ = srv.accept()
        number += 1
        try:
            conn = ctx.wrap_socket(raw, server_side=True)
        except (OSError, ssl.SSLError):
            raw.close()
            continue
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=serve, args=(conn, number, log, lock), daemon=True).start()


main()
