// The main database's key as the driver derives it: the same bytes as the
// reference derivation, and files keyed by the library open with it (and
// the other way round), so no stored file changes its key.
#include "db_fixture.h"
#include "sqlcipherdriver.h"
#include "sqlcipherkey.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlcipher/sqlite3.h>

#include <openssl/evp.h>

#include <functional>
#include <vector>

using namespace dbtest;

namespace {

// The library's derivation of a file's key, as OpenSSL makes it.
std::vector<unsigned char> reference(const QByteArray &password, const QByteArray &salt, int iterations, size_t n)
{
    std::vector<unsigned char> out(n);
    PKCS5_PBKDF2_HMAC_SHA1(password.constData(), password.size(),
                           reinterpret_cast<const unsigned char *>(salt.constData()), salt.size(), iterations,
                           int(n), out.data());
    return out;
}

// The tool's own derivation: the library's, from the passphrase.
QString pinnedScript(const QString &passphrase, const QString &sql)
{
    return QStringLiteral("PRAGMA key='%1'; PRAGMA cipher_page_size=1024; PRAGMA kdf_iter=64000; "
                          "PRAGMA cipher_use_hmac=ON; %2")
        .arg(passphrase, sql);
}

const QString kCipherOption = QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher");

} // namespace

TEST(CipherKeyTest, OnlyAnEncryptedFileGivesARawKey)
{
    yd::test::TempDir dir;
    const int iter = SqlCipherDriver::kKdfIterations, page = SqlCipherDriver::kPageSize;
    EXPECT_TRUE(sqlcipherkey::rawKeyForFile(dir.file("missing.db"), QByteArray(kKey), iter, page).isEmpty());
    dir.write("short.db", QByteArray(page - 1, 'x'));
    EXPECT_TRUE(sqlcipherkey::rawKeyForFile(dir.file("short.db"), QByteArray(kKey), iter, page).isEmpty());
    const QString plain = dir.file("plain.db");
    ASSERT_TRUE(QFile::copy(templatePath("Local.db"), plain));
    EXPECT_TRUE(sqlcipherkey::rawKeyForFile(plain, QByteArray(kKey), iter, page).isEmpty());

    const QString enc = dir.file("enc.db");
    QByteArray out;
    ASSERT_EQ(runTool("sqlcipher", {enc}, &out, pinnedScript(kKey, "CREATE TABLE t(a); INSERT INTO t VALUES(1);").toUtf8()),
              0)
        << out.constData();
    EXPECT_TRUE(sqlcipherkey::rawKeyForFile(enc, QByteArray(), iter, page).isEmpty());
    const QByteArray raw = sqlcipherkey::rawKeyForFile(enc, QByteArray(kKey), iter, page);
    ASSERT_EQ(raw.size(), 3 + 2 * sqlcipherkey::kKeySize);
    EXPECT_TRUE(raw.startsWith("x'") && raw.endsWith("'"));
    QFile f(enc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray salt = f.read(sqlcipherkey::kSaltSize);
    const std::vector<unsigned char> key = reference(QByteArray(kKey), salt, iter, sqlcipherkey::kKeySize);
    EXPECT_EQ(raw.mid(2, 2 * sqlcipherkey::kKeySize).toLower(),
              QByteArray(reinterpret_cast<const char *>(key.data()), int(key.size())).toHex());
}

TEST(CipherKeyTest, FilesKeyedByTheLibraryAndByTheDriverOpenWithEachOther)
{
    yd::test::TempDir dir;
    const QString path = dir.file("base.db");
    QByteArray out;
    ASSERT_EQ(runTool("sqlcipher", {path}, &out,
                      pinnedScript(kKey, "CREATE TABLE t(a); INSERT INTO t VALUES('from the tool');").toUtf8()),
              0)
        << out.constData();
    SqlCipherDriver::registerDriver();
    struct Case {
        const char *what;
        QString key;
        bool opens;
    } cases[] = {{"right key", kKey, true}, {"wrong key", QStringLiteral("WrongKey0123456789ab"), false}};
    for (const Case &c : cases) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(SqlCipherDriver::kName, QStringLiteral("cipherkey"));
            db.setDatabaseName(path);
            db.setPassword(c.key);
            db.setConnectOptions(kCipherOption);
            ASSERT_EQ(db.open(), c.opens) << c.what << ": " << db.lastError().text().toStdString();
            if (c.opens) {
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec("SELECT a FROM t") && q.next()) << c.what;
                EXPECT_EQ(q.value(0).toString(), QStringLiteral("from the tool"));
                ASSERT_TRUE(q.exec("INSERT INTO t VALUES('from the driver')")) << c.what;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cipherkey"));
    }
    ASSERT_EQ(runTool("sqlcipher", {path}, &out, pinnedScript(kKey, "SELECT a FROM t;").toUtf8()), 0) << out.constData();
    EXPECT_TRUE(out.contains("from the driver")) << out.constData();
}

