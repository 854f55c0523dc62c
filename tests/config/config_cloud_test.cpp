// The cloud copy of the base database from the general tab, in its customer
// build, against a local HTTPS token endpoint and object store: the right to
// upload, a missing database, the upload of base.db and a download staged as
// newbase.db followed by the restart request.
#include "test_cert.h"
#include "config_fixture.h"

#include "databasebundle.h"
#include "databasewrap.h"
#include "httpobj.h"
#include "logincontext.h"
#include "model_settings.h"
#include "sqlcipherdriver.h"
#include "widget_config_general.h"
#include "ydauth.h"
#include "ydusertable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

#include <sqlcipher/sqlite3.h>

using namespace configtest;

namespace {

// How long a step that goes through the HTTPS test server (a token, an
// upload, a download, the keys' stretching) may take: a quiet machine
// finishes in under 2 s, a loaded one under the address sanitizer in under
// 6. It bounds a hang; a passing run does not wait for it.
constexpr int kReplyLimitMs = 60000;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

bool execOn(const QString &path, const QByteArray &key, const QByteArray &sql)
{
    sqlite3 *db = SqlCipherDriver::openEncryptedFile(path, key, nullptr);
    const bool ok = db && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

QStringList mapNames(const QString &path, const QByteArray &key)
{
    QStringList names;
    sqlite3 *db = SqlCipherDriver::openEncryptedFile(path, key, nullptr);
    sqlite3_stmt *st = nullptr;
    if (db && sqlite3_prepare_v2(db, "SELECT Name FROM TEmap ORDER BY ID", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return names;
}

class CloudCopyPage : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        ASSERT_TRUE(yd::test::writeSelfSignedCert(dir.file("srv.pem"), dir.file("srv.key")));
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start("/usr/bin/python3", {yd::test::sourceDir() + "/tests/services/cloud_server.py",
                                          dir.file("srv.pem"), dir.file("srv.key"), dir.file("account.key"),
                                          "vms@project.test", "zez-bucket"});
        ASSERT_TRUE(yd::test::waitUntil([&] { return server.canReadLine(); }, 30000));
        port = server.readLine().trimmed().mid(6).toInt();
        ASSERT_GT(port, 0);
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        oldConf = conf;
        conf.addCaCertificates(dir.file("srv.pem"));
        QSslConfiguration::setDefaultConfiguration(conf);
        httpObj::setSharedNetworkManager(&nam);

        // The installation's service account, beside the user ini.
        data = QFileInfo(Model_Settings::userIniPath()).absolutePath();
        QDir().mkpath(data);
        QFile key(dir.file("account.key"));
        ASSERT_TRUE(key.open(QIODevice::ReadOnly));
        const QJsonObject account{{"client_email", "vms@project.test"},
                                  {"private_key", QString::fromUtf8(key.readAll())},
                                  {"bucket", "zez-bucket"},
                                  {"token_uri", QString("https://127.0.0.1:%1/token").arg(port)},
                                  {"storage_url", QString("https://127.0.0.1:%1").arg(port)}};
        QFile f(Widget_Config_General::cloudAccountFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(account).toJson());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        setProfile(15);
        Model_Settings::qsettings()->setValue("tessa/CloudFolder", "site7/main");
    }
    void TearDown() override
    {
        LoginContext::instance().setCurrentUser(nullptr);
        server.closeWriteChannel();
        if (!server.waitForFinished(3000))
            server.kill();
        server.waitForFinished(3000);
        QSslConfiguration::setDefaultConfiguration(oldConf);
        httpObj::setSharedNetworkManager(nullptr);
        ConfigTest::TearDown();
    }
    QJsonObject stats()
    {
        QNetworkReply *r = nam.get(QNetworkRequest(QUrl(QString("https://127.0.0.1:%1/_stats").arg(port))));
        yd::test::waitUntil([&] { return r->isFinished(); });
        const QJsonObject o = QJsonDocument::fromJson(r->readAll()).object();
        delete r;
        return o;
    }
    void logIn(quint8 type, bool uploadRight)
    {
        auto *u = new YdUser;
        u->ID = 5;
        u->Name = "op";
        u->Type = type;
        u->UploadCloudOP = uploadRight;
        LoginContext::instance().setCurrentUser(u);
    }

    QProcess server;
    int port = 0;
    QSslConfiguration oldConf;
    QNetworkAccessManager nam;
    QString data;
};

// Every database of an installation
// is sealed with its own key, so the raw file uploaded by one installation
// was refused by every other (and its passwords would not have read back).
// The copy travels as a bundle of the base database with its keys sealed
// under a password the operator gives; the installation that fetches it
// with that password restores it under its own key.
TEST_F(CloudCopyPage, UploadAndDownloadNeedTheRightUploadNeedsTheFileDownloadIsStagedForTheRestart)
{
    Widget_Config_General page;
    page.show();
    ASSERT_TRUE(page.m_pLineRandStr->isVisible());
    EXPECT_EQ(page.m_pLineRandStr->text(), "site7/main");
    QSignalSpy restart(&page, &Widget_Config_General::rebootZEZ);

    logIn(1, false);
    QTest::mouseClick(page.m_pBtnUpload, Qt::LeftButton);
    EXPECT_EQ(lastToast(), "t297");
    logIn(1, true);
    QFile::remove(data + "/base.db");
    QTest::mouseClick(page.m_pBtnUpload, Qt::LeftButton);
    EXPECT_EQ(lastToast(), "t2432");

    // The base database of this installation, with a device of its own.
    const QByteArray key = "CloudPageKey0123456789";
    DataBaseWrap::setDatabaseKey(key);
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", data + "/base.db"));
    QFile::setPermissions(data + "/base.db", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString err;
    ASSERT_TRUE(SqlCipherDriver::encryptPlainFile(data + "/base.db", key, &err)) << err.toStdString();
    ASSERT_TRUE(execOn(data + "/base.db", key, "INSERT INTO TEmap(Name, Path) VALUES ('uploaded', '')"));
    const QByteArray passwordKey = "00112233445566778899aabbccddeeff\n";
    writeFile(data + "/password.key", passwordKey);
    const QByteArray baseBytes = contentOf(data + "/base.db");

    // No password given (the dialog closed): nothing goes up.
    env.exportPassword.clear();
    QTest::mouseClick(page.m_pBtnUpload, Qt::LeftButton);
    EXPECT_EQ(env.waitSeconds, 0);
    // The folder typed now is used at once, before it is saved.
    env.exportPassword = "24680";
    page.m_pLineRandStr->selectAll();
    QTest::keyClicks(page.m_pLineRandStr, "site8");
    QTest::mouseClick(page.m_pBtnUpload, Qt::LeftButton);
    EXPECT_EQ(env.waitSeconds, 35);
    QJsonObject objects;
    ASSERT_TRUE(yd::test::waitUntil([&] {
        objects = stats().value("objects").toObject();
        return objects.contains("site8/base.db");
    }, kReplyLimitMs));
    EXPECT_EQ(objects.size(), 1);
    const QByteArray object = QByteArray::fromBase64(objects.value("site8/base.db").toString().toLatin1());
    EXPECT_NE(object, baseBytes);
    EXPECT_FALSE(object.contains(QByteArray::fromHex(passwordKey.trimmed()))) << "the keys travel sealed";
    EXPECT_FALSE(QFileInfo::exists(data + "/base.cloud")) << "no sealed copy is left behind";

    // The download replaces the base database: without the right nothing is
    // fetched.
    logIn(1, false);
    const auto downloads = [&] {
        int n = 0;
        for (const QJsonValue &p : stats().value("paths").toArray())
            n += p.toString().startsWith("/download/") ? 1 : 0;
        return n;
    };
    QTest::mouseClick(page.m_pBtnUpdate, Qt::LeftButton);
    EXPECT_EQ(lastToast(), "t297");
    EXPECT_EQ(downloads(), 0);
    EXPECT_FALSE(QFileInfo::exists(data + "/newbase.db"));

    // Another installation fetches it: its own database key, base database
    // and stored-password key.
    const QByteArray otherKey = "OtherInstallation0123";
    DataBaseWrap::setDatabaseKey(otherKey);
    QFile::remove(data + "/base.db");
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", data + "/base.db"));
    QFile::setPermissions(data + "/base.db", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(SqlCipherDriver::encryptPlainFile(data + "/base.db", otherKey, &err)) << err.toStdString();
    const QByteArray theirs = contentOf(data + "/base.db");
    writeFile(data + "/password.key", "ffeeddccbbaa99887766554433221100\n");
    logIn(1, true);
    // A wrong password: nothing waits for a restart.
    env.importPassword = "13579";
    QTest::mouseClick(page.m_pBtnUpdate, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return lastToast() == "t853"; }, kReplyLimitMs));
    EXPECT_FALSE(QFileInfo::exists(data + "/import.pending"));
    EXPECT_FALSE(QFileInfo::exists(data + "/newbase.db"));
    EXPECT_EQ(contentOf(data + "/base.db"), theirs);
    EXPECT_EQ(restart.count(), 0);

    env.importPassword = "24680";
    QTest::mouseClick(page.m_pBtnUpdate, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return lastToast() == "t2039"; }, kReplyLimitMs));
    EXPECT_TRUE(QFileInfo(data + "/import.pending").isDir());
    EXPECT_EQ(contentOf(data + "/base.db"), theirs) << "nothing changes before the restart";
    EXPECT_EQ(restart.count(), 0);
    QMetaObject::invokeMethod(page.cloud(), "rebootTimer");
    EXPECT_EQ(restart.count(), 1);
    // The restart puts it in place under this installation's key, with the
    // key its passwords were kept under.
    ASSERT_EQ(dbbundle::applyPendingImport(data, otherKey, &err), dbbundle::ApplyResult::Applied) << err.toStdString();
    EXPECT_TRUE(SqlCipherDriver::checkEncryptedFile(data + "/base.db", otherKey, &err)) << err.toStdString();
    EXPECT_EQ(mapNames(data + "/base.db", otherKey), QStringList{"uploaded"});
    EXPECT_EQ(contentOf(data + "/password.key"), passwordKey);
}

