"""Opens an encrypted device-list file with its pass phrase (or an older
file's PIN), independently of the program: PBKDF2-HMAC-SHA256 over the 32
salt bytes with the rounds the file names in "auth"."iterations" (10096 when
it names none), AES-256-GCM over the rest (ciphertext, 12-byte nonce, 16-byte
tag). Prints the plain JSON document."""
import base64
import json
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

path, phrase = sys.argv[1], sys.argv[2]
with open(path, 'rb') as f:
    document = json.load(f)
envelope = base64.b64decode(document['data'])
rounds = document.get('auth', {}).get('iterations', 10096)
salt, rest = envelope[:32], envelope[32:]
key = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=rounds).derive(phrase.encode())
body, nonce, tag = rest[:-28], rest[-28:-16], rest[-16:]
plain = AESGCM(key).decrypt(nonce, body + tag, None)
sys.stdout.write(json.dumps(json.loads(plain)))
