#include "databasebundle.h"

#include "bounded_picture.h"
#include "pbkdf.h"
#include "restoredmaps.h"
#include "sqlcipherdriver.h"
#include "ydscreenlayoutfile.h"

#include <QImageReader>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <iterator>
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

// The format tags of the sealed keys and their size limits: "ZK1" holds the
// database key alone (bundles of earlier versions), "ZK2" the database key
// and the stored-password key.
const char kKeysFormat[] = "ZK2";
const char kKeysFormatDatabaseOnly[] = "ZK1";
static_assert(sizeof kKeysFormat == sizeof kKeysFormatDatabaseOnly, "the tags are read at one length");
constexpr int kPasswordKeyBytes = 16;
// The stored-password key of the installation, beside the databases: the
// device and mail passwords of base.db read back only under it.
const char kPasswordKeyFile[] = "password.key";
constexpr int kKeysSaltLength = 16;
// The bounds of the rounds a bundle names, for its keys and its header: so
// that a crafted file can neither weaken the seal nor stall the import.
constexpr quint32 kMinKeysIterations = 10000, kMaxKeysIterations = 10000000;
// The tag of a header line that names its rounds. Its first byte is none of
// the salt characters an earlier header line starts with.
const char kHeaderFormat[] = "#ZH2";
constexpr int kHeaderTagLength = int(sizeof kHeaderFormat - 1);
const char kStagingFolder[] = "import.staging";
const char kPendingFolder[] = "import.pending";
const char kRejectedFolder[] = "import.rejected";
const char kManifest[] = "parts.list";
constexpr int kMaxStagedParts = 4096;
constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder = kOwnerOnlyFile | QFileDevice::ExeOwner;

// PBKDF2-HMAC-SHA256 of the export password: the key that seals the keys.
// The pbkdf library's derivation gives OpenSSL's bytes from the padded
// key's saved states, a quarter of the generic HMAC's time for the 200000
// rounds an export and an import each take.
QByteArray stretchPassword(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray pw = password.toUtf8();
    QByteArray key(32, '\0');
    if (!pbkdfDerive(reinterpret_cast<const unsigned char *>(pw.constData()), size_t(pw.size()),
                     reinterpret_cast<const unsigned char *>(salt.constData()), size_t(salt.size()), iterations,
                     reinterpret_cast<unsigned char *>(key.data()), size_t(key.size())))
        return {};
    return key;
}

// A plain file name: no folder, no way out of the folder it is put in.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name == QFileInfo(name).fileName() && name != QLatin1String("..")
           && name != QLatin1String(".") && !name.contains(QLatin1Char('\\'));
}

// The stored-password key kept in `path` (32 hex digits), empty when there is none.
QByteArray readPasswordKey(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = QByteArray::fromHex(f.read(256).trimmed());
    return key.size() == kPasswordKeyBytes ? key : QByteArray();
}

} // namespace

QString makeRandomString(int n)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int i = 0; i < n; ++i)
        out += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars) - 1)]);
    return out;
}

QByteArray deriveKey(const QString &password, const QByteArray &salt, int iterations)
{
    if (iterations != kEarlierHeaderIterations
        && (quint32(iterations) < kMinKeysIterations || quint32(iterations) > kMaxKeysIterations))
        return {};
    return stretchPassword(password, salt, iterations);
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

namespace {
void appendRounds(QByteArray &out, quint32 rounds)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((rounds >> shift) & 0xff);
}

quint32 roundsAt(const QByteArray &bytes, int at)
{
    quint32 rounds = 0;
    for (int i = 0; i < 4; ++i)
        rounds = rounds << 8 | quint8(bytes.at(at + i));
    return rounds;
}
} // namespace

QByteArray headerLine(const QByteArray &header, const QString &password, int iterations)
{
    const QByteArray salt = makeRandomString(kSaltLength).toLatin1();
    const QByteArray key = deriveKey(password, salt, iterations);
    const QByteArray sealed = key.isEmpty() ? QByteArray() : seal(key, makeRandomString(kNonceLength).toLatin1(), header);
    if (sealed.isEmpty())
        return {};
    QByteArray line(kHeaderFormat);
    appendRounds(line, quint32(iterations));
    return (line + salt + sealed.mid(1)).toBase64();
}

