// The database bundle: a round trip of every part, and bundles that must not
// change anything (wrong password, cut short, not a bundle, a base database
// of another installation, a picture name that leaves its folder); the
// general tab's buttons and the staged database file.
#include "crafted_png.h"
#include "config_fixture.h"

#include "databasebundle.h"
#include "databasewrap.h"
#include "model_settings.h"
#include "sqlcipherdriver.h"
#include "restoredmaps.h"
#include "widget_config_general.h"
#include "ydequipmenttable.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QImage>
#include <QTest>

#include <sys/stat.h>

#include <sqlcipher/sqlite3.h>
#include <openssl/evp.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace configtest;

namespace {

const QByteArray kKey = "TestKey0123456789abc";
const QByteArray kLayouts = "<customScreenConfig/>";
const QByteArray kOtherKey = "AnotherKey0123456789";

QByteArray picture(const char *format)
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray png() { return picture("PNG"); }

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Every table of a database row by row, and its user version: what a
// restore must bring back, whatever the bytes of the file.
QStringList rowsOf(sqlite3 *db)
{
    QStringList out;
    if (!db)
        return {"<no database>"};
    auto each = [&](const QByteArray &sql, const std::function<void(sqlite3_stmt *)> &row) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            out << "<" + QString::fromUtf8(sqlite3_errmsg(db)) + ">";
            return;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            row(st);
        sqlite3_finalize(st);
    };
    QStringList tables;
    each("PRAGMA user_version", [&](sqlite3_stmt *st) { out << "version " + QString::number(sqlite3_column_int(st, 0)); });
    each("SELECT name, sql FROM sqlite_master ORDER BY name", [&](sqlite3_stmt *st) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        out << name + ": " + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        if (sql.startsWith("CREATE TABLE") && name != "sqlite_sequence")
            tables << name;
    });
    for (const QString &t : tables)
        each("SELECT * FROM \"" + t.toUtf8() + "\" ORDER BY rowid", [&](sqlite3_stmt *st) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cols << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            out << t + "|" + cols.join('|');
        });
    sqlite3_close(db);
    return out;
}

QStringList rowsOfPlain(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {"<no database>"};
    }
    return rowsOf(db);
}

QStringList rowsOfEncrypted(const QString &path, const QByteArray &key)
{
    QString err;
    sqlite3 *db = SqlCipherDriver::openEncryptedFile(path, key, &err);
    return db ? rowsOf(db) : QStringList{"<" + err + ">"};
}

bool execPlain(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
              && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

class Bundle : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        data = QFileInfo(Model_Settings::userIniPath()).absolutePath();
        QDir().mkpath(data + "/E-Map");
        const QString base = data + "/base.db";
        QFile::remove(base);
        ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", base));
        QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString err;
        ASSERT_TRUE(SqlCipherDriver::encryptPlainFile(base, kKey, &err)) << err.toStdString();
        for (const char *name : {"Alarm.db", "Local.db"}) {
            QFile::remove(data + "/" + name);
            ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/" + name, data + "/" + name));
        }
        write("screen.xml", kLayouts);
        write("E-Map/floor1.png", png());
        write("E-Map/Floor2.jpg", picture("JPG"));
        write("E-Map/notes.txt", "not a picture");
        out = dir.file("out");
        QDir().mkpath(out);
        DataBaseWrap::setDatabaseKey(kKey);
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(data + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Every file of the data folder that a bundle touches, by name.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> m;
        for (const char *n : {"base.db", "Alarm.db", "Local.db", "screen.xml", "newbase.db", "E-Map/floor1.png",
                              "E-Map/Floor2.jpg", "E-Map/evil.png"})
            m[n] = contentOf(data + "/" + n);
        m["staging left"] = QByteArray::number(QFileInfo::exists(data + "/import.staging"));
        m["pending"] = QByteArray::number(QFileInfo::exists(data + "/import.pending"));
        return m;
    }
    // A header line of the parts in `header` with the sealed keys of `key`.
    QByteArray sealedHeader(const QByteArray &header, const QString &password, const QByteArray &key = kKey)
    {
        return dbbundle::headerLine("keys:" + dbbundle::sealKeys(key, password, 10000).toBase64() + ' ' + header,
                                    password, 10000);
    }
    QByteArray baseBytes() const { return contentOf(data + "/base.db"); }
    QString data, out;
};

