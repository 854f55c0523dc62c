#include "sqlcipherkey.h"

#include <QFile>

#include "pbkdf.h"

#include <openssl/crypto.h>

namespace sqlcipherkey {

QByteArray rawKeyForFile(const QString &path, const QByteArray &passphrase, int iterations, int pageSize)
{
    QFile f(path);
    if (passphrase.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() < pageSize)
        return {};
    const QByteArray salt = f.read(kSaltSize);
    if (salt.size() != kSaltSize || salt.startsWith(QByteArrayLiteral("SQLite format 3")))
        return {};
    unsigned char key[kKeySize];
    if (!pbkdfDeriveSha1(reinterpret_cast<const unsigned char *>(passphrase.constData()), size_t(passphrase.size()),
                         reinterpret_cast<const unsigned char *>(salt.constData()), kSaltSize, iterations, key,
                         sizeof key))
        return {};
    static const char digits[] = "0123456789ABCDEF";
    QByteArray raw(3 + 2 * kKeySize, Qt::Uninitialized);
    raw[0] = 'x';
    raw[1] = '\'';
    for (int i = 0; i < kKeySize; ++i) {
        raw[2 + 2 * i] = digits[key[i] >> 4];
        raw[3 + 2 * i] = digits[key[i] & 0xf];
    }
    raw[raw.size() - 1] = '\'';
    OPENSSL_cleanse(key, sizeof key);
    return raw;
}

void wipe(QByteArray &secret)
{
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    secret.clear();
}

} // namespace sqlcipherkey