bool readHeaderLine(const QByteArray &line, SealedHeader *out)
{
    const auto decoded = QByteArray::fromBase64Encoding(line, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || line.isEmpty())
        return false;
    const QByteArray &bytes = decoded.decoded;
    SealedHeader h;
    int at = 0;
    if (bytes.startsWith(kHeaderFormat)) {
        if (bytes.size() < kHeaderTagLength + 4)
            return false;
        const quint32 rounds = roundsAt(bytes, kHeaderTagLength);
        if (rounds < kMinKeysIterations || rounds > kMaxKeysIterations)
            return false;
        h.iterations = int(rounds);
        at = kHeaderTagLength + 4;
    } else {
        h.iterations = kEarlierHeaderIterations;
    }
    if (bytes.size() - at <= kSaltLength)
        return false;
    h.salt = bytes.mid(at, kSaltLength);
    h.sealed = char(kSealMark) + bytes.mid(at + kSaltLength);
    *out = h;
    return true;
}

Parts parseHeader(const QString &header)
{
    Parts p;
    const QLatin1String pictureItem("Emap:");
    int at = 0;
    for (const QString &piece : header.split(QLatin1Char(' '))) {
        const int pieceAt = at;
        at += piece.size() + 1;
        // The picture list is the last item, and map pictures are named
        // after their maps, blanks and all ("Floor 1.png"): the list runs to
        // the end of the header, less the blank that closes it.
        if (piece.startsWith(pictureItem)) {
            p.pictures = header.mid(pieceAt + pictureItem.size());
            if (p.pictures.endsWith(QLatin1Char(' ')))
                p.pictures.chop(1);
            break;
        }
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
        if (kv.size() == 2 && kv.first() == QLatin1String("keys"))
            p.keys = last;
    }
    // A negative size would read backwards.
    for (qint64 *v : {&p.base, &p.alarm, &p.local, &p.screen})
        *v = qMax<qint64>(0, *v);
    return p;
}

namespace {

// Writes the bundle of `dataFolder` to `path`: every part, or the base
// database alone (with the keys it needs) when `baseOnly`.
bool writeBundle(const QString &dataFolder, const QString &path, const QString &password, int mask,
                 const QByteArray &databaseKey, bool baseOnly)
{
    constexpr int kLocalBit = 4;
    // The keys the base database needs travel with it, sealed under the
    // operator's password, so that the bundle restores on any installation:
    // the database key, and the key its device and mail passwords are kept
    // under (without it they would read back as garbage elsewhere).
    const QByteArray passwordKey = readPasswordKey(findFile(dataFolder, QLatin1String(kPasswordKeyFile)));
    if (passwordKey.isEmpty())
        qWarning() << "bundle export: no stored-password key in" << dataFolder
                   << "- the passwords of the bundle read back only on this installation";
    const QByteArray keys = sealKeys(databaseKey, password, kKeysIterations, passwordKey);
    if (keys.isEmpty())
        return false;
    QByteArray header = "keys:" + keys.toBase64() + ' ';
    QList<QByteArray> bodies;
    // The databases are open and written while the export runs (the alarm
    // log commits every few seconds): each is copied through SQLite under
    // its own locks, never byte by byte from the live file.
    QTemporaryDir snapshots;
    if (!snapshots.isValid())
        return false;
    for (const Part &part : kParts) {
        if (QLatin1String(part.name) == QLatin1String("local") && !(mask & kLocalBit))
            continue;
        if (baseOnly && QLatin1String(part.name) != QLatin1String("base"))
            continue;
        const QString file = findFile(dataFolder, QLatin1String(part.file));
        if (!QFileInfo(file).isFile())
            continue;
        QString source = file;
        if (source.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)) {
            source = QDir(snapshots.path()).filePath(QLatin1String(part.file));
            const bool base = QLatin1String(part.name) == QLatin1String("base");
            QString err;
            if (!SqlCipherDriver::snapshotFile(file, base ? databaseKey : QByteArray(), source, &err)) {
                qWarning() << "bundle export: no consistent copy of" << file << "-" << err;
                return false;
            }
        }
        bool ok = false;
        const QByteArray bytes = readWhole(source, &ok);
        if (!ok)
            return false;
        header += QByteArray(part.name) + ':' + QByteArray::number(bytes.size()) + ' ';
        bodies << bytes;
    }
    QDir maps(QDir(dataFolder).filePath(QStringLiteral("E-Map")));
    maps.setNameFilters({"*.bmp", "*.jpg", "*.jpeg", "*.png"});
    QByteArray pictures;
    const QFileInfoList pictureFiles =
        baseOnly ? QFileInfoList() : maps.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : pictureFiles) {
        // The list names each picture "name*size|": a name with a '*' or a
        // '|', or one the import will not write (a backslash), would be
        // passed over there without its bytes, and every picture after it
        // would read another's. Blanks are carried: the list ends the header.
        if (fi.fileName().contains(QLatin1Char('*')) || fi.fileName().contains(QLatin1Char('|'))
            || !isPlainName(fi.fileName())) {
            qWarning() << "bundle export: picture left out, its name cannot be listed:" << fi.fileName();
            continue;
        }
        bool ok = false;
        const QByteArray bytes = readWhole(fi.filePath(), &ok);
        if (!ok)
            continue;
        pictures += fi.fileName().toUtf8() + '*' + QByteArray::number(bytes.size()) + '|';
        bodies << bytes;
    }
    if (!pictures.isEmpty())
        header += "Emap:" + pictures + ' ';
    if (baseOnly && bodies.isEmpty())
        return false;
    const QByteArray line = headerLine(header, password);
    if (line.isEmpty())
        return false;
    QSaveFile f(path);
    // It holds the databases and their key: the owner's file alone.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(kOwnerOnlyFile))
        return false;
    f.write(line + '\n');
    for (const QByteArray &b : bodies)
        f.write(b);
    return f.commit();
}

} // namespace