TEST_F(Bundle, EveryPartWaitsForTheNextStartAndThenRoundTrips)
{
    ASSERT_TRUE(execPlain(data + "/Alarm.db", "INSERT INTO TAlarmLog(UserID, HappenTime, LogType) "
                                              "VALUES (1, '2024-03-01 10:00:00', 23)"));
    const QMap<QString, QByteArray> before = snapshot();
    const QStringList baseRows = rowsOfEncrypted(data + "/base.db", kKey);
    const QStringList alarmRows = rowsOfPlain(data + "/Alarm.db"), localRows = rowsOfPlain(data + "/Local.db");
    const QString path = dbbundle::exportBundle(data, out, "123456", 7, kKey);
    ASSERT_EQ(path, out + "/base.bin");
    EXPECT_EQ(modeOf(path), 0600) << "the bundle holds the databases and their key";
    // Change everything, then import.
    write("screen.xml", "changed");
    write("E-Map/floor1.png", "changed");
    QFile::remove(data + "/E-Map/Floor2.jpg");
    write("Alarm.db", "SQLite format 3");
    const QMap<QString, QByteArray> changed = snapshot();
    QString why;
    ASSERT_EQ(dbbundle::importBundle(path, "123456", data, kKey, &why), dbbundle::ImportResult::Staged)
        << why.toStdString();
    QMap<QString, QByteArray> staged = snapshot();
    EXPECT_EQ(staged["pending"], "1");
    staged["pending"] = changed["pending"];
    EXPECT_EQ(staged, changed) << "nothing of the data changes while the databases are open";
    EXPECT_EQ(modeOf(data + "/import.pending"), 0700);
    for (const QString &f : QDir(data + "/import.pending").entryList(QDir::Files))
        EXPECT_EQ(modeOf(data + "/import.pending/" + f), 0600) << f.toStdString();

    // The next start, before the databases open.
    ASSERT_EQ(dbbundle::applyPendingImport(data, kKey, &why), dbbundle::ApplyResult::Applied) << why.toStdString();
    const QMap<QString, QByteArray> after = snapshot();
    for (const char *n : {"screen.xml", "E-Map/floor1.png", "E-Map/Floor2.jpg"})
        EXPECT_EQ(after[n], before[n]) << n;
    // The databases are copied through SQLite, not byte by byte: their rows
    // come back, in files of their own.
    EXPECT_EQ(rowsOfEncrypted(data + "/base.db", kKey), baseRows);
    EXPECT_EQ(rowsOfPlain(data + "/Alarm.db"), alarmRows);
    EXPECT_TRUE(alarmRows.join('\n').contains("TAlarmLog|1|1|"));
    EXPECT_EQ(rowsOfPlain(data + "/Local.db"), localRows);
    EXPECT_EQ(after["pending"], "0");
    EXPECT_EQ(after["staging left"], "0");
    EXPECT_FALSE(QFileInfo::exists(data + "/screen.xml.replaced"));
    EXPECT_EQ(dbbundle::applyPendingImport(data, kKey), dbbundle::ApplyResult::NothingPending);
}

