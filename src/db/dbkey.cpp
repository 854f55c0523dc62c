/*
 * Loads the database key from its file, or draws a new one and stores it durably before handing it
 * out.
 */
#include "dbkey.h"

#include <QFile>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yddb {

QByteArray loadOrCreateDatabaseKey(const QString &path, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (st.st_mode & (S_IRWXG | S_IRWXO))
            ::chmod(native.constData(), S_IRUSR | S_IWUSR);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read the key file"));
        const QByteArray key = f.readAll().trimmed();
        if (key.size() != kDatabaseKeyLength)
            return fail(QStringLiteral("the key file does not hold a key"));
        return key;
    }
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray key(kDatabaseKeyLength, '\0');
    for (int i = 0; i < kDatabaseKeyLength; ++i) {
        unsigned char b = 0;
        do {
            if (RAND_bytes(&b, 1) != 1)
                return fail(QStringLiteral("no random numbers"));
        } while (b >= 248); // 248 = 4 * 62: keeps the choice unbiased
        // A byte of 65 gives 65 % 62 = 3 and picks 'D'; bytes 248 to 255 would have given 'A' to
        // 'H' a fifth chance.
        key[i] = alphabet[b % 62];
    }
    // O_EXCL makes this fail rather than overwrite a key that another process created since the
    // stat.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fail(QStringLiteral("cannot create the key file"));
    // A short write counts as a failure, and the fsync comes before the key is returned for use.
    const bool ok = ::write(fd, key.constData(), size_t(key.size())) == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        // A partial file left here would fail the length check at the next start.
        QFile::remove(path);
        return fail(QStringLiteral("cannot write the key file"));
    }
    return key;
}

} // namespace yddb
