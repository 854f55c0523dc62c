// The database bundle: a round trip of every part, and bundles that must not
// change anything (wrong password, cut short, not a bundle, a base database
// of another installation, a picture name that leaves its folder); the
// general tab's buttons and the staged database file.
#include "config_fixture.h"

#include "databasebundle.h"
#include "databasewrap.h"
#include "model_settings.h"
#include "sqlcipherdriver.h"
#include "widget_config_general.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace configtest;

namespace {

const QByteArray kKey = "TestKey0123456789abc";

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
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
        write("screen.xml", "<screens/>");
        write("E-Map/floor1.png", QByteArray(300, 'p'));
        write("E-Map/Floor2.jpg", QByteArray(250, 'j'));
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
        return m;
    }
    QString data, out;
};

TEST_F(Bundle, EveryPartRoundTripsAndTheBaseWaitsForTheRestart)
{
    const QMap<QString, QByteArray> before = snapshot();
    const QString path = dbbundle::exportBundle(data, out, "123456", 7);
    ASSERT_EQ(path, out + "/base.bin");
    // Change everything, then import.
    write("screen.xml", "changed");
    write("E-Map/floor1.png", "changed");
    QFile::remove(data + "/E-Map/Floor2.jpg");
    write("Alarm.db", "SQLite format 3");
    QString why;
    ASSERT_EQ(dbbundle::importBundle(path, "123456", data, kKey, &why), dbbundle::ImportResult::Staged)
        << why.toStdString();
    const QMap<QString, QByteArray> after = snapshot();
    EXPECT_EQ(after["newbase.db"], before["base.db"]) << "the base database waits as newbase.db";
    EXPECT_EQ(after["base.db"], before["base.db"]);
    for (const char *n : {"Alarm.db", "Local.db", "screen.xml", "E-Map/floor1.png", "E-Map/Floor2.jpg"})
        EXPECT_EQ(after[n], before[n]) << n;
    EXPECT_EQ(after["staging left"], "0");
    EXPECT_FALSE(QFileInfo::exists(data + "/E-Map/notes.txt.replaced"));
}

TEST_F(Bundle, ABundleThatDoesNotCheckChangesNothing)
{
    const QString path = dbbundle::exportBundle(data, out, "123456", 7);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray whole = contentOf(path);
    const int lineEnd = whole.indexOf('\n');
    struct Case {
        const char *name;
        QByteArray bytes;
        QString password;
        QByteArray key;
        dbbundle::ImportResult result;
    } cases[] = {
        {"wrong password", whole, "654321", kKey, dbbundle::ImportResult::WrongPassword},
        {"cut short", whole.left(whole.size() - 100), "123456", kKey, dbbundle::ImportResult::Damaged},
        {"cut inside the base", whole.left(lineEnd + 500), "123456", kKey, dbbundle::ImportResult::Damaged},
        {"not a bundle", "hello\nworld", "123456", kKey, dbbundle::ImportResult::NotABundle},
        {"empty file", "", "123456", kKey, dbbundle::ImportResult::NotABundle},
        {"another installation's base", whole, "123456", "AnotherKey0123456789", dbbundle::ImportResult::Damaged},
    };
    for (const Case &c : cases) {
        write("screen.xml", "current");
        const QMap<QString, QByteArray> before = snapshot();
        const QString bad = dir.write("bad.bin", c.bytes);
        EXPECT_EQ(dbbundle::importBundle(bad, c.password, data, c.key), c.result) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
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
    for (const QByteArray header : {QByteArray("screen:5000000000 "), QByteArray("Emap:big.png*5000000000| "),
                                    QByteArray("alarm:100 ")}) {
        const QMap<QString, QByteArray> before = snapshot();
        const QString path = dir.write("big.bin", dbbundle::headerLine(header, "99999") + '\n' + "tiny");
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
    const QByteArray header = "screen:4 Emap:../evil.png*3|good.png*2| ";
    QByteArray bundle = dbbundle::headerLine(header, "99999") + '\n' + "SCRNabcok";
    const QString path = dir.write("crafted.bin", bundle);
    ASSERT_EQ(dbbundle::importBundle(path, "99999", data, kKey), dbbundle::ImportResult::Staged);
    EXPECT_FALSE(QFileInfo::exists(data + "/evil.png"));
    EXPECT_EQ(contentOf(data + "/screen.xml"), "SCRN");
    EXPECT_EQ(contentOf(data + "/E-Map/good.png"), "ab") << "skipped entries read nothing";
}

TEST_F(Bundle, APartThatCannotBePutInPlaceTakesBackTheOnesBefore)
{
    const QString path = dbbundle::exportBundle(data, out, "123456", 7);
    ASSERT_FALSE(path.isEmpty());
    // The pictures come last and cannot land: "E-Map" is now a file. The
    // databases and the screen file were already renamed into place by then.
    ASSERT_TRUE(QDir(data + "/E-Map").removeRecursively());
    write("E-Map", "a file, not a folder");
    write("screen.xml", "current");
    write("Alarm.db", QByteArray("SQLite format 3\0", 16) + "current alarm");
    write("newbase.db", "an earlier staged base");
    QMap<QString, QByteArray> before = snapshot();
    before["E-Map"] = contentOf(data + "/E-Map");
    EXPECT_EQ(dbbundle::importBundle(path, "123456", data, kKey), dbbundle::ImportResult::WriteFailed);
    QMap<QString, QByteArray> after = snapshot();
    after["E-Map"] = contentOf(data + "/E-Map");
    EXPECT_EQ(after, before);
    for (const char *n : {"base.db", "Alarm.db", "Local.db", "screen.xml", "newbase.db"})
        EXPECT_FALSE(QFileInfo::exists(data + "/" + n + ".replaced")) << n;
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
    EXPECT_TRUE(QFileInfo::exists(data + "/newbase.db"));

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
    const QString bundle = dbbundle::exportBundle(data, out, "24680", 7);
    ASSERT_FALSE(bundle.isEmpty());
    struct Case {
        const char *name;
        QString file;
        int restarts;
        QString toast;
        bool staged;
    } cases[] = {
        {"not a database", dir.write("notes.db", "just some text"), 0, "t2264", false},
        {"another installation's database", dir.write("other.db", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'x')),
         0, "t2264", false},
        {"a bundle named in capitals", dir.write("BASE.BIN", contentOf(bundle)), 1, QString(), true},
    };
    env.importPassword = "24680";
    for (const Case &c : cases) {
        QFile::remove(data + "/newbase.db");
        write("screen.xml", "changed");
        restart.clear();
        env.file = c.file;
        QTest::mouseClick(page.m_pBtnImportDB, Qt::LeftButton);
        EXPECT_EQ(restart.count(), c.restarts) << c.name;
        if (!c.toast.isEmpty())
            EXPECT_EQ(lastToast(), c.toast) << c.name;
        EXPECT_EQ(QFileInfo::exists(data + "/newbase.db"), c.staged) << c.name;
        // Only a bundle brings the other parts back.
        EXPECT_EQ(contentOf(data + "/screen.xml"), c.staged ? "<screens/>" : "changed") << c.name;
    }
}

} // namespace
