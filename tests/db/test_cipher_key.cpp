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

#include <openssl/evp.h>

#include <vector>

using namespace dbtest;

namespace {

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

TEST(CipherKeyTest, DerivationGivesTheReferenceBytes)
{
    const QByteArray longPassword(100, 'p'); // hashed first: longer than a block
    const QByteArray blockPassword(64, 'q');
    const QByteArray salt16("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x00", 16);
    struct Case {
        QByteArray password, salt;
        int iterations;
        size_t length;
    } cases[] = {
        {"password", "salt", 1, 20},       {"password", "salt", 2, 20},
        {"password", "salt", 4096, 25},    {"", salt16, 3, 32},
        {longPassword, salt16, 10, 41},    {blockPassword, salt16, 10, 40},
        {"pass\0word", "sa\0lt", 7, 16},   {"a key", salt16, 64000, 32},
        {"a key", QByteArray(), 5, 1},     {"a key", QByteArray(80, 's'), 5, 61},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> mine(c.length, 0xee);
        ASSERT_TRUE(sqlcipherkey::pbkdf2HmacSha1(c.password, reinterpret_cast<const unsigned char *>(c.salt.constData()),
                                                 size_t(c.salt.size()), c.iterations, mine.data(), mine.size()));
        EXPECT_EQ(mine, reference(c.password, c.salt, c.iterations, c.length))
            << c.password.size() << " byte password, " << c.iterations << " iterations, " << c.length << " bytes";
    }
    unsigned char out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(sqlcipherkey::pbkdf2HmacSha1("a key", nullptr, 0, 0, out, sizeof out));
    EXPECT_EQ(std::vector<unsigned char>(out, out + 8), std::vector<unsigned char>(8, 0));
}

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
