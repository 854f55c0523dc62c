#!/usr/bin/python3
"""Writes a self-signed certificate and key for 127.0.0.1 (test fixture).

usage: make_cert.py OUT.pem KEY.pem [valid_from_days valid_to_days [CN]]
Days are relative to now; a negative end makes an expired certificate.
"""
import datetime
import ipaddress
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

out, keyout = sys.argv[1], sys.argv[2]
start = int(sys.argv[3]) if len(sys.argv) > 3 else -1
end = int(sys.argv[4]) if len(sys.argv) > 4 else 30
cn = sys.argv[5] if len(sys.argv) > 5 else 'device'
key = ec.generate_private_key(ec.SECP256R1())
name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])
now = datetime.datetime.now(datetime.timezone.utc)
cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now + datetime.timedelta(days=start))
        .not_valid_after(now + datetime.timedelta(days=end))
        .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address('127.0.0.1'))]), False)
        .sign(key, hashes.SHA256()))
with open(out, 'wb') as f:
    f.write(cert.public_bytes(serialization.Encoding.PEM))
with open(keyout, 'wb') as f:
    f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                              serialization.NoEncryption()))
