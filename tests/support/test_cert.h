#pragma once
// Self-signed certificates for the tests' TLS servers (device web APIs,
// switches, mail and cloud servers on 127.0.0.1), made in the test process.
//
// Starting an interpreter to make each one cost a suite more processor time
// than the handshakes the certificate was for; OpenSSL is linked already.

#include <QString>

namespace yd::test {

// Writes a self-signed certificate for 127.0.0.1 (PEM) to `certPath` and its
// key (PKCS#8 PEM, not encrypted) to `keyPath`: an EC P-256 key, a random
// serial, subject and issuer CN=`cn`, the subject alternative name IP
// 127.0.0.1, signed with SHA-256, valid from `fromDays` to `toDays` days
// relative to now (a negative end: already expired). False when it could not
// be made or written, with the reason in `*error` when given.
bool writeSelfSignedCert(const QString &certPath, const QString &keyPath, int fromDays = -1, int toDays = 30,
                         const QString &cn = QStringLiteral("device"), QString *error = nullptr);

} // namespace yd::test