// A bundle once restored only into the installation that made it: its base
// database opens with the key the bundle carries, sealed under the export
// password, and takes the key of the installation it is restored into.
TEST_F(Bundle, ABundleRestoresOnAnotherInstallationWithItsPassword)
{
    const QString path = dbbundle::exportBundle(data, out, "123456", 7, kKey);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_FALSE(contentOf(path).contains(kKey.toBase64())) << "the key travels sealed";
    const QString other = dir.file("other");
    QDir().mkpath(other);
    QString why;
    EXPECT_EQ(dbbundle::importBundle(path, "654321", other, kOtherKey), dbbundle::ImportResult::WrongPassword);
    EXPECT_TRUE(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    ASSERT_EQ(dbbundle::importBundle(path, "123456", other, kOtherKey, &why), dbbundle::ImportResult::Staged)
        << why.toStdString();
    ASSERT_EQ(dbbundle::applyPendingImport(other, kOtherKey, &why), dbbundle::ApplyResult::Applied)
        << why.toStdString();
    EXPECT_TRUE(SqlCipherDriver::checkEncryptedFile(other + "/base.db", kOtherKey, &why)) << why.toStdString();
    EXPECT_FALSE(SqlCipherDriver::checkEncryptedFile(other + "/base.db", kKey, &why));
    EXPECT_EQ(contentOf(other + "/screen.xml"), kLayouts);
    EXPECT_EQ(contentOf(other + "/E-Map/floor1.png"), png());
}

// The passwords kept in the base database read back only under the
// stored-password key of the installation that sealed them: the bundle
// carries that key sealed with the database key, and the restore puts it in
// place of the other installation's.
TEST_F(Bundle, TheStoredPasswordKeyTravelsWithTheBundle)
{
    const QByteArray ourKey = "00112233445566778899aabbccddeeff\n";
    write("password.key", ourKey);
    const QString path = dbbundle::exportBundle(data, out, "123456", 7, kKey);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_FALSE(contentOf(path).contains(QByteArray::fromHex(ourKey.trimmed()))) << "the key travels sealed";
    const QString other = dir.file("other");
    QDir().mkpath(other);
    const QByteArray theirKey = "ffeeddccbbaa99887766554433221100\n";
    {
        QFile f(other + "/password.key");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(theirKey);
    }
    QString why;
    ASSERT_EQ(dbbundle::importBundle(path, "123456", other, kOtherKey, &why), dbbundle::ImportResult::Staged)
        << why.toStdString();
    EXPECT_EQ(contentOf(other + "/password.key"), theirKey) << "nothing changes before the next start";
    ASSERT_EQ(dbbundle::applyPendingImport(other, kOtherKey, &why), dbbundle::ApplyResult::Applied)
        << why.toStdString();
    EXPECT_EQ(contentOf(other + "/password.key"), ourKey);
    EXPECT_EQ(modeOf(other + "/password.key"), 0600);

    // A bundle without the key (the other installation had none to give)
    // leaves the key of the installation it is restored into.
    QFile::remove(data + "/password.key");
    const QString keyless = dbbundle::exportBundle(data, out, "123456", 7, kKey);
    ASSERT_FALSE(keyless.isEmpty());
    ASSERT_EQ(dbbundle::importBundle(keyless, "123456", other, kOtherKey, &why), dbbundle::ImportResult::Staged)
        << why.toStdString();
    ASSERT_EQ(dbbundle::applyPendingImport(other, kOtherKey, &why), dbbundle::ApplyResult::Applied)
        << why.toStdString();
    EXPECT_EQ(contentOf(other + "/password.key"), ourKey);
}

TEST_F(Bundle, ABundleThatDoesNotCheckChangesNothing)
{
    const QString path = dbbundle::exportBundle(data, out, "123456", 7, kKey);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray whole = contentOf(path);
    const int lineEnd = whole.indexOf('\n');
    const QByteArray base = baseBytes();
    auto parts = [&](const QByteArray &header, const QByteArray &body, const QByteArray &key = kKey) {
        return sealedHeader(header, "123456", key) + '\n' + body;
    };
    QByteArray deep = "<customScreenConfig>";
    for (int i = 0; i < 5000; ++i)
        deep += "<screenName>";
    const QByteArray badAlarm = QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'x');
    const QByteArray huge = craftedpng::png(60000, 60000, 1);
    struct Case {
        const char *name;
        QByteArray bytes;
        QString password;
        dbbundle::ImportResult result;
    } cases[] = {
        {"wrong password", whole, "654321", dbbundle::ImportResult::WrongPassword},
        {"cut short", whole.left(whole.size() - 100), "123456", dbbundle::ImportResult::Damaged},
        {"cut inside the base", whole.left(lineEnd + 500), "123456", dbbundle::ImportResult::Damaged},
        {"not a bundle", "hello\nworld", "123456", dbbundle::ImportResult::NotABundle},
        {"empty file", "", "123456", dbbundle::ImportResult::NotABundle},
        {"no sealed keys", dbbundle::headerLine("base:" + QByteArray::number(base.size()) + " screen:4 ", "123456") + '\n'
                               + base + "SCRN",
         "123456", dbbundle::ImportResult::Damaged},
        {"no base part", parts("screen:" + QByteArray::number(kLayouts.size()) + " alarm:4 ", kLayouts + "ALRM"), "123456",
         dbbundle::ImportResult::Damaged},
        {"keys of another installation", parts("base:" + QByteArray::number(base.size()) + ' ', base, kOtherKey),
         "123456", dbbundle::ImportResult::Damaged},
        {"an alarm part that is no database",
         parts("base:" + QByteArray::number(base.size()) + " alarm:" + QByteArray::number(badAlarm.size()) + ' ',
               base + badAlarm),
         "123456", dbbundle::ImportResult::Damaged},
        {"a layout part the layout reader refuses",
         parts("base:" + QByteArray::number(base.size()) + " screen:" + QByteArray::number(deep.size()) + ' ', base + deep),
         "123456", dbbundle::ImportResult::Damaged},
        {"a picture that is none",
         parts("base:" + QByteArray::number(base.size()) + " Emap:x.png*5| ", base + "hello"), "123456",
         dbbundle::ImportResult::Damaged},
        {"a picture past the bound of what is decoded",
         parts("base:" + QByteArray::number(base.size()) + " Emap:x.png*" + QByteArray::number(huge.size()) + "| ",
               base + huge),
         "123456", dbbundle::ImportResult::Damaged},
    };
    for (const Case &c : cases) {
        write("screen.xml", "current");
        const QMap<QString, QByteArray> before = snapshot();
        const QString bad = dir.write("bad.bin", c.bytes);
        EXPECT_EQ(dbbundle::importBundle(bad, c.password, data, kKey), c.result) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
        EXPECT_EQ(dbbundle::applyPendingImport(data, kKey), dbbundle::ApplyResult::NothingPending) << c.name;
    }
}

// A header may claim parts far larger than the file: the import refuses it
// without asking for a buffer of the claimed size.
TEST_F(Bundle, PartSizesBeyondTheFileAreDamagedWithoutReadingThem)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        warnings << m;
    });
    const QByteArray base = "base:" + QByteArray::number(baseBytes().size()) + ' ';
    for (const QByteArray &header : {QByteArray("base:5000000000 "), base + "screen:5000000000 ",
                                     base + "Emap:big.png*5000000000| ", QByteArray("base:100 ")}) {
        const QMap<QString, QByteArray> before = snapshot();
        const QString path = dir.write("big.bin", sealedHeader(header, "99999") + '\n' + baseBytes() + "tiny");
        EXPECT_EQ(dbbundle::importBundle(path, "99999", data, kKey), dbbundle::ImportResult::Damaged) << header.constData();
        EXPECT_EQ(snapshot(), before) << header.constData();
    }
    qInstallMessageHandler(previous);
    for (const QString &w : warnings)
        EXPECT_FALSE(w.contains(QLatin1String("size limit"))) << w.toStdString();
}