// The file checks, the snapshot, the direct open and the rekey key a file
// the library keyed with the key the driver derives: the right key reads
// it, a wrong one is refused, and what they write opens in the tool.
TEST(CipherKeyTest, TheFileOperationsTakeTheLibrarysFilesWithTheDriversKey)
{
    yd::test::TempDir dir;
    const QByteArray wrong("WrongKey0123456789ab");
    const QByteArray newKey("NewKey0123456789abcd");
    QByteArray out;
    auto toolFile = [&](const QString &name) {
        const QString path = dir.file(name);
        EXPECT_EQ(runTool("sqlcipher", {path}, &out,
                          pinnedScript(kKey, "CREATE TABLE t(a); INSERT INTO t VALUES('from the tool');").toUtf8()),
                  0)
            << out.constData();
        return path;
    };
    // What the tool reads of `path` under `passphrase`.
    auto toolReads = [&](const QString &path, const QString &passphrase) {
        out.clear();
        runTool("sqlcipher", {path}, &out, pinnedScript(passphrase, "SELECT a FROM t;").toUtf8());
        return out.contains("from the tool");
    };
    const struct Case {
        const char *what;
        std::function<bool(const QString &path, const QByteArray &key, QString *err)> run;
        // What the tool then reads under the new key ("file": the rekeyed
        // file) or the same key ("copy": the snapshot), beside the file.
        const char *readsWith;
    } cases[] = {
        {"the check", [](const QString &p, const QByteArray &k, QString *e) {
             return SqlCipherDriver::checkEncryptedFile(p, k, e);
         }, ""},
        {"the direct open", [](const QString &p, const QByteArray &k, QString *e) {
             sqlite3 *db = SqlCipherDriver::openEncryptedFile(p, k, e);
             const bool ok = db != nullptr && sqlite3_exec(db, "SELECT count(*) FROM t", nullptr, nullptr, nullptr) == SQLITE_OK;
             sqlite3_close(db);
             return ok;
         }, ""},
        {"the snapshot", [&](const QString &p, const QByteArray &k, QString *e) {
             QFile::remove(p + ".copy");
             return SqlCipherDriver::snapshotFile(p, k, p + ".copy", e, 1000);
         }, "copy"},
        {"the rekey", [&](const QString &p, const QByteArray &k, QString *e) {
             return SqlCipherDriver::rekeyEncryptedFile(p, k, newKey, e);
         }, "file"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = toolFile(QString("base%1.db").arg(n++));
        QString err;
        EXPECT_FALSE(c.run(path, wrong, &err));
        EXPECT_FALSE(err.isEmpty());
        err.clear();
        ASSERT_TRUE(c.run(path, QByteArray(kKey), &err)) << err.toStdString();
        if (QByteArray(c.readsWith) == "copy") {
            EXPECT_TRUE(toolReads(path + ".copy", kKey)) << out.constData();
        }
        if (QByteArray(c.readsWith) == "file") {
            EXPECT_TRUE(toolReads(path, QString::fromLatin1(newKey))) << out.constData();
            EXPECT_FALSE(toolReads(path, kKey));
        } else {
            EXPECT_TRUE(toolReads(path, kKey)) << out.constData();
        }
    }
}