QString exportBundle(const QString &dataFolder, const QString &folder, const QString &password, int mask,
                     const QByteArray &databaseKey)
{
    const QString path = QDir(folder).filePath(QStringLiteral("base.bin"));
    return writeBundle(dataFolder, path, password, mask, databaseKey, false) ? path : QString();
}

bool exportBaseCopy(const QString &dataFolder, const QString &path, const QString &password,
                    const QByteArray &databaseKey)
{
    return writeBundle(dataFolder, path, password, 0, databaseKey, true);
}

QByteArray sealKeys(const QByteArray &databaseKey, const QString &password, int iterations,
                    const QByteArray &passwordKey)
{
    if (databaseKey.isEmpty() || databaseKey.size() > 0xffff || iterations < 1
        || !(passwordKey.isEmpty() || passwordKey.size() == kPasswordKeyBytes))
        return {};
    // The database key with its length in front, then the password key.
    QByteArray plain;
    plain += char(databaseKey.size() >> 8);
    plain += char(databaseKey.size() & 0xff);
    plain += databaseKey + passwordKey;
    QByteArray salt(kKeysSaltLength, '\0'), nonce(kNonceLength, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), salt.size()) != 1
        || RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), nonce.size()) != 1)
        return {};
    const QByteArray key = stretchPassword(password, salt, iterations);
    const QByteArray sealed = seal(key, nonce, plain);
    if (key.isEmpty() || sealed.isEmpty())
        return {};
    QByteArray blob(kKeysFormat);
    appendRounds(blob, quint32(iterations));
    return blob + salt + sealed.mid(1);
}

bool readSealedKeys(const QByteArray &blob, SealedKeys *out)
{
    const int fixed = int(sizeof kKeysFormat - 1) + 4 + kKeysSaltLength;
    const bool both = blob.startsWith(kKeysFormat);
    if (!(both || blob.startsWith(kKeysFormatDatabaseOnly)) || blob.size() < fixed + kNonceLength + kTagLength + 1)
        return false;
    // The bundle names its own work factor: within the bounds only.
    const quint32 iterations = roundsAt(blob, int(sizeof kKeysFormat - 1));
    if (iterations < kMinKeysIterations || iterations > kMaxKeysIterations)
        return false;
    out->withPasswordKey = both;
    out->iterations = int(iterations);
    out->salt = blob.mid(fixed - kKeysSaltLength, kKeysSaltLength);
    out->sealed = char(kSealMark) + blob.mid(fixed);
    return true;
}

bool splitKeys(const QByteArray &plain, bool withPasswordKey, QByteArray *databaseKey, QByteArray *passwordKey)
{
    QByteArray dbKey, pwKey;
    if (!withPasswordKey) {
        dbKey = plain;
    } else {
        const int dbLen = plain.size() >= 2 ? (quint8(plain.at(0)) << 8 | quint8(plain.at(1))) : -1;
        const int rest = plain.size() - 2 - dbLen;
        if (dbLen < 0 || rest < 0 || !(rest == 0 || rest == kPasswordKeyBytes))
            return false;
        dbKey = plain.mid(2, dbLen);
        pwKey = plain.mid(2 + dbLen);
    }
    if (dbKey.isEmpty())
        return false;
    *databaseKey = dbKey;
    if (passwordKey)
        *passwordKey = pwKey;
    return true;
}

