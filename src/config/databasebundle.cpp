#include "databasebundle.h"

#include "devauthcontext.h"
#include "sqlcipherdriver.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace dbbundle {

namespace {

constexpr int kNonceLength = 12, kTagLength = 16;
constexpr qint64 kMaxHeaderLine = 1 << 20;

struct Part {
    const char *name;   // header item
    const char *file;   // in the data folder
};
const Part kParts[] = {{"base", "base.db"}, {"alarm", "Alarm.db"}, {"local", "Local.db"}, {"screen", "screen.xml"}};

QByteArray readWhole(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

// The file of `name` in `folder` whatever its letter case (the data folder
// of an installation that came from a case-insensitive file system).
QString findFile(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
}

bool isSqlite(const QByteArray &bytes) { return bytes.startsWith(QByteArray("SQLite format 3\0", 16)); }

} // namespace

QString makeRandomString(int n)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int i = 0; i < n; ++i)
        out += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars) - 1)]);
    return out;
}

QByteArray deriveKey(const QString &password, const QByteArray &salt)
{
    DevAuthContext ctx;
    ctx.setSalt(salt, 1, kKeyIterations, false);
    return ctx.enc_salt(password.toUtf8(), false);
}

QByteArray seal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain)
{
    if (key.size() != 32 || nonce.size() != kNonceLength)
        return {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> c(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray out(1 + plain.size() + kNonceLength + kTagLength, '\0');
    out[0] = char(kSealMark);
    int len = 0, total = 0;
    auto *dst = reinterpret_cast<unsigned char *>(out.data()) + 1;
    if (!c || EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) != 1
        || EVP_EncryptInit_ex(c.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData())) != 1
        || EVP_EncryptUpdate(c.get(), dst, &len, reinterpret_cast<const unsigned char *>(plain.constData()),
                             plain.size()) != 1)
        return {};
    total = len;
    if (EVP_EncryptFinal_ex(c.get(), dst + total, &len) != 1)
        return {};
    total += len;
    memcpy(dst + total, nonce.constData(), kNonceLength);
    if (EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, dst + total + kNonceLength) != 1)
        return {};
    return out;
}

bool open(const QByteArray &key, const QByteArray &sealed, QByteArray *plain)
{
    const int textLen = sealed.size() - 1 - kNonceLength - kTagLength;
    if (key.size() != 32 || textLen < 0 || quint8(sealed.at(0)) != kSealMark)
        return false;
    const auto *src = reinterpret_cast<const unsigned char *>(sealed.constData()) + 1;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> c(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray out(textLen, '\0');
    int len = 0, total = 0;
    QByteArray tag(reinterpret_cast<const char *>(src + textLen + kNonceLength), kTagLength);
    if (!c || EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) != 1
        || EVP_DecryptInit_ex(c.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              src + textLen) != 1
        || EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char *>(out.data()), &len, src, textLen) != 1
        || EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) != 1)
        return false;
    total = len;
    if (EVP_DecryptFinal_ex(c.get(), reinterpret_cast<unsigned char *>(out.data()) + total, &len) != 1)
        return false;
    out.truncate(total + len);
    *plain = out;
    return true;
}

QByteArray headerLine(const QByteArray &header, const QString &password)
{
    const QByteArray salt = makeRandomString(kSaltLength).toLatin1();
    const QByteArray sealed = seal(deriveKey(password, salt), makeRandomString(kNonceLength).toLatin1(), header);
    if (sealed.isEmpty())
        return {};
    return (salt + sealed.mid(1)).toBase64();
}

