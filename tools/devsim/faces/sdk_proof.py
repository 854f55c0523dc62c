"""The device side of the proof of the password (PROTOCOL.md, "Proof of the
password"): every link opens with a message that names the user; the device
answers with a challenge (a fresh nonce, its salt and a round count) and
takes the link only on a proof

    HMAC-SHA256(key, u32 nonce length | nonce | u16 opening type | opening body)

with key = PBKDF2-HMAC-SHA256(password, salt, rounds, 32). An opening that
carries a password in clear is refused without a challenge.

Config of a face that uses it: "proof_salt" (hex; a random salt of the run
otherwise), "proof_rounds" (10000).

hashlib and hmac are imported with the first proof: a face's start (which a
suite makes hundreds of times) does without them.
"""
import json
import os
import struct
import threading

CHALLENGE, PROOF = 25, 26
DEFAULT_ROUNDS = 10000

_keys = {}
_keys_lock = threading.Lock()


def key(password, salt, rounds):
    """The derived key, made once per password, salt and round count: a
    simulator of many devices shares one salt, and a test logs in hundreds
    of times."""
    name = (password, salt, rounds)
    with _keys_lock:
        got = _keys.get(name)
    if got is None:
        import hashlib
        got = hashlib.pbkdf2_hmac('sha256', password.encode(), salt, rounds, 32)
        with _keys_lock:
            if len(_keys) >= 256:
                _keys.clear()
            _keys[name] = got
    return got


def proof(derived, nonce, mtype, body):
    import hashlib
    import hmac
    message = struct.pack('<I', len(nonce)) + nonce + struct.pack('<H', mtype) + body
    return hmac.new(derived, message, hashlib.sha256).digest()


class Opened(dict):
    """An opening message; `proven` tells whether its link proved the
    device's password for its user."""
    proven = False


class Prover:
    """One device's salt and round count, and its checks of proofs."""

    def __init__(self, config):
        salt = config.get('proof_salt')
        self.salt = bytes.fromhex(salt) if salt else os.urandom(16)
        self.rounds = int(config.get('proof_rounds', DEFAULT_ROUNDS))
        self.lock = threading.Lock()
        self.stats = {'proofs': 0, 'refused_proofs': 0, 'clear_passwords': 0}

    def challenge(self):
        """A fresh nonce and the challenge body that carries it."""
        nonce = os.urandom(16)
        return nonce, {'nonce': nonce.hex(), 'salt': self.salt.hex(), 'rounds': self.rounds}

    def check(self, user, password, nonce, mtype, body, msg, answer):
        """Whether `answer` (a Proof body) proves `password` of `user` for the
        opening (mtype, body) whose JSON is `msg`, under `nonce`."""
        try:
            given = bytes.fromhex(answer.get('proof', '')) if isinstance(answer.get('proof'), str) else b''
        except ValueError:
            given = b''
        import hmac
        good = msg.get('user') == user and hmac.compare_digest(
            given, proof(key(password, self.salt, self.rounds), nonce, mtype, body))
        with self.lock:
            self.stats['proofs' if good else 'refused_proofs'] += 1
        return good

    def clear_password(self, msg):
        """True (and counted) when an opening carries a password in clear:
        such an opening is refused, whatever the password."""
        if 'password' not in msg:
            return False
        with self.lock:
            self.stats['clear_passwords'] += 1
        return True


def prove_link(prover, conn, mtype, body, user, password, encode, read_message):
    """Reads the opening `body` of a link as an Opened message and, unless it
    carries a password in clear, challenges the client and checks its
    proof."""
    parsed = json.loads(body or b'{}')
    msg = Opened(parsed if isinstance(parsed, dict) else {})
    if prover.clear_password(msg):
        return msg
    nonce, challenge = prover.challenge()
    conn.sendall(encode(CHALLENGE, 0, challenge))
    answer_type, _, answer = read_message(conn)
    if answer_type != PROOF:
        return msg
    try:
        answer = json.loads(answer or b'{}')
    except ValueError:
        return msg
    msg.proven = isinstance(answer, dict) and prover.check(user, password, nonce, mtype, body, msg, answer)
    return msg
