// The cloud copy of the base database from the general tab, in its customer
// build, against a local HTTPS token endpoint and object store: the right to
// upload, a missing database, the upload of base.db and a download staged as
// newbase.db followed by the restart request.
#include "config_fixture.h"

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

using namespace configtest;

namespace {

class CloudCopyPage : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        QProcess gen;
        gen.start("/usr/bin/python3", {yd::test::sourceDir() + "/tests/comm/make_cert.py", dir.file("srv.pem"),
                                       dir.file("srv.key")});
        ASSERT_TRUE(gen.waitForFinished(30000) && gen.exitCode() == 0);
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

    // A base database of this installation (the download is checked with
    // the installation's key before the restart is asked for).
    const QByteArray key = "CloudPageKey0123456789";
    DataBaseWrap::setDatabaseKey(key);
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", data + "/base.db"));
    QFile::setPermissions(data + "/base.db", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString err;
    ASSERT_TRUE(SqlCipherDriver::encryptPlainFile(data + "/base.db", key, &err)) << err.toStdString();
    QFile base(data + "/base.db");
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    const QByteArray baseBytes = base.readAll();
    base.close();
    // The folder typed now is used at once, before it is saved.
    page.m_pLineRandStr->selectAll();
    QTest::keyClicks(page.m_pLineRandStr, "site8");
    QTest::mouseClick(page.m_pBtnUpload, Qt::LeftButton);
    EXPECT_EQ(env.waitSeconds, 35);
    QJsonObject objects;
    ASSERT_TRUE(yd::test::waitUntil([&] {
        objects = stats().value("objects").toObject();
        return objects.contains("site8/base.db");
    }, 20000));
    EXPECT_EQ(QByteArray::fromBase64(objects.value("site8/base.db").toString().toLatin1()), baseBytes);

    // The download replaces the base database: without the right nothing is
    // fetched. With it, the copy waits as newbase.db, then the restart.
    logIn(1, false);
    const auto downloads = [&] {
        int n = 0;
        for (const QJsonValue &p : stats().value("paths").toArray())
            n += p.toString().startsWith("/download/") ? 1 : 0;
        return n;
    };
    QTest::mouseClick(page.m_pBtnUpdate, Qt::LeftButton);
    EXPECT_EQ(lastToast(), "t297");
    QTest::qWait(500);
    EXPECT_FALSE(QFileInfo::exists(data + "/newbase.db"));
    EXPECT_EQ(downloads(), 0);
    logIn(1, true);
    QTest::mouseClick(page.m_pBtnUpdate, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return QFileInfo(data + "/newbase.db").size() == baseBytes.size(); }, 20000));
    EXPECT_EQ(restart.count(), 0);
    QMetaObject::invokeMethod(page.cloud(), "rebootTimer");
    EXPECT_EQ(restart.count(), 1);
}

} // namespace
