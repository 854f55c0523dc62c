#!/usr/bin/python3
"""Channel messages and media frames as a device sends and reads them.

Channel message: u8 type, u32 little-endian body length, body.
Media frame (body of types 7, 8, 9): a 40-byte header, little-endian:
  0..3 "YDFm", 4 frame type ("I", "P", "V", "A"; encrypted "B", "C" audio,
  "J", "K" key frame), 5 codec, 8..11 frame number, 12..15 payload length,
  16..23 time stamp (microseconds since 1970), 24..31 second time value;
  then the payload.
Frame cipher: AES-CBC without padding; key = the first 32 bytes of the
device's 40-byte (or longer) stream key, the first 16 for AES-128 ("B",
"J"); IV = key bytes 32..39 followed by the 8 time-stamp bytes as they stand
in the header. Audio ("B", "C") covers the payload from (length mod 16) to
its end; a key frame ("J", "K") its first 256 bytes, or the audio region
when the payload is shorter than 256 bytes.

Run as a program: "ydframe.py frame KEYHEX MARK NO STAMP PAYLOADHEX" prints
the hex of a type 7 channel message carrying that frame, encrypted under
the mark ("I", "P", "V", "A" go clear).
"""
import struct
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

HEADER = 40
MAGIC = b'YDFm'
CLEAR_OF = {'B': 'A', 'C': 'A', 'J': 'I', 'K': 'I'}


def channel_msg(msg_type, body):
    return struct.pack('<BI', msg_type, len(body)) + body


class ChannelReader:
    """Cuts channel messages out of a byte stream fed in chunks."""

    def __init__(self):
        self.data = b''

    def feed(self, chunk):
        self.data += chunk
        out = []
        while len(self.data) >= 5:
            msg_type, length = struct.unpack_from('<BI', self.data)
            if len(self.data) < 5 + length:
                break
            out.append((msg_type, self.data[5:5 + length]))
            self.data = self.data[5 + length:]
        return out


def make_frame(frame_type, codec, number, stamp, payload, second=0):
    head = bytearray(HEADER)
    head[0:4] = MAGIC
    head[4] = ord(frame_type)
    head[5] = codec
    struct.pack_into('<IIQQ', head, 8, number, len(payload), stamp, second)
    return bytes(head) + payload


def parse_frame(body):
    """(type letter, codec, number, stamp, second, payload) or None."""
    if len(body) < HEADER or body[0:4] != MAGIC:
        return None
    number, length, stamp, second = struct.unpack_from('<IIQQ', body, 8)
    if len(body) != HEADER + length:
        return None
    return chr(body[4]), body[5], number, stamp, second, body[HEADER:]


def _region(mark, length):
    if mark in ('J', 'K') and length >= 256:
        return 0, 256
    off = length % 16
    return off, length - off


def _cipher(key, mark, stamp_bytes):
    if len(key) < 40:
        raise ValueError('stream key under 40 bytes')
    klen = 16 if mark in ('B', 'J') else 32
    return Cipher(algorithms.AES(key[:klen]), modes.CBC(key[32:40] + stamp_bytes))


def _crypt(frame, key, mark, encrypt):
    frame = bytearray(frame)
    length = struct.unpack_from('<I', frame, 12)[0]
    off, n = _region(mark, length)
    if n == 0 or struct.unpack_from('<Q', frame, 16)[0] == 0:
        raise ValueError('nothing to encrypt')
    c = _cipher(key, mark, bytes(frame[16:24]))
    op = c.encryptor() if encrypt else c.decryptor()
    start = HEADER + off
    frame[start:start + n] = op.update(bytes(frame[start:start + n])) + op.finalize()
    return frame


def encrypt_frame(frame, key, mark):
    """The frame with its region encrypted and its type byte set to mark."""
    frame = _crypt(frame, key, mark, True)
    frame[4] = ord(mark)
    return bytes(frame)


def decrypt_frame(frame, key):
    """A received frame in clear (frames of the clear types as they are)."""
    mark = chr(frame[4])
    if mark not in CLEAR_OF:
        return bytes(frame)
    frame = _crypt(frame, key, mark, False)
    frame[4] = ord(CLEAR_OF[mark])
    return bytes(frame)


def main(argv):
    if len(argv) != 7 or argv[1] != 'frame':
        sys.stderr.write(__doc__)
        return 2
    key = bytes.fromhex(argv[2])
    mark = argv[3]
    payload = bytes.fromhex(argv[6])
    clear = CLEAR_OF.get(mark, mark)
    frame = make_frame(clear, 1, int(argv[4]), int(argv[5]), payload)
    if mark in CLEAR_OF:
        frame = encrypt_frame(frame, key, mark)
    print(channel_msg(7, frame).hex())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