bool openKeys(const QByteArray &blob, const QString &password, QByteArray *databaseKey, QByteArray *passwordKey)
{
    SealedKeys keys;
    if (!readSealedKeys(blob, &keys))
        return false;
    const QByteArray key = stretchPassword(password, keys.salt, keys.iterations);
    QByteArray plain;
    return !key.isEmpty() && open(key, keys.sealed, &plain)
           && splitKeys(plain, keys.withPasswordKey, databaseKey, passwordKey);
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
    SealedHeader sealedHeader;
    if (!readHeaderLine(line, &sealedHeader))
        return fail(ImportResult::NotABundle, QStringLiteral("no header line"));
    QByteArray header;
    if (!open(deriveKey(password, sealedHeader.salt, sealedHeader.iterations), sealedHeader.sealed, &header))
        return fail(ImportResult::WrongPassword, QStringLiteral("the header does not open with this password"));
    const Parts parts = parseHeader(QString::fromUtf8(header));
    // A bundle restores a whole installation: without its sealed keys and its
    // base database it is not one this program made, whatever it holds.
    if (parts.keys.isEmpty())
        return fail(ImportResult::Damaged, QStringLiteral("the bundle holds no sealed keys"));
    if (parts.base <= 0)
        return fail(ImportResult::Damaged, QStringLiteral("the bundle holds no base database"));
    QByteArray bundleKey, bundlePasswordKey;
    if (!openKeys(QByteArray::fromBase64(parts.keys.toLatin1(), QByteArray::AbortOnBase64DecodingErrors), password,
                  &bundleKey, &bundlePasswordKey))
        return fail(ImportResult::Damaged, QStringLiteral("the sealed keys do not open"));
    if (bundlePasswordKey.isEmpty())
        qWarning() << "bundle import: the bundle carries no stored-password key; its device and mail passwords"
                   << "read back only on the installation that made it";

    // Every part goes to a staging folder of the owner's alone; nothing of the
    // data folder changes now. The next start puts them in place before any
    // database is open.
    const QString staging = QDir(dataFolder).filePath(QLatin1String(kStagingFolder));
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging) || !QFile::setPermissions(staging, kOwnerOnlyFolder))
        return fail(ImportResult::WriteFailed, QStringLiteral("no staging folder"));
    auto cleanUp = [&] { QDir(staging).removeRecursively(); };
    QList<QPair<QString, QString>> moves; // staged name -> target relative to the data folder
    auto stage = [&](qint64 size, const QString &name, const QString &target) {
        // A size the file cannot hold is a damaged bundle, found before any
        // buffer of that size is asked for.
        if (size > f.size() - f.pos())
            return false;
        const QByteArray bytes = f.read(size);
        if (bytes.size() != size)
            return false;
        QFile out(QDir(staging).filePath(name));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !out.setPermissions(kOwnerOnlyFile)
            || out.write(bytes) != size || !out.flush())
            return false;
        out.close();
        moves.erase(std::remove_if(moves.begin(), moves.end(), [&](const auto &m) { return m.first == name; }),
                    moves.end());
        moves << qMakePair(name, target);
        return true;
    };
    const qint64 sizes[] = {parts.base, parts.alarm, parts.local, parts.screen};
    for (int i = 0; i < 4; ++i) {
        if (sizes[i] == 0)
            continue;
        const QString file = QLatin1String(kParts[i].file);
        if (!stage(sizes[i], file, QFileInfo(findFile(dataFolder, file)).fileName())) {
            cleanUp();
            return fail(ImportResult::Damaged, QStringLiteral("the bundle ends inside ") + file);
        }
    }
    if (!parts.pictures.isEmpty()) {
        const QStringList entries = parts.pictures.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        // Every picture is staged, checked and listed for the next start,
        // which takes no more than kMaxStagedParts: a bundle with more is
        // refused whole, before any of them is written.
        if (entries.size() > kMaxStagedParts - int(std::size(kParts))) {
            cleanUp();
            return fail(ImportResult::Damaged, QStringLiteral("more pictures than a bundle may hold"));
        }
        for (const QString &entry : entries) {
            const QStringList nv = entry.split(QLatin1Char('*'));
            bool ok = false;
            const qint64 size = nv.size() == 2 ? nv[1].toLongLong(&ok) : 0;
            // A name is a plain file name inside "E-Map", never a path.
            if (!ok || size <= 0 || !isPlainName(nv[0])) {
                qWarning() << "bundle import: picture entry skipped:" << entry;
                continue;
            }
            if (!stage(size, QStringLiteral("emap_") + nv[0], QStringLiteral("E-Map/") + nv[0])) {
                cleanUp();
                return fail(ImportResult::Damaged, QStringLiteral("the bundle ends inside picture ") + nv[0]);
            }
        }
    }
    // The passwords kept in the base database read back only under the key
    // they were sealed with: that key comes with the data and replaces this
    // installation's at the next start.
    if (!bundlePasswordKey.isEmpty()) {
        QFile out(QDir(staging).filePath(QLatin1String(kPasswordKeyFile)));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !out.setPermissions(kOwnerOnlyFile)
            || out.write(bundlePasswordKey.toHex() + '\n') <= 0 || !out.flush()) {
            cleanUp();
            return fail(ImportResult::WriteFailed, QStringLiteral("cannot stage the stored-password key"));
        }
        out.close();
        moves << qMakePair(QString::fromLatin1(kPasswordKeyFile), QString::fromLatin1(kPasswordKeyFile));
    }
    // Every part is checked as what it claims to be. The base database opens
    // with the bundle's own key and passes the integrity check; it then takes
    // this installation's key, so that a bundle restores on any installation.
    for (const auto &m : qAsConst(moves)) {
        const QString staged = QDir(staging).filePath(m.first);
        QString err;
        bool ok = true;
        if (m.first == QLatin1String("base.db")) {
            // The maps keep full paths into the "E-Map" folder they were
            // made in; the pictures restored here belong to this folder's.
            QSet<QString> pictures;
            for (const auto &other : qAsConst(moves))
                if (other.second.startsWith(QLatin1String("E-Map/")))
                    pictures.insert(other.second.mid(6));
            int repointed = 0;
            ok = SqlCipherDriver::checkEncryptedFile(staged, bundleKey, &err)
                 && SqlCipherDriver::rekeyEncryptedFile(staged, bundleKey, databaseKey, &err)
                 && restoredmaps::repointPictures(staged, databaseKey, QDir(dataFolder).filePath(QStringLiteral("E-Map")),
                                                  pictures, &repointed, &err)
                 && SqlCipherDriver::checkEncryptedFile(staged, databaseKey, &err);
            if (repointed > 0)
                qInfo() << "bundle import:" << repointed << "maps point at the restored pictures";
        } else if (m.first.endsWith(QLatin1String(".db"))) {
            ok = SqlCipherDriver::checkPlainFile(staged, &err);
        } else if (m.first == QLatin1String(kPasswordKeyFile)) {
            ok = true; // written above from the opened keys
        } else if (m.first == QLatin1String("screen.xml")) {
            bool read = false;
            const YdScreenLayoutFile::ReadResult layouts = YdScreenLayoutFile::parse(readWhole(staged, &read));
            ok = read && layouts.fileOk;
            err = layouts.problems.value(0);
        } else {
            QImageReader picture(staged);
            ok = picture.canRead();
            err = picture.errorString();
            // Every view of it would refuse a picture past the bound.
            if (ok && !boundedpicture::withinBound(picture.size())) {
                ok = false;
                err = QStringLiteral("the picture claims %1x%2 pixels")
                          .arg(picture.size().width())
                          .arg(picture.size().height());
            }
        }
        if (!ok) {
            cleanUp();
            return fail(ImportResult::Damaged, m.first + QStringLiteral(": ") + err);
        }
    }
    QFile manifest(QDir(staging).filePath(QLatin1String(kManifest)));
    if (!manifest.open(QIODevice::WriteOnly) || !manifest.setPermissions(kOwnerOnlyFile)) {
        cleanUp();
        return fail(ImportResult::WriteFailed, QStringLiteral("cannot write the staged list"));
    }
    for (const auto &m : qAsConst(moves))
        manifest.write(m.first.toUtf8() + '\t' + m.second.toUtf8() + '\n');
    manifest.close();
    // One rename makes the import pending as a whole; an older pending one
    // that never reached a start is replaced.
    const QString pending = QDir(dataFolder).filePath(QLatin1String(kPendingFolder));
    QDir(pending).removeRecursively();
    if (!QDir().rename(staging, pending)) {
        cleanUp();
        return fail(ImportResult::WriteFailed, QStringLiteral("cannot keep the staged parts for the next start"));
    }
    return ImportResult::Staged;
}