Parts parseHeader(const QString &header)
{
    Parts p;
    for (const QString &piece : header.split(QLatin1Char(' '))) {
        if (!piece.contains(QLatin1Char(':')))
            continue;
        const QStringList kv = piece.split(QLatin1Char(':'));
        const QString last = kv.last();
        if (kv.contains(QStringLiteral("base")))
            p.base = last.toLongLong();
        if (kv.contains(QStringLiteral("alarm")))
            p.alarm = last.toLongLong();
        if (kv.contains(QStringLiteral("local")))
            p.local = last.toLongLong();
        if (kv.contains(QStringLiteral("screen")))
            p.screen = last.toLongLong();
        if (kv.contains(QStringLiteral("Emap")))
            p.pictures = last;
    }
    // A negative size would read backwards.
    for (qint64 *v : {&p.base, &p.alarm, &p.local, &p.screen})
        *v = qMax<qint64>(0, *v);
    return p;
}

QString exportBundle(const QString &dataFolder, const QString &folder, const QString &password, int mask)
{
    constexpr int kLocalBit = 4;
    QByteArray header;
    QList<QByteArray> bodies;
    for (const Part &part : kParts) {
        if (QLatin1String(part.name) == QLatin1String("local") && !(mask & kLocalBit))
            continue;
        bool ok = false;
        const QByteArray bytes = readWhole(findFile(dataFolder, QLatin1String(part.file)), &ok);
        if (!ok)
            continue;
        header += QByteArray(part.name) + ':' + QByteArray::number(bytes.size()) + ' ';
        bodies << bytes;
    }
    QDir maps(QDir(dataFolder).filePath(QStringLiteral("E-Map")));
    maps.setNameFilters({"*.bmp", "*.jpg", "*.jpeg", "*.png"});
    QByteArray pictures;
    for (const QFileInfo &fi : maps.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        bool ok = false;
        const QByteArray bytes = readWhole(fi.filePath(), &ok);
        if (!ok)
            continue;
        pictures += fi.fileName().toUtf8() + '*' + QByteArray::number(bytes.size()) + '|';
        bodies << bytes;
    }
    if (!pictures.isEmpty())
        header += "Emap:" + pictures + ' ';
    const QByteArray line = headerLine(header, password);
    if (line.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(QStringLiteral("base.bin"));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(line + '\n');
    for (const QByteArray &b : bodies)
        f.write(b);
    return f.commit() ? path : QString();
}

ImportResult importBundle(const QString &path, const QString &password, const QString &dataFolder,
                          const QByteArray &databaseKey, QString *why)
{
    auto fail = [why](ImportResult r, const QString &reason) {
        if (why)
            *why = reason;
        qWarning() << "bundle import refused:" << reason;
        return r;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(ImportResult::Unreadable, f.errorString());
    QByteArray line = f.readLine(kMaxHeaderLine);
    if (line.endsWith('\n'))
        line.chop(1);
    const QByteArray decoded = QByteArray::fromBase64(line, QByteArray::AbortOnBase64DecodingErrors);
    if (line.isEmpty() || decoded.size() <= kSaltLength)
        return fail(ImportResult::NotABundle, QStringLiteral("no header line"));
    QByteArray header;
    const QByteArray sealed = char(kSealMark) + decoded.mid(kSaltLength);
    if (!open(deriveKey(password, decoded.left(kSaltLength)), sealed, &header))
        return fail(ImportResult::WrongPassword, QStringLiteral("the header does not open with this password"));
    const Parts parts = parseHeader(QString::fromUtf8(header));

    // Every part goes to a staging folder first; nothing of the data folder
    // changes until all of them are there and checked.
    const QString staging = QDir(dataFolder).filePath(QStringLiteral("import.staging"));
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return fail(ImportResult::WriteFailed, QStringLiteral("no staging folder"));
    auto cleanUp = [&] { QDir(staging).removeRecursively(); };
    QList<QPair<QString, QString>> moves;   // staged file -> its place
    auto stage = [&](qint64 size, const QString &name, const QString &target) {
        // A size the file cannot hold is a damaged bundle, found before any
        // buffer of that size is asked for.
        if (size > f.size() - f.pos())
            return false;
        const QByteArray bytes = f.read(size);
        if (bytes.size() != size)
            return false;
        QSaveFile out(QDir(staging).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != size || !out.commit())
            return false;
        moves << qMakePair(QDir(staging).filePath(name), target);
        return true;
    };
    const qint64 sizes[] = {parts.base, parts.alarm, parts.local, parts.screen};
    for (int i = 0; i < 4; ++i) {
        if (sizes[i] == 0)
            continue;
        const QString file = QLatin1String(kParts[i].file);
        // The base database is swapped in (checked again) by the restart.
        const QString target = i == 0 ? QDir(dataFolder).filePath(QStringLiteral("newbase.db"))
                                      : findFile(dataFolder, file);
        if (!stage(sizes[i], file, target)) {
            cleanUp();
            return fail(ImportResult::Damaged, QStringLiteral("the bundle ends inside ") + file);
        }
    }
    if (!parts.pictures.isEmpty()) {
        for (const QString &entry : parts.pictures.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const QStringList nv = entry.split(QLatin1Char('*'));
            bool ok = false;
            const qint64 size = nv.size() == 2 ? nv[1].toLongLong(&ok) : 0;
            // A name is a plain file name inside "E-Map", never a path.
            if (!ok || size <= 0 || nv[0].isEmpty() || nv[0] != QFileInfo(nv[0]).fileName() || nv[0] == QLatin1String("..")) {
                qWarning() << "bundle import: picture entry skipped:" << entry;
                continue;
            }
            if (!stage(size, QStringLiteral("emap_") + nv[0],
                       QDir(dataFolder).filePath(QStringLiteral("E-Map/") + nv[0]))) {
                cleanUp();
                return fail(ImportResult::Damaged, QStringLiteral("the bundle ends inside picture ") + nv[0]);
            }
        }
    }
    // Checks: the base database opens with this installation's key and is
    // intact; the other databases are SQLite files.
    for (const auto &m : moves) {
        const QString name = QFileInfo(m.first).fileName();
        bool ok = true;
        if (name == QLatin1String("base.db")) {
            QString err;
            ok = SqlCipherDriver::checkEncryptedFile(m.first, databaseKey, &err);
            if (!ok) {
                cleanUp();
                return fail(ImportResult::Damaged, QStringLiteral("base database: ") + err);
            }
        } else if (name.endsWith(QLatin1String(".db"))) {
            bool read = false;
            ok = isSqlite(readWhole(m.first, &read).left(16));
            if (!ok) {
                cleanUp();
                return fail(ImportResult::Damaged, name + QStringLiteral(" is not a database"));
            }
        }
    }
    QDir().mkpath(QDir(dataFolder).filePath(QStringLiteral("E-Map")));
    // Every file replaced waits beside its place until all parts are in;
    // a part that cannot be put in place takes the earlier ones back.
    const QString aside = QStringLiteral(".replaced");
    struct Placed {
        QString target;
        bool had;
    };
    QList<Placed> placed;
    auto takeBack = [&] {
        for (int i = placed.size() - 1; i >= 0; --i) {
            QFile::remove(placed[i].target);
            if (placed[i].had && !QFile::rename(placed[i].target + aside, placed[i].target))
                qCritical() << "bundle import: cannot put back" << placed[i].target;
        }
    };
    for (const auto &m : moves) {
        // A name listed twice was staged once, with its last bytes.
        if (std::any_of(placed.cbegin(), placed.cend(), [&](const Placed &p) { return p.target == m.second; }))
            continue;
        QFile::remove(m.second + aside);
        const bool had = QFileInfo::exists(m.second);
        if (had && !QFile::rename(m.second, m.second + aside)) {
            takeBack();
            cleanUp();
            return fail(ImportResult::WriteFailed, QStringLiteral("cannot move ") + m.second + QStringLiteral(" aside"));
        }
        placed << Placed{m.second, had};
        if (!QFile::rename(m.first, m.second)) {
            takeBack();
            cleanUp();
            return fail(ImportResult::WriteFailed, QStringLiteral("cannot put ") + m.second + QStringLiteral(" in place"));
        }
    }
    for (const Placed &p : placed)
        QFile::remove(p.target + aside);
    cleanUp();
    return ImportResult::Staged;
}

} // namespace dbbundle