TEST_F(Bundle, APictureNameThatLeavesItsFolderIsSkipped)
{
    // A header written by hand: the picture list names "../evil.png".
    const QByteArray base = baseBytes(), picture = png();
    const QByteArray header = "base:" + QByteArray::number(base.size()) + " screen:" + QByteArray::number(kLayouts.size())
                              + " Emap:../evil.png*3|good.png*" + QByteArray::number(picture.size()) + "| ";
    const QString path = dir.write("crafted.bin", sealedHeader(header, "99999") + '\n' + base + kLayouts + picture);
    write("screen.xml", "current");
    QString why;
    ASSERT_EQ(dbbundle::importBundle(path, "99999", data, kKey, &why), dbbundle::ImportResult::Staged) << why.toStdString();
    ASSERT_EQ(dbbundle::applyPendingImport(data, kKey, &why), dbbundle::ApplyResult::Applied) << why.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + "/evil.png"));
    EXPECT_EQ(contentOf(data + "/screen.xml"), kLayouts);
    EXPECT_EQ(contentOf(data + "/E-Map/good.png"), picture) << "skipped entries read nothing";
}

// A picture whose name the list cannot carry (a '*', or a backslash the import
// does not write) was exported all the same; the import passed it over
// without its bytes, so each picture after it was restored with the bytes of
// the one before (or the bundle refused when they did not read as pictures).
// Such a picture is left out of the export.
TEST_F(Bundle, APictureNameTheListCannotCarryIsLeftOutAndTheRestRestore)
{
    for (const char *odd : {"back\\slash.png", "a*b.png"}) {
        SCOPED_TRACE(odd);
        write(QStringLiteral("E-Map/") + odd, png());
        const QMap<QString, QByteArray> before = snapshot();
        const QString path = dbbundle::exportBundle(data, out, "123456", 7, kKey);
        ASSERT_FALSE(path.isEmpty());
        QFile::remove(data + "/E-Map/" + odd);
        write("E-Map/floor1.png", "changed");
        QString why;
        ASSERT_EQ(dbbundle::importBundle(path, "123456", data, kKey, &why), dbbundle::ImportResult::Staged)
            << why.toStdString();
        ASSERT_EQ(dbbundle::applyPendingImport(data, kKey, &why), dbbundle::ApplyResult::Applied) << why.toStdString();
        const QMap<QString, QByteArray> after = snapshot();
        for (const char *n : {"E-Map/floor1.png", "E-Map/Floor2.jpg"})
            EXPECT_EQ(after[n], before[n]) << n;
        EXPECT_FALSE(QFileInfo::exists(data + "/E-Map/" + odd));
    }
}

// Map pictures are named after their maps, blanks and all. The import split
// the header at every blank, so "Floor 1.png" and every picture listed after
// it were never restored, while the import reported success. Bundles an
// earlier version wrote list them the same way and restore too.
TEST_F(Bundle, PictureNamesWithBlanksRestoreWithThePicturesAfterThem)
{
    const QByteArray first = png(), second = picture("JPG");
    for (const char *name : {"Floor 1.png", "ground floor: east.jpg"})
        write(QStringLiteral("E-Map/") + name, QByteArray(name).endsWith("png") ? first : second);
    write("E-Map/zeta.png", first);
    const QString path = dbbundle::exportBundle(data, out, "123456", 7, kKey);
    ASSERT_FALSE(path.isEmpty());
    for (const char *name : {"Floor 1.png", "ground floor: east.jpg", "zeta.png", "floor1.png"})
        QFile::remove(data + "/E-Map/" + name);
    QString why;
    ASSERT_EQ(dbbundle::importBundle(path, "123456", data, kKey, &why), dbbundle::ImportResult::Staged)
        << why.toStdString();
    ASSERT_EQ(dbbundle::applyPendingImport(data, kKey, &why), dbbundle::ApplyResult::Applied) << why.toStdString();
    EXPECT_EQ(contentOf(data + "/E-Map/Floor 1.png"), first);
    EXPECT_EQ(contentOf(data + "/E-Map/ground floor: east.jpg"), second);
    EXPECT_EQ(contentOf(data + "/E-Map/zeta.png"), first);
    EXPECT_EQ(contentOf(data + "/E-Map/floor1.png"), png());

    // A header as an earlier version wrote it, by hand.
    const QByteArray base = baseBytes();
    const QByteArray header = "base:" + QByteArray::number(base.size()) + " Emap:a b.png*" +
                              QByteArray::number(first.size()) + "|c.png*" + QByteArray::number(first.size()) + "| ";
    const QString old = dir.write("old.bin", sealedHeader(header, "99999") + '\n' + base + first + first);
    ASSERT_EQ(dbbundle::importBundle(old, "99999", data, kKey, &why), dbbundle::ImportResult::Staged)
        << why.toStdString();
    ASSERT_EQ(dbbundle::applyPendingImport(data, kKey, &why), dbbundle::ApplyResult::Applied) << why.toStdString();
    EXPECT_EQ(contentOf(data + "/E-Map/a b.png"), first);
    EXPECT_EQ(contentOf(data + "/E-Map/c.png"), first);

    // The header reads the same: the other items before the list.
    const dbbundle::Parts parts = dbbundle::parseHeader("base:900 alarm:800 Emap:Floor 1.png*300|b.png*4| ");
    EXPECT_EQ(parts.base, 900);
    EXPECT_EQ(parts.alarm, 800);
    EXPECT_EQ(parts.pictures, "Floor 1.png*300|b.png*4|");
}

