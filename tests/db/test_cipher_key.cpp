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
#include <thread>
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

namespace {

// The raw-key form of the reference derivation, as the driver hands it over.
QByteArray referenceRaw(const QByteArray &passphrase, const QByteArray &salt, int iterations)
{
    const std::vector<unsigned char> key = reference(passphrase, salt, iterations, sqlcipherkey::kKeySize);
    return "x'" + QByteArray(reinterpret_cast<const char *>(key.data()), int(key.size())).toHex().toUpper() + "'";
}

QByteArray headOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(sqlcipherkey::kSaltSize) : QByteArray();
}

// How many keys were derived and how many taken from the kept ones while
// `run` ran.
struct KeyWork {
    quint64 derived, reused;
};
KeyWork keyWorkOf(const std::function<void()> &run)
{
    const sqlcipherkey::KeptCounts before = sqlcipherkey::keptCounts();
    run();
    const sqlcipherkey::KeptCounts after = sqlcipherkey::keptCounts();
    return {after.derived - before.derived, after.reused - before.reused};
}

// Opens `path` through the driver under `passphrase`; a table `t` with a
// row is made when `create` is set, else its row is read back.
bool driverOpens(const QString &path, const QString &passphrase, bool create, QString *why,
                 const QString &options = kCipherOption)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(SqlCipherDriver::kName, QStringLiteral("keptkeys"));
        db.setDatabaseName(path);
        db.setPassword(passphrase);
        db.setConnectOptions(options);
        ok = db.open();
        *why = db.lastError().text();
        if (ok) {
            QSqlQuery q(db);
            ok = create ? q.exec("CREATE TABLE t(a)") && q.exec("INSERT INTO t VALUES('from the tool')")
                        : q.exec("SELECT a FROM t") && q.next() && q.value(0).toString() == "from the tool";
            if (!ok)
                *why = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("keptkeys"));
    return ok;
}

} // namespace

