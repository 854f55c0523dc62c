// The SQLCipher driver on real files: values, placeholders, encryption.
#include "db_fixture.h"
#include "sqlcipherdriver.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace dbtest;

namespace {

// Opens a database connection for one scope and closes it again at the end. The outcome of open()
// is stored, not asserted, because some tests expect the open to be refused. Each object takes its
// own connection name from the counter (drv1, drv2, ...), so several can be open at once, even on
// the same file.
struct Conn {
    explicit Conn(const QString &path, const QString &key = {}, const QString &opts = {})
        : name(QStringLiteral("drv%1").arg(++counter))
    {
        // The driver has to be registered before addDatabase, which looks it up by name. Each Conn
        // repeats the call, so registering again must be harmless.
        SqlCipherDriver::registerDriver();
        db = QSqlDatabase::addDatabase(SqlCipherDriver::kName, name);
        db.setDatabaseName(path);
        db.setPassword(key);
        db.setConnectOptions(opts);
        opened = db.open();
    }
    ~Conn()
    {
        db.close();
        // Qt wants no live handle left when removeDatabase runs, so the member is replaced by an
        // empty one first. For the same reason a QSqlQuery belongs after its Conn in a scope: it
        // is then destroyed earlier.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    static inline int counter = 0;
    QString name;
    QSqlDatabase db;
    bool opened;
};

const QString kCipher = QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher");

// A plain SQLite file begins with the text "SQLite format 3" and a zero byte, 16 bytes together.
// Callers compare the first 15, leaving out the zero.
QByteArray fileHead(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.read(16);
}

} // namespace

TEST(SqlCipherDriverTest, ValuesRoundTripThroughNamedPlaceholders)
{
    yd::test::TempDir dir;
    Conn c(dir.file("v.db"));
    ASSERT_TRUE(c.opened) << c.db.lastError().text().toStdString();
    QSqlQuery q(c.db);
    ASSERT_TRUE(q.exec("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v)"));
    // The length has to be given: the data holds zero bytes, and a constructor that measured the
    // literal itself would stop at the first one.
    const QByteArray blob("\x00\x01\xff\x00zz", 6);
    // -9007199254740993 is -(2^53 + 1), which a double cannot hold, so an integer passed through
    // floating point would come back changed. The text carries a quote, a semicolon and a comment
    // mark, which would break the statement if the value were pasted into the SQL.
    const QList<QVariant> cases = {QVariant(qlonglong(-9007199254740993LL)), QVariant(3.25), QVariant(QStringLiteral("it's; --\"x\" ü")),
                                   QVariant(blob), QVariant(QByteArray()), QVariant(QVariant::String)};
    for (const QVariant &v : cases) {
        ASSERT_TRUE(q.prepare("INSERT INTO t(v) VALUES(:v)"));
        q.bindValue(":v", v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        const qlonglong id = q.lastInsertId().toLongLong();
        QSqlQuery r(c.db);
        r.prepare("SELECT v FROM t WHERE id = :id");
        r.bindValue(":id", id);
        ASSERT_TRUE(r.exec() && r.next());
        // Null is checked first, because a null variant also converts to an empty string, and the
        // text comparison below could not tell NULL from ''.
        if (v.isNull()) {
            EXPECT_TRUE(r.value(0).isNull());
        } else if (v.type() == QVariant::ByteArray) {
            // Compared as bytes: turning the blob into text would decode it, and 0xff is not valid
            // UTF-8.
            EXPECT_EQ(r.value(0).toByteArray(), v.toByteArray());
        } else {
            EXPECT_EQ(r.value(0).toString(), v.toString());
        }
    }
    // The same name twice binds one value to both places.
    ASSERT_TRUE(q.prepare("SELECT count(*) FROM t WHERE id >= :a AND id <= :b"));
    // The six inserts got the ids 1 to 6, so the range 2 to 3 counts two rows. With the two bounds
    // swapped it would count none.
    q.bindValue(":a", 2);
    q.bindValue(":b", 3);
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    // Several statements in one text are refused, not half run.
    EXPECT_FALSE(q.exec("DELETE FROM t; DROP TABLE t"));
    // The full row count shows that the DELETE before the semicolon did not run either, and that
    // the table is still there.
    QSqlQuery n(c.db);
    ASSERT_TRUE(n.exec("SELECT count(*) FROM t") && n.next());
    EXPECT_EQ(n.value(0).toInt(), cases.size());
}

TEST(SqlCipherDriverTest, RollbackDiscardsAndCommitKeeps)
{
    yd::test::TempDir dir;
    Conn c(dir.file("t.db"));
    QSqlQuery q(c.db);
    ASSERT_TRUE(q.exec("CREATE TABLE t(a)"));
    ASSERT_TRUE(c.db.transaction());
    q.exec("INSERT INTO t VALUES(1)");
    ASSERT_TRUE(c.db.rollback());
    ASSERT_TRUE(c.db.transaction());
    q.exec("INSERT INTO t VALUES(2)");
    ASSERT_TRUE(c.db.commit());
    // group_concat shows in one value which rows survived: "2" alone means the first insert is
    // gone, while "1,2" would mean that the rollback had no effect.
    ASSERT_TRUE(q.exec("SELECT group_concat(a) FROM t") && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("2"));
}

// The sqlite3 program the tests run on a file the program's connection holds
// open waits for that connection's write lock instead of failing at once
// with "database is locked", and then sees what the connection committed.
TEST(SqlCipherDriverTest, TheTestsSqliteToolWaitsForTheProgramsWriteLock)
{
    yd::test::TempDir dir;
    const QString path = dir.file("held.db");
    Conn c(path);
    ASSERT_TRUE(c.opened) << c.db.lastError().text().toStdString();
    QSqlQuery q(c.db);
    ASSERT_TRUE(q.exec("CREATE TABLE t(a)"));
    ASSERT_TRUE(c.db.transaction());
    // The insert makes the connection hold the write lock. A transaction that has only begun may
    // not have it yet, because SQLite's plain BEGIN takes the lock at the first write.
    ASSERT_TRUE(q.exec("INSERT INTO t VALUES('program')"));
    QProcess tool;
    // Error text of the tool lands in the same output as its result, so a "database is locked"
    // message shows up in the failed comparison below.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start("sqlite3", yd::test::sqliteArgs(path, "INSERT INTO t VALUES('tool'); SELECT group_concat(a) FROM t;"));
    ASSERT_TRUE(tool.waitForStarted());
    // The lock stays held while the tool tries its write (a tool that does
    // not wait has ended by then; one that a loaded machine has not yet let
    // run meets no lock, and so shows no fault).
    tool.waitForFinished(500);
    ASSERT_TRUE(c.db.commit());
    // The state is checked first because waitForFinished returns false for a process that has
    // already ended, which would fail the test when the tool was quick.
    ASSERT_TRUE(tool.state() == QProcess::NotRunning || tool.waitForFinished(20000));
    const QByteArray out = tool.readAll().trimmed();
    EXPECT_EQ(tool.exitCode(), 0) << out.constData();
    EXPECT_EQ(out.toStdString(), "program,tool");
}

TEST(SqlCipherDriverTest, EncryptedFileNeedsTheRightKey)
{
    yd::test::TempDir dir;
    const QString path = dir.file("e.db");
    {
        // The inner block closes the connection before the file is read from outside, so the
        // header check and both tools see a finished file that nobody holds.
        Conn c(path, kKey, kCipher);
        ASSERT_TRUE(c.opened) << c.db.lastError().text().toStdString();
        QSqlQuery q(c.db);
        ASSERT_TRUE(q.exec("CREATE TABLE secret(a)"));
        ASSERT_TRUE(q.exec("INSERT INTO secret VALUES('visible only with the key')"));
    }
    EXPECT_NE(fileHead(path).left(15), QByteArray("SQLite format 3"));
    QByteArray out;
    EXPECT_NE(runTool("sqlite3", yd::test::sqliteArgs(path, "SELECT a FROM secret"), &out), 0) << out.constData();
    const QString pinned = QStringLiteral("PRAGMA key='%1'; PRAGMA cipher_page_size=1024; PRAGMA kdf_iter=64000; "
                                          "PRAGMA cipher_use_hmac=ON; SELECT a FROM secret;")
                               .arg(kKey);
    ASSERT_EQ(runTool("sqlcipher", {path}, &out, pinned.toUtf8()), 0) << out.constData();
    EXPECT_TRUE(out.contains("visible only with the key")) << out.constData();

    struct Case {
        const char *what;
        QString key, opts;
    };
    // Each case changes one more thing: another key, then no key, then no cipher option either, so
    // that the driver takes the file for an ordinary database.
    const Case refused[] = {{"wrong key", QStringLiteral("WrongKey0123456789ab"), kCipher},
                            {"no key", QString(), kCipher},
                            {"opened as plain", QString(), QString()}};
    for (const Case &c : refused) {
        Conn bad(path, c.key, c.opts);
        // SQLCipher accepts any key at first and fails only when a page is read. A refused open
        // therefore means that the driver reads from the file while opening it.
        EXPECT_FALSE(bad.opened) << c.what;
        EXPECT_TRUE(bad.db.isOpenError()) << c.what;
    }
    // The right key still works after the three refused attempts, so they left the file unchanged.
    Conn good(path, kKey, kCipher);
    EXPECT_TRUE(good.opened);
}

TEST(SqlCipherDriverTest, CreateKeyEncryptsAPlainTemplateOnceAndKeepsItsRows)
{
    yd::test::TempDir dir;
    const QString path = dir.file("base.db");
    ASSERT_TRUE(QFile::copy(templatePath("base.db"), path));
    // QFile::copy takes over the permissions of the template. Setting them here makes the copy
    // writable and gives the permission check further down a known starting point.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A copy left behind by an interrupted conversion must not be taken up.
    dir.write("base.db.encrypting", "garbage of an interrupted run");
    const QString createOpts = QStringLiteral("QSQLITE_CREATE_KEY;") + kCipher;
    // Both rounds pass the same options. The first has to convert the plain file, the second has
    // to recognise the encrypted one and leave it as it is; the row read in each round proves that
    // the content is still there.
    for (int round = 0; round < 2; ++round) { // the second open finds it encrypted already
        Conn c(path, kKey, createOpts);
        ASSERT_TRUE(c.opened) << c.db.lastError().text().toStdString();
        QSqlQuery q(c.db);
        ASSERT_TRUE(q.exec("SELECT Name FROM TGroup WHERE ID = 2") && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("customgroup"));
    }
    EXPECT_FALSE(QFile::exists(path + ".encrypting"));
    // A conversion that puts a new file in place of the old one would give it default permissions,
    // often readable by others.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0); // still owner-only
    EXPECT_NE(fileHead(path).left(15), QByteArray("SQLite format 3"));
    QByteArray out;
    EXPECT_NE(runTool("sqlite3", yd::test::sqliteArgs(path, "SELECT count(*) FROM TGroup"), &out), 0) << out.constData();
    // Only the key is given here, so the tool reads the file with its own default settings.
    ASSERT_EQ(runTool("sqlcipher", {path}, &out, QString("PRAGMA key='%1'; SELECT Name FROM TGroup WHERE ID = 2;").arg(kKey).toUtf8()), 0);
    EXPECT_TRUE(out.contains("customgroup")) << out.constData();
    // Opened without QSQLITE_CREATE_KEY: once converted, the file is used like one that was
    // encrypted from the start.
    Conn again(path, kKey, kCipher);
    EXPECT_TRUE(again.opened);
    QSqlQuery q(again.db);
    // The triggers survive the conversion.
    ASSERT_TRUE(q.exec("INSERT INTO TGroup(Name,parentID) VALUES('x', 1)"));
    // The insert sets no Path, so the value can come only from a trigger; with parent 1 it starts
    // with "/1/".
    ASSERT_TRUE(q.exec("SELECT Path FROM TGroup WHERE Name = 'x'") && q.next());
    EXPECT_TRUE(q.value(0).toString().startsWith("/1/"));
}

TEST(SqlCipherDriverTest, ProcessNeverLoadsAnotherSqlite)
{
    yd::test::TempDir dir;
    Conn plain(dir.file("p.db"));
    Conn enc(dir.file("e.db"), kKey, kCipher);
    // Both kinds of connection are open before the map is read, because a library loaded on demand
    // would not be listed earlier.
    ASSERT_TRUE(plain.opened && enc.opened);
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray m = maps.readAll();
    EXPECT_FALSE(m.contains("libsqlite3.so"));
    EXPECT_FALSE(m.contains("libqsqlite"));
    // This also guards the two checks above, which would pass on an empty or unreadable map.
    EXPECT_TRUE(m.contains("libsqlcipher"));
}

#include "dbkey.h"
#include <sys/stat.h>

TEST(DatabaseKeyFileTest, CreatedOnceOwnerOnlyAndReused)
{
    yd::test::TempDir dir;
    const QString path = dir.file("db.key");
    QString err;
    const QByteArray key = yddb::loadOrCreateDatabaseKey(path, &err);
    ASSERT_EQ(key.size(), yddb::kDatabaseKeyLength) << err.toStdString();
    for (char c : key)
        EXPECT_TRUE(QChar(c).isLetterOrNumber());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits that st_mode carries beside the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(yddb::loadOrCreateDatabaseKey(path), key);
    // Another path yields another key, so the key is generated for each file and is not a
    // constant.
    EXPECT_NE(yddb::loadOrCreateDatabaseKey(dir.file("other.key")), key);
    // A key file that others could read is tightened.
    ::chmod(QFile::encodeName(path).constData(), 0644);
    // Tightening the permissions must keep the content: a new key would lock out every database
    // encrypted with the old one.
    EXPECT_EQ(yddb::loadOrCreateDatabaseKey(path), key);
    ::stat(QFile::encodeName(path).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A damaged key file is an error, never a silently different key.
    const QString broken = dir.write("broken.key", "short");
    // The five characters are shorter than a key. The caller gets an empty result and an error
    // text, and has to treat that as a failure, not as "no key needed".
    EXPECT_TRUE(yddb::loadOrCreateDatabaseKey(broken, &err).isEmpty());
    EXPECT_FALSE(err.isEmpty());
}