// The export read the database files byte by byte while their own
// connections wrote them: a copy taken while a large transaction had
// already spilled pages into the file (its journal left behind) restored
// rows that were never committed, or a file the restore refused as damaged.
TEST_F(Bundle, AnExportDuringAWriteHoldsOnlyWhatWasCommitted)
{
    const QString alarm = data + "/Alarm.db";
    QByteArray rows = "BEGIN;";
    for (int i = 0; i < 20; ++i)
        rows += "INSERT INTO TAlarmLog(UserID, HappenTime, LogType, Comment) VALUES (1, '2024-03-01 10:00:00', 23, 'kept');";
    ASSERT_TRUE(execPlain(alarm, rows + "COMMIT;"));
    const QStringList committed = rowsOfPlain(alarm);

    std::atomic<int> stage{0};
    std::thread writer([&] {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(alarm).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA cache_size = 10; BEGIN;", nullptr, nullptr, nullptr);
        const QByteArray filler(2000, 'x');
        const QByteArray insert = "INSERT INTO TAlarmLog(UserID, HappenTime, LogType, Comment) VALUES (2, "
                                  "'2024-03-02 10:00:00', 24, '" + filler + "')";
        for (int i = 0; i < 400; ++i)
            sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr);
        stage = 1;   // pages of the open transaction are in the file now
        // The export waits for the writer; it rolls back a little later.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    while (stage.load() == 0)
        std::this_thread::yield();
    const QString path = dbbundle::exportBundle(data, out, "123456", 7, kKey);
    writer.join();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(execPlain(alarm, "DELETE FROM TAlarmLog"));
    QString why;
    ASSERT_EQ(dbbundle::importBundle(path, "123456", data, kKey, &why), dbbundle::ImportResult::Staged)
        << why.toStdString();
    ASSERT_EQ(dbbundle::applyPendingImport(data, kKey, &why), dbbundle::ApplyResult::Applied) << why.toStdString();
    EXPECT_EQ(rowsOfPlain(alarm), committed);
}

// A picture map keeps the full path of its picture in the "E-Map" folder of
// the installation that made it. Restored elsewhere, the pictures land in
// that installation's folder, and the maps point there.
TEST_F(Bundle, RestoredMapsPointAtTheRestoredPictures)
{
    write("E-Map/Floor 1.png", png());
    {
        sqlite3 *db = SqlCipherDriver::openEncryptedFile(data + "/base.db", kKey, nullptr);
        ASSERT_NE(db, nullptr);
        const QByteArray own = (data + "/E-Map/Floor 1.png").toUtf8();
        const QByteArray sql = "INSERT INTO TEmap(Name, Path) VALUES ('Floor 1', '" + own + "');"
                               "INSERT INTO TEmap(Name, Path) VALUES ('Old', 'C:\\Users\\op\\ZEZ\\E-Map\\floor1.png');"
                               "INSERT INTO TEmap(Name, Path) VALUES ('Elsewhere', '/srv/maps/floor1.png');"
                               "INSERT INTO TEmap(Name, Path) VALUES ('Missing', '/old/E-Map/gone.png');"
                               "INSERT INTO TEmap(Name, Path, Reserve2) VALUES ('Online', '', 2);";
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const QString path = dbbundle::exportBundle(data, out, "123456", 7, kKey);
    ASSERT_FALSE(path.isEmpty());
    const QString other = dir.file("other home");
    QDir().mkpath(other);
    QString why;
    ASSERT_EQ(dbbundle::importBundle(path, "123456", other, kOtherKey, &why), dbbundle::ImportResult::Staged)
        << why.toStdString();
    ASSERT_EQ(dbbundle::applyPendingImport(other, kOtherKey, &why), dbbundle::ApplyResult::Applied)
        << why.toStdString();
    QMap<QString, QString> paths;
    sqlite3 *db = SqlCipherDriver::openEncryptedFile(other + "/base.db", kOtherKey, &why);
    ASSERT_NE(db, nullptr) << why.toStdString();
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Name, Path FROM TEmap", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        paths[QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))] =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    const struct {
        const char *map;
        QString path;
    } expected[] = {
        {"Floor 1", other + "/E-Map/Floor 1.png"},
        {"Old", other + "/E-Map/floor1.png"},            // the other system's form of the path
        {"Elsewhere", "/srv/maps/floor1.png"},           // not in a map folder: the operator's own
        {"Missing", "/old/E-Map/gone.png"},              // no picture came with the bundle
        {"Online", ""},
    };
    for (const auto &e : expected) {
        EXPECT_EQ(paths.value(e.map), e.path) << e.map;
        if (e.path.startsWith(other)) {
            EXPECT_EQ(contentOf(e.path), png()) << e.map;
        }
    }
}

// The next start applied at most 4097 staged parts and dropped the rest of
// the list without a word, and the import staged (and checked, on the GUI
// thread) as many pictures as a header line could name. An import that holds
// more than the start takes is refused whole, at the import and at the start.
TEST_F(Bundle, AnImportOfMorePartsThanTheStartTakesIsRefusedWhole)
{
    constexpr int kStartTakes = 4096;
    const QByteArray base = baseBytes(), picture = png();
    QByteArray list, body = base;
    for (int i = 0; i < kStartTakes - 4 + 1; ++i) {
        list += "p" + QByteArray::number(i) + ".png*" + QByteArray::number(picture.size()) + '|';
        body += picture;
    }
    const QString path =
        dir.write("many.bin", sealedHeader("base:" + QByteArray::number(base.size()) + " Emap:" + list + ' ', "99999")
                                  + '\n' + body);
    const QMap<QString, QByteArray> before = snapshot();
    QString why;
    EXPECT_EQ(dbbundle::importBundle(path, "99999", data, kKey, &why), dbbundle::ImportResult::Damaged)
        << why.toStdString();
    EXPECT_EQ(snapshot(), before);

    // A staged list longer than that is refused at the start, not cut.
    const QString pending = data + "/import.pending";
    ASSERT_TRUE(QDir().mkpath(pending));
    QFile manifest(pending + "/parts.list");
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    for (int i = 0; i < kStartTakes + 2; ++i) {
        const QByteArray name = "p" + QByteArray::number(i) + ".png";
        QFile staged(pending + "/emap_" + name);
        ASSERT_TRUE(staged.open(QIODevice::WriteOnly));
        staged.write(picture);
        manifest.write("emap_" + name + "\tE-Map/" + name + '\n');
    }
    manifest.close();
    EXPECT_EQ(dbbundle::applyPendingImport(data, kKey, &why), dbbundle::ApplyResult::Refused) << why.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + "/E-Map/p0.png"));
    EXPECT_FALSE(QFileInfo::exists(pending));
}

