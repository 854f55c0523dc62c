#!/usr/bin/env python3
"""Online-map provider stand-in on 127.0.0.1 over HTTPS.

Serves the two providers' map scripts as Leaflet-drawn stand-ins (the same
spherical Mercator projection as the real ones), tiles drawn here, place
searches from a small table and the client-city lookup. Every request is
logged (GET /__log answers the log as JSON, and each line goes to
DIR/requests.log). The certificate is issued by a test CA made in DIR with
openssl; its file is announced on the first stdout line:
    {"port": N, "ca": "DIR/ca.pem"}
"""
import argparse
import json
import os
import re
import ssl
import struct
import subprocess
import sys
import threading
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

HERE = os.path.dirname(os.path.abspath(__file__))
LEAFLET_DIR = "/usr/share/javascript/leaflet"

# Place searches: text -> (lat, lng). Texts starting with "!" ask for a status.
PLACES = {
    "Berlin": (52.520008, 13.404954),
    "Paris": (48.856613, 2.352222),
    "New York": (40.712776, -74.005974),
    'He said "hi" \\ there': (35.0, 139.0),
}
STATUS_TEXTS = {"!invalid": "INVALID_REQUEST", "!denied": "REQUEST_DENIED", "!limit": "OVER_QUERY_LIMIT",
                "!odd": "UNKNOWN_ERROR"}


def png_rows(width, height, raw):
    """An RGB PNG of `raw`: each row its filter byte (0) and its pixels."""

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


GRID, EDGE = (190, 196, 204), (120, 130, 150)


def tile_pixel(base, px, py):
    """A tile's pixel: a grid line every 64 pixels, a darker edge of two."""
    if px % 64 == 0 or py % 64 == 0:
        return GRID
    if px < 2 or py < 2:
        return EDGE
    return base


def tile(z, x, y):
    """A light tile with a grid, tinted by the tile's place so panning shows.

    Its rows are of three kinds (a grid line, an edge row, any other), each
    made once: a page of the map asks for dozens of tiles, and a call per
    pixel took a second of the simulator's time for them."""
    base = (232 - (x * 37 % 40), 236 - (y * 53 % 40), 220 + (z * 7 % 30))
    rows = {}
    raw = bytearray()
    for py in range(256):
        kind = 0 if py % 64 == 0 else 1 if py < 2 else 2
        if kind not in rows:
            rows[kind] = bytes(c for px in range(256) for c in tile_pixel(base, px, py))
        raw.append(0)
        raw.extend(rows[kind])
    return png_rows(256, 256, bytes(raw))