// A copy that arrives cut short, or whose bytes are no copy at all, is
// refused with its reason; nothing waits for a restart.
TEST_F(CloudCopyPage, ACutOrDamagedCopyIsRefusedAndStagesNothing)
{
    Widget_Config_General page;
    page.show();
    logIn(1, true);
    const QByteArray key = "CloudPageKey0123456789";
    DataBaseWrap::setDatabaseKey(key);
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", data + "/base.db"));
    QFile::setPermissions(data + "/base.db", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString err;
    ASSERT_TRUE(SqlCipherDriver::encryptPlainFile(data + "/base.db", key, &err)) << err.toStdString();
    ASSERT_TRUE(dbbundle::exportBaseCopy(data, dir.file("whole.bin"), "24680", key));
    const QByteArray whole = contentOf(dir.file("whole.bin"));
    const QByteArray before = contentOf(data + "/base.db");
    struct Case {
        const char *name;
        QByteArray object;
        QString toast;
    } cases[] = {
        {"cut short", whole.left(whole.size() / 2), "t2264"},
        {"not a copy", QByteArray("<html>quota exceeded</html>"), "t3470"},
    };
    env.importPassword = "24680";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("object.bin"), c.object);
        page.cloud()->setLocalFile(dir.file("object.bin"));
        page.cloud()->uploadDatabase("site7/main/base.db");
        ASSERT_TRUE(yd::test::waitUntil([&] { return lastToast() == "t2036"; }, kReplyLimitMs));
        QTest::mouseClick(page.m_pBtnUpdate, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return lastToast() == c.toast; }, kReplyLimitMs));
        EXPECT_FALSE(QFileInfo::exists(data + "/import.pending"));
        EXPECT_FALSE(QFileInfo::exists(data + "/import.staging"));
        EXPECT_FALSE(QFileInfo::exists(data + "/newbase.db"));
        EXPECT_EQ(contentOf(data + "/base.db"), before);
        // The next case's upload toast is told apart from this one's.
        page.cloud()->setLocalFile(QString());
        page.cloud()->uploadDatabase("site7/main/base.db");
        EXPECT_EQ(lastToast(), "t2037");
    }
    // Each upload went once, under its name: none went again without it, to
    // fail after the success was shown.
    QStringList uploads;
    for (const QJsonValue &p : stats().value("paths").toArray())
        if (p.toString().startsWith("/upload/"))
            uploads << p.toString();
    const QString sent = "/upload/storage/v1/b/zez-bucket/o?uploadType=media&name=site7/main/base.db";
    EXPECT_EQ(uploads.join('\n').toStdString(), QStringList({sent, sent}).join('\n').toStdString());
}