TEST_F(Bundle, APartThatCannotBePutInPlaceTakesBackTheOnesBefore)
{
    const QString path = dbbundle::exportBundle(data, out, "123456", 7, kKey);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(dbbundle::importBundle(path, "123456", data, kKey), dbbundle::ImportResult::Staged);
    // The pictures come last and cannot land: "E-Map" is now a file. The
    // databases and the screen file were already renamed into place by then.
    ASSERT_TRUE(QDir(data + "/E-Map").removeRecursively());
    write("E-Map", "a file, not a folder");
    write("screen.xml", "current");
    write("Alarm.db", QByteArray("SQLite format 3\0", 16) + "current alarm");
    QMap<QString, QByteArray> before = snapshot();
    before["E-Map"] = contentOf(data + "/E-Map");
    before["pending"] = "0";
    EXPECT_EQ(dbbundle::applyPendingImport(data, kKey), dbbundle::ApplyResult::Refused);
    QMap<QString, QByteArray> after = snapshot();
    after["E-Map"] = contentOf(data + "/E-Map");
    EXPECT_EQ(after, before);
    for (const char *n : {"base.db", "Alarm.db", "Local.db", "screen.xml"})
        EXPECT_FALSE(QFileInfo::exists(data + "/" + n + ".replaced")) << n;
    EXPECT_TRUE(QFileInfo(data + "/import.rejected").isDir()) << "the refused parts are kept for a look";
}

TEST_F(Bundle, TheGeneralTabsButtonsExportAndImport)
{
    Widget_Config_General page;
    page.show();
    QSignalSpy restart(&page, &Widget_Config_General::rebootZEZ);
    env.exportPassword = "24680";
    env.folder = out;
    QTest::mouseClick(page.m_pBtnExportDB, Qt::LeftButton);
    EXPECT_EQ(lastToast(), out + "/base.bin");
    ASSERT_TRUE(QFileInfo::exists(out + "/base.bin"));

    env.file = out + "/base.bin";
    env.importPassword = "13579";
    QTest::mouseClick(page.m_pBtnImportDB, Qt::LeftButton);
    EXPECT_EQ(lastToast(), "t853");
    EXPECT_EQ(restart.count(), 0);
    env.importPassword = "24680";
    QTest::mouseClick(page.m_pBtnImportDB, Qt::LeftButton);
    EXPECT_EQ(restart.count(), 1);
    EXPECT_TRUE(QFileInfo(data + "/import.pending").isDir());

    // A plain database file is staged as it is; the restart checks it.
    QFile::remove(data + "/newbase.db");
    env.file = dir.write("copy.db", contentOf(data + "/base.db"));
    QTest::mouseClick(page.m_pBtnImportDB, Qt::LeftButton);
    EXPECT_EQ(restart.count(), 2);
    EXPECT_EQ(contentOf(data + "/newbase.db"), contentOf(data + "/base.db"));
}