def make_certs(folder):
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, crt = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    if os.path.exists(crt):
        return ca, crt, key
    run = lambda *a: subprocess.run(a, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # P-256 keys: made in a millisecond, where two RSA keys of 2048 bits took
    # the simulator's start about a second of openssl's time.
    ec = ("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1")
    run("openssl", "req", "-x509", *ec, "-nodes", "-keyout", ca_key, "-out", ca, "-days", "30",
        "-subj", "/CN=ZEZ map simulator test CA", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("openssl", "req", *ec, "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "extendedKeyUsage=serverAuth\nkeyUsage=digitalSignature\n")
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", crt,
        "-days", "30", "-extfile", ext)
    return ca, crt, key


class State:
    def __init__(self, folder, city):
        self.lock = threading.Lock()
        self.log = []
        self.folder = folder
        self.city = city
        with open(os.path.join(LEAFLET_DIR, "leaflet.js"), encoding="utf-8") as f:
            self.leaflet = f.read()
        with open(os.path.join(LEAFLET_DIR, "leaflet.css"), encoding="utf-8") as f:
            self.leaflet_css = f.read()
        self.standins = {}
        for name in ("google", "baidu"):
            with open(os.path.join(HERE, name + "_standin.js"), encoding="utf-8") as f:
                self.standins[name] = f.read()
        self.tiles = {}

    def record(self, entry):
        with self.lock:
            self.log.append(entry)
            with open(os.path.join(self.folder, "requests.log"), "a") as f:
                f.write(json.dumps(entry) + "\n")


CALLBACK = re.compile(r"^[A-Za-z_$][A-Za-z0-9_$]*$")
BOUNCE_CSS = ("@keyframes ydBounce{0%,100%{margin-top:0}50%{margin-top:-12px}}"
              ".yd-bounce img,img.yd-bounce{animation:ydBounce .7s infinite}")


class Handler(BaseHTTPRequestHandler):
    server_version = "mapsim/1"

    def log_message(self, *args):
        pass

    def send(self, code, body, kind):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def script(self, which, query):
        cb = query.get("callback", [""])[0]
        if not CALLBACK.match(cb):
            return self.send(400, "bad callback", "text/plain")
        base = "https://%s" % self.headers.get("Host", "127.0.0.1")
        st = self.server.state
        css = json.dumps(st.leaflet_css + BOUNCE_CSS)
        js = ("window.__ydMapSimBase=%s;\n" % json.dumps(base) + st.leaflet + "\n"
              + "(function(){var s=document.createElement('style');s.textContent=%s;"
                "document.head.appendChild(s);})();\n" % css
              + st.standins[which] + "\nwindow.setTimeout(function(){window[%s]();},0);\n" % json.dumps(cb))
        self.send(200, js, "application/javascript")

    def do_GET(self):
        url = urlparse(self.path)
        query = parse_qs(url.query, keep_blank_values=True)
        st = self.server.state
        if url.path != "/__log":
            st.record({"path": url.path, "query": url.query})
        if url.path == "/__log":
            with st.lock:
                return self.send(200, json.dumps(st.log), "application/json")
        if url.path == "/maps/api/js":
            return self.script("google", query)
        if url.path == "/api":
            return self.script("baidu", query)
        m = re.match(r"^/tiles/(\d+)/(-?\d+)/(-?\d+)\.png$", url.path)
        if m:
            key = tuple(int(v) for v in m.groups())
            data = st.tiles.get(key)
            if data is None:
                data = st.tiles[key] = tile(*key)
            return self.send(200, data, "image/png")
        if url.path == "/maps/api/geocode/json":
            text = query.get("address", [""])[0]
            if not text:
                return self.send(200, json.dumps({"status": "INVALID_REQUEST", "results": []}), "application/json")
            if text in STATUS_TEXTS:
                return self.send(200, json.dumps({"status": STATUS_TEXTS[text], "results": []}), "application/json")
            if text in PLACES:
                lat, lng = PLACES[text]
                return self.send(200, json.dumps({"status": "OK", "results": [{"lat": lat, "lng": lng}]}),
                                 "application/json")
            return self.send(200, json.dumps({"status": "ZERO_RESULTS", "results": []}), "application/json")
        if url.path == "/geocoder/v2/":
            text = query.get("address", [""])[0]
            if text in PLACES:
                lat, lng = PLACES[text]
                return self.send(200, json.dumps({"status": 0, "result": {"lat": lat, "lng": lng}}),
                                 "application/json")
            return self.send(200, json.dumps({"status": 1}), "application/json")
        if url.path == "/location/ip":
            return self.send(200, json.dumps(st.city or {}), "application/json")
        return self.send(404, "not here", "text/plain")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True, help="folder for the test CA, certificates and the request log")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--city", default="", help="name,lng,lat the client-city lookup answers")
    args = ap.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    ca, crt, key = make_certs(args.dir)
    city = None
    if args.city:
        name, lng, lat = args.city.split(",")
        city = {"name": name, "lng": float(lng), "lat": float(lat)}
    class Server(ThreadingHTTPServer):
        # A browser that drops a connection mid-handshake is no news.
        def handle_error(self, request, client_address):
            pass

    server = Server(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.state = State(args.dir, city)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(crt, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print(json.dumps({"port": server.server_address[1], "ca": ca}), flush=True)

    # Ends with the program that started it: its end closes our stdin.
    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        finally:
            os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