ApplyResult applyPendingImport(const QString &dataFolder, const QByteArray &databaseKey, QString *why)
{
    const QDir data(dataFolder);
    const QString pending = data.filePath(QLatin1String(kPendingFolder));
    if (!QFileInfo(pending).isDir())
        return ApplyResult::NothingPending;
    auto refuse = [&](ApplyResult r, const QString &reason) {
        if (why)
            *why = reason;
        const QString rejected = data.filePath(QLatin1String(kRejectedFolder));
        QDir(rejected).removeRecursively();
        if (!QDir().rename(pending, rejected))
            QDir(pending).removeRecursively();
        qWarning() << "restored data not applied:" << reason << "- the data stay as they were; the parts are in"
                   << rejected;
        return r;
    };
    QFile manifest(QDir(pending).filePath(QLatin1String(kManifest)));
    if (!manifest.open(QIODevice::ReadOnly))
        return refuse(ApplyResult::Refused, QStringLiteral("no list of staged parts"));
    QList<QPair<QString, QString>> moves;
    while (!manifest.atEnd() && moves.size() < kMaxStagedParts) {
        const QList<QByteArray> cols = manifest.readLine(4096).trimmed().split('\t');
        if (cols.size() != 2)
            continue;
        const QString staged = QString::fromUtf8(cols[0]), target = QString::fromUtf8(cols[1]);
        // Only the files a bundle may hold, whatever the list says.
        const bool picture = target.startsWith(QLatin1String("E-Map/")) && isPlainName(target.mid(6));
        const bool known = std::any_of(std::begin(kParts), std::end(kParts), [&](const Part &p) {
            return target.compare(QLatin1String(p.file), Qt::CaseInsensitive) == 0 && isPlainName(target);
        });
        const bool passwordKey = target == QLatin1String(kPasswordKeyFile);
        if (!isPlainName(staged) || !(picture || known || passwordKey))
            return refuse(ApplyResult::Refused, QStringLiteral("an unexpected entry: ") + target);
        moves << qMakePair(QDir(pending).filePath(staged), data.filePath(target));
    }
    // A list longer than any import writes is not one of ours: applying
    // only its head would restore part of the pictures.
    if (!manifest.atEnd())
        return refuse(ApplyResult::Refused, QStringLiteral("more staged parts than an import holds"));
    manifest.close();
    // The base database is checked once more with the key it will be opened with.
    for (const auto &m : qAsConst(moves)) {
        QString err;
        if (QFileInfo(m.first).fileName() == QLatin1String("base.db")
            && !SqlCipherDriver::checkEncryptedFile(m.first, databaseKey, &err))
            return refuse(ApplyResult::Refused, QStringLiteral("base database: ") + err);
        if (QFileInfo(m.second).fileName() == QLatin1String(kPasswordKeyFile) && readPasswordKey(m.first).isEmpty())
            return refuse(ApplyResult::Refused, QStringLiteral("the stored-password key does not read"));
    }
    data.mkpath(QStringLiteral("E-Map"));
    // Every file replaced waits beside its place until all parts are in; a
    // part that cannot be put in place takes the earlier ones back.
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
                qCritical() << "restored data: cannot put back" << placed[i].target;
        }
    };
    for (const auto &m : qAsConst(moves)) {
        QFile::remove(m.second + aside);
        const bool had = QFileInfo::exists(m.second);
        if (had && !QFile::rename(m.second, m.second + aside)) {
            takeBack();
            return refuse(ApplyResult::Refused, QStringLiteral("cannot move ") + m.second + QStringLiteral(" aside"));
        }
        placed << Placed{m.second, had};
        if (!QFile::rename(m.first, m.second)) {
            takeBack();
            return refuse(ApplyResult::Refused, QStringLiteral("cannot put ") + m.second + QStringLiteral(" in place"));
        }
    }
    for (const Placed &p : qAsConst(placed))
        QFile::remove(p.target + aside);
    QDir(pending).removeRecursively();
    qInfo() << "restored data applied:" << moves.size() << "parts";
    return ApplyResult::Applied;
}

} // namespace dbbundle
