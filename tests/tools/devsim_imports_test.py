#!/usr/bin/python3
"""The simulator's faces that nearly every suite starts import only what their
start needs: a suite starts them hundreds of times, and a heavy import is paid
at each start. The cryptography package (a third of the web API face's start)
comes in with the first key exchange, which still works, and the HTTP server
(a third of the SDK face's start) with the first HTTP server. The standard
library's http.server, with the mail package it parses headers with, and
ssl, hashlib, sqlite3 and subprocess stay out of a start that uses none of
them."""
import base64
import os
import subprocess
import sys
import unittest

DEVSIM = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'devsim')


def imported_after(code):
    """The module names loaded once `code` ran in a fresh interpreter."""
    script = ('import sys\nsys.path.insert(0, %r)\n%s\n'
              'print("\\n".join(sorted(sys.modules)))\n' % (DEVSIM, code))
    out = subprocess.run([sys.executable, '-c', script], check=True, capture_output=True, text=True).stdout
    return set(out.split())


class FaceImports(unittest.TestCase):
    def test_started_faces_leave_out_what_they_do_not_use(self):
        # face -> the packages its start leaves out: the SDK face serves no
        # HTTP, so the HTTP server and the http package stay out as well.
        heavy = ('cryptography', 'email', 'ssl', 'sqlite3', 'subprocess', 'uuid', 'pkgutil')
        cases = {
            'http_api': heavy + ('http.server', 'http.client', 'hashlib'),
            'onvif': heavy + ('http.server', 'http.client', 'hashlib'),
            'http_api_switch': heavy + ('http.server', 'http.client', 'hashlib'),
            'sdk': heavy + ('http', 'faces.http_link'),
        }
        for face, left_out in cases.items():
            with self.subTest(face=face):
                mods = imported_after('import importlib\n'
                                      'f = importlib.import_module("faces.%s").Face(host="127.0.0.1", config={})\n'
                                      'f.start()\nf.stop()' % face)
                self.assertIn('faces.' + face, mods)
                self.assertEqual(sorted(m for m in mods if any(m == p or m.startswith(p + '.') for p in left_out)),
                                 [])
        # The web face still serves HTTP.
        self.assertIn('faces.http_link', imported_after('from faces import wire\n'
                                                        'wire.http_server("127.0.0.1", 0, None).shutdown()'))

    def test_a_key_exchange_still_opens_what_a_client_sealed(self):
        sys.path.insert(0, DEVSIM)
        from cryptography.hazmat.primitives import hashes
        from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey
        from cryptography.hazmat.primitives.ciphers.aead import AESGCM
        from cryptography.hazmat.primitives.kdf.hkdf import HKDFExpand
        from faces import http_api
        device = X25519PrivateKey.generate()
        client = X25519PrivateKey.generate()
        published = base64.b64decode(http_api.key_text(device))
        self.assertEqual(published[:1], http_api.KEY_TAG)
        shared = client.exchange(device.public_key())
        key = HKDFExpand(algorithm=hashes.SHA256(), length=32, info=http_api.INFO).derive(shared)
        nonce = os.urandom(12)
        sealed = AESGCM(key).encrypt(nonce, b'Admin123!', None)
        blob = b'\x01' + sealed[:-16] + nonce + sealed[-16:]
        peer = base64.b64encode(http_api.KEY_TAG + http_api.raw_public(client)).decode()
        self.assertEqual(http_api.decrypt_credential(device, peer, base64.b64encode(blob).decode()), b'Admin123!')


if __name__ == '__main__':
    unittest.main()