// A kept key is taken only for the passphrase, salt and iteration count it
// was derived from; anything else derives its own, and either way the key
// is the derivation of what was asked for.
TEST(CipherKeyTest, AKeptKeyAnswersOnlyToItsOwnPassphraseSaltAndIterations)
{
    sqlcipherkey::dropKeptKeys();
    const QByteArray pass(kKey), saltA(sqlcipherkey::kSaltSize, 'a'), saltB(sqlcipherkey::kSaltSize, 'b');
    sqlcipherkey::keep(sqlcipherkey::keyForSalt(pass, saltA, 1000));
    const struct Case {
        const char *what;
        QByteArray passphrase, salt;
        int iterations;
        bool reused;
    } cases[] = {
        {"the same passphrase and salt", pass, saltA, 1000, true},
        {"another salt", pass, saltB, 1000, false},
        {"another passphrase", QByteArray("WrongKey0123456789ab"), saltA, 1000, false},
        {"a passphrase one byte longer", pass + 'a', saltA, 1000, false},
        {"a passphrase one byte shorter", pass.left(pass.size() - 1), saltA, 1000, false},
        {"another iteration count", pass, saltA, 1001, false},
        {"the salt's last byte changed", pass, QByteArray(sqlcipherkey::kSaltSize - 1, 'a') + 'b', 1000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray raw;
        const KeyWork work = keyWorkOf([&] { raw = sqlcipherkey::keyForSalt(c.passphrase, c.salt, c.iterations).raw(); });
        EXPECT_EQ(work.reused, c.reused ? 1u : 0u);
        EXPECT_EQ(work.derived, c.reused ? 0u : 1u);
        EXPECT_EQ(raw, referenceRaw(c.passphrase, c.salt, c.iterations));
        // Asked for, not kept: only the first key is kept.
        EXPECT_EQ(sqlcipherkey::keptCounts().kept, 1);
    }
    // The form for a new file carries the salt after the key.
    const sqlcipherkey::FileKey withSalt = sqlcipherkey::keyForSalt(pass, saltB, 1000, true);
    EXPECT_EQ(withSalt.raw(), referenceRaw(pass, saltB, 1000).chopped(1) + saltB.toHex().toUpper() + "'");
    // Nothing to derive from: no key, nothing derived.
    const KeyWork none = keyWorkOf([&] {
        EXPECT_TRUE(sqlcipherkey::keyForSalt(QByteArray(), saltA, 1000).isEmpty());
        EXPECT_TRUE(sqlcipherkey::keyForSalt(pass, saltA.left(sqlcipherkey::kSaltSize - 1), 1000).isEmpty());
        EXPECT_TRUE(sqlcipherkey::keyForSalt(pass, saltA, 0).isEmpty());
    });
    EXPECT_EQ(none.derived, 0u);
    sqlcipherkey::forget(sqlcipherkey::keyForSalt(pass, saltA, 1000));
    EXPECT_EQ(sqlcipherkey::keptCounts().kept, 0);
    EXPECT_EQ(keyWorkOf([&] { sqlcipherkey::keyForSalt(pass, saltA, 1000); }).derived, 1u);
}

// At most kKeptKeys keys are kept; the least recently used goes first.
TEST(CipherKeyTest, TheKeptKeysAreBoundedAndTheLeastRecentlyUsedGoesFirst)
{
    sqlcipherkey::dropKeptKeys();
    const QByteArray pass(kKey);
    auto salt = [](int i) { return QByteArray(sqlcipherkey::kSaltSize - 1, 's') + char('A' + i); };
    auto derivedFor = [&](int i) { return keyWorkOf([&] { sqlcipherkey::keyForSalt(pass, salt(i), 100); }).derived; };
    for (int i = 0; i < sqlcipherkey::kKeptKeys; ++i)
        sqlcipherkey::keep(sqlcipherkey::keyForSalt(pass, salt(i), 100));
    EXPECT_EQ(sqlcipherkey::keptCounts().kept, sqlcipherkey::kKeptKeys);
    EXPECT_EQ(derivedFor(0), 0u); // the oldest, now the most recently used
    sqlcipherkey::keep(sqlcipherkey::keyForSalt(pass, salt(sqlcipherkey::kKeptKeys), 100));
    EXPECT_EQ(sqlcipherkey::keptCounts().kept, sqlcipherkey::kKeptKeys);
    const struct Case {
        int salt;
        quint64 derived;
    } cases[] = {{1, 1}, {0, 0}, {2, 0}, {sqlcipherkey::kKeptKeys, 0}, {sqlcipherkey::kKeptKeys - 1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(derivedFor(c.salt), c.derived) << "salt " << c.salt;
    sqlcipherkey::dropKeptKeys();
    EXPECT_EQ(sqlcipherkey::keptCounts().kept, 0);
    EXPECT_EQ(derivedFor(0), 1u);
}

// Threads that ask for and keep keys of a few salts at once (the database
// thread, the workers and the pages open files side by side) each get the
// right key.
TEST(CipherKeyTest, ThreadsShareTheKeptKeys)
{
    sqlcipherkey::dropKeptKeys();
    const QByteArray pass(kKey);
    std::vector<QByteArray> salts, expected;
    for (int i = 0; i < 3; ++i) {
        salts.push_back(QByteArray(sqlcipherkey::kSaltSize, char('p' + i)));
        expected.push_back(referenceRaw(pass, salts.back(), 200));
    }
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round) {
                const int i = (t + round) % 3;
                const sqlcipherkey::FileKey k = sqlcipherkey::keyForSalt(pass, salts[size_t(i)], 200);
                wrong[size_t(t)] += k.raw() != expected[size_t(i)];
                if (round % 5 == 0)
                    sqlcipherkey::forget(k);
                else
                    sqlcipherkey::keep(k);
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(wrong[size_t(t)], 0) << "thread " << t;
    const sqlcipherkey::KeptCounts c = sqlcipherkey::keptCounts();
    EXPECT_LE(c.kept, 3);
    EXPECT_GT(c.reused, 0u);
}

// The driver's files and keys: a new file carries a salt the driver drew,
// is derived once, opens in the tool with the passphrase, and later opens
// take the kept key; a wrong passphrase still fails; a rekeyed file's new
// key is what the next open takes, and the old passphrase is refused.
TEST(CipherKeyTest, TheDriverKeepsTheKeysOfTheFilesItOpensAndMakes)
{
    yd::test::TempDir dir;
    SqlCipherDriver::registerDriver();
    sqlcipherkey::dropKeptKeys();
    const QByteArray newKey("NewKey0123456789abcd");
    const QString wrong = QStringLiteral("WrongKey0123456789ab");
    const QString made = dir.file("made.db"), converted = dir.file("converted.db"), tool = dir.file("tool.db");
    QByteArray out;
    ASSERT_EQ(runTool("sqlcipher", {converted}, &out, "CREATE TABLE t(a); INSERT INTO t VALUES('from the tool');"), 0)
        << out.constData();
    ASSERT_EQ(runTool("sqlcipher", {tool}, &out,
                      pinnedScript(kKey, "CREATE TABLE t(a); INSERT INTO t VALUES('from the tool');").toUtf8()),
              0)
        << out.constData();
    QString why;
    const struct Case {
        const char *what;
        std::function<bool()> run;
        bool ok;
        quint64 derived, reused;
    } cases[] = {
        {"a new file", [&] { return driverOpens(made, kKey, true, &why); }, true, 1, 0},
        {"the new file again", [&] { return driverOpens(made, kKey, false, &why); }, true, 0, 1},
        {"the new file, a wrong passphrase", [&] { return driverOpens(made, wrong, false, &why); }, false, 1, 0},
        {"the new file, the wrong passphrase again", [&] { return driverOpens(made, wrong, false, &why); }, false, 1, 0},
        {"the new file checked", [&] { return SqlCipherDriver::checkEncryptedFile(made, kKey, &why); }, true, 0, 1},
        {"the tool's file", [&] { return driverOpens(tool, kKey, false, &why); }, true, 1, 0},
        {"the tool's file again", [&] { return driverOpens(tool, kKey, false, &why); }, true, 0, 1},
        {"the tool's file rekeyed", [&] { return SqlCipherDriver::rekeyEncryptedFile(tool, kKey, newKey, &why); },
         true, 1, 1},
        {"the rekeyed file, the new passphrase", [&] { return driverOpens(tool, newKey, false, &why); }, true, 0, 1},
        {"the rekeyed file, the old passphrase", [&] { return driverOpens(tool, kKey, false, &why); }, false, 1, 0},
        {"a plain file encrypted as it opens", [&] {
             return driverOpens(converted, kKey, false, &why, kCipherOption + ";QSQLITE_CREATE_KEY");
         }, true, 1, 1},
        {"the new file copied", [&] {
             return SqlCipherDriver::snapshotFile(made, kKey, made + ".copy", &why, 1000);
         }, true, 1, 1},
        {"the copy opened", [&] { return driverOpens(made + ".copy", kKey, false, &why); }, true, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        const KeyWork work = keyWorkOf([&] { ok = c.run(); });
        EXPECT_EQ(ok, c.ok) << why.toStdString();
        EXPECT_EQ(work.derived, c.derived);
        EXPECT_EQ(work.reused, c.reused);
    }
    // Every file the driver made opens in the tool with the passphrase and
    // the pinned settings, the rekeyed one with the new passphrase only;
    // each made file starts with a salt of its own.
    EXPECT_NE(headOf(made), headOf(made + ".copy"));
    EXPECT_NE(headOf(made), headOf(converted));
    for (const QString &path : {made, made + ".copy", converted}) {
        out.clear();
        ASSERT_EQ(runTool("sqlcipher", {path}, &out, pinnedScript(kKey, "SELECT a FROM t;").toUtf8()), 0) << out.constData();
        EXPECT_TRUE(out.contains("from the tool")) << path.toStdString() << ": " << out.constData();
    }
    out.clear();
    runTool("sqlcipher", {tool}, &out, pinnedScript(QString::fromLatin1(newKey), "SELECT a FROM t;").toUtf8());
    EXPECT_TRUE(out.contains("from the tool")) << out.constData();
    // The salt at the head of each made file is the one its kept key was
    // derived with.
    for (const QString &path : {made, made + ".copy", converted}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(keyWorkOf([&] { sqlcipherkey::keyForSalt(kKey, headOf(path), SqlCipherDriver::kKdfIterations); })
                      .reused,
                  1u);
    }
}
