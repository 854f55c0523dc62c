#!/usr/bin/python3
"""A real SMTP server for the tests (aiosmtpd), with AUTH.

usage: smtp_server.py MODE USER PASSWORD [CERT KEY]
MODE: plain (AUTH allowed without TLS), starttls (STARTTLS required before
AUTH and MAIL), tls (implicit TLS), refuse_rcpt (as plain, but every
recipient is refused with 550), refuse_data (as plain, but the message is
refused with 554 after its data). Prints "READY <port>", then one JSON line
per accepted message. Ends when stdin closes.
"""
import json
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

mode, user, password = sys.argv[1:4]
cert = sys.argv[4] if len(sys.argv) > 4 else None
key = sys.argv[5] if len(sys.argv) > 5 else None


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if mode == 'refuse_rcpt':
            return '550 5.1.1 mailbox unavailable'
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        if mode == 'refuse_data':
            return '554 5.7.1 message refused'

        print(json.dumps({'from': envelope.mail_from, 'to': envelope.rcpt_tos,
                          'auth': str(session.auth_data),
                          'tls': session.ssl is not None or mode == 'tls',
                          'data': envelope.content.decode('utf-8', 'replace')}), flush=True)
        return '250 OK'


def authenticator(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user \
            and auth_data.password.decode() == password:
        return AuthResult(success=True, auth_data=auth_data.login.decode())
    return AuthResult(success=False, handled=False)


ctx = None
if cert:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
import socket
_s = socket.socket()
_s.bind(('127.0.0.1', 0))
free_port = _s.getsockname()[1]
_s.close()
kwargs = dict(hostname='127.0.0.1', port=free_port, authenticator=authenticator, auth_required=True)
if mode in ('plain', 'refuse_rcpt', 'refuse_data'):
    kwargs.update(auth_require_tls=False)
elif mode == 'starttls':
    kwargs.update(tls_context=ctx, require_starttls=True)
elif mode == 'tls':
    # The whole connection is TLS: AUTH may be offered at once.
    kwargs.update(ssl_context=ctx, auth_require_tls=False)
controller = Controller(Handler(), **kwargs)
controller.start()
print('READY %d' % free_port, flush=True)
for _ in sys.stdin:
    pass
controller.stop()