TEST_F(Bundle, AnImportedFileIsCheckedBeforeTheRestart)
{
    Widget_Config_General page;
    page.show();
    QSignalSpy restart(&page, &Widget_Config_General::rebootZEZ);
    const QString bundle = dbbundle::exportBundle(data, out, "24680", 7, kKey);
    ASSERT_FALSE(bundle.isEmpty());
    struct Case {
        const char *name;
        QString file;
        int restarts;
        QString toast;
        bool pending;
    } cases[] = {
        {"not a database", dir.write("notes.db", "just some text"), 0, "t2264", false},
        {"another installation's database", dir.write("other.db", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'x')),
         0, "t2264", false},
        {"a bundle named in capitals", dir.write("BASE.BIN", contentOf(bundle)), 1, QString(), true},
    };
    env.importPassword = "24680";
    for (const Case &c : cases) {
        QFile::remove(data + "/newbase.db");
        QDir(data + "/import.pending").removeRecursively();
        write("screen.xml", "changed");
        restart.clear();
        env.file = c.file;
        QTest::mouseClick(page.m_pBtnImportDB, Qt::LeftButton);
        EXPECT_EQ(restart.count(), c.restarts) << c.name;
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(lastToast(), c.toast) << c.name;
        }
        EXPECT_FALSE(QFileInfo::exists(data + "/newbase.db")) << c.name;
        EXPECT_EQ(QFileInfo(data + "/import.pending").isDir(), c.pending) << c.name;
        // Nothing is replaced while the program runs.
        EXPECT_EQ(contentOf(data + "/screen.xml"), "changed") << c.name;
    }
}

} // namespace

// The keys' seal is PBKDF2-HMAC-SHA256 of the export password, as OpenSSL
// derives it: keys sealed under OpenSSL's key (as bundles made by earlier
// versions were) open, and those sealed now open under OpenSSL's key.
TEST_F(Bundle, TheSealedKeysAreThoseOfOpenSslsPasswordDerivation)
{
    const QByteArray dbKey = QByteArray::fromHex("00112233445566778899aabbccddeeff0123456789abcdef");
    const QByteArray pwKey = QByteArray::fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
    auto openSslKey = [](const QString &password, const QByteArray &salt, int rounds) {
        const QByteArray pw = password.toUtf8();
        QByteArray key(32, '\0');
        PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(), reinterpret_cast<const unsigned char *>(salt.constData()),
                          salt.size(), rounds, EVP_sha256(), key.size(), reinterpret_cast<unsigned char *>(key.data()));
        return key;
    };
    const struct {
        QString password;
        int rounds;
    } cases[] = {
        {"24680", 10000},
        {QString::fromUtf8("Pässwört ключ"), 10001},
        {QString(100, QLatin1Char('p')), 10000},   // longer than a hash block
        {"Admin123!", dbbundle::kKeysIterations},
    };
    const int head = 3 + 4, saltLength = 16;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        // Sealed now, opened under OpenSSL's key.
        const QByteArray blob = dbbundle::sealKeys(dbKey, c.password, c.rounds, pwKey);
        ASSERT_GT(blob.size(), head + saltLength);
        const QByteArray salt = blob.mid(head, saltLength);
        QByteArray plain;
        ASSERT_TRUE(dbbundle::open(openSslKey(c.password, salt, c.rounds),
                                   char(dbbundle::kSealMark) + blob.mid(head + saltLength), &plain));
        EXPECT_EQ(plain, QByteArray("\x00\x18", 2) + dbKey + pwKey);

        // Sealed under OpenSSL's key, opened now.
        const QByteArray nonce(12, '\x5a');
        const QByteArray sealed = dbbundle::seal(openSslKey(c.password, salt, c.rounds), nonce, plain);
        ASSERT_FALSE(sealed.isEmpty());
        const QByteArray earlier = blob.left(head + saltLength) + sealed.mid(1);
        QByteArray gotDb, gotPw;
        ASSERT_TRUE(dbbundle::openKeys(earlier, c.password, &gotDb, &gotPw));
        EXPECT_EQ(gotDb, dbKey);
        EXPECT_EQ(gotPw, pwKey);
        EXPECT_FALSE(dbbundle::openKeys(earlier, c.password + "x", &gotDb, &gotPw));
    }
}