// A copy an earlier version uploaded is the raw base database: it is still
// taken where it opens (the installation that made it) and refused with its
// reason elsewhere.
TEST_F(CloudCopyPage, ARawDatabaseCopyIsTakenOnlyWhereItOpens)
{
    Widget_Config_General page;
    page.show();
    logIn(1, true);
    const QByteArray key = "CloudPageKey0123456789";
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", dir.file("raw.db")));
    QString err;
    ASSERT_TRUE(SqlCipherDriver::encryptPlainFile(dir.file("raw.db"), key, &err)) << err.toStdString();
    const QByteArray raw = contentOf(dir.file("raw.db"));
    // Uploaded as an earlier version did: the file as it is.
    page.cloud()->setLocalFile(dir.file("raw.db"));
    page.cloud()->uploadDatabase("site7/main/base.db");
    ASSERT_TRUE(yd::test::waitUntil([&] { return stats().value("objects").toObject().contains("site7/main/base.db"); },
                                    20000));
    env.importPassword = "24680";
    struct Case {
        const char *name;
        QByteArray key;
        QString toast;
        bool staged;
    } cases[] = {
        {"another installation", "OtherInstallation0123", "t3470", false},
        {"the installation that made it", key, "t2039", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(data + "/newbase.db");
        DataBaseWrap::setDatabaseKey(c.key);
        QTest::mouseClick(page.m_pBtnUpdate, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return lastToast() == c.toast; }, kReplyLimitMs));
        EXPECT_EQ(QFileInfo::exists(data + "/newbase.db"), c.staged);
        if (c.staged) {
            EXPECT_EQ(contentOf(data + "/newbase.db"), raw);
        }
        EXPECT_FALSE(QFileInfo::exists(data + "/import.pending"));
    }
}

} // namespace
