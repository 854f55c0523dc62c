#pragma once
// What the web engine tests share: an X server of their own with software GL,
// a home folder whose NSS store trusts the tests' CA, the CA's certificates
// and the screenshot folder.

#include <QString>

namespace webtest {
// The folder of ca.pem, server.pem/.key (127.0.0.1 and 127.0.0.2, signed by the CA),
// bad.pem/.key (self-signed) and htpasswd; empty when they could not be made.
QString certDir();
QString shotDir();
} // namespace webtest
