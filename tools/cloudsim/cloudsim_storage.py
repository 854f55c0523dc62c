"""The platform's cloud-storage answers: the search of a channel's
recordings, their segment indexes and presigned addresses of the segment
objects on an HTTPS object store (nginx in the tests).

Set up with the command {"cmd": "cs_records", "records": [...], "store":
"https://host:port/"}; each record is {"id", "folder", "s_time", "e_time",
"is_end", "index": {segment name: "a_b_c"}}. Guessed continuation ids (above
18000000000000000000) are signed like any other object name. The command
{"cmd": "cs_requests"} lists the bodies received, by path.

With "secret" in "cs_records" the addresses carry "expires" (seconds since
1970) and "signature" (base64url of the MD5 of expires, the object's path and
" secret"), as nginx's secure_link module checks them; the objects named in
"expire_once" get an address that has already expired the first time they
are signed, and good ones after that."""
import base64
import hashlib
import json
import threading
import time
import urllib.parse

PATHS = ('/usr/get_cloud_storage_msg', '/usr/get_msg_index', '/usr/get_presigned_url')


class Store:
    def __init__(self):
        self.lock = threading.Lock()
        self.records = []
        self.store = 'https://cs.iot.test/'
        self.requests = []
        self.secret = None
        self.expire_once = set()
        self.signed = {}

    def command(self, msg):
        with self.lock:
            if msg.get('cmd') == 'cs_records':
                self.records = msg.get('records', [])
                self.store = msg.get('store', self.store)
                self.secret = msg.get('secret')
                self.expire_once = set(msg.get('expire_once', []))
                self.signed = {}
                return {'ok': True}
            return {'requests': self.requests}

    def answer(self, url, body):
        try:
            req = json.loads(body or '{}')
        except ValueError:
            req = {}
        with self.lock:
            self.requests.append({'path': url, 'body': req})
            if url == '/usr/get_cloud_storage_msg':
                # Newest first, as the platform lists them.
                msgs = [{k: r[k] for k in ('id', 'folder', 's_time', 'e_time')}
                        for r in reversed(self.records)
                        if r['e_time'] > req.get('begin_time', 0) and r['s_time'] < req.get('end_time', 2 ** 63)]
                return json.dumps({'msgs': msgs})
            if url == '/usr/get_msg_index':
                ids = req.get('ids') or []
                out = [{'id': r['id'], 'is_end': r.get('is_end', False), 'index': r['index']}
                       for r in self.records if r['id'] in ids]
                return json.dumps({'indexs': out})
            files = req.get('files') or {}
            signed = {name: [self.sign(obj) for obj in objs] for name, objs in files.items()}
            return json.dumps({'files': signed})

    def sign(self, obj):
        if self.secret is None:
            return self.store + obj + '?X-Expires=600&X-Signature=0f'
        first = self.signed.get(obj, 0) == 0
        self.signed[obj] = self.signed.get(obj, 0) + 1
        expires = int(time.time()) + (-60 if first and obj in self.expire_once else 600)
        path = urllib.parse.urlsplit(self.store).path + obj
        digest = hashlib.md5(('%d%s %s' % (expires, path, self.secret)).encode()).digest()
        sig = base64.urlsafe_b64encode(digest).rstrip(b'=').decode()
        return self.store + obj + '?expires=%d&signature=%s' % (expires, sig)


STORE = Store()
