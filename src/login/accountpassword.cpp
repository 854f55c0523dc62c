#include "accountpassword.h"

#include "pbkdf.h"
#include "storedpassword.h"

#include <QByteArray>
#include <QStringList>
#include <atomic>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace ydlogin {

namespace {
std::atomic<int> g_iterations{120000};
std::atomic<quint64> g_derivations{0};
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10000000;
const char kPrefix[] = "pbkdf2-sha256";

QByteArray passwordBytes(const QString &password)
{
    QByteArray b = password.toUtf8();
    const int zero = b.indexOf('\0');
    if (zero >= 0)
        b.truncate(zero);
    return b;
}

QByteArray derive(const QByteArray &pwd, const QByteArray &salt, int iterations)
{
    ++g_derivations;
    QByteArray out(kDigestBytes, '\0');
    // PBKDF2-HMAC-SHA256, in a quarter of the time OpenSSL's generic HMAC
    // takes: the login builds the main window meanwhile, and waited for the
    // rest of the derivation after it.
    if (!pbkdfDerive(reinterpret_cast<const unsigned char *>(pwd.constData()), size_t(pwd.size()),
                     reinterpret_cast<const unsigned char *>(salt.constData()), size_t(salt.size()), iterations,
                     reinterpret_cast<unsigned char *>(out.data()), size_t(out.size())))
        return {};
    return out;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt, digest;
};

bool parse(const QString &stored, Parsed *p)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != QLatin1String(kPrefix))
        return false;
    bool ok = false;
    p->iterations = parts[2].toInt(&ok);
    if (!ok || p->iterations < kMinIterations || p->iterations > kMaxIterations)
        return false;
    p->salt = QByteArray::fromBase64(parts[3].toLatin1());
    p->digest = QByteArray::fromBase64(parts[4].toLatin1());
    return p->salt.size() == kSaltBytes && p->digest.size() == kDigestBytes;
}
} // namespace

QString hashAccountPassword(const QString &password)
{
    const QByteArray pwd = passwordBytes(password);
    if (pwd.isEmpty() || pwd.size() > kMaxPasswordBytes)
        return {};
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), salt.size()) != 1)
        return {};
    const int iterations = g_iterations.load();
    const QByteArray digest = derive(pwd, salt, iterations);
    if (digest.isEmpty())
        return {};
    return QStringLiteral("$%1$%2$%3$%4")
        .arg(QLatin1String(kPrefix))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(digest.toBase64()));
}

QString unmatchableAccountPasswordHash()
{
    QByteArray salt(kSaltBytes, '\0'), digest(kDigestBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), salt.size()) != 1
        || RAND_bytes(reinterpret_cast<unsigned char *>(digest.data()), digest.size()) != 1)
        return {};
    return QStringLiteral("$%1$%2$%3$%4")
        .arg(QLatin1String(kPrefix))
        .arg(g_iterations.load())
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(digest.toBase64()));
}

quint64 accountPasswordDerivations() { return g_derivations.load(); }

bool verifyAccountPassword(const QString &password, const QString &stored)
{
    Parsed p;
    if (!parse(stored, &p))
        return false;
    const QByteArray pwd = passwordBytes(password);
    if (pwd.isEmpty() || pwd.size() > kMaxPasswordBytes)
        return false;
    const QByteArray digest = derive(pwd, p.salt, p.iterations);
    return digest.size() == kDigestBytes && CRYPTO_memcmp(digest.constData(), p.digest.constData(), kDigestBytes) == 0;
}

bool verifyOlderStoredPassword(const QString &password, const QString &stored)
{
    if (stored.isEmpty() || isAccountPasswordHash(stored) || password.isEmpty())
        return false;
    const QByteArray held = yd::storedpw::decodeStoredPassword(stored).toUtf8();
    const QByteArray typed = passwordBytes(password);
    return !held.isEmpty() && held.size() == typed.size()
           && CRYPTO_memcmp(held.constData(), typed.constData(), size_t(held.size())) == 0;
}

bool isAccountPasswordHash(const QString &stored)
{
    Parsed p;
    return parse(stored, &p);
}

void setAccountPasswordIterations(int iterations)
{
    g_iterations = qBound(kMinIterations, iterations, kMaxIterations);
}

int accountPasswordIterations() { return g_iterations.load(); }

} // namespace ydlogin