// A bundle the earlier export wrote (kept as it wrote it: its header sealed
// with 10096 rounds and naming none; password "123456", database key
// "TestKey0123456789abc", stored-password key 00112233445566778899aabbccddeeff,
// a device row whose credentials are in the earlier stored form) still
// restores whole on another installation.
TEST_F(Bundle, ABundleOfAnEarlierVersionStillRestores)
{
    const QString earlier = yd::test::sourceDir() + "/tests/config/data/earlier_bundle.bin";
    QFile f(earlier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    dbbundle::SealedHeader sealed;
    ASSERT_TRUE(dbbundle::readHeaderLine(f.readLine().trimmed(), &sealed));
    EXPECT_EQ(sealed.iterations, dbbundle::kEarlierHeaderIterations);
    const QString other = dir.file("other");
    QDir().mkpath(other);
    QString why;
    EXPECT_EQ(dbbundle::importBundle(earlier, "654321", other, kOtherKey), dbbundle::ImportResult::WrongPassword);
    ASSERT_EQ(dbbundle::importBundle(earlier, "123456", other, kOtherKey, &why), dbbundle::ImportResult::Staged)
        << why.toStdString();
    ASSERT_EQ(dbbundle::applyPendingImport(other, kOtherKey, &why), dbbundle::ApplyResult::Applied) << why.toStdString();
    EXPECT_EQ(contentOf(other + "/screen.xml"), kLayouts);
    EXPECT_EQ(QImage(other + "/E-Map/floor1.png").size(), QSize(2, 2));
    EXPECT_EQ(contentOf(other + "/password.key"), "00112233445566778899aabbccddeeff\n");
    QStringList device;
    for (const QString &row : rowsOfEncrypted(other + "/base.db", kOtherKey))
        if (row.startsWith("TDevice|"))
            device = row.split('|');
    ASSERT_EQ(device.size(), 5) << device.join('|').toStdString();
    EXPECT_EQ(device[2], "Gate north");
    YdEquipmentTable::setApplicationKey(QByteArray::fromHex("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(YdEquipmentTable::decryptCredential(device[3]), "admin");
    EXPECT_EQ(YdEquipmentTable::decryptCredential(device[4]), "Cam-pw-77");
}

// The header was sealed with 10096 rounds while the keys took 200000: a
// guess at the export password cost the header's rounds alone. It now takes
// the keys' rounds and names them, within the bounds an import accepts.
TEST_F(Bundle, TheHeaderTakesTheRoundsOfTheKeysAndNamesThem)
{
    const QString path = dbbundle::exportBundle(data, out, "123456", 7, kKey);
    ASSERT_FALSE(path.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray line = f.readLine().trimmed();
    dbbundle::SealedHeader sealed;
    ASSERT_TRUE(dbbundle::readHeaderLine(line, &sealed));
    EXPECT_EQ(sealed.iterations, dbbundle::kKeysIterations);
    // What the rounds say is what sealed it: OpenSSL's derivation opens it.
    const QByteArray pw = "123456";
    QByteArray key(32, '\0');
    PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(), reinterpret_cast<const unsigned char *>(sealed.salt.constData()),
                      sealed.salt.size(), dbbundle::kKeysIterations, EVP_sha256(), key.size(),
                      reinterpret_cast<unsigned char *>(key.data()));
    QByteArray header;
    ASSERT_TRUE(dbbundle::open(key, sealed.sealed, &header));
    EXPECT_TRUE(header.startsWith("keys:"));

    // The rounds a line names, changed by hand.
    const QByteArray decoded = QByteArray::fromBase64(line);
    auto withRounds = [&](quint32 rounds) {
        QByteArray b = decoded;
        for (int i = 0; i < 4; ++i)
            b[4 + i] = char((rounds >> (24 - 8 * i)) & 0xff);
        return b.toBase64();
    };
    const struct {
        quint32 rounds;
        bool read;
        dbbundle::ImportResult result;
    } cases[] = {
        {0, false, dbbundle::ImportResult::NotABundle},
        {9999, false, dbbundle::ImportResult::NotABundle},
        {10000001, false, dbbundle::ImportResult::NotABundle},
        {0xffffffffu, false, dbbundle::ImportResult::NotABundle},
        {10000, true, dbbundle::ImportResult::WrongPassword}, // fewer rounds make another key
    };
    const QByteArray body = contentOf(path).mid(line.size());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rounds);
        const QByteArray changed = withRounds(c.rounds);
        EXPECT_EQ(dbbundle::readHeaderLine(changed, &sealed), c.read);
        const QString bad = dir.write("rounds.bin", changed + body);
        EXPECT_EQ(dbbundle::importBundle(bad, "123456", data, kKey), c.result);
    }
    EXPECT_FALSE(dbbundle::readHeaderLine(QByteArray("#ZH2").toBase64(), &sealed)) << "a tag without its rounds";
    EXPECT_FALSE(dbbundle::readHeaderLine(QByteArray(32, 'a').toBase64(), &sealed)) << "a salt and nothing sealed";
}
