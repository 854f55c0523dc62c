"""The platform's cloud-storage answers: the search of a channel's
recordings, their segment indexes and presigned addresses of the segment
objects on an HTTPS object store (nginx in the tests).

Set up with the command {"cmd": "cs_records", "records": [...], "store":
"https://host:port/"}; each record is {"id", "folder", "s_time", "e_time",
"is_end", "index": {segment name: "a_b_c"}}. Guessed continuation ids (above
18000000000000000000) are signed like any other object name. The command
{"cmd": "cs_requests"} lists the bodies received, by path."""
import json
import threading

PATHS = ('/usr/get_cloud_storage_msg', '/usr/get_msg_index', '/usr/get_presigned_url')


class Store:
    def __init__(self):
        self.lock = threading.Lock()
        self.records = []
        self.store = 'https://cs.iot.test/'
        self.requests = []

    def command(self, msg):
        with self.lock:
            if msg.get('cmd') == 'cs_records':
                self.records = msg.get('records', [])
                self.store = msg.get('store', self.store)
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
            signed = {name: [self.store + obj + '?X-Expires=600&X-Signature=0f' for obj in objs]
                      for name, objs in files.items()}
            return json.dumps({'files': signed})


STORE = Store()
